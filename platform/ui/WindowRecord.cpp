/*
 * Keeps one process-wide table of live windows, keyed by handle, where each handle is the address
 * of its heap-allocated record, together with a widget-to-handle index, all under one mutex.
 * CreateRecord registers a record and DeleteRecord unregisters it before freeing it, so Record and
 * the identity queries return null for a freed handle instead of casting it. OnWindowThread and
 * Deliver run work on the window's owning thread and check again that the window is still live
 * once the call arrives there. ClientHeight and PlaceBars lay out a dialog's menu bar and status
 * bar around its client area.
 */
#include "platform/ui/WindowRecord.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/kernel/Thread.h"
#include "platform/ui/Menu.h"
#include "platform/ui/PostedMessages.h"
#include "platform/ui/SendQueue.h"
#include "platform/ui/Wnd.h"

namespace ui {
namespace {

// Which records are alive, readable from any thread. A record's contents
// belong to its window thread; other threads only learn its thread and
// serial here.
struct Identity {
  DWORD threadId;
  std::uint64_t serial;
};
struct Table {
  std::mutex lock;
  std::unordered_map<HWND, Identity> live;
  std::unordered_map<const QObject*, HWND> byWidget;
  std::uint64_t lastSerial = 0;
};

Table& TheTable() {
  // Allocated on first use and never deleted, so the table stays usable whatever the order in
  // which static objects are destroyed.
  static auto* table = new Table;
  return *table;
}

}  // namespace

bool WindowIdentity(HWND hwnd, DWORD* threadId, std::uint64_t* serial) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.live.find(hwnd);
  if (it == t.live.end()) return false;
  *threadId = it->second.threadId;
  *serial = it->second.serial;
  return true;
}

bool WindowThread(HWND hwnd, DWORD* threadId) {
  std::uint64_t serial;
  return WindowIdentity(hwnd, threadId, &serial);
}

HWND CreateRecord(WindowKind kind, int id, HWND parent, QWidget* widget, WNDPROC proc) {
  BecomeWindowThread();
  ReceivePostedMessages();
  auto* record = new WindowRecord;
  record->kind = kind;
  record->id = id;
  record->parent = parent;
  record->threadId = GetCurrentThreadId();
  record->proc = proc;
  record->widget = widget;
  record->widgetKey = widget;
  // The handle is the record's address; the rest of this file casts it back only after the table
  // confirms it is registered.
  HWND hwnd = reinterpret_cast<HWND>(record);
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  // Incremented under the lock, so serials are unique and rising: the first record gets 1, the
  // next 2, and a record at a freed record's address always gets a larger serial than the old one.
  record->serial = ++t.lastSerial;
  t.live[hwnd] = {record->threadId, record->serial};
  // A second record for the same widget replaces the earlier entry.
  t.byWidget[widget] = hwnd;
  return hwnd;
}

WindowRecord* Record(HWND hwnd) {
  DWORD threadId;
  if (!hwnd || !WindowThread(hwnd, &threadId)) return nullptr;
  return reinterpret_cast<WindowRecord*>(hwnd);
}

HWND WindowOfWidget(const QObject* widget) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.byWidget.find(widget);
  return it == t.byWidget.end() ? nullptr : it->second;
}

void DeleteRecord(HWND hwnd) {
  WindowRecord* record = Record(hwnd);
  if (!record) return;
  {
    Table& t = TheTable();
    std::lock_guard guard(t.lock);
    // Both entries go under the lock before the memory is freed, so other threads stop finding the
    // handle before it dangles.
    t.live.erase(hwnd);
    // widgetKey, not widget, because the QPointer may already be null once the widget is
    // destroyed.
    t.byWidget.erase(record->widgetKey);
  }
  // An object still attached (its window procedure was taken away before
  // the end, so it never saw WM_NCDESTROY) must not keep a dead handle.
  if (record->object && record->object->m_hWnd == hwnd) record->object->m_hWnd = nullptr;
  delete record;
}

int ClientHeight(const WindowRecord& r) {
  if (!r.widget) return 0;
  const int below = r.statusBar ? r.statusBar->height() : 0;
  // For example, a widget 300 high with clientTop 20 and a status bar 24 high gives 256; the
  // result is never below 0.
  return std::max(0, r.widget->height() - r.clientTop - below);
}

void PlaceBars(WindowRecord& r) {
  if (!r.widget) return;
  const QSize size = r.widget->size();
  if (r.menuBar) r.menuBar->resize(size.width(), r.clientTop);
  // The status bar is pinned to the bottom edge at full width: with height 300 and a bar 24 high
  // it goes to y 276.
  if (r.statusBar) r.statusBar->setGeometry(0, size.height() - r.statusBar->height(), size.width(), r.statusBar->height());
}

LRESULT OnWindowThread(HWND hwnd, const std::function<LRESULT()>& work) {
  DWORD threadId;
  if (!hwnd || !WindowThread(hwnd, &threadId)) return 0;
  // On the owning thread the work runs inline, with no queuing.
  if (threadId == GetCurrentThreadId()) return work();
  // Capturing work by reference holds because the caller waits for this call to finish.
  return CallOnThread(threadId, [hwnd, &work]() -> LRESULT {
    // The window may have gone while the call waited in the queue.
    DWORD owner;
    return WindowThread(hwnd, &owner) ? work() : 0;
  });
}

LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return OnWindowThread(hwnd, [=]() -> LRESULT {
    // The record is looked up again on the owning thread, because the window may have been deleted
    // or its procedure replaced since the call was made.
    WindowRecord* record = Record(hwnd);
    return record && record->proc ? record->proc(hwnd, message, wParam, lParam) : 0;
  });
}

}  // namespace ui
