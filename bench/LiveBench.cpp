// What live update costs where the operator meets it: the real main dialog
// (offscreen, shown) against the simulator counting at 20 000 counts per
// second, reading on its own once a second. Prints
//   - the wake-ups per second of the whole process at rest, the port open
//     and nothing counting (target 0), and while counting;
//   - the CPU of the whole process and of the window thread per live refresh
//     (the Read, the block through port, decoder and graph, the status bar);
//   - the graph's redraw with a region marked and labelled, in keV, against
//     the same spectrum without one and the empty frame, in alternating rounds.
// Every live block is checked: its total never falls while the run goes on.
//
//   build/release/bench/live_bench [counting seconds] [idle seconds] [rounds]
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/TessalyDlg.h"
#include "bench/BenchClock.h"
#include "bench/ProcessWakes.h"
#include "bench/SimSpawn.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/SendQueue.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

namespace {

using bench::ContextSwitches;
using bench::Median;
using bench::Seconds;

struct Blocks {
  int count = 0;
  long long lastTotal = 0;
  bool fell = false;
  CTessalyDlg* dialog = nullptr;
  QEventLoop* loop = nullptr;
  int target = 0;
};
Blocks g_blocks;
WNDPROC g_previous = nullptr;

LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CallWindowProc(g_previous, hwnd, message, wParam, lParam);
  if (message == WM_DAQ_DATA) {
    const long long total = g_blocks.dialog->m_shown.Total();
    if (total < g_blocks.lastTotal) g_blocks.fell = true;
    g_blocks.lastTotal = total;
    if (++g_blocks.count >= g_blocks.target && g_blocks.loop) g_blocks.loop->quit();
  }
  return result;
}

bool RunUntilBlocks(int target, int timeoutMs) {
  g_blocks.target = target;
  if (g_blocks.count >= target) return true;
  QEventLoop loop;
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  g_blocks.loop = &loop;
  loop.exec();
  g_blocks.loop = nullptr;
  return g_blocks.count >= target;
}

void RunFor(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  loop.exec();
}

// Wake-ups per second while the event loop runs for a while; the timer that
// ends the wait wakes the window thread once.
double WakesPerSecond(double seconds) {
  const long long before = ContextSwitches();
  const double start = Seconds(CLOCK_MONOTONIC);
  RunFor(seconds);
  const long long switches = ContextSwitches() - before;
  return static_cast<double>(switches > 0 ? switches - 1 : 0) / (Seconds(CLOCK_MONOTONIC) - start);
}

// Window-thread CPU per synchronous repaint of a widget.
double RepaintMicroseconds(QWidget* widget, int frames) {
  const double start = Seconds(CLOCK_THREAD_CPUTIME_ID);
  for (int i = 0; i < frames; ++i) widget->repaint();
  return (Seconds(CLOCK_THREAD_CPUTIME_ID) - start) / frames * 1e6;
}

void Click(CTessalyDlg& dialog, int id) { dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

}  // namespace

int main(int argc, char** argv) {
  const double countingSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const double idleSeconds = argc > 2 ? std::atof(argv[2]) : 3.0;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // A profile of its own: live update on, once a second, and a calibration.
  char config[] = "/tmp/live-bench-XXXXXX";
  if (!mkdtemp(config)) return 1;
  setenv("XDG_CONFIG_HOME", config, 1);
  EnsureRuntimeDirectory();
  QApplication application(argc, argv);
  ui::BecomeWindowThread();
  CWinApp app("live_bench");
  app.WriteProfileInt("View", "LiveUpdate", 1);
  app.WriteProfileInt("View", "LiveIntervalMs", 1000);
  app.WriteProfileString("Calibration", "Coefficients", "0.5 0.35");
  AfxEnableControlContainer();
  RegisterTessalyResources();

  const bench::SpawnedSim sim = bench::SpawnSim(TESSALY_SIM, {"--seed", "3", "--rate", "20000"});
  if (sim.path.empty()) return 1;
  const std::string& path = sim.path;

  int result = 0;
  {
    CTessalyDlg dialog;
    CTessalyDlg empty;  // the same window with nothing plotted: the empty frame
    app.m_pMainWnd = &dialog;
    if (!dialog.Create(IDD_TESSALY_DIALOG) || !empty.Create(IDD_TESSALY_DIALOG)) return 1;
    for (CTessalyDlg* d : {&dialog, &empty}) {
      QWidget* top = WidgetOfWindow(d->m_hWnd);
      top->resize(1000 * 657 / 514, 330 * 199 / 185);
      top->show();
    }
    g_blocks.dialog = &dialog;
    g_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(dialog.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
    SetWindowText(GetDlgItem(dialog.m_hWnd, IDC_PORT), path.c_str());
    Click(dialog, IDC_OPEN);
    if (!dialog.m_port.IsOpen()) {
      std::fprintf(stderr, "cannot open %s\n", path.c_str());
      return 1;
    }
    RunFor(0.3);  // the window's first paints
    std::printf("at rest, port open:      %8.2f wake-ups per second   (target 0)\n", WakesPerSecond(idleSeconds));

    SetWindowText(GetDlgItem(dialog.m_hWnd, IDC_PRESET), "0");
    Click(dialog, IDC_START);
    if (!RunUntilBlocks(1, 10000)) {
      std::fprintf(stderr, "no live block came\n");
      return 1;
    }
    const int blocks0 = g_blocks.count;
    const long long switches0 = ContextSwitches();
    const double wall0 = Seconds(CLOCK_MONOTONIC);
    const double process0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double window0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    RunFor(countingSeconds);
    const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
    const int refreshes = g_blocks.count - blocks0;
    const double process = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    const double window = Seconds(CLOCK_THREAD_CPUTIME_ID) - window0;
    const long long switches = ContextSwitches() - switches0;
    std::printf("counting, 1 s interval:  %d live refreshes in %.2f s (%.2f per second)\n", refreshes, wall,
                refreshes / wall);
    std::printf("  wake-ups per second      %8.2f\n", static_cast<double>(switches) / wall);
    if (refreshes > 0) {
      std::printf("  CPU per live refresh     %8.0f us, whole process\n", process / refreshes * 1e6);
      std::printf("                           %8.0f us, window thread\n", window / refreshes * 1e6);
    }
    std::printf("  blocks checked           %8d, totals never fell: %s\n", g_blocks.count,
                g_blocks.fell ? "NO" : "yes");
    if (g_blocks.fell || refreshes == 0) result = 1;
    Click(dialog, IDC_STOP);
    RunFor(0.5);

    // The redraw: a region over the strongest peak, labelled, in keV.
    dialog.m_graph.GetView().SetRegion(1100, 1260);
    RunFor(0.1);
    QWidget* graph = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, IDC_GRAPH));
    QWidget* emptyGraph = WidgetOfWindow(GetDlgItem(empty.m_hWnd, IDC_GRAPH));
    constexpr int kFrames = 100;
    std::vector<double> withRegion, withoutRegion, emptyFrame;
    for (int r = 0; r < rounds; ++r) {
      // The order turns each round, so that no contender always goes first.
      for (int k = 0; k < 3; ++k) {
        switch ((r + k) % 3) {
          case 0: emptyFrame.push_back(RepaintMicroseconds(emptyGraph, kFrames)); break;
          case 1:
            dialog.m_graph.GetView().SetRegion(1100, 1260);
            withRegion.push_back(RepaintMicroseconds(graph, kFrames));
            break;
          case 2:
            dialog.m_graph.GetView().ClearRegion();
            withoutRegion.push_back(RepaintMicroseconds(graph, kFrames));
            break;
        }
      }
    }
    std::printf("redraw at %dx%d, median of %d rounds of %d frames:\n", graph->width(), graph->height(), rounds, kFrames);
    std::printf("  empty frame              %8.0f us\n", Median(emptyFrame));
    std::printf("  spectrum, keV axis       %8.0f us\n", Median(withoutRegion));
    std::printf("  spectrum, region marked  %8.0f us\n", Median(withRegion));
    Click(dialog, IDC_CLOSE);
    app.m_pMainWnd = nullptr;
  }
  bench::EndSim(sim);
  std::filesystem::remove_all(config);
  return result;
}
