// The stored configuration's text form, and the ticks the axes derive.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphctl/AxisTicks.h"
#include "graphctl/GraphConfig.h"

namespace {

// The main dialog's graph as its template stores it for control 1000: one
// plot, the horizontal axis, then the vertical one on a linear scale, the
// font, the caption kept hidden, and the templates new items would copy.
constexpr const char* kMainDialogGraphState =
    "caption Graph1 hidden\n"
    "font Tahoma 8.25 400 0\n"
    "plot Plot-1\n"
    "axis XAxis horizontal linear \"\"\n"
    "axis YAxis-1 vertical linear \"\"\n"
    "template plot [Template]\n"
    "template annotation [Template]\n";

TEST(GraphConfig, MainDialogStateGivesOnePlotAndTheTwoAxesInOrder) {
  // The default state must match the main dialog's stored text exactly, so a blank graph parses
  // the same way as the one below.
  EXPECT_STREQ(kDefaultGraphState, kMainDialogGraphState);  // a blank state starts the same way
  GraphConfig c;
  std::string error;
  // ParseGraphConfig returns false and fills error on failure; the error is streamed so a failed
  // parse shows its reason.
  ASSERT_TRUE(ParseGraphConfig(kMainDialogGraphState, &c, &error)) << error;
  ASSERT_EQ(c.plots.size(), 1u);
  EXPECT_EQ(c.plots[0].name, "Plot-1");
  ASSERT_EQ(c.axes.size(), 2u);
  EXPECT_EQ(c.axes[0].name, "XAxis");
  EXPECT_TRUE(c.axes[0].horizontal);
  EXPECT_EQ(c.axes[1].name, "YAxis-1");
  EXPECT_FALSE(c.axes[1].horizontal);
  EXPECT_FALSE(c.axes[1].log);
  // An empty quoted axis caption parses to an empty string, while an empty plot name is refused in
  // the broken-states cases.
  EXPECT_EQ(c.axes[0].caption, "");
  EXPECT_EQ(c.fontFamily, "Tahoma");
  EXPECT_DOUBLE_EQ(c.fontPoints, 8.25);
  EXPECT_EQ(c.fontWeight, 400);
  EXPECT_EQ(c.fontCharset, 0);
  EXPECT_EQ(c.caption, "Graph1");
  EXPECT_FALSE(c.captionShown);
  EXPECT_EQ(c.plotTemplate, "[Template]");
  EXPECT_EQ(c.annotationTemplate, "[Template]");
}

TEST(GraphConfig, QuotesCommentsColoursAndScales) {
  GraphConfig c;
  std::string error;
  // Comment lines, blank lines, leading spaces and a CRLF ending are all accepted. Quotes allow
  // spaces in names, a #RRGGBB colour gives 0xFF8000, a plot without one gets 0, and an axis line
  // may omit its scale and caption.
  ASSERT_TRUE(ParseGraphConfig("# a comment\n\n  caption \"My graph\" shown\r\n"
                               "plot \"Plot one\" #FF8000\nplot Two\n"
                               "axis X horizontal\naxis Y vertical log \"Counts per channel\"\naxis Y2 vertical\n",
                               &c, &error))
      << error;
  EXPECT_EQ(c.caption, "My graph");
  EXPECT_TRUE(c.captionShown);
  ASSERT_EQ(c.plots.size(), 2u);
  EXPECT_EQ(c.plots[0].name, "Plot one");
  EXPECT_EQ(c.plots[0].color, 0xFF8000u);
  EXPECT_EQ(c.plots[1].color, 0u);
  ASSERT_EQ(c.axes.size(), 3u);
  EXPECT_TRUE(c.axes[1].log);
  EXPECT_EQ(c.axes[1].caption, "Counts per channel");
}

TEST(GraphConfig, BrokenStatesAreRefusedWithTheLineAndTheReason) {
  // Each expected error is matched as a substring, so "one horizontal" also matches the longer
  // axis-count message. The caption check shows that a refused text leaves the output alone, even
  // when an earlier caption line had parsed, as in the second-caption case.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"plot P\naxis X horizontal\naxis Y vertical\nlegend on\n", "line 4: unknown item \"legend\""},
      {"plot \"P\naxis X horizontal\naxis Y vertical\n", "line 1: unterminated quote"},
      {"plot P\nplot P\naxis X horizontal\naxis Y vertical\n", "two plots named \"P\""},
      {"plot P\naxis X horizontal\naxis X vertical\n", "two axes named \"X\""},
      {"plot P\naxis Y vertical\n", "one horizontal and at least one vertical axis"},
      {"plot P\naxis X horizontal\naxis X2 horizontal\naxis Y vertical\n", "one horizontal"},
      {"plot P\naxis X horizontal\n", "one horizontal and at least one vertical axis"},
      {"axis X horizontal log\naxis Y vertical\n", "line 1: a horizontal axis has no logarithmic scale"},
      {"axis X sideways\n", "line 1: expected: axis"},
      {"axis X horizontal\naxis Y vertical cubic\n", "line 2: an axis scale is linear or log"},
      {"plot P red\n", "line 1: a plot colour is #RRGGBB"},
      {"plot\n", "line 1: expected: plot NAME"},
      {"plot \"\"\n", "line 1: expected: plot NAME"},
      {"font Tahoma 0 400 0\n", "line 1: font size, weight or character set out of range"},
      {"font Tahoma 8.25 bold 0\n", "line 1: expected: font"},
      {"font Tahoma 8.25 400 0\nfont Arial 9 400 0\n", "line 2: a second font"},
      {"caption G hidden\ncaption H shown\n", "line 2: a second caption"},
      {"caption G maybe\n", "line 1: expected: caption"},
      {"template cursor [Template]\n", "line 1: expected: template"},
  };
  for (const auto& c : cases) {
    GraphConfig config;
    config.caption = "untouched";
    std::string error;
    EXPECT_FALSE(ParseGraphConfig(c.text, &config, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    EXPECT_EQ(config.caption, "untouched") << c.text;
  }
}

// Ticks with empty labels are skipped, so the label lists below cover only the ticks that get a
// label.
std::vector<std::string> Labels(const std::vector<AxisTick>& ticks) {
  std::vector<std::string> labels;
  for (const AxisTick& t : ticks)
    if (!t.label.isEmpty()) labels.push_back(t.label.toStdString());
  return labels;
}

TEST(AxisTicks, LinearStepsOfOneTwoOrFiveWithUnitsForLargeCounts) {
  // From 0 to 1000 with 5 wanted, the step is 200, giving six labels. From -5 to 8196 the labels
  // start at 0, the first multiple of 1000 inside the range. Thousands become k, millions become M
  // with one decimal, and 4e9 falls back to exponent form.
  const struct {
    double from, to;
    int wanted;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 1000, 5, {"0", "200", "400", "600", "800", "1000"}},
      {-5, 8196, 8, {"0", "1000", "2000", "3000", "4000", "5000", "6000", "7000", "8000"}},
      {95, 205, 5, {"100", "120", "140", "160", "180", "200"}},
      {0, 3, 10, {"0", "1", "2", "3"}},  // whole counts only
      {0, 50000, 5, {"0", "10k", "20k", "30k", "40k", "50k"}},
      {0, 2.1e6, 4, {"0", "0.5M", "1.0M", "1.5M", "2.0M"}},
      {-100, 100, 4, {"-100", "-50", "0", "50", "100"}},
      {0, 4e9, 4, {"0", "1e+09", "2e+09", "3e+09", "4e+09"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Labels(LinearTicks(c.from, c.to, c.wanted, true)), c.labels) << c.from;
  // An empty span gives no ticks at all.
  EXPECT_TRUE(LinearTicks(5, 5, 5, true).empty());
  // Near 1e17 adjacent doubles are 16 apart, so only the count of ticks is bounded here, not their
  // values.
  EXPECT_LE(LinearTicks(1e17, 1e17 + 64, 5, true).size(), 1000u);  // a span finer than the numbers there
  // This span overflows to infinity, and no ticks are expected.
  EXPECT_TRUE(LinearTicks(-1.7e308, 1.7e308, 5, true).empty());
}

TEST(AxisTicks, LogarithmicDecadesWithMultiplesBetween) {
  // The arguments are decade exponents: 0 to 5.2 covers 1 to 10⁵, with 10⁴ and above written as
  // powers. With 4 wanted over 8 decades, only every third decade gets a label.
  EXPECT_EQ(Labels(LogTicks(0, 5.2, 8)), (std::vector<std::string>{"1", "10", "100", "1000", "10⁴", "10⁵"}));
  EXPECT_EQ(Labels(LogTicks(-1, 1, 8)), (std::vector<std::string>{"0.1", "1", "10"}));
  EXPECT_EQ(Labels(LogTicks(0, 8, 4)), (std::vector<std::string>{"1", "1000", "10⁶"}));
  // Less than a decade: 2 and 5 get their labels too.
  EXPECT_EQ(Labels(LogTicks(1.2, 1.9, 5)), (std::vector<std::string>{"20", "50"}));
  const auto ticks = LogTicks(0, 2, 8);
  // Two decades, each with minor ticks at 2 through 9, give 2 × 8 = 16 minor ticks.
  EXPECT_EQ(std::count_if(ticks.begin(), ticks.end(), [](const AxisTick& t) { return !t.major; }), 16);
  // Negative exponents take a superscript minus sign.
  EXPECT_EQ(DecadeLabel(-3).toStdString(), "10⁻³");
  EXPECT_EQ(DecadeLabel(12).toStdString(), "10¹²");
}

}  // namespace
