#pragma once
// The words and figures of the status bar and the region's label, apart
// from the window so that they can be checked as text. Counts are grouped
// by thousands with a narrow no-break space, times read h:mm:ss, energies
// carry their unit. Nothing here knows of windows or Qt.
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/EnergyCalibration.h"
#include "analysis/RegionStats.h"

enum class LineState { Closed, Open, Counting, Lost };

std::string LineStateText(LineState state);
// "1 234 567"
std::string GroupedCount(std::int64_t count);
// "Real 0:01:23"; "Real –" before any run is known.
std::string RealTimeText(std::optional<double> seconds);
std::string TotalText(std::int64_t total);
// "1 234 cps"; a dash when no rate is known yet.
std::string RateText(std::optional<double> countsPerSecond);
// "Preset 45 %" of the counts asked for; "No preset" for a run without one,
// empty before any run is known.
std::string PresetText(std::optional<std::int64_t> preset, std::int64_t total);
// "Ch 512 · 661.70 keV · 1 234" under the pointer; empty when it is away.
std::string PointerText(bool inside, double channel, std::int64_t counts, const EnergyCalibration& calibration);
// One line for the status bar, and several for the label at the region.
std::string RegionLine(const RegionStats& stats, const EnergyCalibration& calibration);
std::string RegionLabel(const RegionStats& stats, const EnergyCalibration& calibration);
