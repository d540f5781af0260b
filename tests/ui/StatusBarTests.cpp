// A dialog's status bar: below the client area, which keeps its size, with
// or without a menu bar above it; panes with widths, stretch, texts and
// names.
#include <QLabel>
#include <QMenuBar>
#include <QRegularExpression>

#include "UiFixtures.h"
#include "platform/afx/StringResources.h"
#include "platform/kernel/Kernel.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusBar.h"

namespace ui_test {
namespace {

constexpr UINT kStatusMenuDialog = 920;
constexpr UINT kStatusMenu = 921;
constexpr UINT kLineState = 0xE900;  // a pane whose id has a string resource
constexpr UINT kCounts = 0xE901;

// The panes are listed in order, and a pane's index is its position here; CommandToIndex maps each
// id back to that position.
const UINT kThreeIds[] = {ID_SEPARATOR, kLineState, kCounts};

// This one-item menu gives the second template a menu bar, so the bar's placement is also checked
// beneath a menu.
const MenuTemplate kMenuResource = {{0, "&File", {{0xE141, "E&xit", {}}}}};

const DialogTemplate kWithMenu = {
    "Status", 200, 120, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, 0,
    {
        {kGo, DialogItemKind::PushButton, "Go", 0, 0, 50, 14, WS_TABSTOP},
        {kText, DialogItemKind::Edit, nullptr, 70, 106, 60, 14, WS_TABSTOP | WS_BORDER},
    },
    kStatusMenu};

class StatusBar : public UiTest {
 protected:
  // The menu, the template and the string resource are registered before each test, so dialogs
  // made in that test can find them.
  void SetUp() override {
    UiTest::SetUp();
    RegisterMenuResource(kStatusMenu, &kMenuResource);
    RegisterDialogTemplate(kStatusMenuDialog, &kWithMenu);
    AfxRegisterStringResource(kLineState, "Closed");
  }

  // A dialog with a bar of three panes: a message, the line's state, the counts.
  static void ThreePanes(FieldsDialog& dialog, CStatusBar& bar) {
    // These ASSERTs return only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test itself.
    ASSERT_TRUE(dialog.Create(kFieldsDialog));
    ASSERT_TRUE(bar.Create(&dialog));
    ASSERT_TRUE(bar.SetIndicators(kThreeIds, 3));
  }

  static QWidget* Widget(HWND hwnd) { return WidgetOfWindow(hwnd); }
  // These are the bar widget's direct child labels, in the order they are found; the tests take
  // that order as pane order.
  static std::vector<QLabel*> Panes(CStatusBar& bar) {
    const QList<QLabel*> labels = Widget(bar.m_hWnd)->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return {labels.begin(), labels.end()};
  }
};

// For each template, the bar adds exactly its own height below the client area, the outer window
// grows by that amount, and the client rectangle does not change.
TEST_F(StatusBar, StandsBelowAClientAreaThatKeepsItsSize) {
  struct Case {
    UINT templateId;
    bool resizable;
  };
  // The default-button dialog cannot be resized, so the resize part is skipped for it.
  const std::vector<Case> cases = {{kFieldsDialog, true}, {kStatusMenuDialog, true}, {kDefaultButtonDialog, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateId);
    FieldsDialog dialog(c.templateId);
    ASSERT_TRUE(dialog.Create(c.templateId));
    QWidget* window = Widget(dialog.m_hWnd);
    auto* menu = window->findChild<QMenuBar*>();
    // A menu bar counts toward the outer height but not toward the client area; the resize check
    // subtracts it.
    const int top = menu ? menu->height() : 0;
    CRect client;
    dialog.GetClientRect(&client);
    const QSize outer = window->size();

    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&dialog));
    CStatusBar second;
    EXPECT_FALSE(second.Create(&dialog));  // one bar to a dialog
    // A second Create is refused, whether it comes from a new bar or from the bar already in
    // place.
    EXPECT_FALSE(bar.Create(&dialog));
    // The bar becomes the dialog's child under the id AFX_IDW_STATUS_BAR.
    EXPECT_EQ(GetDlgItem(dialog.m_hWnd, AFX_IDW_STATUS_BAR), bar.m_hWnd);
    QWidget* strip = Widget(bar.m_hWnd);
    ASSERT_GT(strip->height(), 0);
    CRect now;
    dialog.GetClientRect(&now);
    EXPECT_EQ(now, client);
    EXPECT_EQ(window->size(), outer + QSize(0, strip->height()));
    // The bar starts at the dialog's old outer height and spans its full width.
    EXPECT_EQ(strip->geometry(), QRect(0, outer.height(), outer.width(), strip->height()));
    for (int id : {kGo, kText}) EXPECT_FALSE(Widget(GetDlgItem(dialog.m_hWnd, id))->geometry().intersects(strip->geometry()));

    if (c.resizable) {
      dialog.m_bLogSizes = true;
      window->resize(640, 360);
      // The client height is 360 minus the menu and the bar. For example, with no menu and a
      // 20-pixel bar it is 340, logged as "Size 0 640 340".
      const int height = 360 - top - strip->height();
      ASSERT_FALSE(dialog.m_log.empty());
      EXPECT_EQ(dialog.m_log.back(), "Size 0 640 " + std::to_string(height));
      dialog.GetClientRect(&now);
      EXPECT_EQ(now, CRect(0, 0, 640, height));
      EXPECT_EQ(strip->geometry(), QRect(0, 360 - strip->height(), 640, strip->height()));
    }
    dialog.DestroyWindow();
    EXPECT_EQ(bar.m_hWnd, nullptr);  // went with its dialog
  }
}

// When the bar is destroyed at the end of its scope, the window returns to its old size, the child
// id is freed, and a new bar may be created.
TEST_F(StatusBar, GoingAloneItGivesItsHeightBack) {
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  QWidget* window = Widget(dialog.m_hWnd);
  const QSize outer = window->size();
  CRect client;
  dialog.GetClientRect(&client);
  {
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&dialog));
    EXPECT_GT(window->height(), outer.height());
  }
  EXPECT_EQ(window->size(), outer);
  CRect now;
  dialog.GetClientRect(&now);
  EXPECT_EQ(now, client);
  EXPECT_EQ(GetDlgItem(dialog.m_hWnd, AFX_IDW_STATUS_BAR), nullptr);
  CStatusBar again;  // and the dialog can have another
  EXPECT_TRUE(again.Create(&dialog));
  dialog.DestroyWindow();
}

TEST_F(StatusBar, PanesTakeTheirWidthsAndTheStretchedOneTheRest) {
  FieldsDialog dialog;
  CStatusBar bar;
  ASSERT_NO_FATAL_FAILURE(ThreePanes(dialog, bar));
  // Pane 0 is set to stretch, and the two fixed panes get 80 and 120 pixels.
  bar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH, 0);
  bar.SetPaneInfo(1, kLineState, SBPS_NORMAL, 80);
  bar.SetPaneInfo(2, kCounts, SBPS_NORMAL, 120);
  const std::vector<QLabel*> panes = Panes(bar);
  ASSERT_EQ(panes.size(), 3u);
  QWidget* strip = Widget(bar.m_hWnd);
  EXPECT_EQ(panes[1]->width(), 80);
  EXPECT_EQ(panes[2]->width(), 120);
  // QRect::right() is x + width - 1, so this shows the last pane reaches the bar's far edge.
  EXPECT_EQ(panes[2]->geometry().right(), strip->width() - 1);  // the stretched one took the rest
  // Each pane ends before the next one starts: the panes run left to right without overlapping.
  for (std::size_t i = 0; i + 1 < panes.size(); ++i) EXPECT_LT(panes[i]->geometry().right(), panes[i + 1]->x());

  const int stretched = panes[0]->width();
  QWidget* window = Widget(dialog.m_hWnd);
  window->resize(window->width() + 100, window->height());
  // All of the extra 100 pixels go to the stretched pane; the fixed panes keep their widths.
  EXPECT_EQ(panes[0]->width(), stretched + 100);
  EXPECT_EQ(panes[1]->width(), 80);
  EXPECT_EQ(panes[2]->geometry().right(), strip->width() - 1);

  EXPECT_FALSE(bar.SetIndicators(kThreeIds, -1));
  // 100000 lies far past the three-element array, so the count must be refused before any id is
  // read. The panes stay at three.
  EXPECT_FALSE(bar.SetIndicators(kThreeIds, 100000));  // refused before the ids are read
  EXPECT_EQ(Panes(bar).size(), 3u);
  dialog.DestroyWindow();
}

TEST_F(StatusBar, PanesKeepTheirTextsIdsAndNames) {
  FieldsDialog dialog;
  CStatusBar bar;
  ASSERT_NO_FATAL_FAILURE(ThreePanes(dialog, bar));
  EXPECT_EQ(bar.GetPaneText(1), CString("Closed"));  // the id's string resource
  EXPECT_EQ(bar.GetPaneText(2), CString(""));

  struct Case {
    int index;
    const char* text;
    BOOL taken;
  };
  // The repeated case checks that setting the same text twice still returns TRUE. Indexes 3 and -1
  // are out of range: the call returns FALSE, and GetPaneText returns empty.
  const std::vector<Case> cases = {{0, "Ready", TRUE}, {2, "1234 counts", TRUE}, {2, "1234 counts", TRUE},
                                   {3, "no such pane", FALSE}, {-1, "nor this", FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bar.SetPaneText(c.index, c.text), c.taken);
    EXPECT_EQ(bar.GetPaneText(c.index), CString(c.taken ? c.text : ""));
  }
  EXPECT_EQ(Panes(bar)[2]->text(), "1234 counts");

  struct Lookup {
    UINT id;
    int index;
  };
  // 0x7777 is not among the ids, so it maps to -1.
  for (const Lookup& l : std::vector<Lookup>{{ID_SEPARATOR, 0}, {kLineState, 1}, {kCounts, 2}, {0x7777, -1}})
    EXPECT_EQ(bar.CommandToIndex(l.id), l.index) << l.id;

  // Named after the id until the program names it; the text describes it.
  QLabel* line = Panes(bar)[1];
  // The default name is "Status pane " followed by the id in decimal; for 0xE900 that is 59648.
  EXPECT_EQ(line->accessibleName(), QString("Status pane %1").arg(kLineState));
  EXPECT_TRUE(bar.SetPaneAccessibleName(1, "Line state"));
  EXPECT_EQ(line->accessibleName(), "Line state");
  // The description follows the pane's text, which is still "Closed" here.
  EXPECT_EQ(line->accessibleDescription(), "Closed");
  // There is no pane 7.
  EXPECT_FALSE(bar.SetPaneAccessibleName(7, "nothing"));

  // A text too long for its pane is cut at the end, never inside a number.
  bar.SetPaneInfo(1, kLineState, SBPS_NORMAL, 80);
  // The shown text must end in an ellipsis (U+2026), be a prefix of the full text once the
  // ellipsis is chopped, and contain no digit, so the cut falls before the number. The full text
  // stays in the tooltip and in GetPaneText.
  const QString longText = "Open 12345678901234567890";
  ASSERT_TRUE(bar.SetPaneText(1, longText.toUtf8().constData()));
  const QString shown = line->text();
  ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(longText.startsWith(shown.chopped(1))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QRegularExpression("[0-9]"))) << shown.toStdString();
  EXPECT_EQ(line->toolTip(), longText);
  EXPECT_EQ(bar.GetPaneText(1), CString(longText.toUtf8().constData()));

  // From the reader's thread, as the window thread joins it.
  struct Job {
    CStatusBar* bar;
    BOOL taken = FALSE;
  } job{&bar};
  HANDLE worker = CreateThread(
      [](LPVOID p) -> DWORD {
        auto* mine = static_cast<Job*>(p);
        mine->taken = mine->bar->SetPaneText(0, "From the reader");
        return 0;
      },
      &job, nullptr);
  // The wait is limited to ten seconds, so a call that never returns fails the test instead of
  // hanging it.
  ASSERT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  CloseHandle(worker);
  EXPECT_TRUE(job.taken);
  EXPECT_EQ(bar.GetPaneText(0), CString("From the reader"));
  dialog.DestroyWindow();
  // After the dialog is destroyed, the bar refuses new text and no longer finds any pane id.
  EXPECT_FALSE(bar.SetPaneText(0, "gone"));
  EXPECT_EQ(bar.CommandToIndex(ID_SEPARATOR), -1);
}

}  // namespace
}  // namespace ui_test
