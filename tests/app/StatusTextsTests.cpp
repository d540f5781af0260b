// The status bar's words and figures, as the operator reads them.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/StatusTexts.h"

namespace {

// Builds a two-coefficient calibration over 8192 channels and fails the current test with the
// reason if it is rejected; Line(1, 0.5) puts channel 512 at 1 + 0.5·512 = 257 keV.
EnergyCalibration Line(double offset, double gain) {
  EnergyCalibration c;
  std::string why;
  EXPECT_TRUE(EnergyCalibration::FromCoefficients({offset, gain}, 8192, &c, &why)) << why;
  return c;
}

}  // namespace

// Every got string is computed as the array is built and compared in order below. Invalid times
// (none, negative, infinite) show a dash, and 3723.9 s truncates to 1:02:03. A preset of 455 of
// 1000 reads 45 %, and 5000 of 1000 stops at 100 %. Pointer 511.6 rounds to channel 512.
TEST(StatusTexts, FiguresReadAsTheOperatorExpects) {
  const struct {
    std::string got, want;
  } cases[] = {
      {GroupedCount(0), "0"},
      {GroupedCount(999), "999"},
      {GroupedCount(1000), "1\u202F000"},
      {GroupedCount(-1234567), "-1\u202F234\u202F567"},
      {GroupedCount(INT64_MIN), "-9\u202F223\u202F372\u202F036\u202F854\u202F775\u202F808"},
      {RealTimeText(std::nullopt), "Real \u2013"},
      {RealTimeText(0.4), "Real 0:00:00"},
      {RealTimeText(3723.9), "Real 1:02:03"},
      {RealTimeText(-1), "Real \u2013"},
      {RealTimeText(std::numeric_limits<double>::infinity()), "Real \u2013"},
      {RateText(std::nullopt), "\u2013 cps"},
      {RateText(1234.4), "1\u202F234 cps"},
      {PresetText(std::nullopt, 5), ""},
      {PresetText(0, 5), "No preset"},
      {PresetText(1000, 455), "Preset 45 %"},
      {PresetText(1000, 5000), "Preset 100 %"},
      {LineStateText(LineState::Lost), "Line lost"},
      {PointerText(false, 10, 3, EnergyCalibration()), ""},
      {PointerText(true, 511.6, 1234, EnergyCalibration()), "Ch 512 \u00B7 1\u202F234"},
      {PointerText(true, 512, 7, Line(1, 0.5)), "Ch 512 \u00B7 257.00 keV \u00B7 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StatusTexts, TheRegionInChannelsAndInEnergy) {
  RegionStats s;
  s.first = 480;
  s.last = 530;
  s.gross = 12345;
  s.background = 2111.4;
  s.net = 10233.6;
  s.netUncertainty = 129.6;
  s.centroid = 505.214;
  s.fwhm = 4.321;
  // With the default calibration only channel figures appear: net 10233.6 rounds to 10 234 and its
  // uncertainty 129.6 to 130.
  EXPECT_EQ(RegionLine(s, EnergyCalibration()),
            "ROI 480\u2013530: gross 12\u202F345, net 10\u202F234 \u00B1 130, centroid 505.21, FWHM 4.32 ch");
  // Gain 2 doubles centroid and width: 505.214 becomes 1010.43 keV and 4.321 becomes 8.64 keV.
  EXPECT_EQ(RegionLine(s, Line(0, 2)),
            "ROI 480\u2013530: gross 12\u202F345, net 10\u202F234 \u00B1 130, centroid 505.21 (1010.43 keV), FWHM 4.32 ch "
            "(8.64 keV)");
  // The label gives the channel bounds in energy with one decimal, 480·2 = 960.0 and 530·2 =
  // 1060.0.
  EXPECT_EQ(RegionLabel(s, Line(0, 2)),
            "Channels 480\u2013530 (960.0\u20131060.0 keV)\nGross 12\u202F345\nNet 10\u202F234 \u00B1 130\n"
            "Centroid 505.21 ch \u00B7 1010.43 keV\nFWHM 4.32 ch \u00B7 8.64 keV");
  // With no centroid and no FWHM, the label ends after the net line.
  s.centroid.reset();
  s.fwhm.reset();
  EXPECT_EQ(RegionLabel(s, EnergyCalibration()), "Channels 480\u2013530\nGross 12\u202F345\nNet 10\u202F234 \u00B1 130");
}
