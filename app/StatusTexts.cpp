/*
 * Builds the texts of the status bar and the region label from plain numbers, optionals and the
 * energy calibration. Small helpers format fixed decimals, energies, peak widths in energy and
 * value ± sigma, and GroupedCount formats every count shown. Absent or non-finite inputs yield a
 * dash or an empty string instead of a number.
 */
#include "app/StatusTexts.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kThinSpace = "\u202F";
constexpr const char* kDot = " \u00B7 ";

// snprintf cuts a longer result to fit the buffer rather than writing past it.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Energy(const EnergyCalibration& calibration, double channel) {
  return Fixed(calibration.Energy(channel), 2) + " keV";
}

// The width of a peak in energy: the calibration's span across it.
std::string EnergyWidth(const EnergyCalibration& calibration, double centre, double width) {
  // For a nonlinear calibration this differs from width times slope: centre 100 and width 4
  // evaluate Energy(102) − Energy(98).
  return Fixed(calibration.Energy(centre + width / 2) - calibration.Energy(centre - width / 2), 2) + " keV";
}

// Both values are rounded to whole numbers, so 1234.6 and 35.2 give "1 235 ± 35", grouped with
// thin spaces.
std::string Uncertain(double value, double sigma) {
  return GroupedCount(std::llround(value)) + " \u00B1 " + GroupedCount(std::llround(sigma));
}

}  // namespace

std::string LineStateText(LineState state) {
  switch (state) {
    case LineState::Closed: return "Closed";
    case LineState::Open: return "Open";
    case LineState::Counting: return "Counting";
    case LineState::Lost: return "Line lost";
  }
  // Reached only for a value outside the four enumerators, such as one made by a cast.
  return {};
}

std::string GroupedCount(std::int64_t count) {
  // The negation is done on the unsigned value, so INT64_MIN, whose magnitude has no int64 form,
  // still prints its digits.
  const std::string digits = std::to_string(count < 0 ? -static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count));
  std::string out = count < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before each digit that has a multiple of three digits after it. For 1234567
    // (7 digits) that is at i=1 and i=4, giving 1 234 567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += kThinSpace;
    out += digits[i];
  }
  return out;
}

std::string RealTimeText(std::optional<double> seconds) {
  // Negative, NaN and infinite times are shown like an unknown run.
  if (!seconds || !std::isfinite(*seconds) || *seconds < 0) return "Real \u2013";
  // Clamping to 1e12 keeps the cast to long long defined for huge inputs. Hours do not wrap into
  // days, so 90061 s gives "Real 25:01:01".
  const long long whole = static_cast<long long>(std::min(*seconds, 1e12));
  char text[64];
  std::snprintf(text, sizeof text, "Real %lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::string TotalText(std::int64_t total) { return "Total " + GroupedCount(total); }

std::string RateText(std::optional<double> countsPerSecond) {
  if (!countsPerSecond || !std::isfinite(*countsPerSecond)) return "\u2013 cps";
  return GroupedCount(std::llround(*countsPerSecond)) + " cps";
}

std::string PresetText(std::optional<std::int64_t> preset, std::int64_t total) {
  if (!preset) return {};
  // A zero or negative preset counts as none, which also keeps the division below from dividing by
  // zero.
  if (*preset <= 0) return "No preset";
  // The percentage is capped at 100 and floored, so 449 of 1000 shows "44 %" and an overshoot
  // shows "100 %".
  const double percent = std::min(100.0, 100.0 * static_cast<double>(total) / static_cast<double>(*preset));
  return "Preset " + Fixed(std::floor(percent), 0) + " %";
}

std::string PointerText(bool inside, double channel, std::int64_t counts, const EnergyCalibration& calibration) {
  if (!inside) return {};
  // The channel is rounded first, so the energy shown belongs to the whole channel named: 511.6
  // reads "Ch 512".
  const double whole = std::round(channel);
  std::string text = "Ch " + Fixed(whole, 0);
  if (calibration.IsSet()) text += kDot + Energy(calibration, whole);
  return text + kDot + GroupedCount(counts);
}

std::string RegionLine(const RegionStats& s, const EnergyCalibration& calibration) {
  // The region's bounds print without grouping. Centroid and FWHM are optional and appear only
  // when present, and the FWHM in energy also needs a centroid to centre it.
  std::string text = "ROI " + std::to_string(s.first) + "\u2013" + std::to_string(s.last) + ": gross " +
                     GroupedCount(s.gross) + ", net " + Uncertain(s.net, s.netUncertainty);
  if (s.centroid) {
    text += ", centroid " + Fixed(*s.centroid, 2);
    if (calibration.IsSet()) text += " (" + Energy(calibration, *s.centroid) + ")";
  }
  if (s.fwhm) {
    text += ", FWHM " + Fixed(*s.fwhm, 2) + " ch";
    if (calibration.IsSet() && s.centroid) text += " (" + EnergyWidth(calibration, *s.centroid, *s.fwhm) + ")";
  }
  return text;
}

std::string RegionLabel(const RegionStats& s, const EnergyCalibration& calibration) {
  std::string text = "Channels " + std::to_string(s.first) + "\u2013" + std::to_string(s.last);
  // Energies here use one decimal and are taken at the region's first and last channels.
  if (calibration.IsSet())
    text += " (" + Fixed(calibration.Energy(s.first), 1) + "\u2013" + Fixed(calibration.Energy(s.last), 1) + " keV)";
  text += "\nGross " + GroupedCount(s.gross);
  text += "\nNet " + Uncertain(s.net, s.netUncertainty);
  if (s.centroid) {
    text += "\nCentroid " + Fixed(*s.centroid, 2) + " ch";
    if (calibration.IsSet()) text += kDot + Energy(calibration, *s.centroid);
  }
  if (s.fwhm) {
    text += "\nFWHM " + Fixed(*s.fwhm, 2) + " ch";
    if (calibration.IsSet() && s.centroid) text += kDot + EnergyWidth(calibration, *s.centroid, *s.fwhm);
  }
  return text;
}
