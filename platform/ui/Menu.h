#pragma once
// Menus, as far as the system menu goes: the window system owns the real one
// on Linux, so a dialog keeps its own, opened by a right click on the
// dialog's background or by Alt+Space, and a chosen entry arrives as
// WM_SYSCOMMAND like any other system command.
#include "platform/ui/WinDefs.h"

class CMenu {
 public:
  explicit CMenu(HWND owner) : m_owner(owner) {}
  // MF_SEPARATOR, or MF_STRING with a command id and its text.
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;  // 0 for a separator
  HWND Owner() const { return m_owner; }

 private:
  HWND m_owner;
};

// Opens the system menu of a dialog at a point of its client area and sends
// the chosen command. Returns the command, or 0 when none was chosen.
UINT TrackSystemMenu(HWND dialog, POINT at);
