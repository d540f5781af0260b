// The graph wrappers against a stand-in control in a real (offscreen)
// dialog: the binding and its version check, the eight operations with what
// reaches the control, failures, and the control window going first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "graph/FakeGraphControl.h"
#include "graph/GcAxes.h"
#include "graph/GcAxis.h"
#include "graph/GcExceptions.h"
#include "graph/GcGraph.h"
#include "graph/GcMatrix.h"
#include "graph/GcPlot.h"
#include "graph/GcPlots.h"
#include "graph/GcView.h"
#include "graph/ThrownMessage.h"
#include "platform/afx/OleDispatchException.h"
#include "platform/ole/ComInit.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

namespace {

using Log = std::vector<std::string>;

// Created from the fake::kFakeGraphDialog template, so Create runs DoDataExchange, which binds
// control fake::kGraphId to m_graph; by the time Create returns the wrapper is either attached or
// its failure has gone to a message box.
class GraphDialog : public CDialog {
 public:
  GraphDialog() : CDialog(fake::kFakeGraphDialog) {}
  // Every test binds with mode 2, which the checks below see as "graph 2" from HeldReferences
  // while the dialog lives.
  GC::CGcGraph m_graph{2};

 protected:
  // The base exchange runs first, then DDX_Control subclasses the control window to m_graph;
  // TheVersionCheckAndItsRetry relies on that window staying bound even when the attach inside it
  // fails.
  void DoDataExchange(CDataExchange* dx) override {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, fake::kGraphId, m_graph);
  }
};

class GraphWrapper : public ::testing::Test {
 protected:
  // The graph is registered before any dialog is created, and the shared model is reset because
  // fake::TheModel hands every test the same object. Message boxes are caught into boxes and
  // answered with IDOK, so a reported failure becomes a string to compare instead of a modal
  // window.
  void SetUp() override {
    fake::RegisterFakeGraph();
    CoInitialize(nullptr);
    model.scenario = {};
    model.log.clear();
    model.lastPoints.clear();
    SetMessageBoxInterceptor([this](const CString& text, UINT) {
      boxes.push_back(static_cast<const char*>(text));
      return IDOK;
    });
  }
  // The dialogs are locals of each test and are gone by now, so any reference still held or
  // top-level widget still open is a leak. Events are processed before the window check so that it
  // sees the state after pending work.
  void TearDown() override {
    SetMessageBoxInterceptor({});
    CoUninitialize();
    EXPECT_EQ(model.HeldReferences(), "") << "references left behind";
    QApplication::processEvents();
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "windows left behind";
  }

  // The refresh as the main dialog does it.
  static void Refresh(GC::CGcGraph& graph, const GC::CGcMatrixT<int>& points, double minimum, double maximum) {
    // Count is a signed SHORT, so the test against 1 skips both 0 and negative counts; with -1
    // neither call below is made and the log stays empty.
    if (graph.GetPlots().Count() < 1) return;
    // Items are numbered from 1; AControlErrorCarriesTheControlsDescription shows plot 2 and axis
    // 0 raising range errors.
    graph.GetPlots().Item(1).PlotPoints(points);
    graph.GetAxes().Item(1).SetRange(minimum, maximum);
  }

  // A reference to one model shared by every test, which is why SetUp clears its scenario, log and
  // points.
  fake::Model& model = fake::TheModel();
  std::vector<std::string> boxes;
};

// The first two lines of every version failure; when the control reports a version, a third line
// with it is added, empty if the reported value is null.
const std::string kInvalidVersion = "The ActiveX control is an invalid version.\nExpected version: 6.0";

TEST_F(GraphWrapper, BindingAttachesAndTheRefreshReachesTheControl) {
  GraphDialog dialog;
  ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
  EXPECT_TRUE(boxes.empty());
  // Held in mode 2: the table's registration and the direct pointer.
  EXPECT_EQ(model.HeldReferences(), "graph 2");

  // Row 0 holds 100 + k and row 1 holds k * k, giving {100,101,102,103} and {0,1,4,9}; the log
  // shows the 2x4 shape and the range passed as two R8 values.
  GC::CGcMatrixT<int> points;
  points.SetSize(2, 4, true);
  for (int k = 0; k < 4; ++k) {
    points(0, k) = 100 + k;
    points(1, k) = k * k;
  }
  Refresh(dialog.m_graph, points, 95, 108);
  EXPECT_EQ(model.log, (Log{"PlotPoints 2x4 no options", "axis 1 SetRange R8 95, R8 108"}));
  EXPECT_EQ(model.lastPoints, (std::vector<std::vector<int>>{{100, 101, 102, 103}, {0, 1, 4, 9}}));
  EXPECT_EQ(model.HeldReferences(), "graph 2");  // every wrapper let go at the end of its statement
  EXPECT_EQ(dialog.m_graph.GetAxes().Count(), 2);

  // Destroying the window is what releases both references the binding held.
  dialog.DestroyWindow();
  EXPECT_EQ(model.HeldReferences(), "");
}

TEST_F(GraphWrapper, ArgumentsReachTheControlAsSent) {
  GraphDialog dialog;
  ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
  // The log shows true arriving as -1 and false as 0, the VARIANT_BOOL values.
  dialog.m_graph.GetAxes().Item(2).SetLogScale(true);
  dialog.m_graph.GetAxes().Item(2).SetLogScale(false);
  dialog.m_graph.GetAxes().Item(1).SetRange(8187, 5);  // upside down: passed as given
  EXPECT_EQ(model.log, (Log{"axis 2 SetLogScale -1", "axis 2 SetLogScale 0", "axis 1 SetRange R8 8187, R8 5"}));
}

TEST_F(GraphWrapper, ThePlotCountDecidesWhetherTheRefreshDraws) {
  // A count of 1 gives two log entries, for PlotPoints and SetRange; 0 and -1 give none. The
  // scenario is set before each new dialog is created, and the log is cleared so each case counts
  // only its own calls.
  struct Case {
    SHORT count;
    bool draws;
  };
  GC::CGcMatrixT<int> points;
  points.SetSize(2, 1, false);
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.count);
    model.scenario.plotCount = c.count;
    model.log.clear();
    GraphDialog dialog;
    ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
    EXPECT_EQ(dialog.m_graph.GetPlots().Count(), c.count);  // signed, as the control said
    Refresh(dialog.m_graph, points, 0, 10);
    EXPECT_EQ(model.log.size(), c.draws ? 2u : 0u);
  }
}

// Out-of-range items come back as COleDispatchException carrying the control's own text. An empty
// log shows nothing reached the control, and the unchanged count shows the intermediate wrappers
// were let go despite the throw.
TEST_F(GraphWrapper, AControlErrorCarriesTheControlsDescription) {
  GraphDialog dialog;
  ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
  EXPECT_EQ(ThrownMessage<COleDispatchException>([&] { dialog.m_graph.GetPlots().Item(2); }),
            "Plot index 2 is out of range.");
  EXPECT_EQ(ThrownMessage<COleDispatchException>([&] { dialog.m_graph.GetAxes().Item(0).SetLogScale(true); }),
            "Axis index 0 is out of range.");
  EXPECT_TRUE(model.log.empty());
  EXPECT_EQ(model.HeldReferences(), "graph 2");
}

TEST_F(GraphWrapper, OtherThreadsGoThroughTheTable) {
  GraphDialog dialog;
  ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
  SHORT count = 0;
  std::string failure;
  // The first GetAxes runs before CoInitialize and must fail; after initialising, the same wrapper
  // reaches the control from this thread. count and failure are read only after join.
  std::thread([&] {
    failure = ThrownMessage<GC::CGcOleException>([&] { dialog.m_graph.GetAxes(); });
    CoInitialize(nullptr);
    count = dialog.m_graph.GetAxes().Count();
    CoUninitialize();
  }).join();
  EXPECT_EQ(failure, "Catastrophic failure.\nCOM is not initialized in this thread.");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(model.HeldReferences(), "graph 2");
}

TEST_F(GraphWrapper, TheVersionCheckAndItsRetry) {
  struct Case {
    bool hasVersion;
    const char* version;
    std::string failure;  // empty: attaches
  };
  const std::vector<Case> cases = {
      {true, "6.0", ""},
      {true, "6", ""},
      {true, "6.0 beta", ""},
      {true, "8.5.1.302", ""},
      {true, "5.99", kInvalidVersion + "\nFound version: 5.99"},
      {true, nullptr, kInvalidVersion + "\nFound version: "},
      {false, "6.1", kInvalidVersion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "(none)");
    // The scenario must be set before Create, because the check runs during binding.
    model.scenario.hasVersion = c.hasVersion;
    model.scenario.version = c.version;
    boxes.clear();
    GraphDialog dialog;
    ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
    if (c.failure.empty()) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(dialog.m_graph.GetPlots().Count(), 1);
      continue;
    }
    // The binding's attach failed and was reported; the window stays bound.
    EXPECT_EQ(boxes, std::vector<std::string>{c.failure});
    // The permanent map still gives m_graph for the control's handle, so the subclassing held even
    // though the attach failed.
    EXPECT_EQ(CWnd::FromHandlePermanent(GetDlgItem(dialog.m_hWnd, fake::kGraphId)), &dialog.m_graph);
    // Each operation tries the whole attach again.
    EXPECT_EQ(ThrownMessage<GC::CGcControlVersionException>([&] { dialog.m_graph.GetAxes(); }), c.failure);
    // With the scenario reset, the next operation attaches on its own, without the dialog being
    // recreated.
    model.scenario = {};
    EXPECT_EQ(dialog.m_graph.GetPlots().Count(), 1);
  }
}

TEST_F(GraphWrapper, AControlWithoutAViewSaysSoAndKeepsNoReference) {
  GraphDialog dialog;
  ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
  // The failure combines the E_NOINTERFACE text with a line naming the missing view, and the
  // failed query leaves no reference behind.
  EXPECT_EQ(ThrownMessage<GC::CGcOleException>([&] { dialog.m_graph.GetView(); }),
            "No such interface supported.\nThe graph control has no view.");
  EXPECT_EQ(model.HeldReferences(), "graph 2");
}

TEST_F(GraphWrapper, TheControlWindowGoingFirstDetachesTheWrapper) {
  GraphDialog dialog;
  ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
  const HWND control = GetDlgItem(dialog.m_hWnd, fake::kGraphId);
  ASSERT_EQ(dialog.m_graph.m_hWnd, control);
  // Once the dialog goes, the wrapper has lost its handle and its references; any COleException is
  // accepted afterwards, as long as something is thrown.
  dialog.DestroyWindow();
  EXPECT_EQ(model.HeldReferences(), "");
  EXPECT_EQ(dialog.m_graph.m_hWnd, nullptr);
  // Nothing left to attach to: a clear failure, not a crash.
  EXPECT_NE(ThrownMessage<COleException>([&] { dialog.m_graph.GetPlots(); }), "<nothing thrown>");
}

TEST_F(GraphWrapper, TheObjectGoingFirstLeavesTheControlItsOwnProcedure) {
  // A plain CDialog, so the only binding is the one made by hand below through SubclassDlgItem.
  CDialog dialog(fake::kFakeGraphDialog);  // no binding of its own
  ASSERT_TRUE(dialog.Create(fake::kFakeGraphDialog));
  const HWND control = GetDlgItem(dialog.m_hWnd, fake::kGraphId);
  const LONG_PTR original = GetWindowLongPtr(control, GWLP_WNDPROC);
  auto graph = std::make_unique<GC::CGcGraph>(2);
  ASSERT_TRUE(graph->SubclassDlgItem(fake::kGraphId, &dialog));
  EXPECT_EQ(model.HeldReferences(), "graph 2");
  graph.reset();  // the wrapper goes while its window lives on
  EXPECT_EQ(model.HeldReferences(), "");
  // Destroying the wrapper put the original window procedure back, so the WM_SIZE sent next is
  // handled without touching freed memory.
  EXPECT_EQ(GetWindowLongPtr(control, GWLP_WNDPROC), original);
  SendMessage(control, WM_SIZE, 0, 0);  // reaches no object of ours
  dialog.DestroyWindow();
}

TEST_F(GraphWrapper, EmptyWrappersSayWhichClassIsUnusable) {
  GC::CGcMatrixT<int> points;
  struct Case {
    std::string actual;
    const char* expected;
  };
  // Each wrapper is constructed from a null pointer and must name its own class in the
  // CGcException; the throws happen while the vector is built, and the loop only compares.
  const std::vector<Case> cases = {
      {ThrownMessage<GC::CGcException>([] { GC::CGcPlots(nullptr, 2, true).Count(); }),
       "CGcPlots instance is in an unusable state."},
      {ThrownMessage<GC::CGcException>([&] { GC::CGcPlot(nullptr, 2, true).PlotPoints(points); }),
       "CGcPlot instance is in an unusable state."},
      {ThrownMessage<GC::CGcException>([] { GC::CGcAxes(nullptr, 2, true).Item(1); }),
       "CGcAxes instance is in an unusable state."},
      {ThrownMessage<GC::CGcException>([] { GC::CGcAxis(nullptr, 2, true).SetRange(0, 1); }),
       "CGcAxis instance is in an unusable state."},
      {ThrownMessage<GC::CGcException>([] { GC::CGcView(nullptr, 2, true).ZoomTo(0, 1); }),
       "CGcView instance is in an unusable state."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

}  // namespace
