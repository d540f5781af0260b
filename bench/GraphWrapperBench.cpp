// What one graph refresh costs through the wrappers, apart from drawing: the
// main dialog's calls for a data block (GetPlots().Count(), then PlotPoints
// of plot 1 with a 2 x 8192 matrix, then SetRange of axis 1) against the real
// stand-in control hosted as dialog control 1000, in interface mode 2 as the
// dialog holds it. Every refresh makes and drops five wrappers, each with its
// global-table registration. Measured in the same run: the same calls made
// straight through the interfaces (no wrappers, no table), and the array
// conversion alone. Figures are medians over the rounds of the time per
// refresh; the dialog is never shown, so nothing is painted.
//
//   build/release/bench/graph_wrapper_bench [rounds] [refreshes]

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchClock.h"
#include "graph/GcAxes.h"
#include "graph/GcAxis.h"
#include "graph/GcGraph.h"
#include "graph/GcMatrix.h"
#include "graph/GcObjectModel.h"
#include "graph/GcPlot.h"
#include "graph/GcPlots.h"
#include "graph/GcVariant.h"
#include "graphctl/GraphConfig.h"
#include "graphctl/GraphControl.h"
#include "platform/ole/ComInit.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/QtBridge.h"

namespace {

using bench::Median;

constexpr UINT kDialog = 971;
constexpr int kChannels = 8192;

const DialogTemplate kTemplate = {
    "Spectrum", 600, 200, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION, 0,
    {{1000, DialogItemKind::Control, "{1172D86F-D82A-4254-A3B4-C2586196DC2D}", 5, 5, 590, 190, 0, kDefaultGraphState}}};

class SpectrumDialog : public CDialog {
 public:
  SpectrumDialog() : CDialog(kDialog) {}
  GC::CGcGraph m_graph{2};

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1000, m_graph); }
};

double NowUs() { return static_cast<double>(bench::NowNs()) / 1e3; }

void WrapperRefresh(GC::CGcGraph& graph, const GC::CGcMatrixT<int>& points) {
  if (graph.GetPlots().Count() < 1) return;
  graph.GetPlots().Item(1).PlotPoints(points);
  graph.GetAxes().Item(1).SetRange(95, 8100);
}

// The same calls through interface pointers fetched once.
void DirectRefresh(IUnknown* plots, IUnknown* axes, const GC::CGcMatrixT<int>& points) {
  SHORT count = 0;
  GC::CallMethod(plots, GC::kPlotsCount, &count);
  if (count < 1) return;
  GC::CGcVariant one(LONG{1});
  IUnknown* plot = nullptr;
  GC::CallMethod(plots, GC::kPlotsItem, VARIANT(one), reinterpret_cast<void**>(&plot));
  GC::CGcVariant data(points);
  GC::CGcVariant omitted;
  omitted.vt = VT_ERROR;
  omitted.scode = DISP_E_PARAMNOTFOUND;
  GC::CallMethod(plot, GC::kPlotPlotPoints, VARIANT(data), VARIANT(omitted));
  plot->Release();
  IUnknown* axis = nullptr;
  GC::CallMethod(axes, GC::kAxesItem, VARIANT(one), reinterpret_cast<void**>(&axis));
  GC::CGcVariant low(95.0), high(8100.0);
  GC::CallMethod(axis, GC::kAxisSetRange, VARIANT(low), VARIANT(high));
  axis->Release();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
  const int refreshes = argc > 2 ? std::atoi(argv[2]) : 400;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  EnsureRuntimeDirectory();
  QApplication application(argc, argv);
  CoInitialize(nullptr);
  RegisterGraphControl();
  RegisterDialogTemplate(kDialog, &kTemplate);
  SpectrumDialog dialog;
  if (!dialog.Create(kDialog)) {
    std::fprintf(stderr, "the dialog with the graph control could not be made\n");
    return 1;
  }

  GC::CGcMatrixT<int> points;
  points.SetSize(2, kChannels, true);
  for (int k = 0; k < kChannels; ++k) {
    points(0, k) = k;
    points(1, k) = (k * 7919) % 1000 + (k == 4000 ? 50000 : 0);
  }
  IUnknown* plots = dialog.m_graph.GetPlots().GetInterface(true);
  IUnknown* axes = dialog.m_graph.GetAxes().GetInterface(true);

  std::vector<double> wrapped, direct, arrays;
  for (int r = 0; r < rounds; ++r) {
    double t = NowUs();
    for (int i = 0; i < refreshes; ++i) WrapperRefresh(dialog.m_graph, points);
    wrapped.push_back((NowUs() - t) / refreshes);
    t = NowUs();
    for (int i = 0; i < refreshes; ++i) DirectRefresh(plots, axes, points);
    direct.push_back((NowUs() - t) / refreshes);
    t = NowUs();
    for (int i = 0; i < refreshes; ++i) GC::CGcVariant array(points);
    arrays.push_back((NowUs() - t) / refreshes);
    QApplication::processEvents();  // let the coalesced repaint requests go between rounds
  }
  plots->Release();
  axes->Release();

  std::printf("graph refresh, %d channels, median of %d rounds x %d refreshes (no painting)\n", kChannels, rounds,
              refreshes);
  std::printf("  through the wrappers (mode 2):   %8.1f us\n", Median(wrapped));
  std::printf("  straight through the interfaces: %8.1f us\n", Median(direct));
  std::printf("  wrappers' own share:             %8.1f us\n", Median(wrapped) - Median(direct));
  std::printf("  array from the matrix alone:     %8.1f us\n", Median(arrays));
  dialog.DestroyWindow();
  CoUninitialize();
  return 0;
}
