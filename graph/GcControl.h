#pragma once
// A hosted control's window seen through the framework. When the dialog
// binds the window to this object, a procedure of ours goes in front of the
// control's own, so that the object attaches to the control when its window
// is created and lets go of it when the window is destroyed, even when that
// happens before the object itself goes.
#include "platform/ui/Wnd.h"

namespace GC {

class CGcControl : public CWnd {
 public:
  // mode: how the control's interface is held (see CGcInterface).
  explicit CGcControl(int interfaceMode);
  ~CGcControl() override;

  // A subclass knows its control; here each raises the user exception.
  virtual void CheckThread();
  virtual void AttachControl();
  virtual IUnknown* GetControlInterface(bool* mustRelease);
  virtual void DetachControl();

 protected:
  // Puts ControlWindowProc in front of the window's procedure, then attaches.
  void PreSubclassWindow() override;

  static LRESULT ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  WNDPROC m_pfnControlWndProc = nullptr;
  int m_interfaceMode;
};

}  // namespace GC
