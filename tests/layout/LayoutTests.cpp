// The layout keeper on a real, resizable dialog: registered controls keep
// their place and take fixed shares of every change of the client size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <vector>

#include "layout/SizePosWndCtrl.h"
#include "platform/afx/Exception.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"

namespace {

constexpr UINT kDialog = 950;
constexpr int kGraph = 1000;

const DialogTemplate kResizable = {
    "Layout", 300, 120, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0,
    {{kGraph, DialogItemKind::Text, "graph", 100, 7, 180, 100, 0}, {7, DialogItemKind::PushButton, "Start", 7, 7, 50, 14, 0}}};

class LayoutKeeper : public ::testing::Test {
 protected:
  // The window is set to 1000 by 400 before any control is registered, so AddControl records that
  // as its reference size; the checks on nRefClientWidth and on the return to 1000 by 400 rely on
  // it.
  void SetUp() override {
    RegisterDialogTemplate(kDialog, &kResizable);
    ASSERT_TRUE(m_dialog.Create(kDialog));
    m_window = WidgetOfWindow(m_dialog.m_hWnd);
    m_window->resize(1000, 400);
    // The fixture's keeper needs the dialog as its parent before AddControl or RepositionControl
    // is called on it; only the second and third tests use it.
    m_keeper.m_pParent = &m_dialog;
  }
  void TearDown() override { m_dialog.DestroyWindow(); }

  // Reads the geometry of the Qt widget behind the dialog item kGraph, so each check sees where
  // the control really is, not what the keeper recorded.
  QRect Graph() const { return WidgetOfWindow(GetDlgItem(m_dialog.m_hWnd, kGraph))->geometry(); }

  CDialog m_dialog{kDialog};
  QWidget* m_window = nullptr;
  CSizePosWndCtrl m_keeper;
};

// Each case registers the graph with its shares, then resizes against the 1000 by 400 reference.
// With sizeX 1 and cx 1200 the width grows by 200. With 0.5 and cx 997 the change is -1.5, and the
// expected -1 shows the fraction is dropped toward zero. With moveX and moveY 0.5 at 1100 by 300
// the control moves by +50 and -50.
TEST_F(LayoutKeeper, ControlsTakeTheirSharesOfTheChange) {
  struct Case {
    const char* name;
    float moveX, moveY, sizeX, sizeY;
    int cx, cy;
    int dLeft, dTop, dWidth, dHeight;
  };
  const std::vector<Case> cases = {
      {"grow with the client", 0, 0, 1, 1, 1200, 500, 0, 0, 200, 100},
      {"half of a 3 pixel shrink is -1", 0, 0, 0.5f, 0, 997, 400, 0, 0, -1, 0},
      {"move by half", 0.5f, 0.5f, 0, 0, 1100, 300, 50, -50, 0, 0},
      {"minimised: the formulas as they stand", 0, 0, 1, 1, 0, 0, 0, 0, -1000, -400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The size is reset in every case, because an earlier case leaves the window at its own size.
    m_window->resize(1000, 400);
    // A new keeper per case keeps m_arrData at exactly one record, so index 0 is always the graph.
    CSizePosWndCtrl keeper;
    keeper.m_pParent = &m_dialog;
    const QRect before = Graph();
    keeper.AddControl(kGraph, c.moveX, c.moveY, c.sizeX, c.sizeY);
    ASSERT_EQ(keeper.m_arrData.GetSize(), 1);
    EXPECT_EQ(keeper.m_arrData[0].nRefClientWidth, 1000);
    EXPECT_EQ(keeper.m_arrData[0].nLeft, before.left());
    EXPECT_EQ(keeper.m_arrData[0].nTop, before.top());
    keeper.RepositionControl(0, c.cx, c.cy);
    const QRect after = Graph();
    EXPECT_EQ(after.left() - before.left(), c.dLeft);
    EXPECT_EQ(after.top() - before.top(), c.dTop);
    // A widget cannot take a negative width, so the expected change is capped at minus the old
    // size. In the minimised case -1000 becomes -before.width().
    EXPECT_EQ(after.width() - before.width(), std::max(c.dWidth, -before.width()));
    EXPECT_EQ(after.height() - before.height(), std::max(c.dHeight, -before.height()));
    // At the reference size every share multiplies a zero change, so even the truncated or clamped
    // cases return exactly.
    keeper.RepositionControl(0, 1000, 400);  // back at the registration size: exactly as recorded
    EXPECT_EQ(Graph(), before);
  }
}

// With shares 1 and 1, a resize to 1300 by 450 grows the graph by 300 and 50. Button 7 was never
// registered, so it must stay put.
TEST_F(LayoutKeeper, ResizingTheDialogThroughItsSizeMessagesStretchesOnlyTheRegistered) {
  const QRect button = WidgetOfWindow(GetDlgItem(m_dialog.m_hWnd, 7))->geometry();
  const QRect graph = Graph();
  // Before registration a size notification moves nothing.
  for (INT_PTR i = 0; i < m_keeper.m_arrData.GetSize(); ++i) m_keeper.RepositionControl(static_cast<int>(i), 1200, 500);
  EXPECT_EQ(Graph(), graph);
  m_keeper.AddControl(kGraph, 0, 0, 1, 1);
  m_window->resize(1300, 450);
  for (INT_PTR i = 0; i < m_keeper.m_arrData.GetSize(); ++i)
    m_keeper.RepositionControl(static_cast<int>(i), m_window->width(), m_window->height());
  EXPECT_EQ(Graph(), graph.adjusted(0, 0, 300, 50));
  EXPECT_EQ(WidgetOfWindow(GetDlgItem(m_dialog.m_hWnd, 7))->geometry(), button);
}

// Indices -1, 1 and 100 all lie outside the single record. The catch takes the thrown pointer and
// releases it with Delete.
TEST_F(LayoutKeeper, IndexOutsideTheRecordsRaisesInvalidArgument) {
  m_keeper.AddControl(kGraph, 0, 0, 1, 1);
  for (int index : {-1, 1, 100}) {
    bool raised = false;
    try {
      m_keeper.RepositionControl(index, 100, 100);
    } catch (CInvalidArgException* e) {
      raised = true;
      e->Delete();
    }
    EXPECT_TRUE(raised) << index;
  }
}

}  // namespace
