#pragma once
// Calibrations as the operator types and reads them: pairs of channel and
// energy, coefficients, and the formula shown beside the graph. Numbers are
// read and written the same in every locale.
#include <string>
#include <string_view>
#include <vector>

#include "analysis/EnergyCalibration.h"

// One pair per line, "channel energy" separated by spaces, tabs, a comma or
// a semicolon; blank lines and lines starting with '#' skipped. Refuses
// (with the line number and why, `pairs` untouched) anything else. What the
// pairs mean (order, range) is FitCalibration's to judge.
bool ParseCalibrationPairs(std::string_view text, std::vector<CalibrationPair>* pairs, std::string* why);

// "c0 c1 [c2]" separated the same way. Refuses other counts and anything
// that is not a number (`c` untouched); whether they make a calibration is
// EnergyCalibration::FromCoefficients's to judge.
bool ParseCoefficients(std::string_view text, std::vector<double>* c, std::string* why);

// Coefficients as ParseCoefficients reads them, and whether they make a
// calibration of `channels` channels: the one reading of a calibration
// typed by the operator or remembered in the profile.
bool ParseCalibration(std::string_view text, int channels, EnergyCalibration* calibration, std::string* why);

// The calibration for display: "E = 1.234 + 0.5678 ch + 1.2e-06 ch²" (UTF-8,
// six significant digits, a zero quadratic term left out); "No energy
// calibration" when it is not set.
std::string DescribeCalibration(const EnergyCalibration& c);

// A coefficient for an edit field: every digit it has, so that reading the
// field back gives the same calibration.
std::string CoefficientText(double v);

// The coefficients for an edit field or the profile, as ParseCoefficients
// reads them back: CoefficientText of each, separated by spaces.
std::string CoefficientsText(const std::vector<double>& c);
