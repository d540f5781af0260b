// The graph wrappers against the real stand-in control, hosted as control
// 1000 in an offscreen dialog: what the system asks of the graph shows in
// the control's own state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "graph/GcAxes.h"
#include "graph/GcAxis.h"
#include "graph/GcGraph.h"
#include "graph/GcMatrix.h"
#include "graph/GcPlot.h"
#include "graph/GcPlots.h"
#include "graph/GcView.h"
#include "graph/ThrownMessage.h"
#include "graphctl/GraphConfig.h"
#include "graphctl/GraphControl.h"
#include "platform/afx/OleDispatchException.h"
#include "platform/afx/OleException.h"
#include "platform/ole/ComInit.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"
#include "tools/graphctl/GraphTestView.h"

namespace {

// Dialog 961 and control 1000 belong to the template registered once in SetUp; kDefaultGraphState
// gives the control the starting plot and axes that the first test checks.
constexpr UINT kDialog = 961;
constexpr int kGraphId = 1000;

const DialogTemplate kTemplate = {
    "Spectrum", 330, 170, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
    {{kGraphId, DialogItemKind::Control, "{1172D86F-D82A-4254-A3B4-C2586196DC2D}", 5, 5, 320, 160, 0,
      kDefaultGraphState}}};

// DDX_Control binds m_graph to control 1000 during creation, so the wrapper's calls reach the
// hosted control's window.
class SpectrumDialog : public CDialog {
 public:
  SpectrumDialog() : CDialog(kDialog) {}
  GC::CGcGraph m_graph{2};

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kGraphId, m_graph);
  }
};

class GraphControlWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    // The comma expression runs both registrations on the first SetUp only.
    static const bool once = (RegisterGraphControl(), RegisterDialogTemplate(kDialog, &kTemplate), true);
    (void)once;
    CoInitialize(nullptr);
    // Boxes are recorded and answered OK instead of shown; any box raised while creating the
    // dialog fails SetUp.
    SetMessageBoxInterceptor([this](const CString& text, UINT) {
      boxes.push_back(static_cast<const char*>(text));
      return IDOK;
    });
    ASSERT_TRUE(dialog.Create(kDialog));
    ASSERT_TRUE(boxes.empty()) << boxes.front();
  }
  void TearDown() override {
    // The window may already be gone, as in TheWindowGoingFirstDetachesTheWrapper.
    if (dialog.m_hWnd) dialog.DestroyWindow();
    SetMessageBoxInterceptor({});
    CoUninitialize();
    // Pending events run before the check, so a dialog or control left alive shows as windows left
    // behind.
    QApplication::processEvents();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "windows left behind";
  }

  // Reads the control's state through its widget at each call; a failed read fails the test and
  // returns an empty state.
  GraphState State() {
    GraphTestView view;
    EXPECT_TRUE(ReadGraphTestView(WidgetOfWindow(GetDlgItem(dialog.m_hWnd, kGraphId)), &view));
    return view.state;
  }

  SpectrumDialog dialog;
  std::vector<std::string> boxes;
};

TEST_F(GraphControlWrapper, StartsWithOnePlotAndTwoAxesInOrder) {
  EXPECT_EQ(dialog.m_graph.GetPlots().Count(), 1);
  EXPECT_EQ(dialog.m_graph.GetAxes().Count(), 2);
  const GraphState state = State();
  ASSERT_EQ(state.plots.size(), 1u);
  EXPECT_EQ(state.plots[0].name, "Plot-1");
  ASSERT_EQ(state.axes.size(), 2u);
  EXPECT_EQ(state.axes[0].name, "XAxis");
  EXPECT_EQ(state.axes[1].name, "YAxis-1");
  EXPECT_FALSE(state.axes[1].log);
}

TEST_F(GraphControlWrapper, ARefreshAndTheScaleSwitchShowInTheControl) {
  GC::CGcMatrixT<int> points;
  // Row 0 holds channels and row 1 counts, with one peak of 12345 at 4000 and k%7 elsewhere, so
  // channel 8191 holds 1.
  points.SetSize(2, 8192, true);
  for (int k = 0; k < 8192; ++k) {
    points(0, k) = k;
    points(1, k) = k == 4000 ? 12345 : k % 7;
  }
  ASSERT_GE(dialog.m_graph.GetPlots().Count(), 1);
  dialog.m_graph.GetPlots().Item(1).PlotPoints(points);
  // Item(1) is the x axis and Item(2) the y axis, seen as state.axes[0] and state.axes[1].
  dialog.m_graph.GetAxes().Item(1).SetRange(3995, 4005);
  dialog.m_graph.GetAxes().Item(2).SetLogScale(true);

  GraphState state = State();
  ASSERT_EQ(state.plots[0].points.size(), 8192u);
  EXPECT_EQ(state.plots[0].points[4000].x, 4000);
  EXPECT_EQ(state.plots[0].points[4000].y, 12345);
  EXPECT_EQ(state.plots[0].points[8191].y, 8191 % 7);
  EXPECT_EQ(state.axes[0].minimum, 3995);
  EXPECT_EQ(state.axes[0].maximum, 4005);
  EXPECT_FALSE(state.axes[0].log);
  EXPECT_TRUE(state.axes[1].log);

  dialog.m_graph.GetAxes().Item(2).SetLogScale(false);
  dialog.m_graph.GetAxes().Item(1).SetRange(8187, 5);  // upside down, as an empty block gives
  state = State();
  EXPECT_FALSE(state.axes[1].log);
  // The range is stored as given, not swapped.
  EXPECT_EQ(state.axes[0].minimum, 8187);
  EXPECT_EQ(state.axes[0].maximum, 5);
}

TEST_F(GraphControlWrapper, AControlErrorSurfacesWithItsDescription) {
  const std::string message =
      ThrownMessage<COleDispatchException>([&] { dialog.m_graph.GetPlots().Item(2); });
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(message.find('<'), std::string::npos) << message;
}

// A dialog's listener: what it heard, in order, as text.
class HeardListener final : public GC::CGcViewListener {
 public:
  // The pointer line records only inside and counts, not the position.
  void OnPointer(bool inside, double, long counts) override { Say("pointer %d %ld", inside, counts); }
  void OnRegion(bool marked, long first, long last) override {
    Say("region %d %ld %ld", marked, first, last);
    // Throws after recording, so the event is heard even though the control swallows the throw.
    if (throws) AfxThrowUserException();
  }
  void OnView(double from, double to, bool zoomed) override { Say("view %d %g %g", zoomed, from, to); }

  std::vector<std::string> heard;
  bool throws = false;

 private:
  template <class... Args>
  void Say(const char* format, Args... args) {
    // Text longer than 95 characters is cut by snprintf.
    char text[96];
    std::snprintf(text, sizeof text, format, args...);
    heard.emplace_back(text);
  }
};

TEST_F(GraphControlWrapper, TheViewsCallsReachTheControlAndItsEventsTheListener) {
  GC::CGcMatrixT<int> points;
  points.SetSize(2, 8192, true);
  for (int k = 0; k < 8192; ++k) {
    points(0, k) = k;
    points(1, k) = 7;
  }
  dialog.m_graph.GetPlots().Item(1).PlotPoints(points);
  dialog.m_graph.GetAxes().Item(1).SetRange(0, 8191);
  HeardListener listener;
  dialog.m_graph.GetView().Advise(&listener);

  GC::CGcView view = dialog.m_graph.GetView();
  // Given upside down, the view is stored as 100 to 200 and heard as "view 1 100 200"; SetRegion
  // below is put in order the same way.
  view.ZoomTo(200, 100);
  double from = 0, to = 0;
  EXPECT_TRUE(view.GetView(&from, &to));
  EXPECT_EQ(from, 100);
  EXPECT_EQ(to, 200);
  view.SetRegion(150, 140);
  int first = 0, last = 0;
  EXPECT_TRUE(view.GetRegion(&first, &last));
  EXPECT_EQ(first, 140);
  EXPECT_EQ(last, 150);
  view.SetRegionLabel("Net 1234\nFWHM 2.1");
  EXPECT_EQ(State().view.label, "Net 1234\nFWHM 2.1");
  view.SetCalibration({0, 0.5}, "keV");
  EXPECT_EQ(State().view.calibration, (std::vector<double>{0, 0.5}));
  EXPECT_EQ(State().view.unit, "keV");

  // A move to the control's centre is heard as "pointer 1 7", since every channel in range 0 to
  // 8191 holds 7.
  QWidget* window = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, kGraphId));
  const QPointF middle = QRectF(window->rect()).center();
  QMouseEvent move(QEvent::MouseMove, middle, window->mapToGlobal(middle), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window, &move);
  view.ClearCalibration();
  EXPECT_TRUE(State().view.calibration.empty());
  // ResetZoom returns to the full range 0 to 8191; GetView then reports false while still filling
  // from and to, and the listener hears "view 0 0 8191".
  view.ResetZoom();
  EXPECT_FALSE(view.GetView(&from, &to));
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 8191);
  // A cleared region is heard as "region 0 0 0", and GetRegion takes null pointers when none is
  // set.
  view.ClearRegion();
  EXPECT_FALSE(view.GetRegion(nullptr, nullptr));

  // After Advise(nullptr) the zoom to 1..100 is not heard, so the list ends with the region clear;
  // calibration and label calls never reach the listener.
  view.Advise(nullptr);
  view.ZoomTo(1, 100);
  EXPECT_EQ(listener.heard,
            (std::vector<std::string>{"view 1 100 200", "region 1 140 150", "pointer 1 7", "view 0 0 8191",
                                      "region 0 0 0"}));
}

TEST_F(GraphControlWrapper, TheViewsFailuresSurfaceAndAListenersThrowStopsAtTheControl) {
  GC::CGcView view = dialog.m_graph.GetView();
  EXPECT_EQ(ThrownMessage<COleDispatchException>([&] { view.SetCalibration({1}, "keV"); }),
            "SetCalibration takes an array of 2 or 3 reals, or nothing.");
  EXPECT_EQ(ThrownMessage<COleDispatchException>([&] { view.SetCalibration({5, -1}, nullptr); }),
            "The calibration's energy does not rise with the channel.");
  EXPECT_EQ(ThrownMessage<COleDispatchException>(
                [&] { view.ZoomTo(std::numeric_limits<double>::quiet_NaN(), 1); }),
            "ZoomTo takes finite channels.");
  // Each failed call left the calibration as it was.
  EXPECT_TRUE(State().view.calibration.empty());

  HeardListener listener;
  listener.throws = true;
  view.Advise(&listener);
  view.SetRegion(3, 4);  // the listener throws inside the control's event: nothing comes back here
  view.SetRegion(5, 6);
  // Both regions are heard: the first throw did not stop the control delivering the next event.
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"region 1 3 4", "region 1 5 6"}));
  view.Advise(nullptr);
}

TEST_F(GraphControlWrapper, TheWindowGoingFirstDetachesTheWrapper) {
  // Destroying the dialog first clears the wrapper's window handle, so a later call throws
  // COleException instead of reaching a dead control.
  dialog.DestroyWindow();
  EXPECT_EQ(dialog.m_graph.m_hWnd, nullptr);
  EXPECT_NE(ThrownMessage<COleException>([&] { dialog.m_graph.GetAxes(); }), "<nothing thrown>");
}

}  // namespace
