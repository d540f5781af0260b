#include "sim/Spectrum.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tessaly::sim {

namespace {

// Below this many counts, picking each count on its own is cheaper than a
// binomial per channel.
constexpr std::int64_t kSplitThreshold = 8192;

}  // namespace

Spectrum Spectrum::Random(std::mt19937& rng, int channels) {
  if (channels < 64) throw std::invalid_argument("Spectrum needs at least 64 channels");
  const double n = channels;
  std::uniform_real_distribution<double> unit(0.0, 1.0);

  // Background: an exponential fall from the low channels plus a flat floor,
  // with nothing under a low-level threshold, as a detector chain would give.
  const double decay = n * (0.08 + 0.20 * unit(rng));
  const double floorLevel = 0.002 + 0.01 * unit(rng);
  const int threshold = 4 + static_cast<int>(unit(rng) * 12.0);

  std::vector<double> weight(static_cast<std::size_t>(channels), 0.0);
  for (int ch = threshold; ch < channels; ++ch)
    weight[static_cast<std::size_t>(ch)] = std::exp(-ch / decay) + floorLevel;

  // Peaks: widths grow with position (resolution worsens with energy), heights
  // stand well above the local background so they are visible on a linear plot.
  const int peaks = 3 + static_cast<int>(unit(rng) * 4.0);  // 3..6
  for (int p = 0; p < peaks; ++p) {
    const double centre = n * (0.04 + 0.90 * unit(rng));
    const double sigma = 2.0 + centre * (0.002 + 0.004 * unit(rng));
    const double background = std::exp(-centre / decay) + floorLevel;
    const double height = background * (3.0 + 30.0 * unit(rng));
    const int from = std::max(threshold, static_cast<int>(centre - 6.0 * sigma));
    const int to = std::min(channels - 1, static_cast<int>(centre + 6.0 * sigma));
    for (int ch = from; ch <= to; ++ch) {
      const double z = (ch - centre) / sigma;
      weight[static_cast<std::size_t>(ch)] += height * std::exp(-0.5 * z * z);
    }
  }
  return Spectrum(std::move(weight));
}

Spectrum::Spectrum(std::vector<double> weight) : weight_(std::move(weight)), cumulative_(weight_.size()) {
  double sum = 0.0;
  for (std::size_t i = 0; i < weight_.size(); ++i) {
    sum += weight_[i];
    cumulative_[i] = sum;
    if (weight_[i] > 0.0) lastLive_ = static_cast<int>(i);
  }
}

void Spectrum::Draw(std::int64_t n, std::mt19937& rng, std::span<std::int32_t> counts) const {
  if (n <= 0) return;
  if (counts.size() != weight_.size()) throw std::invalid_argument("Spectrum::Draw: channel count mismatch");
  if (n < kSplitThreshold)
    DrawEach(n, rng, counts);
  else
    DrawSplit(n, rng, counts);
}

void Spectrum::DrawEach(std::int64_t n, std::mt19937& rng, std::span<std::int32_t> counts) const {
  std::uniform_real_distribution<double> pick(0.0, cumulative_.back());
  for (std::int64_t i = 0; i < n; ++i) {
    const auto at = std::upper_bound(cumulative_.begin(), cumulative_.end(), pick(rng));
    // A draw can round up to the very top; it then belongs to the last live channel.
    const int ch = std::min(static_cast<int>(at - cumulative_.begin()), lastLive_);
    ++counts[static_cast<std::size_t>(ch)];
  }
}

void Spectrum::DrawSplit(std::int64_t n, std::mt19937& rng, std::span<std::int32_t> counts) const {
  // Multinomial by successive binomials: channel i takes Binomial(left, w_i / mass
  // of channels i..end). The mass comes from the cumulative sums so rounding does
  // not drift; whatever rounding still leaves goes to the last live channel.
  const double total = cumulative_.back();
  std::int64_t left = n;
  for (int ch = 0; ch < lastLive_ && left > 0; ++ch) {
    const double w = weight_[static_cast<std::size_t>(ch)];
    if (w <= 0.0) continue;
    const double before = ch == 0 ? 0.0 : cumulative_[static_cast<std::size_t>(ch) - 1];
    const double rest = total - before;
    const double p = rest > 0.0 ? std::clamp(w / rest, 0.0, 1.0) : 1.0;
    std::binomial_distribution<std::int64_t> take(left, p);
    const std::int64_t k = take(rng);
    counts[static_cast<std::size_t>(ch)] += static_cast<std::int32_t>(k);
    left -= k;
  }
  counts[static_cast<std::size_t>(lastLive_)] += static_cast<std::int32_t>(left);
}

}  // namespace tessaly::sim
