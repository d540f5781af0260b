// What a data block costs on its whole road to the screen: a feeder process
// plays the instrument on a pty, and the real main dialog (offscreen, shown)
// takes its blocks through the port, the decoder, the point set and matrix,
// the send to the window thread, and the graph's refresh and repaint.
//
// Every block differs from the others (its counts are a function of its
// number and the channel), and every one is checked twice: when the dialog
// has handed it to the graph, the graph must plot exactly what was sent, and
// at each paint the graph must still show the last block handed over. A wrong
// or missing block, or a block that is never painted where one is required,
// ends the run with a message and exit status 1.
//
// Four cases, each printed on its own lines:
//   - flat out, one at a time: Read, one block back, wait for its paint, next
//     Read. Blocks per second to the screen; CPU per block of the reader
//     thread, the window thread and the rest of the process.
//   - flat out, bursts: one Read answered by many blocks back to back. Every
//     block checked, the last of each burst painted, paints counted (they
//     coalesce).
//   - paced: one Read answered by blocks in 64-byte pieces at 92,160 bytes/s,
//     as a USB serial adapter at 921.6 kBd hands them over. The figure users
//     meet: the CPU of the whole process per block (the feeder is another
//     process), and context switches per block. Every block must be painted.
//   - idle: the port open, the line quiet: wake-ups per second.
// The time the bench spends on its own checks is taken out of the figures
// and printed on a line of its own.
//
//   build/release/bench/pipeline_bench [single reads] [bursts] [blocks per burst]
//                                      [paced blocks] [idle seconds]
//
//   single reads      Reads of one block each, flat out (default 5000)
//   bursts            Reads answered by a burst, flat out (default 10)
//   blocks per burst  blocks in each burst (default 2000)
//   paced blocks      blocks of the paced answer, ~0.36 s each (default 25)
//   idle seconds      time with the line quiet (default 5)
// A count of 0 leaves its case out.
//
// Targets: flat out at least 200 blocks per second; paced at most 3 ms of
// CPU per block for the whole process; idle no wake-ups.
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/DaqProtocol.h"
#include "app/TessalyDlg.h"
#include "bench/BenchClock.h"
#include "bench/PacedLine.h"
#include "bench/ProcessWakes.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/SendQueue.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"
#include "tools/graphctl/GraphTestView.h"

namespace {

using bench::ContextSwitches;
using bench::Seconds;

// The line of a USB serial adapter: 921.6 kBd, 8N1, 64 bytes at a time.
constexpr double kBaud = 921600;
constexpr std::size_t kPiece = 64;
constexpr std::size_t kBlockBytes = DAQ_HEADER_BYTES + DAQ_BLOCK_BYTES;

static_assert(std::endian::native == std::endian::little, "blocks are put on the line as the machine holds them");

// Block k's count in channel ch: a hash of both, so that no two blocks agree
// on many channels, in 0..999 like a modest spectrum. The first k % 8
// channels are empty, so the plotted range moves from block to block.
std::int32_t Count(std::int64_t k, std::int32_t ch) {
  if (ch < k % 8) return 0;
  std::uint32_t h = static_cast<std::uint32_t>(k) * 0x9E3779B1u ^ static_cast<std::uint32_t>(ch) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return static_cast<std::int32_t>(h % 1000);
}

// Block k as the instrument puts it on the line: code -1, then the counts.
void PutBlock(std::int64_t k, char* out) {
  const std::int32_t code = DAQ_RSP_DATA_BLOCK;
  std::memcpy(out, &code, DAQ_HEADER_BYTES);
  for (std::int32_t ch = 0; ch < DAQ_CHANNELS; ++ch) {
    const std::int32_t count = Count(k, ch);
    std::memcpy(out + DAQ_HEADER_BYTES + ch * DAQ_VALUE_BYTES, &count, DAQ_VALUE_BYTES);
  }
}

// How the feeder answers the next Read: so many blocks, back to back or at
// the line's pace. The bench writes one before each Read it presses.
struct Answer {
  std::int32_t blocks;
  std::int32_t paced;
};

// False at the end of the stream (the other side closed it) or on an error.
bool ReadFull(int fd, void* data, std::size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// The instrument: reads the dialog's commands on the pty master and answers
// each Read as its Answer says, numbering blocks from 0 across Reads. Other
// commands go unanswered: the bench sends none. Ends when the line closes.
[[noreturn]] void Feed(int master, int answers) {
  std::int64_t next = 0;
  std::vector<char> bytes;
  _DAQCMD command{};
  Answer answer{};
  while (ReadFull(master, &command, sizeof command)) {
    if (command.code != DAQ_CMD_READ) continue;
    if (!ReadFull(answers, &answer, sizeof answer)) break;
    const std::size_t blocks = static_cast<std::size_t>(answer.blocks);
    if (answer.paced) {
      // The whole answer as one stream, so that pieces straddle blocks as
      // an adapter's packets do.
      bytes.resize(blocks * kBlockBytes);
      for (std::size_t i = 0; i < blocks; ++i) PutBlock(next++, bytes.data() + i * kBlockBytes);
      bench::LinePace pace(bench::ByteRate(kBaud));
      bench::WritePaced(master, bytes.data(), bytes.size(), kPiece, pace);
    } else {
      bytes.resize(kBlockBytes);
      for (std::size_t i = 0; i < blocks; ++i) {
        PutBlock(next++, bytes.data());
        bench::WriteAll(master, bytes.data(), bytes.size());
      }
    }
  }
  std::_Exit(0);
}

struct Feeder {
  pid_t pid = -1;
  int answers = -1;  // where the bench writes each Read's Answer
  int slave = -1;    // held open, so that the master does not hang up before the port opens
  std::string path;
};
pid_t g_feeder = -1;

// Forked before Qt or any thread starts, so the child is a plain process.
Feeder StartFeeder() {
  Feeder f;
  int master = -1;
  char path[128];
  int answers[2];
  if (openpty(&master, &f.slave, path, nullptr, nullptr) != 0 || pipe(answers) != 0) {
    std::perror("pty");
    std::exit(1);
  }
  termios mode{};
  tcgetattr(f.slave, &mode);
  cfmakeraw(&mode);
  tcsetattr(f.slave, TCSANOW, &mode);
  f.pid = fork();
  if (f.pid == 0) {
    ::close(f.slave);
    ::close(answers[1]);
    Feed(master, answers[0]);
  }
  ::close(master);
  ::close(answers[0]);
  f.answers = answers[1];
  f.path = path;
  g_feeder = f.pid;
  return f;
}

[[noreturn]] __attribute__((format(printf, 1, 2))) void Fail(const char* format, ...) {
  std::fflush(stdout);
  std::fputs("pipeline_bench: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  if (g_feeder > 0) {
    ::kill(g_feeder, SIGTERM);
    ::waitpid(g_feeder, nullptr, 0);
  }
  std::_Exit(1);
}

// The real dialog; its hand-over also notes the reader thread's CPU clock.
class BenchDlg : public CTessalyDlg {
 public:
  void SendDaqMessage(UINT message) override {
    if (!m_readerClockKnown.load()) {
      pthread_getcpuclockid(pthread_self(), &m_readerClock);
      m_readerClockKnown = true;
    }
    CTessalyDlg::SendDaqMessage(message);
  }
  clockid_t m_readerClock{};
  std::atomic<bool> m_readerClockKnown{false};
};

// What the bench knows of the road. Window thread only: the hand-over is a
// message to the dialog and the paint an event of the graph.
struct Road {
  QWidget* graph = nullptr;
  std::int64_t sent = 0;       // blocks the feeder has been asked for
  std::int64_t published = 0;  // blocks the dialog has handed to the graph
  std::int64_t painted = -1;   // the last block seen painted
  bool eachPainted = false;    // no block may follow one that was not painted
  std::int64_t paints = 0;
  std::int64_t awaited = -1;  // the block whose paint ends the wait
  QEventLoop* loop = nullptr;
  double checkSeconds = 0;  // the window thread's CPU in these checks
};
Road g_road;
WNDPROC g_previous = nullptr;

// The graph must plot exactly block k's channels and counts.
void CheckGraph(std::int64_t k, const char* when) {
  const double start = Seconds(CLOCK_THREAD_CPUTIME_ID);
  GraphTestView view;
  if (!ReadGraphTestView(g_road.graph, &view) || view.state.plots.empty()) Fail("the graph cannot be read");
  const std::vector<GraphPoint>& points = view.state.plots[0].points;
  if (points.size() != DAQ_CHANNELS)
    Fail("block %lld %s: the graph plots %zu points, not %d", static_cast<long long>(k), when, points.size(),
         DAQ_CHANNELS);
  for (std::int32_t ch = 0; ch < DAQ_CHANNELS; ++ch) {
    if (points[ch].x != ch || points[ch].y != Count(k, ch))
      Fail("block %lld %s: the graph shows %d counts at channel %d, the block had %d at channel %d",
           static_cast<long long>(k), when, points[ch].y, points[ch].x, Count(k, ch), ch);
  }
  g_road.checkSeconds += Seconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

LRESULT CheckingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DAQ_DATA) return CallWindowProc(g_previous, hwnd, message, wParam, lParam);
  const std::int64_t k = g_road.published;
  if (k >= g_road.sent)
    Fail("block %lld came, but only %lld were sent", static_cast<long long>(k), static_cast<long long>(g_road.sent));
  if (g_road.eachPainted && g_road.painted < k - 1)
    Fail("block %lld was never painted: block %lld came first", static_cast<long long>(k - 1),
         static_cast<long long>(k));
  const LRESULT result = CallWindowProc(g_previous, hwnd, message, wParam, lParam);
  CheckGraph(k, "handed to the graph");
  ++g_road.published;
  return result;
}

// Sees each paint before the graph draws it: what it draws must be the last
// block handed over.
class PaintCheck : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    ++g_road.paints;
    const std::int64_t shown = g_road.published - 1;
    if (shown > g_road.painted) {
      CheckGraph(shown, "painted");
      g_road.painted = shown;
    }
    // The loop ends once this paint is done.
    if (g_road.loop && g_road.painted >= g_road.awaited) g_road.loop->quit();
    return false;
  }
};

// Runs the window thread's loop until block k has been painted; the timeout
// only guards against a road that has stopped.
void WaitPainted(std::int64_t k, double timeoutSeconds) {
  if (g_road.painted >= k) return;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(timeoutSeconds * 1000), &loop, &QEventLoop::quit);
  g_road.awaited = k;
  g_road.loop = &loop;
  loop.exec();
  g_road.loop = nullptr;
  if (g_road.painted < k)
    Fail("block %lld was never painted within %.0f s (%lld handed to the graph, the last painted %lld)",
         static_cast<long long>(k), timeoutSeconds, static_cast<long long>(g_road.published),
         static_cast<long long>(g_road.painted));
}

void Click(CTessalyDlg& dialog, int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// Presses Read with the feeder told how to answer; the number of the last
// block of the answer.
std::int64_t Read(CTessalyDlg& dialog, const Feeder& feeder, int blocks, bool paced) {
  const Answer answer{blocks, paced ? 1 : 0};
  bench::WriteAll(feeder.answers, &answer, sizeof answer);
  g_road.sent += blocks;
  Click(dialog, IDC_READ);
  return g_road.sent - 1;
}

void RunFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

struct Snapshot {
  double wall, window, reader, process, check;
  long long switches;
  std::int64_t paints;
};

Snapshot Take(const BenchDlg& dialog) {
  return {Seconds(CLOCK_MONOTONIC),
          Seconds(CLOCK_THREAD_CPUTIME_ID),
          Seconds(dialog.m_readerClock),
          Seconds(CLOCK_PROCESS_CPUTIME_ID),
          g_road.checkSeconds,
          ContextSwitches(),
          g_road.paints};
}

// The figures of one case between two snapshots; the checks' CPU is the
// window thread's and comes off it and the process.
void Report(const char* title, const Snapshot& a, const Snapshot& b, std::int64_t blocks, const char* rateTarget,
            const char* cpuTarget) {
  const double n = static_cast<double>(blocks);
  const double check = b.check - a.check;
  const double window = b.window - a.window - check;
  const double reader = b.reader - a.reader;
  const double process = b.process - a.process - check;
  std::printf("%s: %lld blocks in %.2f s\n", title, static_cast<long long>(blocks), b.wall - a.wall);
  std::printf("  blocks per second             %10.1f   %s\n", n / (b.wall - a.wall), rateTarget);
  std::printf("  CPU per block, whole process  %10.1f us %s\n", process / n * 1e6, cpuTarget);
  std::printf("                 reader thread  %10.1f us\n", reader / n * 1e6);
  std::printf("                 window thread  %10.1f us\n", window / n * 1e6);
  std::printf("                 the rest       %10.1f us\n", (process - reader - window) / n * 1e6);
  std::printf("  context switches per block    %10.1f\n", static_cast<double>(b.switches - a.switches) / n);
  std::printf("  graph paints per block        %10.2f\n", static_cast<double>(b.paints - a.paints) / n);
  std::printf("  (the bench's checks           %10.1f us per block, not counted above)\n", check / n * 1e6);
}

// The argument at `index`, or `fallback` when there is none; anything but a
// number of at least 0 (a whole one where `whole`) ends the run.
double Argument(int argc, char** argv, int index, double fallback, bool whole) {
  if (index >= argc) return fallback;
  char* end = nullptr;
  const double value = std::strtod(argv[index], &end);
  if (end == argv[index] || *end || !(value >= 0 && value <= 1e6) || (whole && value != std::floor(value))) {
    std::fprintf(stderr,
                 "usage: pipeline_bench [single reads] [bursts] [blocks per burst] [paced blocks] [idle seconds]\n"
                 "  whole numbers of at least 0 (the seconds may have a fraction); '%s' is none\n",
                 argv[index]);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const int singles = static_cast<int>(Argument(argc, argv, 1, 5000, true));
  const int bursts = static_cast<int>(Argument(argc, argv, 2, 10, true));
  const int perBurst = static_cast<int>(Argument(argc, argv, 3, 2000, true));
  const int paced = static_cast<int>(Argument(argc, argv, 4, 25, true));
  const double idleSeconds = Argument(argc, argv, 5, 5.0, false);

  const Feeder feeder = StartFeeder();
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureRuntimeDirectory();
  QApplication application(argc, argv);
  ui::BecomeWindowThread();
  CWinApp app("pipeline_bench");
  AfxEnableControlContainer();
  RegisterTessalyResources();
  {
    BenchDlg dialog;
    app.m_pMainWnd = &dialog;
    if (!dialog.Create(IDD_TESSALY_DIALOG)) Fail("the dialog cannot be created");
    QWidget* top = WidgetOfWindow(dialog.m_hWnd);
    top->resize(1000 * 657 / 514, 330 * 199 / 185);
    top->show();
    g_road.graph = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, IDC_GRAPH));
    PaintCheck paintCheck;
    g_road.graph->installEventFilter(&paintCheck);
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(dialog.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CheckingProc)));
    SetWindowText(GetDlgItem(dialog.m_hWnd, IDC_PORT), feeder.path.c_str());
    Click(dialog, IDC_OPEN);
    if (!dialog.m_port.IsOpen()) Fail("cannot open %s", feeder.path.c_str());

    // One block to warm up: the first builds the point set.
    WaitPainted(Read(dialog, feeder, 1, false), 60);

    if (singles > 0) {
      const Snapshot a = Take(dialog);
      for (int i = 0; i < singles; ++i) WaitPainted(Read(dialog, feeder, 1, false), 60);
      Report("flat out, one at a time (each block painted before the next Read)", a, Take(dialog), singles,
             "(target >= 200)", "");
    }
    if (bursts > 0 && perBurst > 0) {
      const Snapshot a = Take(dialog);
      for (int i = 0; i < bursts; ++i) WaitPainted(Read(dialog, feeder, perBurst, false), 60 + perBurst * 0.1);
      char title[96];
      std::snprintf(title, sizeof title, "flat out, bursts of %d (the last of each painted)", perBurst);
      Report(title, a, Take(dialog), static_cast<std::int64_t>(bursts) * perBurst, "(target >= 200)", "");
    }
    if (paced > 0) {
      g_road.eachPainted = true;
      const Snapshot a = Take(dialog);
      WaitPainted(Read(dialog, feeder, paced, true), 60 + paced * kBlockBytes / bench::ByteRate(kBaud));
      Report("paced, 64-byte pieces at 921.6 kBd (every block painted)", a, Take(dialog), paced, "(the line's pace)",
             "(target <= 3000)");
      g_road.eachPainted = false;
    }
    if (idleSeconds > 0) {
      RunFor(0.2);  // the last repaint first
      const long long before = ContextSwitches();
      const double start = Seconds(CLOCK_MONOTONIC);
      RunFor(idleSeconds);
      const long long switches = ContextSwitches() - before;
      const double wall = Seconds(CLOCK_MONOTONIC) - start;
      // The timer that ends the idle time wakes the window thread once.
      std::printf("idle, port open: %lld context switches in %.2f s, less 1 for the timer that ends it\n", switches,
                  wall);
      std::printf("  wake-ups per second           %10.2f   (target 0)\n",
                  static_cast<double>(switches > 0 ? switches - 1 : 0) / wall);
    }
    if (g_road.published != g_road.sent)
      Fail("%lld blocks were sent, %lld handed to the graph", static_cast<long long>(g_road.sent),
           static_cast<long long>(g_road.published));
    Click(dialog, IDC_CLOSE);
    app.m_pMainWnd = nullptr;
  }
  // With the line closed on this side the feeder's read ends, and so does it.
  ::close(feeder.slave);
  ::close(feeder.answers);
  waitpid(feeder.pid, nullptr, 0);
  return 0;
}
