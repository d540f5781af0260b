#pragma once
// The record behind a window handle, and the process's table of them. A
// window is a Qt widget plus what the system's code expects of a window: an
// id, a parent, an owning thread, a replaceable window procedure and the C++
// object attached to it. Used inside the window layer only.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/WinDefs.h"

class CMenu;
class CWnd;
struct IUnknown;

namespace ui {

enum class WindowKind { Dialog, Button, CheckBox, Edit, Static, Icon, Control, StatusBar };

struct SystemMenuItem {
  UINT id;  // 0 for a separator
  QString text;
};

struct WindowRecord {
  WindowKind kind = WindowKind::Static;
  int id = 0;
  HWND parent = nullptr;
  DWORD threadId = 0;
  WNDPROC proc = nullptr;
  QPointer<QWidget> widget;
  const QObject* widgetKey = nullptr;    // the widget's address, for the table even after it is gone
  CWnd* object = nullptr;                 // attached permanently (subclassed or created by it)
  std::unique_ptr<CWnd> temporary;        // handed out by CWnd::FromHandle otherwise
  IUnknown* control = nullptr;            // a hosted control's object
  std::vector<HWND> children;             // in template (tab) order
  std::vector<SystemMenuItem> systemMenu; // dialogs with a system menu only
  bool hasSystemMenu = false;
  std::unique_ptr<CMenu> systemMenuObject;  // what GetSystemMenu hands out
  QPointer<QWidget> menuBar;                // a dialog's menu bar, above its client area
  std::unique_ptr<CMenu> menuObject;        // what GetMenu hands out
  int clientTop = 0;                        // the menu bar's height: where the client area begins
  QPointer<QWidget> statusBar;              // a dialog's status bar, below its client area
  std::map<UINT_PTR, std::unique_ptr<QTimer>> timers;  // by id; they stop when the record goes
  std::uint64_t serial = 0;                 // tells this window from a later one at the same address
  bool destroying = false;
  int defaultButtonId = 0;
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
};

// A new record in the table; its handle is the record's address.
HWND CreateRecord(WindowKind kind, int id, HWND parent, QWidget* widget, WNDPROC proc);
// The record of a live window, or null (also from other threads).
WindowRecord* Record(HWND hwnd);
// The thread a live window belongs to; false for a dead window. Any thread.
bool WindowThread(HWND hwnd, DWORD* threadId);
// The same, with the window's serial number: a record freed and another made
// at its address get different serials, so what was meant for the first
// never reaches the second.
bool WindowIdentity(HWND hwnd, DWORD* threadId, std::uint64_t* serial);
// The window of a widget, or null.
HWND WindowOfWidget(const QObject* widget);
// Forgets the record and frees it (the widget is the caller's business).
void DeleteRecord(HWND hwnd);

// The client area's height: the window's, less the menu bar above it and
// the status bar below it. Window thread.
int ClientHeight(const WindowRecord& r);
// Puts a dialog's menu bar and status bar where they belong for its size.
void PlaceBars(WindowRecord& r);

// Delivers a message through the window's procedure on the window's thread;
// from another thread the caller waits while the window's thread runs it.
LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs work on the window's thread and returns its result; at once when the
// caller is that thread. 0 when the window has gone.
LRESULT OnWindowThread(HWND hwnd, const std::function<LRESULT()>& work);

}  // namespace ui
