// Live update in the real dialog, with the test as the instrument on a real
// line: Reads go out on their own only while the instrument counts, never
// two at a time however slowly the answer comes, and the graph and the
// status bar follow what arrives.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <thread>

#include "AppFixtures.h"
#include "acquisition/Decoder.h"
#include "platform/ui/Menu.h"

namespace app_test {
namespace {

constexpr int kIntervalMs = 200;
// Long enough for several intervals to pass, short enough for the suite.
constexpr int kQuietMs = 4 * kIntervalMs;

std::int32_t CodeOf(const Bytes& command) {
  if (command.size() != 8) return -100;
  std::int32_t code;
  std::memcpy(&code, command.data(), 4);
  return code;
}

Bytes Counts(std::int32_t perChannel, int first, int last) {
  std::vector<std::pair<int, std::int32_t>> counts;
  for (int c = first; c <= last; ++c) counts.push_back({c, perChannel});
  return DataBlock(counts);
}

class LiveUpdate : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m_app.WriteProfileInt("View", "LiveUpdate", 1);
    m_app.WriteProfileInt("View", "LiveIntervalMs", kIntervalMs);
  }

  static std::string Pane(CTessalyDlg& dialog, UINT id) {
    return static_cast<const char*>(dialog.m_wndStatusBar.GetPaneText(dialog.m_wndStatusBar.CommandToIndex(id)));
  }

  // Start pressed and acknowledged: no Read may go out before the acknowledgement.
  void StartCounting(CTessalyDlg& dialog, PtyLine& line) {
    Type(dialog, IDC_PRESET, "0");
    Click(dialog, IDC_START);
    ASSERT_EQ(CodeOf(line.ReadCommand()), DAQ_CMD_START);
    EXPECT_TRUE(line.ServeUntilCommand(kQuietMs).empty()) << "a Read before the instrument acknowledged Start";
    EXPECT_EQ(Pane(dialog, ID_INDICATOR_LINE), "Open");
    line.Write(Scalar(DAQ_RSP_START, 0));
  }
};

TEST_F(LiveUpdate, ReadsFollowTheRunOneAtATimeAndStopWithIt) {
  struct Ending {
    const char* name;
    Bytes response;   // what ends the run, or nothing when the operator closes the line
    const char* box;  // the box it brings, if any
  };
  const Ending endings[] = {
      {"End DAQ", Scalar(DAQ_RSP_END, 0), "End DAQ"},
      {"an acknowledged Stop", Scalar(DAQ_RSP_STOP, 0), nullptr},
      {"Close", {}, nullptr},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    PtyLine line;
    CTessalyDlg dialog;
    OpenOn(dialog, line);
    MessageCounter messages(dialog.m_hWnd);
    StartCounting(dialog, line);

    // The first Read comes on its own; its answer is slow, in two halves
    // with several intervals between them, and no second Read overtakes it.
    ASSERT_EQ(CodeOf(line.ServeUntilCommand(10000)), DAQ_CMD_READ);
    EXPECT_EQ(Pane(dialog, ID_INDICATOR_LINE), "Counting");
    const Bytes first = Counts(3, 100, 199);
    line.Write(Bytes(first.begin(), first.begin() + first.size() / 2));
    EXPECT_TRUE(line.ServeUntilCommand(kQuietMs).empty()) << "a second Read while the first was outstanding";
    line.Write(Bytes(first.begin() + first.size() / 2, first.end()));
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1));
    EXPECT_EQ(CountsShown(Graph(dialog)), 300);

    // The next one follows, and the graph grows with its answer.
    ASSERT_EQ(CodeOf(line.ServeUntilCommand(10000)), DAQ_CMD_READ);
    line.Write(Counts(5, 100, 299));
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 2));
    EXPECT_EQ(CountsShown(Graph(dialog)), 1000);
    EXPECT_EQ(Pane(dialog, ID_INDICATOR_TOTAL), "Total 1\u202F000");

    // The run ends with a Read outstanding, which is still answered; after
    // that nothing is read on its own.
    ASSERT_EQ(CodeOf(line.ServeUntilCommand(10000)), DAQ_CMD_READ);
    if (ending.response.empty()) {
      Click(dialog, IDC_CLOSE);
      EXPECT_TRUE(line.ServeUntilCommand(kQuietMs).empty());
      EXPECT_EQ(Pane(dialog, ID_INDICATOR_LINE), "Closed");
      continue;
    }
    if (CodeOf(ending.response) == DAQ_RSP_STOP) {
      Click(dialog, IDC_STOP);
      ASSERT_EQ(CodeOf(line.ReadCommand()), DAQ_CMD_STOP);
    }
    // The box the end brings holds the reader, so the answer behind it is
    // written from a thread of its own while this one serves the window.
    std::thread instrument([&] {
      line.Write(ending.response);
      line.Write(Counts(6, 100, 299));
    });
    const bool answered = messages.WaitFor(WM_DAQ_DATA, 3);
    instrument.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(line.ServeUntilCommand(kQuietMs).empty()) << "a Read after the run ended";
    EXPECT_EQ(Pane(dialog, ID_INDICATOR_LINE), "Open");
    if (ending.box) {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, ending.box);
    } else {
      EXPECT_TRUE(m_boxes.empty());
    }
    m_boxes.clear();
    Click(dialog, IDC_CLOSE);
  }
}

TEST_F(LiveUpdate, ARefusedStartOrLiveUpdateSwitchedOffReadsNothing) {
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "Start refused" : "live update off");
    if (!refused) m_app.WriteProfileInt("View", "LiveUpdate", 0);
    PtyLine line;
    CTessalyDlg dialog;
    OpenOn(dialog, line);
    Type(dialog, IDC_PRESET, "0");
    Click(dialog, IDC_START);
    ASSERT_EQ(CodeOf(line.ReadCommand()), DAQ_CMD_START);
    line.Write(Scalar(DAQ_RSP_START, refused ? 2 : 0));
    EXPECT_TRUE(line.ServeUntilCommand(kQuietMs).empty());
    // A Read by hand still works as it always has.
    Click(dialog, IDC_READ);
    EXPECT_EQ(CodeOf(line.ReadCommand()), DAQ_CMD_READ);
    m_boxes.clear();
    Click(dialog, IDC_CLOSE);
  }
}

TEST_F(LiveUpdate, TheOperatorsChoicesAreCheckedAndRemembered) {
  CTessalyDlg dialog;
  ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
  m_app.m_pMainWnd = &dialog;
  EXPECT_TRUE(dialog.GetMenu()->GetMenuState(ID_VIEW_LIVE_UPDATE, MF_BYCOMMAND) & MF_CHECKED);
  dialog.SendMessage(WM_COMMAND, ID_VIEW_LIVE_UPDATE, 0);
  EXPECT_FALSE(dialog.GetMenu()->GetMenuState(ID_VIEW_LIVE_UPDATE, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(m_app.GetProfileInt("View", "LiveUpdate", 1), 0u);

  // An interval out of range keeps the box open with the reason; one in
  // range is taken and remembered.
  bool stayedOpen = false;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    auto* field = box->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "0.2");
    auto press = [box](const char* text) {
      for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->text() == QLatin1String(text)) b->click();
    };
    field->setText("0.1");
    press("OK");
    stayedOpen = QApplication::activeModalWidget() == box;
    field->setText("2.5");
    press("OK");
  });
  dialog.SendMessage(WM_COMMAND, ID_VIEW_UPDATE_INTERVAL, 0);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes[0].text.find("between 0.2 and 60"), std::string::npos) << m_boxes[0].text;
  EXPECT_EQ(m_app.GetProfileInt("View", "LiveIntervalMs", 0), 2500u);
  m_app.m_pMainWnd = nullptr;
}

}  // namespace
}  // namespace app_test
