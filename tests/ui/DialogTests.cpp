// Dialogs made from templates, as real widgets offscreen: layout, keys,
// closing, data exchange, the system menu and hosted controls.
#include <QCheckBox>
#include <QImage>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "UiFixtures.h"
#include "platform/afx/OleDispatchException.h"
#include "platform/ole/Dispatch.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"

namespace ui_test {
namespace {

using DialogLayout = UiTest;
using DialogKeys = UiTest;
using DialogData = UiTest;
using DialogSystemMenu = UiTest;
using HostedControl = UiTest;

// The dialog size and every control rectangle come from dialog units: x × units.x / 4 and y ×
// units.y / 8. With units (6, 13), the 200×120 template becomes 300×195 pixels.
TEST_F(DialogLayout, ControlsStandWhereTheDialogUnitsPutThemInTabOrder) {
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  QWidget* window = WidgetOfWindow(dialog.m_hWnd);
  const ui::DialogBaseUnits units = ui::BaseUnitsOf(window->font());
  ASSERT_GT(units.x, 0);
  EXPECT_EQ(window->size(), QSize(MulDiv(200, units.x, 4), MulDiv(120, units.y, 8)));
  struct Case {
    int id, x, y, cx, cy;
  };
  const std::vector<Case> cases = {{kGo, 10, 10, 50, 14}, {kNumber, 70, 30, 60, 12}, {kDisabled, 10, 50, 50, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    QWidget* child = WidgetOfWindow(GetDlgItem(dialog.m_hWnd, c.id));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->geometry(), QRect(MulDiv(c.x, units.x, 4), MulDiv(c.y, units.y, 8), MulDiv(c.cx, units.x, 4),
                                       MulDiv(c.cy, units.y, 8)));
  }
  std::vector<int> order;
  QWidget* first = Child<QWidget>(dialog, kGo);
  // Follows the focus chain from kGo, counting only widgets that map to a window and belong to
  // this dialog, until six ids are collected.
  for (QWidget* w = first; order.size() < 6; w = w->nextInFocusChain())
    if (WindowOfWidget(w) && w->window() == window) order.push_back(GetDlgCtrlID(WindowOfWidget(w)));
  EXPECT_EQ(order, (std::vector<int>{kGo, kText, kNumber, kCheck, kAfter, kDisabled}));
  EXPECT_EQ(window->windowTitle(), "Fields");
  dialog.DestroyWindow();
}

TEST_F(DialogLayout, DisabledButtonIgnoresClicksUntilEnabled) {
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  QTest::mouseClick(Child<QPushButton>(dialog, kGo), Qt::LeftButton);
  EXPECT_EQ(dialog.m_log, std::vector<std::string>{"Go"});
  auto* off = Child<QPushButton>(dialog, kDisabled);
  EXPECT_FALSE(dialog.GetDlgItem(kDisabled)->IsWindowEnabled());
  // This click on the disabled button must add nothing to the log, as the check below shows.
  QTest::mouseClick(off, Qt::LeftButton);
  dialog.GetDlgItem(kGo)->EnableWindow(FALSE);
  QTest::mouseClick(Child<QPushButton>(dialog, kGo), Qt::LeftButton);
  EXPECT_EQ(dialog.m_log, std::vector<std::string>{"Go"});
  dialog.GetDlgItem(kGo)->EnableWindow(TRUE);
  QTest::mouseClick(Child<QPushButton>(dialog, kGo), Qt::LeftButton);
  EXPECT_EQ(dialog.m_log, (std::vector<std::string>{"Go", "Go"}));
  dialog.DestroyWindow();
}

TEST_F(DialogLayout, ResizingDeliversTheClientSize) {
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  // Set after Create, so the log's last entry is the size message caused by the resize: type 0,
  // then width and height.
  dialog.m_bLogSizes = true;
  WidgetOfWindow(dialog.m_hWnd)->resize(640, 360);
  ASSERT_FALSE(dialog.m_log.empty());
  EXPECT_EQ(dialog.m_log.back(), "Size 0 640 360");
  CRect client;
  dialog.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 640, 360));
  dialog.DestroyWindow();
}

TEST_F(DialogLayout, PaintHandlerDrawsThroughItsPaintContext) {
  RegisterIconResource(128, TESSALY_TEST_ICON);
  FieldsDialog dialog;
  dialog.m_paintIcon = LoadIconResource(128);
  ASSERT_NE(dialog.m_paintIcon, nullptr);
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  // The dialog is rendered offscreen, and the corner pixel is taken as the background colour to
  // compare the icon's tile against.
  const QImage picture = WidgetOfWindow(dialog.m_hWnd)->grab().toImage();
  const QColor background = picture.pixelColor(picture.width() - 2, picture.height() - 2);
  EXPECT_NE(picture.pixelColor(16, 16), background);  // the icon's tile, drawn by OnPaint
  CPaintDC outside(&dialog);  // outside WM_PAINT there is nothing to paint on
  EXPECT_EQ(outside.GetSafeHdc(), nullptr);
  EXPECT_FALSE(outside.DrawIcon(0, 0, dialog.m_paintIcon));
  dialog.DestroyWindow();
}

TEST_F(DialogKeys, EnterAndEscapeAreTheOkAndCancelCommands) {
  FieldsDialog dialog;
  // Return in a line edit goes to OnOK, and Escape from an edit or a check box goes to OnCancel.
  // Both handlers return without closing while these flags are set.
  dialog.m_bKeepOnOk = dialog.m_bKeepOnCancel = true;  // empty handlers keep the dialog open
  const INT_PTR result = RunModal(dialog, [&] {
    QTest::keyClick(Child<QLineEdit>(dialog, kText), Qt::Key_Return);
    QTest::keyClick(Child<QLineEdit>(dialog, kNumber), Qt::Key_Escape);
    QTest::keyClick(Child<QCheckBox>(dialog, kCheck), Qt::Key_Escape);
    EXPECT_TRUE(IsWindow(dialog.m_hWnd));
    dialog.m_bKeepOnCancel = false;
    // With the flag cleared, this Escape ends the run with IDCANCEL and destroys the window, so
    // the log holds four handler calls.
    QTest::keyClick(Child<QLineEdit>(dialog, kAfter), Qt::Key_Escape);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.m_log, (std::vector<std::string>{"OnOK", "OnCancel", "OnCancel", "OnCancel"}));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogKeys, EnterWithTheDefaultOkEndsTheRunAfterReadingTheFields) {
  FieldsDialog dialog;
  const INT_PTR result = RunModal(dialog, [&] {
    Child<QLineEdit>(dialog, kText)->setText("typed");
    // The keypad Enter key works as Return does. OK reads the fields, so m_strText holds "typed"
    // when DoModal returns.
    QTest::keyClick(Child<QLineEdit>(dialog, kText), Qt::Key_Enter);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(CString("typed"), dialog.m_strText);
}

TEST_F(DialogKeys, EnterClicksTheDefaultButton) {
  FieldsDialog dialog(kDefaultButtonDialog);
  // In this template Go is the default button, so Return clicks it and logs "Go" instead of
  // calling OnOK.
  ASSERT_TRUE(dialog.Create(kDefaultButtonDialog));
  QTest::keyClick(Child<QLineEdit>(dialog, kText), Qt::Key_Return);
  EXPECT_EQ(dialog.m_log, std::vector<std::string>{"Go"});
  dialog.DestroyWindow();
}

TEST_F(DialogKeys, CloseIsHandledByTheFrameworksCancel) {
  FieldsDialog dialog;
  dialog.m_bKeepOnCancel = true;  // the override would keep it open; OnClose goes round it
  // Closing the window goes to OnClose, which ends the dialog with IDCANCEL even though the
  // OnCancel override would keep it open.
  const INT_PTR result = RunModal(dialog, [&] { WidgetOfWindow(dialog.m_hWnd)->close(); });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.m_log, std::vector<std::string>{"OnClose"});
}

TEST_F(DialogData, ToTheControlsWritesEveryBinding) {
  FieldsDialog dialog;
  // "hello" and "5" are the member values that were written out by that first exchange.
  ASSERT_TRUE(dialog.Create(kFieldsDialog));  // the first exchange runs in OnInitDialog
  EXPECT_EQ(Child<QLineEdit>(dialog, kText)->text(), "hello");
  EXPECT_EQ(Child<QLineEdit>(dialog, kNumber)->text(), "5");
  dialog.m_strText = "one";
  dialog.m_nNumber = -7;
  dialog.m_bCheck = 1;
  dialog.m_strAfter = "two";
  EXPECT_TRUE(dialog.UpdateData(FALSE));
  EXPECT_EQ(Child<QLineEdit>(dialog, kText)->text(), "one");
  EXPECT_EQ(Child<QLineEdit>(dialog, kNumber)->text(), "-7");
  EXPECT_TRUE(Child<QCheckBox>(dialog, kCheck)->isChecked());
  EXPECT_EQ(Child<QLineEdit>(dialog, kAfter)->text(), "two");
  dialog.DestroyWindow();
}

TEST_F(DialogData, FieldFailingItsCheckStopsTheExchangeThere) {
  struct Case {
    const char* number;
    bool valid;
  };
  // Spaces around a number are accepted. An empty field, trailing letters, or a value too large
  // for an int all fail the check.
  const std::vector<Case> cases = {{"", false}, {"12", true}, {" 42 ", true}, {"4x", false}, {"99999999999", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    m_boxes.clear();
    FieldsDialog dialog;
    ASSERT_TRUE(dialog.Create(kFieldsDialog));
    Child<QLineEdit>(dialog, kText)->setText("new text");
    Child<QLineEdit>(dialog, kNumber)->setText(c.number);
    Child<QCheckBox>(dialog, kCheck)->setChecked(true);
    Child<QLineEdit>(dialog, kAfter)->setText("changed");
    EXPECT_EQ(dialog.UpdateData(TRUE) != FALSE, c.valid);
    EXPECT_EQ(CString("new text"), dialog.m_strText);  // bindings before the failing one are taken
    if (c.valid) {
      EXPECT_TRUE(m_boxes.empty());
      EXPECT_EQ(dialog.m_bCheck, 1);
    } else {
      ASSERT_EQ(m_boxes.size(), 1u);
      EXPECT_EQ(m_boxes[0].text, "Please enter an integer.");
      EXPECT_EQ(m_boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
      // A failing field gets the focus back and shows one exclamation box.
      EXPECT_EQ(WidgetOfWindow(dialog.m_hWnd)->focusWidget(), Child<QWidget>(dialog, kNumber));
      EXPECT_EQ(dialog.m_nNumber, 5);  // and neither it nor the later ones change
      EXPECT_EQ(dialog.m_bCheck, 0);
      EXPECT_EQ(CString("after"), dialog.m_strAfter);
    }
    dialog.DestroyWindow();
  }
}

TEST_F(DialogSystemMenu, AppendedEntryArrivesAsItsSystemCommand) {
  FieldsDialog dialog;
  const INT_PTR result = RunModal(dialog, [&] {
    CMenu* menu = dialog.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    const int standard = menu->GetMenuItemCount();
    EXPECT_TRUE(menu->AppendMenu(MF_SEPARATOR));
    EXPECT_TRUE(menu->AppendMenu(MF_STRING, 16, "&About Fields..."));
    EXPECT_EQ(menu->GetMenuItemCount(), standard + 2);
    // The separator reports id 0, and the appended entry reports its command id, 16.
    EXPECT_EQ(menu->GetMenuItemID(standard), 0u);
    EXPECT_EQ(menu->GetMenuItemID(standard + 1), 16u);
    // A right click on the background opens the menu; choose the last entry.
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* popup = qobject_cast<QMenu*>(w);
        if (!popup || !popup->isVisible()) continue;
        popup->setActiveAction(popup->actions().last());
        QTest::keyClick(popup, Qt::Key_Return);
      }
    });
    // The chosen id is returned and also arrives as WM_SYSCOMMAND 16. The log's 61536 is SC_CLOSE,
    // which then leads to OnClose.
    EXPECT_EQ(TrackSystemMenu(dialog.m_hWnd, POINT{1, 1}), 16u);
    dialog.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);  // the usual entries behave as usual
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(dialog.m_log, (std::vector<std::string>{"SysCommand 16", "SysCommand 61536", "OnClose"}));
}

TEST_F(HostedControl, ControlIsMadeFromItsClassIdAndAnswersAutomation) {
  FieldsDialog dialog(kControlDialog);
  ASSERT_TRUE(dialog.Create(kControlDialog));
  auto* frame = Child<QFrame>(dialog, kControl);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->objectName(), "state-of-the-control");
  CWnd bound;
  CDataExchange dx(&dialog, FALSE);
  // Binding with DDX_Control subclasses the hosted control, so bound wraps the same window handle.
  DDX_Control(&dx, kControl, bound);
  ASSERT_EQ(bound.m_hWnd, GetDlgItem(dialog.m_hWnd, kControl));

  IUnknown* inner = nullptr;
  // Dispatch id 2000 returns an interface pointer that the test owns. It must answer
  // IID_ITestInner, and both references are released.
  bound.InvokeHelper(2000, DISPATCH_METHOD, VT_UNKNOWN, &inner, VTS_NONE);
  ASSERT_NE(inner, nullptr);
  void* queried = nullptr;
  EXPECT_EQ(inner->QueryInterface(IID_ITestInner, &queried), S_OK);
  static_cast<IUnknown*>(queried)->Release();
  inner->Release();
  LONG doubled = 0;
  // Dispatch id 7 returns twice its argument, so 21 gives 42.
  bound.InvokeHelper(7, DISPATCH_METHOD, VT_I4, &doubled, VTS_I4, 21);
  EXPECT_EQ(doubled, 42);

  std::string raised;
  try {
    bound.InvokeHelper(99, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
  } catch (COleDispatchException* e) {
    raised = static_cast<const char*>(e->m_strDescription);
    e->Delete();
  }
  EXPECT_EQ(raised, "the control refused");
  // The subclassing is undone before the dialog destroys the control.
  bound.UnsubclassWindow();
  dialog.DestroyWindow();
}

TEST_F(HostedControl, UnknownClassIdMakesTheDialogFail) {
  FieldsDialog dialog(kUnknownControlDialog);
  // Both an unknown class id in the template and a missing template (4242) make DoModal return -1
  // without leaving a window behind.
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  FieldsDialog missing(4242);  // no template at all
  EXPECT_EQ(missing.DoModal(), -1);
}

}  // namespace
}  // namespace ui_test
