#include "graphctl/EnergyScale.h"

#include <algorithm>
#include <cmath>

namespace {

bool Usable(const std::vector<double>& c) {
  return (c.size() == 2 || c.size() == 3) && std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

std::optional<EnergyScale> EnergyScale::Over(const std::vector<double>& c, double from, double to) {
  if (!Usable(c) || !(to > from) || !std::isfinite(to - from)) return std::nullopt;
  const EnergyScale scale(c[0], c[1], c.size() == 3 ? c[2] : 0, from, to);
  // The slope is a straight line: rising at both ends is rising between them.
  if (!(scale.Slope(from) > 0 && scale.Slope(to) > 0)) return std::nullopt;
  const double low = scale.EnergyAt(from), high = scale.EnergyAt(to);
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return std::nullopt;
  return scale;
}

bool EnergyScale::RisesAnywhere(const std::vector<double>& c) {
  return Usable(c) && ((c.size() == 3 && c[2] != 0) || c[1] > 0);
}

double EnergyScale::EnergyAt(double channel) const { return m_c0 + (m_c1 + m_c2 * channel) * channel; }

double EnergyScale::ChannelOf(double energy) const {
  double low = m_from, high = m_to;
  if (!(energy > EnergyAt(low))) return low;
  if (!(energy < EnergyAt(high))) return high;
  // Each step halves the interval; 80 of them take any span of doubles down
  // to neighbouring values, and the loop ends there if sooner.
  for (int i = 0; i < 80; ++i) {
    const double middle = low / 2 + high / 2;
    if (middle <= low || middle >= high) break;
    (EnergyAt(middle) < energy ? low : high) = middle;
  }
  return low / 2 + high / 2;
}

std::vector<AxisTick> EnergyScale::Ticks(int wanted) const {
  std::vector<AxisTick> ticks = LinearTicks(EnergyAt(m_from), EnergyAt(m_to), wanted, false);
  // The shared labels shorten large values to "20k", which reads as counts,
  // not as an energy in a unit of its own: energies get plain numbers.
  const double step = ticks.size() >= 2 ? ticks[1].value - ticks[0].value : EnergyAt(m_to) - EnergyAt(m_from);
  const int decimals = step >= 1 ? 0 : std::min(9, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  for (AxisTick& t : ticks) {
    const double energy = std::abs(t.value) < step * 1e-9 ? 0 : t.value;  // no "-0"
    t.label = std::abs(energy) >= 1e9 ? QString::number(energy, 'g', 6) : QString::number(energy, 'f', decimals);
    t.value = ChannelOf(t.value);
  }
  return ticks;
}

int EnergyScale::Decimals(double channel) const {
  const double perChannel = Slope(channel);
  if (!(perChannel > 0) || perChannel >= 1) return 0;
  return std::min(6, static_cast<int>(std::ceil(-std::log10(perChannel) - 1e-9)));
}
