#pragma once
// Menus: the system menu and a dialog's menu bar.
//
// The window system owns the real system menu on Linux, so a dialog keeps
// its own, opened by a right click on the dialog's background or by
// Alt+Space; a chosen entry arrives as WM_SYSCOMMAND like any other system
// command.
//
// A dialog whose template names a menu resource gets a menu bar built from
// it, above its client area. Item texts are in the resource form
// "&Open...\tCtrl+O": '&' marks the mnemonic, the text after the tab is the
// accelerator, which works anywhere in the window. Choosing an item, by the
// mouse, its mnemonic or its accelerator, sends WM_COMMAND with the item's
// id (notification code 0) to the dialog.
#include <memory>
#include <vector>

#include "platform/afx/String.h"
#include "platform/ui/WinDefs.h"

// A menu resource as data: id 0 with a null text is a separator; an item
// with children is a popup (its id is not used). The top level holds the
// bar's popups.
struct MenuTemplateItem {
  UINT id;
  const char* text;
  std::vector<MenuTemplateItem> popup;
};
using MenuTemplate = std::vector<MenuTemplateItem>;

void RegisterMenuResource(UINT id, const MenuTemplate* menuTemplate);
const MenuTemplate* FindMenuResource(UINT id);

class CMenu {
 public:
  // The system menu of a window.
  explicit CMenu(HWND owner) : m_owner(owner) {}
  // The menu bar of a window or one of its popups; `menu` is the layer's
  // own record, which the object then owns.
  CMenu(HWND owner, HMENU menu) : m_hMenu(menu), m_owner(owner) {}
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  HMENU m_hMenu = nullptr;  // null for the system menu
  HMENU GetSafeHmenu() const { return m_hMenu; }
  HWND Owner() const { return m_owner; }

  // MF_SEPARATOR, or MF_STRING with a command id and its text.
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
  // Before the item at `position` (MF_BYPOSITION; -1 or past the end
  // appends) or before the item with the command id `position`
  // (MF_BYCOMMAND, searched in the popups too).
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
  // Takes an item away; DeleteMenu also destroys a popup it holds, RemoveMenu
  // leaves the popup for reuse.
  BOOL DeleteMenu(UINT position, UINT flags);
  BOOL RemoveMenu(UINT position, UINT flags);
  // MF_ENABLED, MF_GRAYED or MF_DISABLED; the previous state, or (UINT)-1
  // when there is no such item.
  UINT EnableMenuItem(UINT item, UINT enable);
  // MF_CHECKED or MF_UNCHECKED; the previous state, or (DWORD)-1.
  DWORD CheckMenuItem(UINT item, UINT check);
  // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP bits, or (UINT)-1.
  UINT GetMenuState(UINT item, UINT flags) const;
  // The item's text as given ("&Open...\tCtrl+O"); its length, 0 when none.
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  int GetMenuString(UINT item, TCHAR* buffer, int maxCount, UINT flags) const;

  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;  // 0 for a separator, (UINT)-1 for a popup
  // The popup at a position of this menu, or null; it lives with the bar.
  CMenu* GetSubMenu(int position) const;

 private:
  HWND m_owner;
};

// Opens the system menu of a dialog at a point of its client area and sends
// the chosen command. Returns the command, or 0 when none was chosen.
UINT TrackSystemMenu(HWND dialog, POINT at);

namespace ui {
// Builds the menu bar of a dialog window from a menu resource and returns
// its height, or -1 without a widget or when there is no such resource.
int CreateMenuBar(HWND dialog, UINT menuId);
}  // namespace ui
