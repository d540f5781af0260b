// How fast a data block travels from the instrument to the screen: the
// simulator answers each Read with a burst of data blocks written back to
// back, and the real main dialog (offscreen, shown) takes them through the
// port, the decoder, the point set and matrix, the send to the window thread,
// and the graph's refresh and repaint. Prints blocks per second, the CPU time
// per block of the reader thread and of the window thread, and the wake-ups
// per second of the whole process with the port open and the line quiet.
//
//   build/release/bench/pipeline_bench [reads] [blocks per read] [idle seconds]
//
// Targets: at least 200 blocks per second; no wake-ups while idle.
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "acquisition/Decoder.h"
#include "bench/BenchClock.h"
#include "bench/ProcessWakes.h"
#include "bench/SimSpawn.h"
#include "app/TessalyDlg.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/SendQueue.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

namespace {

using bench::ContextSwitches;
using bench::Seconds;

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

// Counts handled blocks and the graph's paints; quits a loop at a target.
class Counter : public QObject {
 public:
  int m_blocks = 0;
  int m_paints = 0;
  int m_target = 0;
  QEventLoop* m_loop = nullptr;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++m_paints;
    return false;
  }
};
Counter* g_counter = nullptr;
WNDPROC g_previous = nullptr;

LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProc(g_previous, hwnd, message, wParam, lParam);
  if (message == WM_DAQ_DATA && ++g_counter->m_blocks >= g_counter->m_target && g_counter->m_loop)
    g_counter->m_loop->quit();
  return result;
}

bool RunUntil(Counter& counter, int target, int timeoutMs) {
  counter.m_target = target;
  if (counter.m_blocks >= target) return true;
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  guard.start(timeoutMs);
  counter.m_loop = &loop;
  loop.exec();
  counter.m_loop = nullptr;
  return counter.m_blocks >= target;
}

}  // namespace

int main(int argc, char** argv) {
  const int reads = argc > 1 ? std::atoi(argv[1]) : 3;
  const int perRead = argc > 2 ? std::atoi(argv[2]) : 1000;
  const double idleSeconds = argc > 3 ? std::atof(argv[3]) : 3.0;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  EnsureRuntimeDirectory();
  QApplication application(argc, argv);
  ui::BecomeWindowThread();
  CWinApp app("pipeline_bench");
  AfxEnableControlContainer();
  RegisterTessalyResources();

  // The simulator prints its line's path first.
  const std::string burst = std::to_string(perRead);
  const bench::SpawnedSim sim =
      bench::SpawnSim(TESSALY_SIM, {"--seed", "3", "--prefill", "1000000", "--rate", "0", "--burst", burst.c_str()});
  if (sim.path.empty()) return 1;
  const std::string& path = sim.path;

  {
    BenchDlg dialog;
    app.m_pMainWnd = &dialog;
    if (!dialog.Create(IDD_TESSALY_DIALOG)) return 1;
    QWidget* top = WidgetOfWindow(dialog.m_hWnd);
    top->resize(1000 * 657 / 514, 330 * 199 / 185);
    top->show();
    Counter counter;
    g_counter = &counter;
    WidgetOfWindow(GetDlgItem(dialog.m_hWnd, IDC_GRAPH))->installEventFilter(&counter);
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(dialog.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    SetWindowText(GetDlgItem(dialog.m_hWnd, IDC_PORT), path.c_str());
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_OPEN, BN_CLICKED), 0);
    if (!dialog.m_port.IsOpen()) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    // One read to warm up: the first block builds the point set.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_READ, BN_CLICKED), 0);
    if (!RunUntil(counter, perRead, 60000)) return 1;

    const int paintsBefore = counter.m_paints;
    const double wall0 = Seconds(CLOCK_MONOTONIC);
    const double window0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const double reader0 = Seconds(dialog.m_readerClock);
    const double process0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (int r = 1; r <= reads; ++r) {
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_READ, BN_CLICKED), 0);
      if (!RunUntil(counter, perRead * (1 + r), 120000)) {
        std::fprintf(stderr, "blocks stopped arriving\n");
        return 1;
      }
    }
    const int blocks = reads * perRead;
    const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
    const double window = Seconds(CLOCK_THREAD_CPUTIME_ID) - window0;
    const double reader = Seconds(dialog.m_readerClock) - reader0;
    const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    std::printf("pipeline: %d blocks of 8192 channels in %.3f s\n", blocks, wall);
    std::printf("  blocks per second          %10.1f   (target >= 200)\n", blocks / wall);
    std::printf("  CPU per block, reader      %10.1f us\n", reader / blocks * 1e6);
    std::printf("  CPU per block, window      %10.1f us\n", window / blocks * 1e6);
    std::printf("  CPU per block, other       %10.1f us   (the port's event thread and the rest)\n",
                (process - reader - window) / blocks * 1e6);
    std::printf("  graph repaints             %10d     (coalesced)\n", counter.m_paints - paintsBefore);

    // Idle: the port open, the line quiet, the event loop running.
    QEventLoop settle;  // the last repaint first
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    const long long switches0 = ContextSwitches();
    const double idle0 = Seconds(CLOCK_MONOTONIC);
    QEventLoop idle;
    QTimer::singleShot(static_cast<int>(idleSeconds * 1000), &idle, &QEventLoop::quit);
    idle.exec();
    const long long switches = ContextSwitches() - switches0;
    const double idleWall = Seconds(CLOCK_MONOTONIC) - idle0;
    // The timer that ends the idle time wakes the window thread once.
    std::printf("idle, port open: %lld context switches in %.2f s, less 1 for the timer that ends it\n", switches,
                idleWall);
    std::printf("  wake-ups per second        %10.2f   (target 0)\n",
                static_cast<double>(switches > 0 ? switches - 1 : 0) / idleWall);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CLOSE, BN_CLICKED), 0);
    app.m_pMainWnd = nullptr;
  }
  bench::EndSim(sim);
  return 0;
}
