// What a window does with a message nobody handled.
#include <QWidget>

#include "platform/ui/Gdi.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ui::WindowRecord* r = ui::Record(hwnd);
  if (!r || !r->widget) return 0;
  QWidget* w = r->widget;
  switch (message) {
    case WM_CLOSE:
      // A dialog takes closing as its cancel command; other windows go.
      if (r->kind == ui::WindowKind::Dialog)
        SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      else
        DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: w->showMinimized(); break;
        case SC_MAXIMIZE: w->showMaximized(); break;
        case SC_RESTORE: w->showNormal(); break;
        default: break;  // moving and sizing belong to the window manager
      }
      return 0;
    case WM_SETICON: return reinterpret_cast<LRESULT>(ui::SetWindowIcon(hwnd, wParam, reinterpret_cast<HICON>(lParam)));
    default: return 0;
  }
}
