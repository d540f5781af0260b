// Region arithmetic on shapes whose answers are known: hand-computed small
// regions, Gaussian peaks on flat and sloped backgrounds, the region's ends
// and the extremes of the counts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/RegionStats.h"

namespace {

constexpr double kTight = 1e-9;

// `values` at `offset` in a spectrum of `size` zeros.
std::vector<std::int32_t> Placed(std::size_t size, std::size_t offset, std::vector<std::int32_t> values) {
  std::vector<std::int32_t> counts(size, 0);
  for (std::size_t i = 0; i < values.size(); ++i) counts[offset + i] = values[i];
  return counts;
}

struct HandCase {
  std::string name;
  std::vector<std::int32_t> counts;
  int first, last, edge;
  std::int64_t gross;
  double background, net, variance;
  std::optional<double> centroid, fwhm;
};

// Worked by hand from the formulas in RegionStats.cpp: the line through the
// edge means, the net per channel, the centroid over it, the half-maximum
// crossings interpolated between channels.
TEST(RegionStats, HandComputedRegions) {
  const std::vector<std::int32_t> peak = Placed(20, 10, {4, 10, 20, 10, 6});
  const std::vector<HandCase> cases = {
      // n = 2 (half of 5 channels): L = 7 at 10.5, R = 8 at 13.5; nets -17/6, 17/6, 12.5, 13/6, -13/6.
      {"edgeOfTwo", peak, 10, 14, 3, 50, 37.5, 12.5, 50 + (5.0 / 4) * (5.0 / 4) * 30, 10 + (25 + 4.0 / 6) / 12.5,
       37.5 / 58 + 37.5 / 62},
      // n = 1: the line runs through the end channels, nets 0, 5.5, 15, 4.5, 0.
      {"edgeOfOne", peak, 10, 14, 1, 50, 25, 25, 50 + 2.5 * 2.5 * 10, 11.96, 7.5 / 9.5 + 7.5 / 10.5},
      // The highest net is the region's first channel: its left side ends at the region's edge.
      // L = 5 at 4.5, R = 0 at 8.5; nets 4.375, -4.375, ...: the net sums to -5, so no centroid.
      {"peakAtTheEdge", Placed(20, 4, {10}), 4, 9, 2, 10, 15, -5, 10 + 1.5 * 1.5 * 10, std::nullopt, 0.25},
      // Nets 0, 5, 0, -4, 0 sum to 1 but put the centroid at -7 channels: noise, not a peak.
      {"centroidOutside", Placed(8, 2, {10, 15, 10, 6, 10}), 2, 6, 1, 51, 50, 1, 51 + 2.5 * 2.5 * 20, std::nullopt,
       1.0},
      // One channel is its own background: nothing is measured.
      {"oneChannel", Placed(10, 5, {100}), 5, 5, 3, 100, 100, 0, 0, std::nullopt, std::nullopt},
      {"zeros", std::vector<std::int32_t>(40, 0), 20, 29, 3, 0, 0, 0, 0, std::nullopt, std::nullopt},
  };
  for (const HandCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<RegionStats> s = MeasureRegion(c.counts, c.first, c.last, c.edge);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, c.first);
    EXPECT_EQ(s->last, c.last);
    EXPECT_EQ(s->gross, c.gross);
    EXPECT_NEAR(s->background, c.background, kTight);
    EXPECT_NEAR(s->net, c.net, kTight);
    EXPECT_NEAR(s->netUncertainty, std::sqrt(c.variance), kTight);
    ASSERT_EQ(s->centroid.has_value(), c.centroid.has_value());
    if (c.centroid) {
      EXPECT_NEAR(*s->centroid, *c.centroid, kTight);
    }
    ASSERT_EQ(s->fwhm.has_value(), c.fwhm.has_value());
    if (c.fwhm) {
      EXPECT_NEAR(*s->fwhm, *c.fwhm, kTight);
    }
  }
}

struct PeakCase {
  std::string name;
  double area, centre, sigma;
  double background0, slope;  // background counts per channel: background0 + slope * channel
};

// Expected counts, rounded as the instrument's integers would be, of a
// Gaussian over a straight background; the region spans +-8 sigma so its
// edge channels hold background only.
TEST(RegionStats, GaussianPeaks) {
  const std::vector<PeakCase> cases = {
      {"flat", 10000, 200.3, 5, 50, 0},
      {"rising", 10000, 250.7, 5, 20, 0.5},
      {"falling", 50000, 300.5, 3, 900, -1.25},
      {"narrow", 2000, 100.2, 1.5, 5, 0.01},
  };
  const double pi = std::acos(-1.0);
  for (const PeakCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::int32_t> counts(512);
    for (std::size_t ch = 0; ch < counts.size(); ++ch) {
      const double z = (static_cast<double>(ch) - c.centre) / c.sigma;
      const double peak = c.area / (c.sigma * std::sqrt(2 * pi)) * std::exp(-z * z / 2);
      counts[ch] = static_cast<std::int32_t>(std::lround(c.background0 + c.slope * static_cast<double>(ch) + peak));
    }
    const auto first = static_cast<int>(c.centre - 8 * c.sigma), last = static_cast<int>(c.centre + 8 * c.sigma);
    const std::optional<RegionStats> s = MeasureRegion(counts, first, last);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->net, c.area, 0.01 * c.area);
    ASSERT_TRUE(s->centroid);
    EXPECT_NEAR(*s->centroid, c.centre, 0.05);
    ASSERT_TRUE(s->fwhm);
    const double fwhm = 2 * std::sqrt(2 * std::log(2.0)) * c.sigma;  // 2.3548 sigma
    EXPECT_NEAR(*s->fwhm, fwhm, 0.03 * fwhm);
    EXPECT_NEAR(s->net + s->background, static_cast<double>(s->gross), kTight);
  }
}

// Either order, clamped to the spectrum; nothing to measure outside it.
TEST(RegionStats, RegionEnds) {
  std::vector<std::int32_t> counts(20);
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = static_cast<std::int32_t>(i * i);
  struct Row {
    int first, last;
    std::optional<std::pair<int, int>> measured;
  };
  const std::vector<Row> rows = {
      {3, 12, std::pair{3, 12}},        {12, 3, std::pair{3, 12}},
      {-10, 5, std::pair{0, 5}},        {15, 100, std::pair{15, 19}},
      {INT_MAX, INT_MIN, std::pair{0, 19}}, {19, 19, std::pair{19, 19}},
      {20, 30, std::nullopt},           {-5, -1, std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.first) + ".." + std::to_string(r.last));
    const std::optional<RegionStats> s = MeasureRegion(counts, r.first, r.last);
    ASSERT_EQ(s.has_value(), r.measured.has_value());
    if (!s) continue;
    EXPECT_EQ(s->first, r.measured->first);
    EXPECT_EQ(s->last, r.measured->second);
    const std::optional<RegionStats> same = MeasureRegion(counts, s->first, s->last);
    ASSERT_TRUE(same);
    EXPECT_EQ(s->gross, same->gross);
    EXPECT_EQ(s->net, same->net);
    EXPECT_EQ(s->centroid, same->centroid);
    EXPECT_EQ(s->fwhm, same->fwhm);
  }
  EXPECT_FALSE(MeasureRegion({}, 0, 10));
}

// 8192 channels near INT32_MAX: the sums need 44 bits.
TEST(RegionStats, LargeCountsDoNotOverflow) {
  constexpr std::int32_t kMax = INT32_MAX, kBackground = 1'000'000'000;
  std::vector<std::int32_t> counts(8192, kBackground);
  for (std::size_t ch = 4095; ch <= 4097; ++ch) counts[ch] = kMax;
  const std::optional<RegionStats> s = MeasureRegion(counts, 0, 8191);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->gross, std::int64_t{8189} * kBackground + std::int64_t{3} * kMax);
  EXPECT_DOUBLE_EQ(s->net, 3.0 * (kMax - kBackground));
  ASSERT_TRUE(s->centroid && s->fwhm);
  EXPECT_NEAR(*s->centroid, 4096, 1e-6);
  EXPECT_NEAR(*s->fwhm, 3, 1e-9);  // half-way crossings at 4094.5 and 4097.5
  EXPECT_TRUE(std::isfinite(s->netUncertainty) && s->netUncertainty > 0);

  const std::vector<std::int32_t> full(8192, kMax);
  const std::optional<RegionStats> f = MeasureRegion(full, 0, 8191);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->gross, std::int64_t{8192} * kMax);
  EXPECT_EQ(f->net, 0);
  EXPECT_FALSE(f->centroid || f->fwhm);
}

// Only a file can hold negative counts: they are measured as given, and
// nothing comes out as NaN.
TEST(RegionStats, NegativeCountsGiveFiniteFigures) {
  const std::vector<std::int32_t> counts = {-5, -100, 3, INT32_MIN, -7, INT32_MIN};
  for (int edge : {1, 3}) {
    const std::optional<RegionStats> s = MeasureRegion(counts, 0, 5, edge);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->gross, -109 + 2 * std::int64_t{INT32_MIN});
    EXPECT_TRUE(std::isfinite(s->background) && std::isfinite(s->net));
    EXPECT_EQ(s->netUncertainty, 0);  // a negative variance is no variance
    EXPECT_TRUE(!s->centroid || (*s->centroid >= 0 && *s->centroid <= 5));
    EXPECT_TRUE(!s->fwhm || (std::isfinite(*s->fwhm) && *s->fwhm > 0));
  }
}

}  // namespace
