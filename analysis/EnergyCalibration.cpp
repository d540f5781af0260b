// Calibration arithmetic. Channels run to 8191, so ch^2 reaches 6.7e7: the
// fit works in channels centred and scaled to [-1, 1] and solves by
// Householder QR, never by normal equations, whose condition number would be
// the square of an already poor one.
#include "analysis/EnergyCalibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

#include "analysis/NumberText.h"

namespace {

std::string ChannelRange(int channels) { return "channels 0 to " + std::to_string(channels - 1); }

// Why c does not rise over 0..channels-1, as a clause; empty when it does.
// E'(x) = c1 + 2 c2 x is linear, so it is positive over the channels exactly
// when it is positive at both ends.
std::string WhyNotIncreasing(const std::vector<double>& c, int channels) {
  const double c1 = c[1];
  const double c2 = c.size() > 2 ? c[2] : 0.0;
  const double last = channels - 1;
  const double slopeFirst = c1, slopeLast = c1 + 2 * c2 * last;
  if (slopeFirst > 0 && slopeLast > 0) return {};
  if (c2 == 0) return "its gain is " + NumberText(c1, 6) + " keV per channel";
  if (slopeFirst <= 0 && slopeLast <= 0) return "it falls over all of " + ChannelRange(channels);
  const double turn = -c1 / (2 * c2);  // where E'(x) = 0, inside the channels here
  return "it turns over at channel " + NumberText(turn, 6) + ", inside " + ChannelRange(channels);
}

// Least squares min |A a - b| for the first `columns` (2 or 3) columns of A,
// by Householder reflections. False when the columns are (nearly) dependent.
bool SolveLeastSquares(std::vector<std::array<double, 3>> a, std::vector<double> b, int columns,
                       std::array<double, 3>* x) {
  const std::size_t rows = b.size();
  const auto p = static_cast<std::size_t>(columns);
  std::vector<double> v(rows);
  for (std::size_t k = 0; k < p; ++k) {
    double norm2 = 0;
    for (std::size_t i = k; i < rows; ++i) norm2 += a[i][k] * a[i][k];
    const double norm = std::sqrt(norm2);
    // The scaled columns have entries of size ~1, so their norms are ~sqrt(rows).
    if (!(norm > 1e-9 * std::sqrt(static_cast<double>(rows)))) return false;
    // Reflect column k onto alpha e_k, alpha of the opposite sign to avoid cancellation.
    const double alpha = a[k][k] > 0 ? -norm : norm;
    double v2 = 0;
    for (std::size_t i = k; i < rows; ++i) {
      v[i] = a[i][k] - (i == k ? alpha : 0.0);
      v2 += v[i] * v[i];
    }
    auto reflect = [&](auto&& at) {
      double dot = 0;
      for (std::size_t i = k; i < rows; ++i) dot += v[i] * at(i);
      const double f = 2 * dot / v2;
      for (std::size_t i = k; i < rows; ++i) at(i) -= f * v[i];
    };
    for (std::size_t j = k; j < p; ++j) reflect([&](std::size_t i) -> double& { return a[i][j]; });
    reflect([&](std::size_t i) -> double& { return b[i]; });
  }
  for (std::size_t k = p; k-- > 0;) {  // R x = Q^T b, back substitution
    double s = b[k];
    for (std::size_t j = k + 1; j < p; ++j) s -= a[k][j] * (*x)[j];
    (*x)[k] = s / a[k][k];
  }
  return true;
}

}  // namespace

bool EnergyCalibration::FromCoefficients(const std::vector<double>& c, int channels, EnergyCalibration* out,
                                         std::string* why) {
  if (c.size() != 2 && c.size() != 3) {
    *why = "A calibration has two or three coefficients (offset, gain and an optional quadratic term), not " +
           std::to_string(c.size()) + ".";
    return false;
  }
  static const char* const kNames[] = {"offset", "gain", "quadratic term"};
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (!std::isfinite(c[i])) {
      *why = std::string("The calibration's ") + kNames[i] + " is not a finite number.";
      return false;
    }
  }
  if (channels < 1) {
    *why = "There are no channels to calibrate.";
    return false;
  }
  if (const std::string clause = WhyNotIncreasing(c, channels); !clause.empty()) {
    *why = "Energy must increase with channel, but " + clause + ".";
    return false;
  }
  EnergyCalibration made;
  made.c_ = c;
  made.channels_ = channels;
  if (!std::isfinite(made.Energy(channels - 1))) {  // e.g. c2 = 1e300
    *why = "The calibration's energy at channel " + std::to_string(channels - 1) + " is too large to compute.";
    return false;
  }
  *out = std::move(made);
  return true;
}

double EnergyCalibration::Energy(double channel) const {
  if (!IsSet()) return channel;
  const double c2 = c_.size() > 2 ? c_[2] : 0.0;
  return c_[0] + channel * (c_[1] + channel * c2);
}

std::optional<double> EnergyCalibration::Channel(double energy) const {
  if (!IsSet() || !std::isfinite(energy)) return std::nullopt;
  const double last = channels_ - 1;
  if (energy < Energy(0) || energy > Energy(last)) return std::nullopt;
  // c2 x^2 + c1 x + (c0 - E) = 0. The root on the rising side is
  // (-c1 + s) / (2 c2) with s = sqrt(c1^2 + 4 c2 (E - c0)) = E'(x) >= 0;
  // multiplied out by (c1 + s) it becomes
  //   x = 2 (E - c0) / (c1 + s),
  // which cancels nothing when c2 is small and is the line's root when c2 = 0.
  // c1 > 0 for a calibration that is set, so the divisor is positive.
  const double c2 = c_.size() > 2 ? c_[2] : 0.0;
  const double d = energy - c_[0];
  const double s = std::sqrt(std::max(0.0, c_[1] * c_[1] + 4 * c2 * d));
  return std::clamp(2 * d / (c_[1] + s), 0.0, last);
}

bool FitCalibration(const std::vector<CalibrationPair>& pairs, int degree, int channels, CalibrationFit* fit,
                    std::string* why) {
  if (degree != 1 && degree != 2) {
    *why = "The fit is a line (degree 1) or a quadratic (degree 2).";
    return false;
  }
  if (channels < 1) {
    *why = "There are no channels to calibrate.";
    return false;
  }
  if (pairs.size() < 2) {
    *why = "At least two pairs are needed.";
    return false;
  }
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const CalibrationPair& p = pairs[i];
    const std::string which = "pair " + std::to_string(i + 1);
    if (!std::isfinite(p.channel)) {
      *why = "The channel of " + which + " is not a finite number.";
      return false;
    }
    if (p.channel < 0) {
      *why = "Channel " + NumberText(p.channel) + " is negative: channels start at 0.";
      return false;
    }
    if (p.channel > channels - 1) {
      *why = "Channel " + NumberText(p.channel) + " is beyond the last channel, " + std::to_string(channels - 1) + ".";
      return false;
    }
    if (!std::isfinite(p.energy)) {
      *why = "The energy of " + which + " (channel " + NumberText(p.channel) + ") is not a finite number.";
      return false;
    }
  }
  std::vector<std::size_t> order(pairs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t l, std::size_t r) { return pairs[l].channel < pairs[r].channel; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const CalibrationPair& lower = pairs[order[i - 1]];
    const CalibrationPair& upper = pairs[order[i]];
    if (upper.channel == lower.channel) {
      *why = "Channel " + NumberText(upper.channel) + " is given twice.";
      return false;
    }
    if (upper.energy <= lower.energy) {
      *why = "Energies must increase with channel (" + NumberText(upper.energy) + " keV at channel " +
             NumberText(upper.channel) + (upper.energy < lower.energy ? " is below " : " is the same as ") +
             NumberText(lower.energy) + " keV at channel " + NumberText(lower.channel) + ").";
      return false;
    }
  }

  // E = a0 + a1 t + a2 t^2 with t = (x - m) / h in [-1, 1], m the middle and
  // h the half-width of the channels given (h > 0: no channel twice).
  const double lo = pairs[order.front()].channel, hi = pairs[order.back()].channel;
  const double m = (lo + hi) / 2, h = (hi - lo) / 2;
  const int columns = degree == 1 || pairs.size() == 2 ? 2 : 3;
  std::vector<std::array<double, 3>> a(pairs.size());
  std::vector<double> b(pairs.size());
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const double t = (pairs[i].channel - m) / h;
    a[i] = {1.0, t, t * t};
    b[i] = pairs[i].energy;
  }
  std::array<double, 3> t{};
  if (!SolveLeastSquares(std::move(a), std::move(b), columns, &t)) {
    *why = "The channels are too close together for a fit.";
    return false;
  }
  // Back to channels, expanding t = (x - m) / h:
  //   c2 = a2 / h^2,  c1 = a1 / h - 2 a2 m / h^2,  c0 = a0 - a1 m / h + a2 m^2 / h^2.
  std::vector<double> c = {t[0] - t[1] * m / h, t[1] / h};
  if (columns == 3) {
    const double q = t[2] / (h * h);
    c[0] += q * m * m;
    c[1] -= 2 * q * m;
    c.push_back(q);
  }
  EnergyCalibration calibration;
  std::string refused;
  if (!EnergyCalibration::FromCoefficients(c, channels, &calibration, &refused)) {
    // A fit of rising energies is finite and has a rising line; only a
    // quadratic's curvature can turn it over, or push it out of range.
    const bool finite = std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); });
    const std::string clause = finite ? WhyNotIncreasing(c, channels) : std::string();
    *why = clause.empty() ? refused
                          : "The fitted calibration does not rise with channel: " + clause +
                                ". Fit a line, or check the pairs.";
    return false;
  }
  fit->residuals.clear();
  for (const CalibrationPair& p : pairs) fit->residuals.push_back(p.energy - calibration.Energy(p.channel));
  fit->calibration = std::move(calibration);
  return true;
}
