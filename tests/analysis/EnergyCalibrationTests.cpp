// Calibrations from coefficients and from fitted pairs: exact answers where
// the pairs lie on the curve, known residuals where they do not, the
// operator's mistakes refused in words, and energy back to channel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "analysis/EnergyCalibration.h"

namespace {

// 8192 channels, numbered 0 to 8191; the refusal messages name 8191 as the last channel.
constexpr int kChannels = 8192;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Each energy is c0 + c1·ch, plus c2·ch² when a third coefficient is given, so these pairs lie
// exactly on the curve.
std::vector<CalibrationPair> OnCurve(const std::vector<double>& c, const std::vector<double>& channels) {
  std::vector<CalibrationPair> pairs;
  for (double ch : channels) pairs.push_back({ch, c[0] + c[1] * ch + (c.size() > 2 ? c[2] * ch * ch : 0.0)});
  return pairs;
}

// The tolerance is relative: 1e-9 for small coefficients, growing with the size of the expected
// value.
void ExpectCoefficients(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9 * (1 + std::fabs(want[i]))) << i;
}

// A quadratic turns over where its slope c1 + 2·c2·ch is zero, at ch = -c1/(2·c2). For {0,1,-1e-4}
// that is 1/(2e-4) = 5000, so 4000 channels (last 3999) pass and 8192 are refused. For
// {5,0.4,-2e-5} it is 10000, beyond channel 8191. On refusal the calibration stays unset and the
// message names the reason.
TEST(EnergyCalibration, FromCoefficients) {
  struct Row {
    std::vector<double> c;
    int channels;
    const char* refusal;  // a key phrase of the message; nullptr when accepted
  };
  const std::vector<Row> rows = {
      {{1, 0.5}, kChannels, nullptr},
      {{1, 0.5, 0}, kChannels, nullptr},
      {{5, 0.4, -2e-5}, kChannels, nullptr},  // falls off only beyond the last channel
      {{0, 1, -1e-4}, 4000, nullptr},         // turns over at 5000, past these channels
      {{0, 1, -1e-4}, kChannels, "turns over at channel 5000"},
      {{0, -0.5}, kChannels, "gain is -0.5"},
      {{0, 0}, kChannels, "increase"},
      {{0, -1, -1e-3}, kChannels, "falls"},
      {{1}, kChannels, "two or three"},
      {{1, 2, 3, 4}, kChannels, "two or three"},
      {{kNaN, 1}, kChannels, "offset is not a finite number"},
      {{0, 1, kInf}, kChannels, "quadratic term is not a finite number"},
      {{0, 1, 1e305}, kChannels, "too large"},
      {{0, 1}, 0, "no channels"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.c) + " over " + std::to_string(r.channels));
    EnergyCalibration cal;
    std::string why;
    const bool ok = EnergyCalibration::FromCoefficients(r.c, r.channels, &cal, &why);
    EXPECT_EQ(ok, r.refusal == nullptr) << why;
    if (r.refusal) {
      EXPECT_NE(why.find(r.refusal), std::string::npos) << why;
      EXPECT_FALSE(cal.IsSet());
    } else {
      EXPECT_TRUE(cal.IsSet());
      EXPECT_EQ(cal.Coefficients(), r.c);
    }
  }
}

// Channel must invert Energy to within 1e-6 channel, including at half channels and at both ends.
// Energies 1e-3 outside the range from channel 0 to 8191, and non-finite energies, have no
// channel.
TEST(EnergyCalibration, ChannelOfEnergyRoundTrips) {
  for (const std::vector<double>& c : std::vector<std::vector<double>>{
           {-0.75, 0.3662109375}, {1, 0.5, 1e-5}, {5, 0.4, -2e-5}, {2, 0.25, 0}, {-3, 1e-3, 1e-7}}) {
    SCOPED_TRACE(::testing::PrintToString(c));
    EnergyCalibration cal;
    std::string why;
    ASSERT_TRUE(EnergyCalibration::FromCoefficients(c, kChannels, &cal, &why)) << why;
    for (double ch : {0.0, 0.5, 1.0, 100.25, 1234.567, 4095.5, 8000.0, 8191.0}) {
      const std::optional<double> back = cal.Channel(cal.Energy(ch));
      ASSERT_TRUE(back) << ch;
      EXPECT_NEAR(*back, ch, 1e-6);
    }
    // Energies outside the channels have no channel.
    const double below = cal.Energy(0) - 1e-3, above = cal.Energy(kChannels - 1) + 1e-3;
    for (double e : {below, above, kNaN, kInf, -kInf}) EXPECT_FALSE(cal.Channel(e)) << e;
  }
}

// Without coefficients, Energy passes the channel number through unchanged, and Channel answers
// nothing at all.
TEST(EnergyCalibration, UnsetCalibrationStaysInChannels) {
  const EnergyCalibration none;
  EXPECT_FALSE(none.IsSet());
  EXPECT_TRUE(none.Coefficients().empty());
  EXPECT_EQ(none.Energy(123.5), 123.5);
  EXPECT_FALSE(none.Channel(123.5));
}

// The pairs are given in falling channel order. The slope is (550-50)/(1100-100) = 0.5 and the
// offset 50 - 0.5·100 = 0. With only two pairs, degree 2 still yields just the two line
// coefficients.
TEST(CalibrationFit, TwoPairsGiveTheExactLine) {
  for (int degree : {1, 2}) {
    CalibrationFit fit;
    std::string why;
    ASSERT_TRUE(FitCalibration({{1100, 550}, {100, 50}}, degree, kChannels, &fit, &why)) << why;
    ExpectCoefficients(fit.calibration.Coefficients(), {0, 0.5});
    ASSERT_EQ(fit.residuals.size(), 2u);
    for (double r : fit.residuals) EXPECT_NEAR(r, 0, 1e-9);
  }
}

// Three unsorted pairs on a quadratic fix all three coefficients, and every residual is zero.
TEST(CalibrationFit, ThreePairsGiveTheExactQuadratic) {
  const std::vector<double> c = {1, 0.5, 1e-5};
  CalibrationFit fit;
  std::string why;
  ASSERT_TRUE(FitCalibration(OnCurve(c, {8000, 100, 3000}), 2, kChannels, &fit, &why)) << why;
  ExpectCoefficients(fit.calibration.Coefficients(), c);
  for (double r : fit.residuals) EXPECT_NEAR(r, 0, 1e-9);
}

// Deviations orthogonal to the fitted terms come back as the residuals, in
// the order of the pairs, and leave the coefficients as they were.
TEST(CalibrationFit, LeastSquaresResiduals) {
  // For degree 1 the deviations {1,-1,0,-1,1} sum to 0, and against the channels give 0 - 1000 + 0
  // - 3000 + 4000 = 0. For degree 2 the deviations {-0.5,1,0,-1,0.5}, weighted by ch² in
  // thousands², give 1 - 9 + 8 = 0. So least squares recovers the curve, and each residual (given
  // energy minus fitted energy) equals its deviation.
  const std::vector<double> channels = {0, 1000, 2000, 3000, 4000};
  struct Row {
    int degree;
    std::vector<double> c;
    std::vector<double> deviation;  // orthogonal to 1, ch (and ch^2) over the channels
  };
  const std::vector<Row> rows = {
      {1, {10, 0.5}, {1, -1, 0, -1, 1}},
      {2, {1, 0.5, 1e-5}, {-0.5, 1, 0, -1, 0.5}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.degree);
    std::vector<CalibrationPair> pairs = OnCurve(r.c, channels);
    std::vector<double> residuals = r.deviation;
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i].energy += residuals[i];
    std::swap(pairs[0], pairs[3]);  // the order given, not the order of channel
    std::swap(residuals[0], residuals[3]);
    CalibrationFit fit;
    std::string why;
    ASSERT_TRUE(FitCalibration(pairs, r.degree, kChannels, &fit, &why)) << why;
    ExpectCoefficients(fit.calibration.Coefficients(), r.c);
    ASSERT_EQ(fit.residuals.size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) EXPECT_NEAR(fit.residuals[i], residuals[i], 1e-9) << i;
  }
}

TEST(CalibrationFit, RefusesWhatCannotBeFitted) {
  struct Row {
    std::string name;
    std::vector<CalibrationPair> pairs;
    int degree;
    const char* phrase;
  };
  // For turnsOver, the quadratic through the three points has c2 = -950/32e6 = -2.96875e-5 and c1
  // = 0.36875. It therefore turns over at 0.36875/5.9375e-5 ≈ 6210.5, inside the 8192 channels. A
  // straight line through the same points never turns over, so degree 1 succeeds below.
  const std::vector<Row> rows = {
      {"none", {}, 2, "At least two pairs are needed."},
      {"one", {{100, 50}}, 2, "At least two pairs are needed."},
      {"sameChannel", {{512, 100}, {1000, 300}, {512, 101}}, 2, "Channel 512 is given twice."},
      {"notIncreasing", {{350, 1173.2}, {400, 661.7}}, 1,
       "Energies must increase with channel (661.7 keV at channel 400 is below 1173.2 keV at channel 350)."},
      {"sameEnergy", {{100, 50}, {200, 50}}, 1, "the same as"},
      {"nanChannel", {{100, 50}, {kNaN, 70}}, 1, "channel of pair 2 is not a finite number"},
      {"nanEnergy", {{100, 50}, {200, kNaN}}, 1, "energy of pair 2"},
      {"negativeChannel", {{-3, 5}, {100, 50}}, 1, "Channel -3 is negative"},
      {"beyondLast", {{100, 50}, {9000, 70}}, 1, "beyond the last channel, 8191"},
      // Concave enough to turn over at channel 6210, inside the 8192.
      {"turnsOver", {{0, 0}, {4000, 1000}, {8000, 1050}}, 2, "turns over at channel 6210"},
      {"degree", {{100, 50}, {200, 100}}, 3, "degree"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CalibrationFit fit;
    std::string why;
    // Every refusal must leave the calibration unset, and the message must contain the row's
    // phrase.
    EXPECT_FALSE(FitCalibration(r.pairs, r.degree, kChannels, &fit, &why));
    EXPECT_NE(why.find(r.phrase), std::string::npos) << why;
    EXPECT_FALSE(fit.calibration.IsSet());
  }
  // The same pairs make a good line.
  CalibrationFit line;
  std::string why;
  EXPECT_TRUE(FitCalibration({{0, 0}, {4000, 1000}, {8000, 1050}}, 1, kChannels, &line, &why)) << why;
}

}  // namespace
