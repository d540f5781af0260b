/*
 * Builds menu bars from registered templates as Qt menus, and gives CMenu access to them and to
 * each dialog's own system menu. An HMENU__ points at a bar or popup widget. Each command item is
 * a QAction that carries its id and its original text as properties, and triggering it sends
 * WM_COMMAND to the dialog. CMenu calls find items by position or by command id through Place, and
 * do their work inside ui::OnWindowThread for the owner. A CMenu without an HMENU uses the window
 * record's systemMenu list, which TrackSystemMenu shows and answers with WM_SYSCOMMAND.
 */
#include "platform/ui/Menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"

// A menu bar or popup: its Qt widget and the objects handed out for its
// popups, which live as long as it does.
struct HMENU__ {
  // QPointer turns null when Qt destroys the widget, so WidgetOf then gives null and the calls
  // return failure.
  QPointer<QWidget> widget;
  // One CMenu per popup, keyed by the popup's QMenu, so GetSubMenu returns the same object each
  // time.
  std::map<const QObject*, std::unique_ptr<CMenu>> subMenus;
};

namespace {

// An action's command id and the text it was given, kept on the action.
const char* const kCommandProperty = "tessalyCommand";
const char* const kTextProperty = "tessalyText";

struct MenuResources {
  std::mutex lock;
  // Holds the caller's pointer, not a copy, so a template must stay alive as long as it can be
  // looked up.
  std::map<UINT, const MenuTemplate*> byId;
};
MenuResources& TheMenuResources() {
  static auto* resources = new MenuResources;
  return *resources;
}

bool IsCommand(const QAction* action) { return !action->isSeparator() && !action->menu(); }

UINT CommandOf(const QAction* action) { return action->property(kCommandProperty).toUInt(); }

// Splits "&Open...\tCtrl+O" into the action's text and its shortcut.
void SetItemText(QAction* action, const char* text) {
  const QString full = QString::fromUtf8(text ? text : "");
  const qsizetype tab = full.indexOf('\t');
  action->setText(tab < 0 ? full : full.left(tab));
  // "&Open...\tCtrl+O" gives the text "&Open..." and the shortcut Ctrl+O; the full string is kept
  // so that GetMenuString can return it as given.
  action->setShortcut(tab < 0 ? QKeySequence() : QKeySequence::fromString(full.mid(tab + 1), QKeySequence::PortableText));
  action->setProperty(kTextProperty, full);
}

QList<QAction*> ActionsOf(QWidget* menu) { return menu ? menu->actions() : QList<QAction*>(); }

// Where an item is: the menu that holds it and its index there. By command
// the popups are searched too, depth first, as the system does.
struct Place {
  QWidget* menu = nullptr;
  qsizetype index = -1;
  // Valid only for an index inside the menu's actions; InsertMenu checks for -1 before calling it.
  QAction* action() const { return menu ? menu->actions().at(index) : nullptr; }
};

Place FindByCommand(QWidget* menu, UINT id) {
  const QList<QAction*> actions = ActionsOf(menu);
  for (qsizetype i = 0; i < actions.size(); ++i) {
    QAction* a = actions[i];
    // A match in this menu wins over later popups, but a popup is searched fully before the items
    // after it.
    if (IsCommand(a) && CommandOf(a) == id) return {menu, i};
    if (a->menu())
      if (Place inner = FindByCommand(a->menu(), id); inner.menu) return inner;
  }
  return {};
}

Place Find(QWidget* menu, UINT item, UINT flags) {
  if (!(flags & MF_BYPOSITION)) return FindByCommand(menu, item);
  // Going through int turns (UINT)-1 into -1, which is rejected like any other position out of
  // range.
  const auto position = static_cast<qsizetype>(static_cast<int>(item));
  if (!menu || position < 0 || position >= menu->actions().size()) return {};
  return {menu, position};
}

// The window where an action's shortcut works: the dialog that holds the
// bar, so the accelerator does not wait for its menu to be opened.
void ConnectCommand(QAction* action, HWND dialog, UINT id) {
  action->setProperty(kCommandProperty, id);
  QObject::connect(action, &QAction::triggered, action, [dialog, action] {
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(CommandOf(action)), 0), 0);
  });
  if (ui::WindowRecord* r = ui::Record(dialog); r && r->widget) r->widget->addAction(action);
}

QAction* MakeItem(QWidget* menu, HWND dialog, UINT flags, UINT_PTR id, LPCTSTR text) {
  auto* action = new QAction(menu);
  if (flags & MF_SEPARATOR) {
    action->setSeparator(true);
    return action;
  }
  SetItemText(action, text);
  ConnectCommand(action, dialog, static_cast<UINT>(id));
  action->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
  if (flags & MF_CHECKED) {
    action->setCheckable(true);
    action->setChecked(true);
  }
  return action;
}

void Fill(QWidget* menu, HWND dialog, const MenuTemplate& items) {
  for (const MenuTemplateItem& item : items) {
    if (!item.popup.empty()) {
      auto* popup = new QMenu(menu);
      popup->setTitle(QString::fromUtf8(item.text ? item.text : ""));
      Fill(popup, dialog, item.popup);
      if (auto* bar = qobject_cast<QMenuBar*>(menu))
        bar->addMenu(popup);
      else
        static_cast<QMenu*>(menu)->addMenu(popup);
      continue;
    }
    // An item with id 0 and no text becomes a separator; every other leaf becomes a command item.
    menu->addAction(MakeItem(menu, dialog, item.id == 0 && !item.text ? MF_SEPARATOR : MF_STRING, item.id, item.text));
  }
}

QWidget* WidgetOf(HMENU menu) { return menu ? menu->widget.data() : nullptr; }

}  // namespace

void RegisterMenuResource(UINT id, const MenuTemplate* menuTemplate) {
  MenuResources& m = TheMenuResources();
  std::lock_guard guard(m.lock);
  m.byId[id] = menuTemplate;
}

const MenuTemplate* FindMenuResource(UINT id) {
  MenuResources& m = TheMenuResources();
  std::lock_guard guard(m.lock);
  auto it = m.byId.find(id);
  return it == m.byId.end() ? nullptr : it->second;
}

// Deletes only the HMENU__ record; the Qt widget belongs to its Qt parent.
CMenu::~CMenu() { delete m_hMenu; }

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
  if (!m_hMenu) {
    // Without an HMENU this is the system menu: items go into the window record's list, with a
    // separator stored as id 0 and no text.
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
  // Position -1 with MF_BYPOSITION appends at the end.
  return InsertMenu(static_cast<UINT>(-1), flags | MF_BYPOSITION, id, text);
}

BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR id, LPCTSTR text) {
  if (flags & MF_POPUP) return FALSE;  // popups come from the resource
  return static_cast<BOOL>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    QWidget* menu = WidgetOf(m_hMenu);
    if (!menu) return FALSE;
    Place before;
    if (flags & MF_BYPOSITION) {
      const auto at = static_cast<qsizetype>(static_cast<int>(position));
      // A position out of range becomes index -1, and insertAction with a null action appends.
      before = at >= 0 && at < menu->actions().size() ? Place{menu, at} : Place{menu, -1};
    } else {
      // The new item goes into whichever menu holds that command, which may be a popup.
      before = FindByCommand(menu, position);
      if (!before.menu) return FALSE;
    }
    QAction* action = MakeItem(before.menu, m_owner, flags, id, text);
    before.menu->insertAction(before.index < 0 ? nullptr : before.action(), action);
    return TRUE;
  }));
}

namespace {
BOOL TakeItem(HMENU menu, HWND owner, UINT position, UINT flags, bool destroyPopup) {
  return static_cast<BOOL>(ui::OnWindowThread(owner, [&]() -> LRESULT {
    const Place place = Find(WidgetOf(menu), position, flags);
    QAction* action = place.action();
    if (!action) return FALSE;
    place.menu->removeAction(action);
    if (QMenu* popup = action->menu()) {
      if (destroyPopup) {
        // Erasing the cached CMenu deletes its HMENU__ record before the popup widget itself is
        // deleted.
        menu->subMenus.erase(popup);
        delete popup;
      }
    } else {
      // A plain item's action is deleted by both calls; only a popup can outlive RemoveMenu.
      delete action;
    }
    return TRUE;
  }));
}
}  // namespace

BOOL CMenu::DeleteMenu(UINT position, UINT flags) { return TakeItem(m_hMenu, m_owner, position, flags, true); }
BOOL CMenu::RemoveMenu(UINT position, UINT flags) { return TakeItem(m_hMenu, m_owner, position, flags, false); }

UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
  return static_cast<UINT>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    // The same flags carry the new state and MF_BYPOSITION, and MF_BYPOSITION chooses how the item
    // is found.
    QAction* action = Find(WidgetOf(m_hMenu), item, enable).action();
    if (!action) return static_cast<UINT>(-1);
    // The old state is reported only as MF_ENABLED or MF_GRAYED.
    const UINT previous = action->isEnabled() ? MF_ENABLED : MF_GRAYED;
    action->setEnabled(!(enable & (MF_GRAYED | MF_DISABLED)));
    return previous;
  }));
}

DWORD CMenu::CheckMenuItem(UINT item, UINT check) {
  return static_cast<DWORD>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    QAction* action = Find(WidgetOf(m_hMenu), item, check).action();
    if (!action) return static_cast<DWORD>(-1);
    const DWORD previous = action->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    action->setCheckable(true);
    action->setChecked((check & MF_CHECKED) != 0);
    return previous;
  }));
}

UINT CMenu::GetMenuState(UINT item, UINT flags) const {
  return static_cast<UINT>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    const QAction* action = Find(WidgetOf(m_hMenu), item, flags).action();
    if (!action) return static_cast<UINT>(-1);
    UINT state = 0;
    if (!action->isEnabled()) state |= MF_GRAYED;
    if (action->isChecked()) state |= MF_CHECKED;
    if (action->isSeparator()) state |= MF_SEPARATOR;
    if (action->menu()) state |= MF_POPUP;
    return state;
  }));
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
  QByteArray utf8;
  ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    const QAction* action = Find(WidgetOf(m_hMenu), item, flags).action();
    if (!action) return 0;
    // A popup gives its title; a command item gives its full text, tab and shortcut included.
    utf8 = action->menu() ? action->menu()->title().toUtf8() : action->property(kTextProperty).toString().toUtf8();
    return 0;
  });
  text = CString(utf8.constData(), static_cast<int>(utf8.size()));
  return text.GetLength();
}

int CMenu::GetMenuString(UINT item, TCHAR* buffer, int maxCount, UINT flags) const {
  CString text;
  const int length = GetMenuString(item, text, flags);
  if (!buffer || maxCount <= 0) return length;
  // Copies at most maxCount - 1 bytes plus the terminator: a 9-byte text in a 5-byte buffer gives
  // 4 bytes and returns 4. A null buffer returns the full length.
  const int n = length < maxCount - 1 ? length : maxCount - 1;
  std::memcpy(buffer, static_cast<LPCTSTR>(text), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

int CMenu::GetMenuItemCount() const {
  return static_cast<int>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    // Returns -1 when the bar's widget is gone; for the system menu, the number of list entries,
    // separators included.
    if (m_hMenu) return WidgetOf(m_hMenu) ? WidgetOf(m_hMenu)->actions().size() : -1;
    ui::WindowRecord* r = ui::Record(m_owner);
    return r ? static_cast<LRESULT>(r->systemMenu.size()) : -1;
  }));
}

UINT CMenu::GetMenuItemID(int position) const {
  return static_cast<UINT>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    if (m_hMenu) {
      const QAction* action = Find(WidgetOf(m_hMenu), static_cast<UINT>(position), MF_BYPOSITION).action();
      if (!action || action->isSeparator()) return 0;
      // Popups give (UINT)-1; separators and missing positions both give 0.
      return action->menu() ? static_cast<UINT>(-1) : CommandOf(action);
    }
    ui::WindowRecord* r = ui::Record(m_owner);
    if (!r || position < 0 || position >= static_cast<int>(r->systemMenu.size())) return 0;
    return r->systemMenu[static_cast<std::size_t>(position)].id;
  }));
}

CMenu* CMenu::GetSubMenu(int position) const {
  return reinterpret_cast<CMenu*>(ui::OnWindowThread(m_owner, [&]() -> LRESULT {
    const QAction* action = Find(WidgetOf(m_hMenu), static_cast<UINT>(position), MF_BYPOSITION).action();
    QMenu* popup = action ? action->menu() : nullptr;
    if (!popup) return 0;
    std::unique_ptr<CMenu>& sub = m_hMenu->subMenus[popup];
    // Made on the first request with a new HMENU__ for the popup; it stays in subMenus until
    // DeleteMenu takes the popup or this record is deleted.
    if (!sub) sub = std::make_unique<CMenu>(m_owner, new HMENU__{popup, {}});
    return reinterpret_cast<LRESULT>(sub.get());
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
    // "&&" stays as a literal '&' while single marks are dropped: "Save && &Close" shows "Save &
    // Close".
    QAction* action = menu.addAction(text.replace("&&", "\x01").remove('&').replace("\x01", "&"));
    action->setData(item.id);
    const bool minimized = r->widget->isMinimized();
    const bool maximized = r->widget->isMaximized();
    // Restore is offered only when minimised or maximised, Minimize only when not minimised, and
    // Maximize only when not maximised and the widget can still grow wider.
    if (item.id == SC_RESTORE) action->setEnabled(minimized || maximized);
    if (item.id == SC_MINIMIZE) action->setEnabled(!minimized);
    if (item.id == SC_MAXIMIZE) action->setEnabled(!maximized && r->widget->maximumWidth() > r->widget->width());
  }
  // The point is in client coordinates, which start clientTop below the widget's top.
  QAction* chosen = menu.exec(r->widget->mapToGlobal(QPoint(at.x, at.y + r->clientTop)));
  if (!chosen) return 0;
  const UINT command = chosen->data().toUInt();
  SendMessage(dialog, WM_SYSCOMMAND, command, 0);
  return command;
}

namespace ui {

int CreateMenuBar(HWND dialog, UINT menuId) {
  WindowRecord* r = Record(dialog);
  const MenuTemplate* resource = FindMenuResource(menuId);
  if (!r || !r->widget || !resource) return -1;
  // Drawn inside the window on every platform, so that the client area
  // below it is the same everywhere.
  auto* bar = new QMenuBar(r->widget);
  bar->setNativeMenuBar(false);
  Fill(bar, dialog, *resource);
  r->menuBar = bar;
  // The bar's CMenu lives in the window record and owns the new HMENU__.
  r->menuObject = std::make_unique<CMenu>(dialog, new HMENU__{bar, {}});
  const int height = bar->sizeHint().height();
  bar->setGeometry(0, 0, r->widget->width(), height);
  // The bar spans the window's width at its top, and its height is where the client area begins.
  return height;
}

}  // namespace ui
