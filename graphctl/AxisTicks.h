#pragma once
// Where an axis puts its ticks and what it writes beside them: steps of 1, 2
// or 5 times a power of ten on a linear scale, decades (with the multiples
// between them unlabelled) on a logarithmic one.
#include <vector>

#include <QString>

struct AxisTick {
  double value;  // on a logarithmic scale its logarithm (base 10)
  bool major;    // majors get a grid line; minors only a short tick
  QString label; // empty for ticks without a label
};

// About `wanted` labelled ticks from `from` to `to` (from < to); whole
// numbers only when `integers` is set. Large values read as 20k or 1.5M.
std::vector<AxisTick> LinearTicks(double from, double to, int wanted, bool integers);

// Ticks between 10^fromLog and 10^toLog (fromLog < toLog), at most about
// `wanted` labels. A span without a decade inside labels 2 and 5 as well.
std::vector<AxisTick> LogTicks(double fromLog, double toLog, int wanted);

// 1, 10, 100, 1000, then 10⁴, 10⁵, ...; 0.1, 0.01, then 10⁻³, ...
QString DecadeLabel(int exponent);
