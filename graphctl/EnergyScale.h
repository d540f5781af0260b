#pragma once
// An energy axis over a span of channels, from the container's calibration
// E = c0 + c1 ch + c2 ch^2. It exists only where the energy rises over the
// whole span; channels are found back from energies by bisection, which
// needs nothing of the polynomial but that it rises there.
#include <optional>
#include <vector>

#include "graphctl/AxisTicks.h"

class EnergyScale {
 public:
  // The scale over from..to (from < to), or none when the calibration is not
  // 2 or 3 finite values or does not rise over all of the span.
  static std::optional<EnergyScale> Over(const std::vector<double>& coefficients, double from, double to);
  // False for a calibration that rises over no channel at all (constant or
  // falling straight line), which is of no use anywhere.
  static bool RisesAnywhere(const std::vector<double>& coefficients);

  double EnergyAt(double channel) const;
  // The channel whose energy this is, within the span (its ends for
  // energies beyond them).
  double ChannelOf(double energy) const;
  // About `wanted` labelled ticks at round energies, each placed at its
  // channel (AxisTick::value is the channel).
  std::vector<AxisTick> Ticks(int wanted) const;
  // Decimals that tell neighbouring channels apart near channel.
  int Decimals(double channel) const;

 private:
  EnergyScale(double c0, double c1, double c2, double from, double to)
      : m_c0(c0), m_c1(c1), m_c2(c2), m_from(from), m_to(to) {}
  double Slope(double channel) const { return m_c1 + 2 * m_c2 * channel; }

  double m_c0, m_c1, m_c2;
  double m_from, m_to;
};
