/*
 * Computes tick positions and labels for an axis. LinearTicks picks a rounded step with NiceStep
 * and labels each tick with Number, shortening large values with a k or M unit. LogTicks walks the
 * multiples 1 to 9 of each decade and labels decades through DecadeLabel. Both return an empty
 * list for an empty, reversed or non-finite span.
 */
#include "graphctl/AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to 1, 2, 5 or 10 times a power of ten: 37 has norm 3.7 and gives step 50, 140 gives 100,
// and 0.23 gives 0.2.
double NiceStep(double raw) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  return (norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10) * magnitude;
}

// A step of 0.2 needs 1 decimal and 0.05 needs 2; the small subtraction keeps 0.01 at 2 decimals
// rather than 3.
int DecimalsFor(double step) { return step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9)); }

QString Number(double value, int decimals) {
  if (std::abs(value) < 1e-12) return QStringLiteral("0");  // not "-0" or "0.0"
  return QString::number(value, 'f', decimals);
}

}  // namespace

std::vector<AxisTick> LinearTicks(double from, double to, int wanted, bool integers) {
  std::vector<AxisTick> ticks;
  if (!(to > from) || !std::isfinite(to - from)) return ticks;
  double step = NiceStep((to - from) / std::max(wanted, 1));
  if (integers && step < 1) step = 1;
  const double largest = std::max(std::abs(from), std::abs(to));
  // Large counts read better with a unit than with six zeros.
  double unit = 1;
  const char* suffix = "";
  // From 0 to 50000 with wanted 5 the step is 10000, so the unit is k and the labels run 0, 10k,
  // 20k and on; zero never takes the suffix.
  if (largest >= 1e6 && step >= 1e5) {
    unit = 1e6;
    suffix = "M";
  } else if (largest >= 1e4 && step >= 1e3) {
    unit = 1e3;
    suffix = "k";
  }
  const int decimals = DecimalsFor(step / unit);
  const bool huge = largest >= 1e9;  // beyond counts: powers of ten say it shortest
  // This is the index of the first multiple of step at or above from. The tolerance keeps a
  // multiple that lies at from but computes a hair above it.
  const double first = std::ceil(from / step - 1e-9);
  // Far from zero a step can be below the spacing of the numbers: give up
  // on ticks there rather than count without end.
  const double count = std::floor(to / step + 1e-9) - first + 1;
  if (!(count >= 0 && count <= 1000)) return ticks;
  for (int i = 0; i < static_cast<int>(count); ++i) {
    const double value = (first + i) * step;
    ticks.push_back({value, true,
                     huge ? QString::number(value, 'g', 3) : Number(value / unit, decimals) + (value != 0 ? suffix : "")});
  }
  return ticks;
}

QString DecadeLabel(int exponent) {
  if (exponent >= 0 && exponent <= 3) return QString::number(std::pow(10.0, exponent), 'f', 0);
  if (exponent < 0 && exponent >= -2) return QString::number(std::pow(10.0, exponent), 'f', -exponent);
  static const QChar kSuperscripts[] = {QChar(0x2070), QChar(0x00B9), QChar(0x00B2), QChar(0x00B3), QChar(0x2074),
                                        QChar(0x2075), QChar(0x2076), QChar(0x2077), QChar(0x2078), QChar(0x2079)};
  QString text = QStringLiteral("10");
  if (exponent < 0) text += QChar(0x207B);
  // An exponent of -5 gives "10", then a superscript minus, then the superscript 5.
  for (QChar digit : QString::number(std::abs(exponent))) text += kSuperscripts[digit.digitValue()];
  return text;
}

std::vector<AxisTick> LogTicks(double fromLog, double toLog, int wanted) {
  std::vector<AxisTick> ticks;
  if (!(toLog > fromLog) || !std::isfinite(toLog - fromLog)) return ticks;
  const int firstDecade = static_cast<int>(std::floor(fromLog));
  const int lastDecade = static_cast<int>(std::floor(toLog + 1e-9));
  const int decadesInside = lastDecade - static_cast<int>(std::ceil(fromLog - 1e-9)) + 1;
  // every is the ceiling of decades inside over wanted. From 10^0.5 to 10^6 with wanted 3, decades
  // 1 to 6 lie inside, so every is 2 and decades 2, 4 and 6 get labels.
  const int every = std::max(1, (decadesInside + std::max(wanted, 1) - 1) / std::max(wanted, 1));
  const bool labelMultiples = decadesInside < 2;
  for (int d = firstDecade; d <= lastDecade; ++d) {
    for (int m = 1; m <= 9; ++m) {
      const double value = d + std::log10(static_cast<double>(m));
      if (value < fromLog - 1e-9 || value > toLog + 1e-9) continue;
      if (m == 1) {
        ticks.push_back({value, true, d % every == 0 ? DecadeLabel(d) : QString()});
      } else {
        QString label;
        // Decimals follow the decade: d = -2 with m = 5 gives "0.05".
        if (labelMultiples && (m == 2 || m == 5)) label = Number(m * std::pow(10.0, d), d < 0 ? -d : 0);
        // Many decades on a short axis: their multiples would only blur.
        if (decadesInside <= 2 * std::max(wanted, 1)) ticks.push_back({value, false, label});
      }
    }
  }
  return ticks;
}
