#pragma once
// The window functions the system's code calls on handles. Any thread may
// call them; work on a window is done on the window's own thread.
#include "platform/ui/WinDefs.h"

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message for the window's thread and returns at once; it is
// delivered later through the window's procedure, after those posted before
// it, unless the window has gone by then (see PostedMessages.h). FALSE with
// ERROR_INVALID_WINDOW_HANDLE for a dead window, with ERROR_NOT_ENOUGH_QUOTA
// while the window's thread has kPostedMessageQuota messages waiting.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// GWLP_WNDPROC replaces the window's procedure and returns the old one;
// 0 with ERROR_INVALID_WINDOW_HANDLE for a dead window or a null procedure.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);

BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// BST_CHECKED, BST_INDETERMINATE or BST_UNCHECKED (also for anything that is
// no check box).
UINT IsDlgButtonChecked(HWND dialog, int id);
// The frame in screen coordinates, as the window system reports it.
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
// The client area: (0, 0, width, height), below a menu bar.
BOOL GetClientRect(HWND hwnd, LPRECT rect);
// Between a window's client coordinates and the screen's.
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// For a child, x and y are in the parent's client area; for a top-level
// window, on the screen. cx and cy are the outer size, frame included.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL IsIconic(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command);
// Sends WM_DESTROY to the window and then to its children, then
// WM_NCDESTROY the other way round, and frees them.
BOOL DestroyWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
BOOL SetWindowText(HWND hwnd, LPCTSTR text);
int GetWindowText(HWND hwnd, char* buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
int GetSystemMetrics(int index);

// Sends the window WM_TIMER with the id every `elapse` ms (raised to
// USER_TIMER_MINIMUM) from its thread's event loop, until KillTimer or the
// window's end. Setting an id that runs restarts it with the new period.
// The id on success; 0 for a dead window (ERROR_INVALID_WINDOW_HANDLE), for
// id 0, which would read as failure, or for a timer procedure, which this
// layer does not call (both ERROR_INVALID_PARAMETER).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, void* timerProc);
// Stops the timer: no WM_TIMER for it arrives afterwards, not even one that
// was due. FALSE when the window has no such timer.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
