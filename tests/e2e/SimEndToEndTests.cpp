// The whole application against the instrument simulator over a real pty:
// the operator's sequence of Open, Start, Read and the query, the
// instrument's statuses, and the program ending when its window closes.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <numeric>

#include "../app/AppFixtures.h"
#include "acquisition/Decoder.h"
#include "support/SimProcess.h"

extern char** environ;

namespace app_test {
namespace {

using EndToEnd = AppTest;

TEST_F(EndToEnd, StartReadAndQueryPlotAndShowTheSpectrumWhateverTheLineDelivers) {
  struct Line {
    std::vector<std::string> args;
    int blocksPerRead;  // each widens the range by 5 on either side
  };
  const Line lines[] = {
      {{}, 1},
      {{"--chunk", "7"}, 1},
      {{"--burst", "2"}, 2},
  };
  for (const auto& [extra, blocks] : lines) {
    SCOPED_TRACE(extra.empty() ? "whole responses" : extra[0]);
    std::vector<std::string> args = {"--seed", "5", "--prefill", "20000", "--rate", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    SimProcess sim(args);
    ResetDecoder();
    CTessalyDlg dialog;
    OpenOn(dialog, sim.SlavePath());
    MessageCounter messages(dialog.m_hWnd);
    Type(dialog, IDC_PRESET, "0");
    Click(dialog, IDC_START);
    Click(dialog, IDC_READ);
    // Every block of the answer is plotted before the graph is looked at.
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, blocks));
    const GraphTestView graph = Graph(dialog);
    EXPECT_EQ(graph.state.plots.at(0).points.size(), 8192u);
    EXPECT_EQ(CountsShown(graph), 20000);
    const GraphAxisState& x = graph.state.axes.at(0);
    EXPECT_LE(x.minimum, x.maximum);
    EXPECT_GE(x.minimum, -5 * blocks);
    EXPECT_LE(x.maximum, 8191 + 5 * blocks);
    Click(dialog, IDC_QUERY);
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_VALUE, 1));
    EXPECT_EQ(Text(dialog, IDC_VALUE), "20000");
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
    Click(dialog, IDC_CLOSE);
    m_app.m_pMainWnd = nullptr;
  }
}

TEST_F(EndToEnd, InstrumentStatusesBecomeTheirMessages) {
  struct Case {
    std::vector<std::string> args;
    int button;
    std::string text;
    UINT type;
  };
  const Case cases[] = {
      {{"--start-status", "1"}, IDC_START, "Start Error", MB_ICONHAND},
      {{"--stop-status", "-1"}, IDC_STOP, "Stop Error", MB_ICONHAND},
      {{"--clear-status", "-1"}, IDC_CLEAR, "Clear Error", MB_ICONHAND},
      {{"--unknown-code", "8"}, IDC_QUERY, "Unknow command", MB_ICONEXCLAMATION},
      {{"--prefill", "10", "--rate", "0"}, IDC_START, "End DAQ", MB_ICONEXCLAMATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SimProcess sim(c.args);
    ResetDecoder();
    CTessalyDlg dialog;
    ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
    m_app.m_pMainWnd = &dialog;
    Type(dialog, IDC_PORT, sim.SlavePath().c_str());
    Click(dialog, IDC_OPEN);
    Type(dialog, IDC_PRESET, "5");  // reached at once by a prefill of 10
    m_boxes.clear();
    QEventLoop answered;
    SetMessageBoxInterceptor([&](const CString& text, UINT type) {
      m_boxes.push_back({static_cast<const char*>(text), type, GetCurrentThreadId()});
      answered.quit();
      return IDOK;
    });
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, &answered, &QEventLoop::quit);
    guard.start(10000);
    Click(dialog, c.button);
    if (m_boxes.empty()) answered.exec();
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes[0].text, c.text);
    EXPECT_EQ(m_boxes[0].type, MB_OK | c.type);
    EXPECT_NE(m_boxes[0].thread, 0u);
    Click(dialog, IDC_CLOSE);
    m_app.m_pMainWnd = nullptr;
  }
}

// The program itself, started as a process: it opens the simulator's line,
// plots a block, and ends when its main window is closed.
TEST(Program, ClosingTheMainWindowEndsTheProcess) {
  SimProcess sim({"--prefill", "5000", "--rate", "0"});
  const std::string port = "--port=" + sim.SlavePath();
  const char* argv[] = {TESSALY_DRIVE, port.c_str(), "--open", "--read", "--wait-plot", "--close", nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, TESSALY_DRIVE, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  ASSERT_GE(pidfd, 0);
  pollfd ended{pidfd, POLLIN, 0};
  const int ready = ::poll(&ended, 1, 30000);
  if (ready <= 0) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pidfd);
  ASSERT_EQ(ready, 1) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace app_test
