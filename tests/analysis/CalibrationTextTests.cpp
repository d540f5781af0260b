// What the operator types for a calibration, and what the display shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/CalibrationText.h"

namespace {

// Either number may be separated by spaces, tabs, a comma or a semicolon, with whitespace around
// them. Lines may end in CR/LF, blank lines are skipped, and lines starting with '#' (after
// optional spaces) are skipped as comments. Signs, exponents and a leading '.' are read. Starting
// pairs with {-1,-1} proves the result replaces the vector instead of adding to it.
TEST(CalibrationText, ReadsPairs) {
  struct Row {
    std::string text;
    std::vector<CalibrationPair> pairs;
  };
  const std::vector<Row> rows = {
      {"100 661.7", {{100, 661.7}}},
      {"100\t661.7", {{100, 661.7}}},
      {"100,661.7", {{100, 661.7}}},
      {"  100 ;  661.7  ", {{100, 661.7}}},
      {"100 , 661.7\r\n200\t1173.2\r\n", {{100, 661.7}, {200, 1173.2}}},
      {"# channel keV\n\n  # Cs-137\n512.5 661.657\n\n", {{512.5, 661.657}}},
      {"+100 1e3", {{100, 1000}}},
      {"-0 .5", {{0, 0.5}}},
      {"", {}},
      {"# only a comment", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::vector<CalibrationPair> pairs = {{-1, -1}};
    std::string why;
    ASSERT_TRUE(ParseCalibrationPairs(r.text, &pairs, &why)) << why;
    ASSERT_EQ(pairs.size(), r.pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(pairs[i].channel, r.pairs[i].channel);
      EXPECT_EQ(pairs[i].energy, r.pairs[i].energy);
    }
  }
}

TEST(CalibrationText, RefusesPairsWithLineAndReason) {
  struct Row {
    std::string text;
    std::vector<std::string> phrases;
  };
  const std::vector<Row> rows = {
      {"100", {"Line 1:", "two numbers, not 1"}},
      {"# header\n100 200 300", {"Line 2:", "not 3"}},
      {"abc 100", {"Line 1:", "\"abc\" is not a number"}},
      {"100 661.7x", {"\"661.7x\" is not a number"}},
      {"100 661,7.5", {"Line 1:", "not 3"}},  // a decimal comma reads as a separator
      {"100 0x10", {"\"0x10\" is not a number"}},
      {"nan 100", {"\"nan\" is not a finite number"}},
      {"100 inf", {"\"inf\" is not a finite number"}},
      {"100 -infinity", {"not a finite number"}},
      {"1e400 100", {"\"1e400\" is out of range"}},
      {"100,,200", {"no number between two separators"}},
      {",100 200", {"starts with ','"}},
      {"100 200;", {"ends with a separator"}},
      {"100 +-200", {"\"+-200\" is not a number"}},
      {"100 200\n\n\n300", {"Line 4:"}},
      {"100 200 # Cs", {"Line 1:", "\"#\" is not a number"}},
      {std::string(100, '7') + "x 1", {"is not a number"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    const std::vector<CalibrationPair> before = {{1, 2}};
    std::vector<CalibrationPair> pairs = before;
    std::string why;
    EXPECT_FALSE(ParseCalibrationPairs(r.text, &pairs, &why));
    for (const std::string& phrase : r.phrases) EXPECT_NE(why.find(phrase), std::string::npos) << why;
    EXPECT_LT(why.size(), 120u) << why;  // a pasted page is not quoted whole
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].channel, 1);
  }
}

// Exactly two or three coefficients are accepted. On refusal the output stays empty, as the
// comparison with the empty expectation shows.
TEST(CalibrationText, ReadsCoefficients) {
  struct Row {
    std::string text;
    std::vector<double> c;  // empty: refused
  };
  const std::vector<Row> rows = {
      {"1.5 0.25", {1.5, 0.25}},
      {"-0.75; 0.3662109375; 1.5e-7", {-0.75, 0.3662109375, 1.5e-7}},
      {" 0,1,0 ", {0, 1, 0}},
      {"1", {}},
      {"1 2 3 4", {}},
      {"1 two", {}},
      {"", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    std::vector<double> c;
    std::string why;
    EXPECT_EQ(ParseCoefficients(r.text, &c, &why), !r.c.empty()) << why;
    EXPECT_EQ(c, r.c);
  }
}

// Terms appear with six significant digits, so 0.3662109375 shows as 0.366211. A zero quadratic
// term is left out, and a negative one is written with " - " and its magnitude. A calibration that
// was never set gets its own text.
TEST(CalibrationText, Describes) {
  struct Row {
    std::vector<double> c;
    std::string text;
  };
  const std::vector<Row> rows = {
      {{1.234, 0.5678, 1.2e-6}, "E = 1.234 + 0.5678 ch + 1.2e-06 ch\xC2\xB2"},
      {{-0.75, 0.3662109375}, "E = -0.75 + 0.366211 ch"},
      {{2, 0.25, 0}, "E = 2 + 0.25 ch"},
      {{5, 0.4, -2e-5}, "E = 5 + 0.4 ch - 2e-05 ch\xC2\xB2"},
  };
  for (const Row& r : rows) {
    EnergyCalibration cal;
    std::string why;
    ASSERT_TRUE(EnergyCalibration::FromCoefficients(r.c, 8192, &cal, &why)) << why;
    EXPECT_EQ(DescribeCalibration(cal), r.text);
  }
  EXPECT_EQ(DescribeCalibration(EnergyCalibration()), "No energy calibration");
}

// A field shows every digit, and what it shows reads back unchanged.
TEST(CalibrationText, CoefficientFieldsReadBack) {
  // The field shows 16 significant digits, so 0.36621093751234567 becomes "0.3662109375123457",
  // and parsing those three fields returns exactly the same doubles.
  const std::vector<double> c = {-0.75, 0.36621093751234567, 1.5e-7};
  const std::string text = CoefficientText(c[0]) + " " + CoefficientText(c[1]) + " " + CoefficientText(c[2]);
  EXPECT_EQ(text, "-0.75 0.3662109375123457 1.5e-07");
  std::vector<double> back;
  std::string why;
  ASSERT_TRUE(ParseCoefficients(text, &back, &why)) << why;
  EXPECT_EQ(back, c);
}

}  // namespace
