// The instrument's line going away under the real dialog, against the
// simulator over a real pty: the operator is told once, the port closes, the
// commands are disabled, nothing keeps running, and Open works again once a
// simulator is back on the same link. A close the operator asks for tells
// nothing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>

#include "../app/AppFixtures.h"
#include "acquisition/Decoder.h"
#include "support/ProcessCpu.h"
#include "support/SimProcess.h"

extern char** environ;

namespace app_test {
namespace {

constexpr const char* kNotice = "Instrument connection lost";
constexpr int kCommands[] = {IDC_START, IDC_STOP, IDC_READ, IDC_CLEAR};

// Runs the window thread's event loop for a while, so that whatever the
// port's threads still ask of it is served.
void RunEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class LineLoss : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    SetMessageBoxInterceptor([this](const CString& text, UINT type) {
      m_boxes.push_back({static_cast<const char*>(text), type, GetCurrentThreadId()});
      if (m_waiting) m_waiting->quit();
      return IDOK;
    });
    std::string dir = std::filesystem::temp_directory_path().string() + "/tessaly-line-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    m_dir = dir;
    m_link = m_dir + "/line";
  }
  void TearDown() override {
    std::filesystem::remove_all(m_dir);
    AppTest::TearDown();
  }

  // True once `count` boxes have been shown, false after 10 s; the window
  // thread serves the reader meanwhile.
  bool WaitForBoxes(std::size_t count) {
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(10000);
    while (m_boxes.size() < count && guard.isActive()) {
      QEventLoop loop;
      QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
      m_waiting = &loop;
      loop.exec();
      m_waiting = nullptr;
    }
    return m_boxes.size() >= count;
  }

  std::vector<std::string> SimArgs(std::vector<std::string> extra) const {
    std::vector<std::string> args = {"--seed", "7", "--prefill", "20000", "--rate", "0", "--link", m_link};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  void OpenLink(CTessalyDlg& dialog) {
    if (!dialog.m_hWnd) {
      ASSERT_TRUE(dialog.Create(IDD_TESSALY_DIALOG));
    }
    m_app.m_pMainWnd = &dialog;
    Type(dialog, IDC_PORT, m_link.c_str());
    Click(dialog, IDC_OPEN);
    for (int id : kCommands) ASSERT_TRUE(Enabled(dialog, id)) << id;
  }

  // The line is closed and the commands are off, and no thread of the
  // port goes on running: over an idle spell the process spends next to
  // no CPU time, and no further box comes.
  void ExpectToldOnceAndClosed(CTessalyDlg& dialog, std::size_t boxesBefore) {
    ASSERT_EQ(m_boxes.size(), boxesBefore + 1);
    EXPECT_EQ(m_boxes.back().text, kNotice);
    EXPECT_EQ(m_boxes.back().type, static_cast<UINT>(MB_OK | MB_ICONHAND));
    EXPECT_FALSE(dialog.m_port.IsOpen());
    for (int id : kCommands) EXPECT_FALSE(Enabled(dialog, id)) << id;
    EXPECT_TRUE(Enabled(dialog, IDC_QUERY));
    EXPECT_TRUE(Enabled(dialog, IDC_OPEN));
    const double before = ProcessCpuSeconds();
    RunEventsFor(400);
    EXPECT_LT(ProcessCpuSeconds() - before, 0.15) << "something keeps running after the loss";
    EXPECT_EQ(m_boxes.size(), boxesBefore + 1) << m_boxes.back().text;
  }

  // A simulator back on the same link: Open enables the commands again,
  // and a Read plots the whole new block, taken from its first byte (what a
  // broken-off response left must not be read as its beginning).
  void ExpectReconnects(CTessalyDlg& dialog, bool resumeReader = false) {
    SimProcess again(SimArgs({}));
    MessageCounter messages(dialog.m_hWnd);
    const std::size_t boxes = m_boxes.size();
    Click(dialog, IDC_OPEN);
    for (int id : kCommands) ASSERT_TRUE(Enabled(dialog, id)) << id;
    if (resumeReader) dialog.m_port.SetRxHandler(PORTRX_RESUME, nullptr, nullptr, nullptr);
    Click(dialog, IDC_READ);
    ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1));
    EXPECT_EQ(dialog.m_nRespCode, DAQ_RSP_DATA_BLOCK);
    EXPECT_EQ(std::accumulate(std::begin(dialog.m_block), std::end(dialog.m_block), 0LL), 20000);
    EXPECT_EQ(Graph(dialog).state.plots.at(0).points.size(), 8192u);
    EXPECT_EQ(m_boxes.size(), boxes) << m_boxes.back().text;
    Click(dialog, IDC_CLOSE);
  }

  std::string m_dir;
  std::string m_link;
  QEventLoop* m_waiting = nullptr;
};

TEST_F(LineLoss, ALineThatGoesAwayIsToldOnceAndClosedAndOpensAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // Leads the simulator to go away, with the dialog open on its line.
    void (*lose)(CTessalyDlg& dialog, SimProcess& sim);
  };
  const Case cases[] = {
      {"killed in the middle of a data block", {"--burst", "5"},
       [](CTessalyDlg& dialog, SimProcess& sim) {
         // Five blocks on their way: once the first has been plotted the
         // reader is inside the next ones, and the kill cuts one of them.
         MessageCounter messages(dialog.m_hWnd);
         Click(dialog, IDC_READ);
         ASSERT_TRUE(messages.WaitFor(WM_DAQ_DATA, 1));
         ::kill(sim.Pid(), SIGKILL);
       }},
      {"hanging up after its answer", {"--hangup-after", "1"},
       [](CTessalyDlg& dialog, SimProcess&) { Click(dialog, IDC_QUERY); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoder();
    m_boxes.clear();
    CTessalyDlg dialog;
    {
      SimProcess sim(SimArgs(c.args));
      OpenLink(dialog);
      c.lose(dialog, sim);
      ASSERT_TRUE(WaitForBoxes(1));
      sim.WaitForExit();
    }
    ExpectToldOnceAndClosed(dialog, 0);
    ExpectReconnects(dialog);
    m_app.m_pMainWnd = nullptr;
  }
}

TEST_F(LineLoss, ACommandWrittenToAGoneLineIsToldOnceThenCommandsStaySilent) {
  CTessalyDlg dialog;
  {
    SimProcess sim(SimArgs({}));
    OpenLink(dialog);
    // The reader held back: the command's Write is the first to meet the loss.
    dialog.m_port.SetRxHandler(PORTRX_PAUSE, nullptr, nullptr, nullptr);
    ::kill(sim.Pid(), SIGKILL);
    sim.WaitForExit();
  }
  Click(dialog, IDC_QUERY);
  ASSERT_EQ(m_boxes.size(), 1u);
  ExpectToldOnceAndClosed(dialog, 0);
  Click(dialog, IDC_QUERY);  // the port is simply closed now
  EXPECT_EQ(m_boxes.size(), 1u);
  // The pause outlives the close, as a port's pauses do: the test that gave
  // it takes it back once the port is open again.
  ExpectReconnects(dialog, true);
  m_app.m_pMainWnd = nullptr;
}

TEST_F(LineLoss, ClosingThePortOrTheWindowTellsNothing) {
  const struct {
    const char* name;
    bool closeWindow;
  } cases[] = {{"the Close button", false}, {"the window", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoder();
    m_boxes.clear();
    SimProcess sim(SimArgs({}));
    CTessalyDlg dialog;
    const INT_PTR result = RunModal(dialog, [&] {
      OpenLink(dialog);
      if (c.closeWindow) {
        dialog.SendMessage(WM_CLOSE);
        return;
      }
      Click(dialog, IDC_CLOSE);
      ::kill(sim.Pid(), SIGKILL);
      sim.WaitForExit();
      dialog.SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(result, IDCANCEL);
    ::kill(sim.Pid(), SIGKILL);
    sim.WaitForExit();
    EXPECT_FALSE(dialog.m_port.IsOpen());
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
    m_app.m_pMainWnd = nullptr;
  }
}

// Keeps the text of every box that reaches the screen; runs an action once
// the first is there, and answers the later ones.
class BoxWatch : public QObject {
 public:
  explicit BoxWatch(std::function<void()> onFirst) : m_onFirst(std::move(onFirst)) { qApp->installEventFilter(this); }
  ~BoxWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() != QEvent::Show || !box) return false;
    // The first line: what a box adds below it (why a line would not open) is told elsewhere.
    const std::string text = box->text().toStdString();
    m_texts.push_back(text.substr(0, text.find('\n')));
    if (m_texts.size() == 1)
      QTimer::singleShot(0, m_onFirst);
    else
      QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
    return false;
  }
  std::vector<std::string> m_texts;

 private:
  std::function<void()> m_onFirst;
};

// The notice is up, as a real box, and the reader waits for its answer; the
// window thread then closes the port, whose close joins that reader. The
// box is modal, so an operator reaches this only by closing the window; a
// Close or Open pressed just as the line went meets the same wait. Boxes
// shown after that close are shown as ever.
TEST_F(LineLoss, ClosingWhileTheNoticeIsUpEndsTheWaitForIt) {
  const struct {
    const char* name;
    int button;  // 0: the window's own close
    std::vector<std::string> shown;
  } cases[] = {
      {"closing the window", 0, {kNotice}},
      {"the Close button", IDC_CLOSE, {kNotice}},
      {"the Open button", IDC_OPEN, {kNotice, "Open com error"}},  // the simulator is gone
  };
  SetMessageBoxInterceptor({});  // real boxes this time
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTessalyDlg dialog;
    BoxWatch boxes([&] {
      if (c.button) {
        Click(dialog, c.button);
        EXPECT_FALSE(dialog.m_port.IsOpen());
        for (int id : kCommands) EXPECT_FALSE(Enabled(dialog, id)) << id;
      }
      dialog.SendMessage(WM_CLOSE);
    });
    SimProcess sim(SimArgs({}));
    const INT_PTR result = RunModal(dialog, [&] {
      OpenLink(dialog);
      ::kill(sim.Pid(), SIGKILL);
      // A killed simulator leaves its link behind, and the pty number it
      // names can soon be another program's: the link goes with the
      // simulator, so that Open meets no line at all.
      std::filesystem::remove(m_link);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(dialog.m_port.IsOpen());
    EXPECT_EQ(boxes.m_texts, c.shown);
    m_app.m_pMainWnd = nullptr;
  }
}

// Reads what a child writes on `fd` until the text holds `until` (or, with
// nothing to look for, until the child closes it); gives up after 30 s.
std::string ReadFrom(int fd, const std::string& until = {}) {
  std::string text;
  while (until.empty() || text.find(until) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) break;
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

// The exit code of a child once it has ended by itself; -1 if it has not
// ended within 30 s (it is then killed) or a signal ended it.
int ExitCodeWithin30s(pid_t pid) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd ended{pidfd, POLLIN, 0};
  const bool done = pidfd >= 0 && ::poll(&ended, 1, 30000) == 1;
  if (!done) ::kill(pid, SIGKILL);
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED);
  if (pidfd >= 0) ::close(pidfd);
  return done && info.si_code == CLD_EXITED ? info.si_status : -1;
}

// The program itself: its line is lost, the notice is on the screen, and
// the operator closes the main window; the process ends.
TEST(LineLossProgram, ClosingTheWindowWhileTheNoticeIsOpenEndsTheProcess) {
  std::string dir = std::filesystem::temp_directory_path().string() + "/tessaly-line-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string link = dir + "/line";
  SimProcess sim({"--link", link});
  const std::string port = "--port=" + link;
  const char* argv[] = {TESSALY_DRIVE, port.c_str(), "--open", "--say=open", "--wait-box", "--close", nullptr};
  int out[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, TESSALY_DRIVE, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ASSERT_EQ(spawned, 0);

  // The line goes once the program has it open.
  std::string said = ReadFrom(out[0], "open\n");
  ::kill(sim.Pid(), SIGKILL);
  said += ReadFrom(out[0]);
  ::close(out[0]);

  std::filesystem::remove_all(dir);
  EXPECT_EQ(ExitCodeWithin30s(pid), 0) << "the program did not end, or failed";
  EXPECT_EQ(said, std::string("open\n") + kNotice + "\n");
}

}  // namespace
}  // namespace app_test
