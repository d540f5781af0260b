#pragma once
// What a region of interest holds: its counts, the background under them and
// the peak above it. No Qt, no state: the dialog and tessaly-acq measure the
// same way.
#include <cstdint>
#include <optional>
#include <span>

struct RegionStats {
  int first = 0, last = 0;        // channels, inclusive, as measured (clamped to the spectrum)
  std::int64_t gross = 0;         // sum of counts first..last
  double background = 0;          // counts under the straight background over the region
  double net = 0;                 // gross - background
  double netUncertainty = 0;      // standard uncertainty of net (Poisson counts)
  std::optional<double> centroid; // channel (fractional); none when the net counts sum to <= 0
                                  // or put the centroid outside the region (noise, not a peak)
  std::optional<double> fwhm;     // channels; none when no channel rises above the background
};

// Measures channels first..last of counts (either order; clamped to the
// spectrum; an empty spectrum or a region wholly outside gives nullopt). The
// background is a straight line between the mean of `edge` channels at each
// end of the region, inside it (fewer when the region is narrow: never more
// than half the region at each end, at least one).
//
// A region one channel wide is its own background: net 0 with uncertainty 0,
// no centroid and no width. Negative counts (only a hand-made file has them)
// are taken as they are; an uncertainty they would make imaginary is 0.
std::optional<RegionStats> MeasureRegion(std::span<const std::int32_t> counts, int first, int last, int edge = 3);
