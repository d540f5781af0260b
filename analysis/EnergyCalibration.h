#pragma once
// The energy of a channel and the channel of an energy, and the calibration
// fitted to pairs of channel and energy the operator knows (lines of a
// source). No Qt.
#include <optional>
#include <string>
#include <vector>

// Energy (keV) = c[0] + c[1]*ch + c[2]*ch^2; degree 1 or 2. A calibration
// that is set rises at every channel of its spectrum, so each energy in its
// range has exactly one channel.
class EnergyCalibration {
 public:
  EnergyCalibration() = default;  // none: IsSet() false
  // Refuses (false, `why` in plain words, `out` untouched) coefficients that
  // are not of degree 1 or 2 (2 or 3 values; a trailing 0 for c[2] is fine),
  // not finite, or not increasing over channels 0..channels-1.
  static bool FromCoefficients(const std::vector<double>& c, int channels, EnergyCalibration* out, std::string* why);
  bool IsSet() const { return !c_.empty(); }
  // As given to FromCoefficients: 2 or 3 values; empty when not set.
  const std::vector<double>& Coefficients() const { return c_; }
  // The channels the calibration was checked over: 0..Channels()-1.
  int Channels() const { return channels_; }
  // Extrapolates beyond the channels. Without a calibration, the channel
  // itself, so an axis can stay in channels.
  double Energy(double channel) const;
  // The channel of an energy, inverting the polynomial on [0, Channels()-1]
  // where it increases; nullopt outside, for a non-finite energy, and
  // without a calibration.
  std::optional<double> Channel(double energy) const;

 private:
  std::vector<double> c_;
  int channels_ = 0;
};

struct CalibrationPair {
  double channel, energy;
};

struct CalibrationFit {
  EnergyCalibration calibration;
  std::vector<double> residuals;  // keV, energy - fitted, one per pair in the order given
};

// Two pairs give the exact line; three or more give a least-squares
// quadratic (degree 2), or a line when `degree` is 1. Refused with a message
// for the operator (and `fit` untouched): a degree other than 1 or 2; fewer
// than two pairs; a channel that is not finite, negative or beyond the last;
// the same channel twice; energies that are not finite or do not increase
// with channel; a fit that does not increase over 0..channels-1.
bool FitCalibration(const std::vector<CalibrationPair>& pairs, int degree, int channels, CalibrationFit* fit,
                    std::string* why);
