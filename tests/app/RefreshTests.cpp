// Blocks received on the line become the plot: the horizontal axis narrowed
// to the occupied channels with a margin, Clear and Log Scale as the
// operator uses them. Through the real dialog and a real line.
#include "AppFixtures.h"

namespace app_test {
namespace {

using Refresh = AppTest;

struct Range {
  double min, max;
  bool operator==(const Range&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Range& r) { return out << "(" << r.min << ", " << r.max << ")"; }

Range XRange(const GraphTestView& graph) {
  const GraphAxisState& x = graph.state.axes.at(0);
  EXPECT_TRUE(x.ranged);
  return {x.minimum, x.maximum};
}

TEST_F(Refresh, AfterReadTheAxisSpansTheOccupiedChannelsWithAMargin) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::int32_t>> counts;
    Range expected;
  };
  const Case cases[] = {
      {"two peaks", {{100, 4}, {200, 9}}, {95, 205}},
      {"first channel", {{0, 1}}, {-5, 5}},
      {"last channel", {{8191, 1}}, {8186, 8196}},
      {"nothing counted", {}, {8187, 5}},
  };
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  int received = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Click(dialog, IDC_READ);
    EXPECT_EQ(line.ReadCommand(), Scalar(DAQ_CMD_READ, 0));
    line.Write(DataBlock(c.counts));
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, ++received));
    const GraphTestView graph = Graph(dialog);
    EXPECT_EQ(XRange(graph), c.expected);
    const std::vector<GraphPoint>& points = graph.state.plots.at(0).points;
    ASSERT_EQ(points.size(), 8192u);
    for (auto [channel, count] : c.counts) EXPECT_EQ(points[channel].y, count);
  }
}

TEST_F(Refresh, BlocksWithoutReadWidenTheRangeAgain) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  Click(dialog, IDC_READ);
  std::vector<std::pair<int, std::int32_t>> counts;
  for (int channel = 100; channel <= 200; ++channel) counts.push_back({channel, channel});
  line.Write(DataBlock(counts));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1));
  EXPECT_EQ(XRange(Graph(dialog)), (Range{95, 205}));
  line.Write(DataBlock(counts));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 2));
  EXPECT_EQ(XRange(Graph(dialog)), (Range{90, 210}));
}

// Each refresh without a Read widens the range by 5 more, but never past
// what a full block can show: the peaks keep their width however many
// blocks come unasked.
TEST_F(Refresh, WideningStopsAtTheWidestRangeOfABlock) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  struct Step {
    std::vector<std::pair<int, std::int32_t>> counts;
    Range expected;
  };
  const Step steps[] = {
      {{{0, 1}, {8191, 1}}, {-5, 8196}},
      {{{0, 1}, {8191, 1}}, {-5, 8196}},
      {{{4000, 1}}, {-5, 8196}},
  };
  Click(dialog, IDC_READ);
  int received = 0;
  for (const Step& step : steps) {
    line.Write(DataBlock(step.counts));
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, ++received));
    EXPECT_EQ(XRange(Graph(dialog)), step.expected);
  }
}

TEST_F(Refresh, ShortBlockPlotsEveryChannelWithItsBytes) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  line.Write(DataBlock({{5000, 1}}));  // the short block empties the range itself
  line.Write(ShortBlock({{3, 200}, {7, 1}}));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 2));
  const GraphTestView graph = Graph(dialog);
  EXPECT_EQ(XRange(graph), (Range{-2, 12}));
  const std::vector<GraphPoint>& points = graph.state.plots.at(0).points;
  ASSERT_EQ(points.size(), 8192u);
  for (int channel = 0; channel < 8192; ++channel) {
    EXPECT_EQ(points[channel].x, channel);
    EXPECT_EQ(points[channel].y, channel == 3 ? 200 : channel == 7 ? 1 : 0) << channel;
  }
}

TEST_F(Refresh, ClearLeavesTheGraphAsItWas) {
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  Click(dialog, IDC_READ);
  line.ReadCommand();
  line.Write(DataBlock({{10, 3}}));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1));
  const GraphTestView before = Graph(dialog);
  Click(dialog, IDC_CLEAR);
  EXPECT_EQ(line.ReadCommand(), Bytes(8, 0));
  // The block is zeroed once the reader is done with the last answer; the
  // next answer's hand-over shows it.
  line.Write(Scalar(DAQ_RSP_QUERY, 5));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_VALUE, 1));
  EXPECT_EQ(dialog.m_block[10], 0);
  const GraphTestView after = Graph(dialog);
  EXPECT_EQ(after.state.plots.at(0).points.at(10).y, 3);
  EXPECT_EQ(XRange(after), XRange(before));
}

TEST_F(Refresh, LogScaleFollowsEachClickOnTheVerticalAxisOnly) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  const bool expected[] = {true, false, true, false};
  for (bool log : expected) {
    Click(dialog, IDC_LOGSCALE);
    const GraphTestView graph = Graph(dialog);
    EXPECT_EQ(graph.state.axes.at(1).log, log);
    EXPECT_FALSE(graph.state.axes.at(0).log);
    EXPECT_EQ(dialog.m_bLogScale, log ? 1 : 0);
  }
}

// A graph whose stored state has no plot: nothing is drawn, but the range is
// still widened.
TEST_F(Refresh, WithoutPlotsNothingIsDrawnButTheRangeWidens) {
  const DialogTemplate* original = FindDialogTemplate(IDD_TESSALY_DIALOG);
  DialogTemplate noPlots = *original;
  noPlots.items[0].state = "axis XAxis horizontal\naxis YAxis-1 vertical\n";
  RegisterDialogTemplate(IDD_TESSALY_DIALOG, &noPlots);
  struct Restore {
    const DialogTemplate* t;
    ~Restore() { RegisterDialogTemplate(IDD_TESSALY_DIALOG, t); }
  } restore{original};
  PtyLine line;
  CTessalyDlg dialog;
  OpenOn(dialog, line);
  MessageCounter messages(dialog.m_hWnd);
  Click(dialog, IDC_READ);
  line.Write(DataBlock({{100, 1}}));
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1));
  EXPECT_EQ(dialog.m_nRangeMin, 95);
  EXPECT_EQ(dialog.m_nRangeMax, 105);
  const GraphTestView graph = Graph(dialog);
  EXPECT_TRUE(graph.state.plots.empty());
  EXPECT_FALSE(graph.state.axes.at(0).ranged) << "the axis is not touched";
}

}  // namespace
}  // namespace app_test
