#pragma once
// The shape counts are drawn from: a falling exponential background with a few
// Gaussian peaks on it, laid out at random from a generator the caller seeds.
// The same generator state always gives the same shape and the same draws.
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace tessaly::sim {

class Spectrum {
public:
  // Builds a shape over `channels` channels, consuming numbers from rng.
  static Spectrum Random(std::mt19937& rng, int channels);

  int Channels() const { return static_cast<int>(weight_.size()); }
  // Relative probability of a count landing in a channel (unnormalised).
  double Weight(int channel) const { return weight_[static_cast<std::size_t>(channel)]; }

  // Adds n counts drawn from the shape to counts (one entry per channel).
  // Small draws pick each count on its own; large ones (a prefill, a catch-up
  // after a long gap) split n channel by channel with binomials, so the cost
  // stays at one pass over the channels however large n is.
  void Draw(std::int64_t n, std::mt19937& rng, std::span<std::int32_t> counts) const;

private:
  explicit Spectrum(std::vector<double> weight);

  void DrawEach(std::int64_t n, std::mt19937& rng, std::span<std::int32_t> counts) const;
  void DrawSplit(std::int64_t n, std::mt19937& rng, std::span<std::int32_t> counts) const;

  std::vector<double> weight_;
  std::vector<double> cumulative_;  // cumulative_[i] = sum of weight_[0..i]
  int lastLive_ = 0;                // highest channel with a positive weight
};

}  // namespace tessaly::sim
