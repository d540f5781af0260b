#include "platform/ui/Menu.h"

#include <QMenu>

#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
  return static_cast<BOOL>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    ui::WindowRecord* r = ui::Record(m_owner);
    if (!r) return FALSE;
    if (flags & MF_SEPARATOR)
      r->systemMenu.push_back({0, {}});
    else
      r->systemMenu.push_back({static_cast<UINT>(id), QString::fromUtf8(text ? text : "")});
    return TRUE;
  }));
}

int CMenu::GetMenuItemCount() const {
  return static_cast<int>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    ui::WindowRecord* r = ui::Record(m_owner);
    return r ? static_cast<LRESULT>(r->systemMenu.size()) : -1;
  }));
}

UINT CMenu::GetMenuItemID(int position) const {
  return static_cast<UINT>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    ui::WindowRecord* r = ui::Record(m_owner);
    if (!r || position < 0 || position >= static_cast<int>(r->systemMenu.size())) return 0;
    return r->systemMenu[static_cast<std::size_t>(position)].id;
  }));
}

UINT TrackSystemMenu(HWND dialog, POINT at) {
  ui::WindowRecord* r = ui::Record(dialog);
  if (!r || !r->hasSystemMenu || !r->widget) return 0;
  QMenu menu(r->widget);
  for (const ui::SystemMenuItem& item : r->systemMenu) {
    if (item.id == 0) {
      menu.addSeparator();
      continue;
    }
    QString text = item.text;
    QAction* action = menu.addAction(text.replace("&&", "\x01").remove('&').replace("\x01", "&"));
    action->setData(item.id);
    const bool minimized = r->widget->isMinimized();
    const bool maximized = r->widget->isMaximized();
    if (item.id == SC_RESTORE) action->setEnabled(minimized || maximized);
    if (item.id == SC_MINIMIZE) action->setEnabled(!minimized);
    if (item.id == SC_MAXIMIZE) action->setEnabled(!maximized && r->widget->maximumWidth() > r->widget->width());
  }
  QAction* chosen = menu.exec(r->widget->mapToGlobal(QPoint(at.x, at.y)));
  if (!chosen) return 0;
  const UINT command = chosen->data().toUInt();
  SendMessage(dialog, WM_SYSCOMMAND, command, 0);
  return command;
}
