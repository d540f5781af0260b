// A live run against the instrument simulator: nobody presses Read, and the
// graph still grows with the counts until the instrument ends the run.
#include "../app/AppFixtures.h"
#include "support/SimProcess.h"

namespace app_test {
namespace {

using LiveRun = AppTest;

TEST_F(LiveRun, TheGraphFollowsTheCountsUntilEndDaq) {
  m_app.WriteProfileInt("View", "LiveUpdate", 1);
  m_app.WriteProfileInt("View", "LiveIntervalMs", 200);
  constexpr long long kPreset = 40000;
  SimProcess sim({"--seed", "11", "--rate", "20000"});
  CTessalyDlg dialog;
  OpenOn(dialog, sim.SlavePath());
  MessageCounter messages(dialog.m_hWnd);
  Type(dialog, IDC_PRESET, std::to_string(kPreset).c_str());
  Click(dialog, IDC_START);

  std::vector<long long> totals;
  int blocks = 0;
  while (m_boxes.empty()) {
    ASSERT_TRUE(messages.WaitUntil([&] { return !m_boxes.empty() || messages.Seen(WM_DAQ_DATA) > blocks; }))
        << "neither a block nor a box for 10 s";
    if (messages.Seen(WM_DAQ_DATA) > blocks) {
      blocks = messages.Seen(WM_DAQ_DATA);
      totals.push_back(CountsShown(Graph(dialog)));
    }
  }
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "End DAQ");
  // Each snapshot holds at least what the one before it did, and the run
  // was seen growing before it ended.
  for (std::size_t i = 1; i < totals.size(); ++i) EXPECT_LE(totals[i - 1], totals[i]);
  ASSERT_GE(totals.size(), 2u);
  EXPECT_GT(totals.front(), 0);
  EXPECT_LT(totals.front(), kPreset);
  EXPECT_LE(totals.back(), kPreset);

  // What the instrument holds at the end is what a Read by hand shows. One
  // live Read may still have been outstanding at the end: its answer comes
  // first, and no other.
  const int seen = messages.Seen(WM_DAQ_DATA);
  Click(dialog, IDC_READ);
  ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, seen + 1));
  if (CountsShown(Graph(dialog)) != kPreset) {
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, seen + 2));
  }
  EXPECT_EQ(CountsShown(Graph(dialog)), kPreset);
  Click(dialog, IDC_CLOSE);
  m_app.m_pMainWnd = nullptr;
}

}  // namespace
}  // namespace app_test
