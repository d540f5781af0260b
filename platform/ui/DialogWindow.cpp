/*
 * Builds a dialog from its template and turns its Qt events into messages. CreateDialogWindow
 * makes the top widget and its record, converts dialog units to pixels through BaseUnitsOf and
 * Pixels, adds the menu bar, sends WM_CREATE, then builds and records each item. Any failure
 * unwinds through ForgetAll. One shared DialogEvents filter, installed last, delivers sizes,
 * closes, paints, keys and context menus. Buttons and combo boxes send their own WM_COMMAND
 * through connected lambdas.
 */
#include "platform/ui/DialogWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "platform/ole/ClassRegistry.h"
#include "platform/ole/Guid.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/HostedControl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"
#include "platform/ui/Wnd.h"

namespace ui {
namespace {

// Assistive technology sees a dialog as a dialog named by its caption; a
// plain widget would pass for filler.
const char* const kDialogProperty = "tessalyDialog";

// Answers only for widgets carrying the dialog property; null leaves every other object to Qt's
// own factories.
QAccessibleInterface* DialogAccessible(const QString&, QObject* object) {
  if (!object || !object->isWidgetType() || !object->property(kDialogProperty).toBool()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
}

// Turns a dialog's Qt events into its messages.
class DialogEvents final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const HWND hwnd = WindowOfWidget(watched);
    WindowRecord* r = Record(hwnd);
    if (!r || r->kind != WindowKind::Dialog || !r->widget || r->destroying) return false;
    QWidget* w = r->widget;
    switch (event->type()) {
      case QEvent::Resize:
        // The bars are placed before WM_SIZE so that the reported client height already excludes
        // them; a minimized window reports through the state-change case instead.
        PlaceBars(*r);
        if (!w->isMinimized())
          Deliver(hwnd, WM_SIZE, w->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED, ClientSize(*r));
        return false;
      case QEvent::WindowStateChange: {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Only minimizing, and leaving the minimized state, report here; other state changes are
        // reported by the Resize case.
        if (w->isMinimized())
          Deliver(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        else if (change->oldState() & Qt::WindowMinimized)
          Deliver(hwnd, WM_SIZE, w->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED, ClientSize(*r));
        return false;
      }
      case QEvent::Close:
        // The dialog decides: its procedure gets WM_CLOSE and may end it.
        event->ignore();
        Deliver(hwnd, WM_CLOSE, 0, 0);
        // Returning true stops Qt's own close, so the window stays unless the procedure ends or
        // destroys it.
        return true;
      case QEvent::Paint: {
        ScopedPaint painting(hwnd);
        Deliver(hwnd, WM_PAINT, 0, 0);
        return false;
      }
      case QEvent::KeyPress: return KeyPressed(hwnd, *r, static_cast<QKeyEvent*>(event));
      case QEvent::ContextMenu: {
        const QPoint at = static_cast<QContextMenuEvent*>(event)->pos();
        // A right click over a child is left to that child. The point is made client-relative: a
        // click at y=30 under a 20-pixel menu bar opens the menu at y=10.
        if (w->childAt(at)) return false;
        TrackSystemMenu(hwnd, POINT{at.x(), at.y() - r->clientTop});
        return true;
      }
      default: return false;
    }
  }

 private:
  // The client area's size: the window's, less the menu bar above it and
  // the status bar below it.
  static LPARAM ClientSize(const WindowRecord& r) {
    return MAKELPARAM(static_cast<WORD>(r.widget->width()), static_cast<WORD>(ClientHeight(r)));
  }

  // Enter is the dialog's OK command (or a click of the focused button, or
  // of the default button); Escape its cancel command; Alt+Space opens the
  // system menu. The keys reach the dialog when its controls leave them.
  static bool KeyPressed(HWND hwnd, const WindowRecord& r, QKeyEvent* key) {
    if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::AltModifier)) {
      TrackSystemMenu(hwnd, POINT{0, 0});
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      Deliver(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    int id = IDOK;
    HWND from = nullptr;
    // A focused push button in this dialog wins over the default button: Enter sends that button's
    // own id and handle.
    if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget()); focused && focused->window() == r.widget) {
      from = WindowOfWidget(focused);
      id = GetDlgCtrlID(from);
    } else if (r.defaultButtonId != 0) {
      from = GetDlgItem(hwnd, r.defaultButtonId);
      id = r.defaultButtonId;
      // A disabled default button swallows Enter, and no command is sent.
      if (from && !IsWindowEnabled(from)) return true;
    }
    // With neither kind of button, id stays IDOK and the control handle is null.
    Deliver(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(from));
    return true;
  }
};

DialogEvents& Events() {
  // One filter serves every dialog and is never deleted.
  static auto* events = new DialogEvents;  // on the thread that made the first dialog
  return *events;
}

QRect Pixels(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
  // With units {6, 16}, an item at (8, 8) sized 50×14 becomes (12, 16) sized 75×28.
  return QRect(MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4), MulDiv(cy, units.y, 8));
}

void SendClicks(QAbstractButton* button, HWND dialog, int id) {
  // The handle is looked up at click time, because the child's record is made only after
  // CreateItem returns.
  QObject::connect(button, &QAbstractButton::clicked, [dialog, id, button] {
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
            reinterpret_cast<LPARAM>(WindowOfWidget(button)));
  });
}

// A hosted control's window, made by the object its class id names.
QWidget* CreateHostedControl(const DialogItem& item, QWidget* parent, IUnknown** object) {
  CLSID clsid;
  // Any failure here returns null, which fails the whole dialog.
  if (FAILED(GuidFromString(item.text, &clsid))) return nullptr;
  IUnknown* unknown = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown))))
    return nullptr;
  IHostedControl* hosted = nullptr;
  QWidget* window = nullptr;
  if (SUCCEEDED(unknown->QueryInterface(IID_IHostedControl, reinterpret_cast<void**>(&hosted)))) {
    window = hosted->CreateControlWindow(parent, item.state);
    // Only the IUnknown reference is kept; it goes back through object to the child record, and
    // ForgetAll releases it.
    hosted->Release();
  }
  if (!window) {
    unknown->Release();
    return nullptr;
  }
  *object = unknown;
  return window;
}

QWidget* CreateItem(const DialogItem& item, QWidget* parent, HWND dialog, WindowKind* kind, IUnknown** control) {
  const QString text = QString::fromUtf8(item.text ? item.text : "");
  switch (item.kind) {
    case DialogItemKind::PushButton:
    case DialogItemKind::DefPushButton: {
      auto* button = new QPushButton(text, parent);
      // With auto-default off, Qt never makes a focused button the default; Enter is routed by
      // KeyPressed.
      button->setAutoDefault(false);
      SendClicks(button, dialog, item.id);
      *kind = WindowKind::Button;
      return button;
    }
    case DialogItemKind::AutoCheckBox: {
      auto* box = new QCheckBox(text, parent);
      SendClicks(box, dialog, item.id);
      *kind = WindowKind::CheckBox;
      return box;
    }
    case DialogItemKind::Edit: *kind = WindowKind::Edit; return CreateEditControl(item, parent);
    case DialogItemKind::ComboBox: {
      *kind = WindowKind::Edit;
      auto* combo = static_cast<QComboBox*>(CreateComboControl(item, parent));
      const int id = item.id;
      // activated fires only for a choice the user makes from the list, not for typing.
      QObject::connect(combo, &QComboBox::activated, [dialog, id, combo](int) {
        Deliver(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(WindowOfWidget(combo)));
      });
      return combo;
    }
    case DialogItemKind::Text: {
      auto* label = new QLabel(parent);
      // Plain text keeps markup in a caption from being rendered.
      label->setTextFormat(Qt::PlainText);
      label->setText(text);
      *kind = WindowKind::Static;
      return label;
    }
    case DialogItemKind::Icon: {
      auto* label = new QLabel(parent);
      if (HICON icon = LoadIconResource(item.iconId)) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        DrawIcon(reinterpret_cast<HDC>(&painter), 0, 0, icon);
        painter.end();
        label->setPixmap(pixmap);
      }
      *kind = WindowKind::Icon;
      return label;
    }
    case DialogItemKind::Control: *kind = WindowKind::Control; return CreateHostedControl(item, parent, control);
  }
  return nullptr;
}

// Releases each hosted control's object, drops the child records and the dialog's record, and
// clears the CWnd's handle. It then deletes the widget, which takes its child widgets with it.
void ForgetAll(HWND dialog) {
  if (WindowRecord* r = Record(dialog)) {
    for (HWND child : r->children) {
      if (WindowRecord* c = Record(child); c && c->control) c->control->Release();
      DeleteRecord(child);
    }
    QWidget* widget = r->widget;
    if (r->object) r->object->m_hWnd = nullptr;
    DeleteRecord(dialog);
    delete widget;
  }
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  // Half of (width/26 + 1): a 364-pixel sample gives (14 + 1)/2 = 7. The line height serves as the
  // vertical unit.
  const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(width / 26 + 1) / 2, metrics.height()};
}

HWND CreateDialogWindow(const DialogTemplate& t, HWND owner, CWnd* object) {
  WindowRecord* ownerRecord = Record(owner);
  QWidget* ownerWidget = ownerRecord ? ownerRecord->widget.data() : nullptr;
  // CustomizeWindowHint shows only the buttons added below, each only with its style bit.
  Qt::WindowFlags flags = (ownerWidget ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (t.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (t.style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  // Installed once per process, when the first dialog is built.
  static const bool accessible = (QAccessible::installFactory(&DialogAccessible), true);
  (void)accessible;
  auto* widget = new QWidget(ownerWidget, flags);
  widget->setProperty(kDialogProperty, true);
  QFont font = QApplication::font();
  font.setPointSize(t.pointSize > 0 ? t.pointSize : 8);
  widget->setFont(font);
  widget->setWindowTitle(QString::fromUtf8(t.caption ? t.caption : ""));
  const DialogBaseUnits units = BaseUnitsOf(font);
  const QRect client = Pixels(units, 0, 0, t.cx, t.cy);

  const HWND hwnd = CreateRecord(WindowKind::Dialog, 0, owner, widget, &AfxWndProc);
  WindowRecord* r = Record(hwnd);
  if (t.menuId != 0) {
    // The template's sizes are the client area's: the window grows by the bar.
    r->clientTop = CreateMenuBar(hwnd, t.menuId);
    if (r->clientTop < 0) {  // no such menu resource
      ForgetAll(hwnd);
      return nullptr;
    }
  }
  // For example, a 200×100 client under a 22-pixel menu bar makes a 200×122 window.
  const QSize outer = client.size() + QSize(0, r->clientTop);
  widget->resize(outer);
  if (!(t.style & WS_THICKFRAME)) widget->setFixedSize(outer);
  if (r->menuBar) r->menuBar->resize(outer.width(), r->clientTop);
  r->hasSystemMenu = (t.style & WS_SYSMENU) != 0;
  if (r->hasSystemMenu)
    r->systemMenu = {{SC_RESTORE, "&Restore"}, {SC_MOVE, "&Move"},         {SC_SIZE, "&Size"}, {SC_MINIMIZE, "Mi&nimize"},
                     {SC_MAXIMIZE, "Ma&ximize"}, {0, {}},                    {SC_CLOSE, "&Close"}};
  r->object = object;
  // The handle is set before WM_CREATE so that the handler sees it; ForgetAll clears it again on
  // failure.
  object->m_hWnd = hwnd;
  if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
    ForgetAll(hwnd);
    return nullptr;
  }

  QWidget* previous = nullptr;
  for (const DialogItem& item : t.items) {
    WindowKind kind = WindowKind::Static;
    IUnknown* control = nullptr;
    QWidget* child = CreateItem(item, widget, hwnd, &kind, &control);
    if (!child) {
      ForgetAll(hwnd);
      return nullptr;
    }
    // Shifted down by the menu bar, so template positions stay client-relative.
    child->setGeometry(Pixels(units, item.x, item.y, item.cx, item.cy).translated(0, r->clientTop));
    child->setEnabled(!(item.style & WS_DISABLED));
    if (item.style & WS_TABSTOP) {
      child->setFocusPolicy(Qt::StrongFocus);
      if (previous) QWidget::setTabOrder(previous, child);
      previous = child;
    } else if (kind != WindowKind::Control) {
      child->setFocusPolicy(Qt::NoFocus);
    }
    const HWND childHwnd = CreateRecord(kind, item.id, hwnd, child, &::DefWindowProc);
    Record(childHwnd)->control = control;
    r->children.push_back(childHwnd);
    // With several DefPushButton items, the last one is the default.
    if (item.kind == DialogItemKind::DefPushButton) r->defaultButtonId = item.id;
  }
  // Events that arrive while the dialog is still being built are not turned into messages.
  widget->installEventFilter(&Events());
  return hwnd;
}

}  // namespace ui

QWidget* WidgetOfWindow(HWND hwnd) {
  ui::WindowRecord* r = ui::Record(hwnd);
  return r ? r->widget.data() : nullptr;
}

HWND WindowOfWidget(const QWidget* widget) { return ui::WindowOfWidget(widget); }
