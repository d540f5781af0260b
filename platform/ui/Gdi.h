#pragma once
// Icons and painting: what a dialog needs to show its icon, and to draw it
// itself while minimised.
#include "platform/ui/WinDefs.h"

class CWnd;

// Icons are resources: an id names image files of one picture in several
// sizes, separated by ';' (files or Qt resource paths). A loaded icon lives
// until the program ends.
void RegisterIconResource(UINT id, const char* paths);
HICON LoadIconResource(UINT id);

// A painter on a window, valid during its WM_PAINT only; m_hDC is null
// otherwise (drawing then does nothing).
class CDC {
 public:
  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon);
};

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;
};

BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

namespace ui {
// Sets a window's big or small icon and returns the previous one.
HICON SetWindowIcon(HWND hwnd, WPARAM which, HICON icon);
// The window whose WM_PAINT is being delivered on this thread, or null.
HWND PaintingWindow();
class ScopedPaint {
 public:
  explicit ScopedPaint(HWND hwnd);
  ~ScopedPaint();
  ScopedPaint(const ScopedPaint&) = delete;
  ScopedPaint& operator=(const ScopedPaint&) = delete;

 private:
  HWND m_previous;
};
}  // namespace ui
