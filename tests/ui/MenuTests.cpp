// A dialog's menu bar from a menu resource: the client area below it, items
// reaching the message map by id, by their actions and by accelerators, and
// the edits an application makes (enabling, checking, recent files).
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "UiFixtures.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/Menu.h"

namespace ui_test {
namespace {

// Only resource ids for registration. 4242 in kMissingMenu is never registered.
constexpr UINT kMenuDialog = 910;
constexpr UINT kMissingMenuDialog = 911;
constexpr UINT kMenu = 912;
// The commands of the application's File, View and Help menus; the recent
// files take a block of ids from ID_FILE_MRU_FILE1.
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_CLOSE = 0xE102;
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_FILE16 = 0xE11F;
constexpr UINT ID_APP_ABOUT = 0xE140;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_VIEW_LOG = 0x8001;

// Each entry is an id, a text and the children. Popups have id 0, and an entry with no text is a
// separator. The text after the tab is the accelerator exercised below. "Recent File" is a
// placeholder that the recent-files test replaces.
const MenuTemplate kMenuResource = {
    {0, "&File",
     {
         {ID_FILE_OPEN, "&Open Spectrum...\tCtrl+O", {}},
         {ID_FILE_SAVE_AS, "Save &As...\tCtrl+Shift+S", {}},
         {0, nullptr, {}},
         {ID_FILE_MRU_FILE1, "Recent File", {}},
         {0, nullptr, {}},
         {ID_APP_EXIT, "E&xit\tCtrl+Q", {}},
     }},
    {0, "&View", {{ID_VIEW_LOG, "&Log Scale\tF2", {}}}},
    {0, "&Help", {{ID_APP_ABOUT, "&About...\tF1", {}}}},
};

// The last field names the menu resource, so creating this dialog also builds its bar.
const DialogTemplate kWithMenu = {
    "Menu", 200, 120, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, 0,
    {
        {kGo, DialogItemKind::PushButton, "Go", 0, 0, 50, 14, WS_TABSTOP},
        {kText, DialogItemKind::Edit, nullptr, 70, 30, 60, 12, WS_TABSTOP | WS_BORDER},
    },
    kMenu};

const DialogTemplate kMissingMenu = {"Missing", 100, 60, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION, 0, {}, 4242};

// Each handler appends a name to m_log, which the tests compare against the commands they sent.
class MenuDialog : public FieldsDialog {
 public:
  MenuDialog() : FieldsDialog(kMenuDialog) {}

 protected:
  void OnFileOpen() { m_log.push_back("Open"); }
  void OnFileSaveAs() { m_log.push_back("SaveAs"); }
  void OnAppExit() { m_log.push_back("Exit"); }
  void OnViewLog() { m_log.push_back("Log"); }
  void OnAppAbout() { m_log.push_back("About"); }
  // Only notification code 0 is taken here. Any id from ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE16 is
  // logged with its number, for example 0xE112 as "Recent 57618". Everything else goes to the base
  // class, which dispatches through the message map.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == 0 && id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_FILE16) {
      m_log.push_back("Recent " + std::to_string(id));  // the recent files share one handler
      return TRUE;
    }
    return FieldsDialog::OnCommand(wParam, lParam);
  }

  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuDialog, FieldsDialog)
  ON_COMMAND(ID_FILE_OPEN, &MenuDialog::OnFileOpen)
  ON_COMMAND(ID_FILE_SAVE_AS, &MenuDialog::OnFileSaveAs)
  ON_COMMAND(ID_APP_EXIT, &MenuDialog::OnAppExit)
  ON_COMMAND(ID_VIEW_LOG, &MenuDialog::OnViewLog)
  ON_COMMAND(ID_APP_ABOUT, &MenuDialog::OnAppAbout)
END_MESSAGE_MAP()

class MenuBar : public UiTest {
 protected:
  // The menu and both templates are registered before any test creates a dialog from these ids.
  void SetUp() override {
    UiTest::SetUp();
    RegisterMenuResource(kMenu, &kMenuResource);
    RegisterDialogTemplate(kMenuDialog, &kWithMenu);
    RegisterDialogTemplate(kMissingMenuDialog, &kMissingMenu);
  }

  static QMenuBar* BarOf(CWnd& dialog) { return WidgetOfWindow(dialog.m_hWnd)->findChild<QMenuBar*>(); }

  // Popup and separator actions are skipped because they carry no command. The first action whose
  // tessalyCommand property equals the id is returned, or null if none does.
  static QAction* ActionOf(CWnd& dialog, UINT id) {
    for (QAction* a : WidgetOfWindow(dialog.m_hWnd)->findChildren<QAction*>())
      if (!a->isSeparator() && !a->menu() && a->property("tessalyCommand").toUInt() == id) return a;
    return nullptr;
  }

  // The File popup's command ids, in order (0 for separators).
  static std::vector<UINT> FileIds(CWnd& dialog) {
    // Position 0 of the bar is the File popup.
    CMenu* file = dialog.GetMenu()->GetSubMenu(0);
    std::vector<UINT> ids;
    for (int i = 0; i < file->GetMenuItemCount(); ++i) ids.push_back(file->GetMenuItemID(i));
    return ids;
  }
};

TEST_F(MenuBar, ClientAreaLiesBelowTheBarWithTheTemplatesSizes) {
  MenuDialog dialog;
  ASSERT_TRUE(dialog.Create(kMenuDialog));
  QWidget* window = WidgetOfWindow(dialog.m_hWnd);
  QMenuBar* bar = BarOf(dialog);
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->height(), 0);
  const ui::DialogBaseUnits units = ui::BaseUnitsOf(window->font());
  // Dialog units scale by a quarter of the horizontal base unit and an eighth of the vertical one.
  // With a base of 7 by 14, the 200 by 120 template gives a client of 350 by 210. The window is
  // taller by the bar's height.
  const QSize client(MulDiv(200, units.x, 4), MulDiv(120, units.y, 8));
  CRect rect;
  dialog.GetClientRect(&rect);
  EXPECT_EQ(rect, CRect(0, 0, client.width(), client.height()));
  EXPECT_EQ(window->size(), client + QSize(0, bar->height()));

  struct Case {
    int id, x, y, cx, cy;
  };
  for (const Case& c : std::vector<Case>{{kGo, 0, 0, 50, 14}, {kText, 70, 30, 60, 12}}) {
    SCOPED_TRACE(c.id);
    CRect screen;
    dialog.GetDlgItem(c.id)->GetWindowRect(&screen);
    POINT at{screen.left, screen.top};
    ASSERT_TRUE(ScreenToClient(dialog.m_hWnd, &at));
    EXPECT_EQ(at.x, MulDiv(c.x, units.x, 4));
    EXPECT_EQ(at.y, MulDiv(c.y, units.y, 8));
    EXPECT_EQ(screen.Width(), MulDiv(c.cx, units.x, 4));
    EXPECT_EQ(screen.Height(), MulDiv(c.cy, units.y, 8));
    // Controls are placed in the client area, so none overlaps the bar.
    EXPECT_FALSE(WidgetOfWindow(GetDlgItem(dialog.m_hWnd, c.id))->geometry().intersects(bar->geometry()));
  }

  // A child moved to a client position lands there.
  dialog.GetDlgItem(kGo)->SetWindowPos(nullptr, 5, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  CRect moved;
  dialog.GetDlgItem(kGo)->GetWindowRect(&moved);
  POINT origin{0, 0};
  ClientToScreen(dialog.m_hWnd, &origin);
  EXPECT_EQ(moved.left - origin.x, 5);
  EXPECT_EQ(moved.top - origin.y, 7);

  // WM_SIZE and GetClientRect tell the client size; the bar spans the width.
  dialog.m_bLogSizes = true;
  // With logging on, the resize produces a WM_SIZE whose height excludes the bar. A bar of 24
  // pixels would log "Size 0 640 336".
  window->resize(640, 360);
  ASSERT_FALSE(dialog.m_log.empty());
  EXPECT_EQ(dialog.m_log.back(), "Size 0 640 " + std::to_string(360 - bar->height()));
  dialog.GetClientRect(&rect);
  EXPECT_EQ(rect, CRect(0, 0, 640, 360 - bar->height()));
  EXPECT_EQ(bar->width(), 640);
  dialog.DestroyWindow();
}

TEST_F(MenuBar, ItemsReachTheMessageMapByIdActionAndAccelerator) {
  MenuDialog dialog;
  ASSERT_TRUE(dialog.Create(kMenuDialog));
  QWidget* window = WidgetOfWindow(dialog.m_hWnd);
  // Accelerators are only delivered to an active window, so the test waits for activation before
  // sending keys.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  dialog.SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_OPEN, 0), 0);  // as a test chooses without the mouse
  ASSERT_NE(ActionOf(dialog, ID_FILE_SAVE_AS), nullptr);
  ActionOf(dialog, ID_FILE_SAVE_AS)->trigger();  // as a click on the item does
  EXPECT_EQ(dialog.m_log, (std::vector<std::string>{"Open", "SaveAs"}));

  struct Case {
    QKeyCombination key;
    const char* logged;
  };
  const std::vector<Case> cases = {{Qt::CTRL | Qt::Key_O, "Open"},
                                   {Qt::CTRL | Qt::SHIFT | Qt::Key_S, "SaveAs"},
                                   {Qt::CTRL | Qt::Key_Q, "Exit"},
                                   {QKeyCombination(Qt::Key_F2), "Log"},
                                   {QKeyCombination(Qt::Key_F1), "About"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    dialog.m_log.clear();
    // From a control that has the focus: the accelerator is the window's.
    QTest::keyClick(Child<QLineEdit>(dialog, kText), c.key.key(), c.key.keyboardModifiers());
    EXPECT_EQ(dialog.m_log, std::vector<std::string>{c.logged});
  }

  // A grayed item answers neither its action nor its accelerator.
  dialog.m_log.clear();
  // Both paths below must be ignored while the item is grayed, which leaves the log empty.
  dialog.GetMenu()->EnableMenuItem(ID_FILE_OPEN, MF_BYCOMMAND | MF_GRAYED);
  QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
  ActionOf(dialog, ID_FILE_OPEN)->trigger();
  EXPECT_TRUE(dialog.m_log.empty());
  dialog.DestroyWindow();
}

TEST_F(MenuBar, ItemsAreEnabledCheckedAndReadByCommand) {
  MenuDialog dialog;
  ASSERT_TRUE(dialog.Create(kMenuDialog));
  CMenu* menu = dialog.GetMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuItemCount(), 3);
  // A popup has no command id and reports -1.
  EXPECT_EQ(menu->GetMenuItemID(0), static_cast<UINT>(-1));  // a popup
  // Repeated calls give the same CMenu pointer, so pointers may be compared.
  EXPECT_EQ(menu->GetSubMenu(0), menu->GetSubMenu(0));
  EXPECT_EQ(menu->GetSubMenu(0)->GetMenuItemID(0), ID_FILE_OPEN);
  // The bar has three items, so position 5 gives null.
  EXPECT_EQ(menu->GetSubMenu(5), nullptr);

  // Each call returns the state before the change, so graying gives ENABLED and re-enabling gives
  // GRAYED.
  EXPECT_EQ(menu->EnableMenuItem(ID_APP_EXIT, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(menu->EnableMenuItem(ID_APP_EXIT, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(menu->CheckMenuItem(ID_VIEW_LOG, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(menu->GetMenuState(ID_VIEW_LOG, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_TRUE(ActionOf(dialog, ID_VIEW_LOG)->isChecked());
  EXPECT_EQ(menu->CheckMenuItem(ID_VIEW_LOG, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
  // Position 1 is the View popup.
  EXPECT_EQ(menu->GetMenuState(1, MF_BYPOSITION), MF_POPUP);

  CString text;
  // The length excludes the terminator. The text has 24 characters including the tab.
  EXPECT_EQ(menu->GetMenuString(ID_FILE_OPEN, text, MF_BYCOMMAND), 24);
  EXPECT_EQ(text, CString("&Open Spectrum...\tCtrl+O"));
  char shortBuffer[6];
  // A 6-byte buffer holds 5 characters and the terminator, so the text is cut to "&Open".
  EXPECT_EQ(menu->GetMenuString(ID_FILE_OPEN, shortBuffer, sizeof shortBuffer, MF_BYCOMMAND), 5);
  EXPECT_STREQ(shortBuffer, "&Open");
  menu->GetMenuString(2, text, MF_BYPOSITION);
  EXPECT_EQ(text, CString("&Help"));

  // Unknown items are told apart from every real state.
  EXPECT_EQ(menu->EnableMenuItem(0x7777, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(-1));
  EXPECT_EQ(menu->CheckMenuItem(0x7777, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
  EXPECT_EQ(menu->GetMenuState(0x7777, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(menu->GetMenuString(0x7777, text, MF_BYCOMMAND), 0);
  EXPECT_FALSE(menu->DeleteMenu(0x7777, MF_BYCOMMAND));
  dialog.DestroyWindow();
}

TEST_F(MenuBar, RecentFilesAreRebuiltUnderTheFilePopup) {
  MenuDialog dialog;
  ASSERT_TRUE(dialog.Create(kMenuDialog));
  CMenu* menu = dialog.GetMenu();
  const std::vector<std::string> files = {"/data/a.spe", "/data/b & c.n42", "/data/d.csv"};
  // As an application does it: drop what is there, insert before the
  // placeholder's neighbour by command, each item with its own id.
  for (int round = 0; round < 2; ++round) {
    // Ids that are not present just fail. The first round removes the placeholder and the second
    // removes the three items the first round inserted, so rerunning leaves no duplicates.
    for (UINT id = ID_FILE_MRU_FILE1; id <= ID_FILE_MRU_FILE16; ++id) menu->DeleteMenu(id, MF_BYCOMMAND);
    CMenu* file = menu->GetSubMenu(0);
    // After the deletion, File has Open, Save As, a separator, a separator and Exit, so count
    // minus 2 is position 3, the separator before Exit. The items go in at positions 3, 4 and 5,
    // ahead of it.
    const int exitSeparator = file->GetMenuItemCount() - 2;
    for (std::size_t i = 0; i < files.size(); ++i) {
      CString text;
      // This gives "&1 /data/a.spe". The lone & in "b & c" is stored unchanged, as the read-back
      // below shows.
      text.Format("&%d %s", static_cast<int>(i + 1), files[i].c_str());
      ASSERT_TRUE(file->InsertMenu(static_cast<UINT>(exitSeparator + static_cast<int>(i)), MF_BYPOSITION | MF_STRING,
                                   ID_FILE_MRU_FILE1 + i, text));
    }
  }
  EXPECT_EQ(FileIds(dialog), (std::vector<UINT>{ID_FILE_OPEN, ID_FILE_SAVE_AS, 0, ID_FILE_MRU_FILE1,
                                                 ID_FILE_MRU_FILE1 + 1, ID_FILE_MRU_FILE1 + 2, 0, ID_APP_EXIT}));
  CString second;
  menu->GetMenuString(ID_FILE_MRU_FILE1 + 1, second, MF_BYCOMMAND);
  EXPECT_EQ(second, CString("&2 /data/b & c.n42"));

  // The action reaches OnCommand's recent-files branch, not the message map.
  ActionOf(dialog, ID_FILE_MRU_FILE1 + 2)->trigger();
  EXPECT_EQ(dialog.m_log, std::vector<std::string>{"Recent " + std::to_string(ID_FILE_MRU_FILE1 + 2)});

  // By command into the popup that holds the item, appended at the end,
  // and removed again.
  ASSERT_TRUE(menu->InsertMenu(ID_APP_EXIT, MF_BYCOMMAND | MF_SEPARATOR));
  ASSERT_TRUE(menu->GetSubMenu(0)->AppendMenu(MF_STRING, ID_FILE_CLOSE, "&Close"));
  EXPECT_EQ(FileIds(dialog).back(), ID_FILE_CLOSE);
  // From the end, the items are Close, Exit and then the new separator.
  EXPECT_EQ(FileIds(dialog).at(FileIds(dialog).size() - 3), 0u);
  ASSERT_TRUE(menu->RemoveMenu(ID_FILE_CLOSE, MF_BYCOMMAND));
  EXPECT_EQ(FileIds(dialog).back(), ID_APP_EXIT);

  // Deleting a popup takes its items with it.
  ASSERT_TRUE(menu->DeleteMenu(1, MF_BYPOSITION));
  EXPECT_EQ(menu->GetMenuItemCount(), 2);
  // Its Log Scale item went with it, so the id is now unknown.
  EXPECT_EQ(menu->GetMenuState(ID_VIEW_LOG, MF_BYCOMMAND), static_cast<UINT>(-1));
  dialog.DrawMenuBar();
  dialog.DestroyWindow();
}

TEST_F(MenuBar, DialogsWithoutAMenuHaveNoneAndAMissingResourceFailsTheDialog) {
  FieldsDialog plain;
  ASSERT_TRUE(plain.Create(kFieldsDialog));
  // A template with no menu resource gives a dialog with no menu.
  EXPECT_EQ(plain.GetMenu(), nullptr);
  plain.DestroyWindow();
  FieldsDialog missing(kMissingMenuDialog);
  // The template names menu 4242, which was never registered, so DoModal returns -1 and no window
  // is made.
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_EQ(missing.m_hWnd, nullptr);
}

}  // namespace
}  // namespace ui_test
