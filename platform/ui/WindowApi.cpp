// The window functions on handles. Each does its work on the window's thread.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstring>

#include "platform/kernel/LastError.h"
#include "platform/ole/Unknown.h"
#include "platform/ui/EditControl.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"
#include "platform/ui/Wnd.h"

using ui::Record;
using ui::WindowKind;
using ui::WindowRecord;

namespace {

// Runs work with the window's record on its thread; `failed` for a dead window.
template <class Work>
LRESULT WithRecord(HWND hwnd, LRESULT failed, Work work) {
  // The first check fails fast off the window's thread. The record is looked up again on the
  // window thread because the window may have died in between. `alive` keeps a real result equal
  // to `failed` apart from a dead window.
  if (!ui::Record(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return failed;
  }
  bool alive = false;
  const LRESULT result = ui::OnWindowThread(hwnd, [&]() -> LRESULT {
    WindowRecord* record = Record(hwnd);
    if (!record || !record->widget) return failed;
    alive = true;
    return work(*record, *record->widget);
  });
  if (!alive) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return alive ? result : failed;
}

// Marking the record first makes a nested DestroyWindow from a WM_DESTROY handler return early.
// The order is collected parent first. The record is read again after delivery because the handler
// may delete it, and the child list is copied because handlers may change it.
void Destroy(HWND hwnd, std::vector<HWND>* order) {
  WindowRecord* record = Record(hwnd);
  if (!record || record->destroying) return;
  record->destroying = true;
  order->push_back(hwnd);
  ui::Deliver(hwnd, WM_DESTROY, 0, 0);
  if ((record = Record(hwnd)) == nullptr) return;
  const std::vector<HWND> children = record->children;
  for (HWND child : children) Destroy(child, order);
}

}  // namespace

// Delivered through ui::Deliver; the result is whatever the window's procedure returns.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return ui::Deliver(hwnd, message, wParam, lParam);
}

// A null procedure returns 0 without a call.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// A null procedure is refused and the old one stays. GWLP_ID returns the previous id, and any
// other index sets ERROR_INVALID_PARAMETER.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  return WithRecord(hwnd, 0, [&](WindowRecord& r, QWidget&) -> LRESULT {
    switch (index) {
      case GWLP_WNDPROC: {
        if (!value) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return 0;
        }
        const WNDPROC old = r.proc;
        r.proc = reinterpret_cast<WNDPROC>(value);
        return reinterpret_cast<LRESULT>(old);
      }
      case GWLP_ID: {
        const int old = r.id;
        r.id = static_cast<int>(value);
        return old;
      }
      default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
  });
}

// Unknown indices return 0 without setting an error.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  return WithRecord(hwnd, 0, [&](WindowRecord& r, QWidget&) -> LRESULT {
    if (index == GWLP_WNDPROC) return reinterpret_cast<LRESULT>(r.proc);
    if (index == GWLP_ID) return r.id;
    return 0;
  });
}

BOOL IsWindow(HWND hwnd) { return Record(hwnd) ? TRUE : FALSE; }

HWND GetParent(HWND hwnd) {
  return reinterpret_cast<HWND>(WithRecord(hwnd, 0, [](WindowRecord& r, QWidget&) -> LRESULT {
    return reinterpret_cast<LRESULT>(r.parent);
  }));
}

// Looks only at direct children and returns the first whose id matches, in the order of the child
// list.
HWND GetDlgItem(HWND dialog, int id) {
  return reinterpret_cast<HWND>(WithRecord(dialog, 0, [id](WindowRecord& r, QWidget&) -> LRESULT {
    for (HWND child : r.children) {
      WindowRecord* c = Record(child);
      if (c && c->id == id) return reinterpret_cast<LRESULT>(child);
    }
    return 0;
  }));
}

int GetDlgCtrlID(HWND hwnd) {
  return static_cast<int>(WithRecord(hwnd, 0, [](WindowRecord& r, QWidget&) -> LRESULT { return r.id; }));
}

// Returns TRUE when the window was disabled before the call, not whether the call worked.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  return static_cast<BOOL>(WithRecord(hwnd, 0, [enable](WindowRecord&, QWidget& w) -> LRESULT {
    const bool wasDisabled = !w.isEnabled();
    w.setEnabled(enable != FALSE);
    return wasDisabled ? TRUE : FALSE;
  }));
}

BOOL IsWindowEnabled(HWND hwnd) {
  return static_cast<BOOL>(
      WithRecord(hwnd, 0, [](WindowRecord&, QWidget& w) -> LRESULT { return w.isEnabled() ? TRUE : FALSE; }));
}

// A missing control makes GetDlgItem return null, so the result is BST_UNCHECKED with
// ERROR_INVALID_WINDOW_HANDLE. Anything that is not a QCheckBox also reads as unchecked.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(WithRecord(GetDlgItem(dialog, id), BST_UNCHECKED, [](WindowRecord&, QWidget& w) -> LRESULT {
    auto* box = qobject_cast<QCheckBox*>(&w);
    if (!box) return BST_UNCHECKED;
    return box->checkState() == Qt::Checked ? BST_CHECKED
           : box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                         : BST_UNCHECKED;
  }));
}

// A top-level window reports its decorated frame. A child reports its widget's top-left on screen
// with the widget's own size.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  return static_cast<BOOL>(WithRecord(hwnd, FALSE, [rect](WindowRecord&, QWidget& w) -> LRESULT {
    QRect frame;
    if (w.isWindow()) {
      frame = w.frameGeometry();
    } else {
      frame = QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
    }
    *rect = RECT{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    return TRUE;
  }));
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  return static_cast<BOOL>(WithRecord(hwnd, FALSE, [rect](WindowRecord& r, QWidget& w) -> LRESULT {
    *rect = RECT{0, 0, w.width(), ui::ClientHeight(r)};
    return TRUE;
  }));
}

// Client y 0 sits clientTop pixels below the widget's top. With clientTop 20, client (5, 0) is
// mapped from widget (5, 20).
BOOL ClientToScreen(HWND hwnd, POINT* point) {
  return static_cast<BOOL>(WithRecord(hwnd, FALSE, [point](WindowRecord& r, QWidget& w) -> LRESULT {
    const QPoint at = w.mapToGlobal(QPoint(point->x, point->y + r.clientTop));
    *point = POINT{at.x(), at.y()};
    return TRUE;
  }));
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  return static_cast<BOOL>(WithRecord(hwnd, FALSE, [point](WindowRecord& r, QWidget& w) -> LRESULT {
    const QPoint at = w.mapFromGlobal(QPoint(point->x, point->y));
    *point = POINT{at.x(), at.y() - r.clientTop};
    return TRUE;
  }));
}

// With a frame of 820x630 around a 800x600 widget, cx 820 and cy 630 resize it to 800x600;
// negative results are clamped to 0. insertAfter is ignored, so z-order never changes.
BOOL SetWindowPos(HWND hwnd, HWND /*insertAfter*/, int x, int y, int cx, int cy, UINT flags) {
  return static_cast<BOOL>(WithRecord(hwnd, FALSE, [=](WindowRecord& r, QWidget& w) -> LRESULT {
    if (!(flags & SWP_NOSIZE)) {
      // The outer size includes the frame; Qt sizes the client area.
      const QSize frameExtra = w.isWindow() ? w.frameGeometry().size() - w.size() : QSize(0, 0);
      w.resize(std::max(0, cx - frameExtra.width()), std::max(0, cy - frameExtra.height()));
    }
    if (!(flags & SWP_NOMOVE)) {
      // A child's place is in its parent's client area, below a menu bar.
      const WindowRecord* parent = w.isWindow() ? nullptr : Record(r.parent);
      w.move(x, y + (parent ? parent->clientTop : 0));
    }
    return TRUE;
  }));
}

BOOL IsIconic(HWND hwnd) {
  return static_cast<BOOL>(
      WithRecord(hwnd, FALSE, [](WindowRecord&, QWidget& w) -> LRESULT { return w.isMinimized() ? TRUE : FALSE; }));
}

// Returns the visibility before the call. Unlisted commands, SW_SHOW among them, just show the
// widget.
BOOL ShowWindow(HWND hwnd, int command) {
  return static_cast<BOOL>(WithRecord(hwnd, FALSE, [command](WindowRecord&, QWidget& w) -> LRESULT {
    const bool wasVisible = w.isVisible();
    switch (command) {
      case SW_HIDE: w.hide(); break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE: w.showMinimized(); break;
      case SW_SHOWMAXIMIZED: w.showMaximized(); break;
      case SW_RESTORE:
      case SW_SHOWNORMAL: w.showNormal(); break;
      default: w.show(); break;
    }
    return wasVisible ? TRUE : FALSE;
  }));
}

// The pre-order list is walked backwards, so each child gets WM_NCDESTROY, has its control
// released, leaves its parent's child list and loses its record before its parent does. The
// QPointer makes the final delete a no-op if a handler already deleted the widget.
BOOL DestroyWindow(HWND hwnd) {
  return static_cast<BOOL>(WithRecord(hwnd, FALSE, [hwnd](WindowRecord& r, QWidget& w) -> LRESULT {
    if (r.destroying) return FALSE;
    QPointer<QWidget> widget(&w);
    std::vector<HWND> order;
    Destroy(hwnd, &order);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      ui::Deliver(*it, WM_NCDESTROY, 0, 0);
      if (WindowRecord* gone = Record(*it)) {
        if (gone->control) gone->control->Release();
        gone->control = nullptr;
        if (HWND parent = gone->parent; WindowRecord* p = Record(parent)) {
          auto& siblings = p->children;
          siblings.erase(std::remove(siblings.begin(), siblings.end(), *it), siblings.end());
        }
        ui::DeleteRecord(*it);
      }
    }
    delete widget.data();  // children go with it
    return TRUE;
  }));
}

// The previous focus is read before the change and is returned even when hwnd is dead.
HWND SetFocus(HWND hwnd) {
  HWND previous = GetFocus();
  WithRecord(hwnd, 0, [](WindowRecord&, QWidget& w) -> LRESULT {
    w.setFocus(Qt::OtherFocusReason);
    return 0;
  });
  return previous;
}

// Maps Qt's focus widget back to its window handle, or null when nothing has focus.
HWND GetFocus() {
  QWidget* focus = QApplication::focusWidget();
  return focus ? ui::WindowOfWidget(focus) : nullptr;
}

// Edit controls are tried first; dialogs take the text as their title, buttons and labels as their
// text. Other kinds keep no text but still return TRUE. A null text sets an empty one.
BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
  return static_cast<BOOL>(WithRecord(hwnd, FALSE, [text](WindowRecord& r, QWidget& w) -> LRESULT {
    const QString value = QString::fromUtf8(text ? text : "");
    if (ui::SetEditText(&w, value)) return TRUE;
    if (r.kind == WindowKind::Dialog)
      w.setWindowTitle(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(&w))
      button->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(&w))
      label->setText(value);
    return TRUE;
  }));
}

namespace {
// Checks the same kinds in the same order as SetWindowText, so a text that was set reads back.
QString TextOf(const WindowRecord& r, const QWidget& w) {
  if (QString text; ui::GetEditText(&w, &text)) return text;
  if (r.kind == WindowKind::Dialog) return w.windowTitle();
  if (auto* button = qobject_cast<const QAbstractButton*>(&w)) return button->text();
  if (auto* label = qobject_cast<const QLabel*>(&w)) return label->text();
  return {};
}
}  // namespace

// The buffer is emptied first, so a dead window leaves "". At most maxCount - 1 UTF-8 bytes are
// copied: "hello" with maxCount 4 gives "hel" and returns 3.
int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
  if (!buffer || maxCount <= 0) return 0;
  buffer[0] = '\0';
  return static_cast<int>(WithRecord(hwnd, 0, [=](WindowRecord& r, QWidget& w) -> LRESULT {
    const QByteArray text = TextOf(r, w).toUtf8();
    const int n = std::min<int>(static_cast<int>(text.size()), maxCount - 1);
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
  }));
}

// Counts UTF-8 bytes, matching what GetWindowText copies when the buffer is large enough.
int GetWindowTextLength(HWND hwnd) {
  return static_cast<int>(WithRecord(hwnd, 0, [](WindowRecord& r, QWidget& w) -> LRESULT {
    return static_cast<LRESULT>(TextOf(r, w).toUtf8().size());
  }));
}

// Only the icon size is known, 32 by 32; any other index gives 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
  }
}
