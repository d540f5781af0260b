#include "platform/ui/WindowRecord.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "platform/kernel/Thread.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SendQueue.h"
#include "platform/ui/Wnd.h"

namespace ui {
namespace {

// Which records are alive, readable from any thread. A record's contents
// belong to its window thread; other threads only learn its thread here.
struct Table {
  std::mutex lock;
  std::unordered_map<HWND, DWORD> threadOf;
  std::unordered_map<const QObject*, HWND> byWidget;
};

Table& TheTable() {
  static auto* table = new Table;
  return *table;
}

}  // namespace

bool WindowThread(HWND hwnd, DWORD* threadId) {
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  auto it = t.threadOf.find(hwnd);
  if (it == t.threadOf.end()) return false;
  *threadId = it->second;
  return true;
}

HWND CreateRecord(WindowKind kind, int id, HWND parent, QWidget* widget, WNDPROC proc) {
  BecomeWindowThread();
  auto* record = new WindowRecord;
  record->kind = kind;
  record->id = id;
  record->parent = parent;
  record->threadId = GetCurrentThreadId();
  record->proc = proc;
  record->widget = widget;
  record->widgetKey = widget;
  HWND hwnd = reinterpret_cast<HWND>(record);
  Table& t = TheTable();
  std::lock_guard guard(t.lock);
  t.threadOf[hwnd] = record->threadId;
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
    t.threadOf.erase(hwnd);
    t.byWidget.erase(record->widgetKey);
  }
  // An object still attached (its window procedure was taken away before
  // the end, so it never saw WM_NCDESTROY) must not keep a dead handle.
  if (record->object && record->object->m_hWnd == hwnd) record->object->m_hWnd = nullptr;
  delete record;
}

LRESULT OnWindowThread(HWND hwnd, const std::function<LRESULT()>& work) {
  DWORD threadId;
  if (!hwnd || !WindowThread(hwnd, &threadId)) return 0;
  if (threadId == GetCurrentThreadId()) return work();
  return CallOnThread(threadId, [hwnd, &work]() -> LRESULT {
    // The window may have gone while the call waited in the queue.
    DWORD owner;
    return WindowThread(hwnd, &owner) ? work() : 0;
  });
}

LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return OnWindowThread(hwnd, [=]() -> LRESULT {
    WindowRecord* record = Record(hwnd);
    return record && record->proc ? record->proc(hwnd, message, wParam, lParam) : 0;
  });
}

}  // namespace ui
