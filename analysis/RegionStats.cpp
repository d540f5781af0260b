// Region arithmetic. Sums of counts are 64-bit (8192 channels of INT32_MAX
// need 44 bits); everything derived from them is double.
#include "analysis/RegionStats.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Where the net counts, walking from the peak at `peak` in steps of `step`
// (-1 or +1), first fall below `half`: interpolated linearly between the last
// channel at or above it and the first below. `edge` when they never do
// inside the region, so a peak cut by the region's end measures as far as
// the region goes rather than not at all.
double HalfCrossing(const std::vector<double>& net, int first, std::size_t peak, int step, double half, int edge) {
  std::size_t inner = peak;
  for (;;) {
    if (step < 0 ? inner == 0 : inner + 1 == net.size()) return edge;
    const std::size_t outer = step < 0 ? inner - 1 : inner + 1;
    if (net[outer] < half) {
      // net[inner] >= half > net[outer]: the fraction lies in (0, 1].
      const double fraction = (net[inner] - half) / (net[inner] - net[outer]);
      return first + static_cast<double>(inner) + step * fraction;
    }
    inner = outer;
  }
}

}  // namespace

std::optional<RegionStats> MeasureRegion(std::span<const std::int32_t> counts, int first, int last, int edge) {
  if (first > last) std::swap(first, last);
  const auto size = static_cast<std::int64_t>(counts.size());
  if (size == 0 || last < 0 || first >= size) return std::nullopt;
  first = std::max(first, 0);
  last = static_cast<int>(std::min<std::int64_t>(last, size - 1));

  RegionStats s;
  s.first = first;
  s.last = last;
  const auto region = counts.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first) + 1);
  const int channels = static_cast<int>(region.size());  // N
  for (std::int32_t c : region) s.gross += c;

  // n channels at each end, n = edge clamped to [1, N/2]. Only a region of
  // one channel has n > N/2: both ends are that channel.
  const int n = std::max(1, std::min(edge, channels / 2));
  std::int64_t sumLeft = 0, sumRight = 0;
  for (int i = 0; i < n; ++i) {
    sumLeft += region[static_cast<std::size_t>(i)];
    sumRight += region[static_cast<std::size_t>(channels - 1 - i)];
  }
  if (channels == 1) {
    s.background = static_cast<double>(s.gross);
    return s;  // net 0 by construction: nothing measured, so no uncertainty either
  }

  // The line runs from the left mean L at the centre of the left group,
  // xL = (n-1)/2 from the region's start, to the right mean R at the centre
  // of the right group, xR = N-1 - (n-1)/2:
  //   b(i) = L + (R - L) (i - xL) / (xR - xL),   xR - xL = N - n > 0.
  // xL and xR lie symmetrically about the region's middle, so the sum of the
  // line over its N channels is N times its value there:
  //   background = N (L + R) / 2.
  const double left = static_cast<double>(sumLeft) / n;
  const double right = static_cast<double>(sumRight) / n;
  const double xLeft = (n - 1) / 2.0;
  const double slope = (right - left) / (channels - n);
  s.background = channels * (left + right) / 2;
  s.net = static_cast<double>(s.gross) - s.background;

  // net = gross - k (sumLeft + sumRight), k = N / (2n). With Poisson counts
  // Var(x) = x, and taking the gross and the edge sums as independent,
  //   Var(net) = gross + k^2 (sumLeft + sumRight).
  // The edge channels count in the gross too; the covariance this leaves out
  // would lower the variance by 2k (sumLeft + sumRight), so the figure errs
  // on the safe side, as is usual.
  const double k = static_cast<double>(channels) / (2.0 * n);
  const double variance = static_cast<double>(s.gross) + k * k * static_cast<double>(sumLeft + sumRight);
  s.netUncertainty = variance > 0 ? std::sqrt(variance) : 0;

  // Per-channel net, net_i = x_i - b(i). The centroid sum(c net_c) / sum(net_c)
  // keeps the negative nets: dropping them would keep the background's upward
  // noise only and pull the centroid towards the region's middle. With them,
  // a small positive sum can put the "centroid" outside the region: that is
  // noise, not a peak, and gives none.
  std::vector<double> net(region.size());
  double netSum = 0, moment = 0;  // moment about the region's start, for precision
  for (std::size_t i = 0; i < net.size(); ++i) {
    net[i] = region[i] - (left + slope * (static_cast<double>(i) - xLeft));
    netSum += net[i];
    moment += static_cast<double>(i) * net[i];
  }
  if (netSum > 0) {
    const double offset = moment / netSum;
    if (offset >= 0 && offset <= channels - 1) s.centroid = first + offset;
  }

  // Full width at half maximum: from the highest net channel (the first, on
  // a flat top) out to where the net falls below half of it on each side.
  const auto peak = static_cast<std::size_t>(std::max_element(net.begin(), net.end()) - net.begin());
  const double half = net[peak] / 2;
  if (net[peak] > 0) {
    const double from = HalfCrossing(net, first, peak, -1, half, first);
    const double to = HalfCrossing(net, first, peak, +1, half, last);
    s.fwhm = to - from;
  }
  return s;
}
