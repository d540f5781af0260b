#pragma once
// CWnd: a C++ object attached to a window. Messages reach it through the
// window's procedure (the framework's own, put in front of whatever the
// window had), then its message map, then the procedure it displaced.
#include "platform/afx/String.h"
#include "platform/ole/Variant.h"
#include "platform/ui/MessageMap.h"

struct IUnknown;
class CMenu;

using DISPID = LONG;

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object of a window: the attached one, or one the window keeps for
  // such calls until it is destroyed. Null for a null or dead handle.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);

  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Attaches to an existing window and puts the framework's procedure in
  // front of the window's own (which Default() then reaches).
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  UINT IsDlgButtonChecked(int id) const;
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  BOOL IsIconic() const;
  BOOL ShowWindow(int command);
  BOOL DestroyWindow();
  void SetWindowText(LPCTSTR text);
  CString GetWindowText() const;
  CWnd* SetFocus();
  HICON SetIcon(HICON icon, BOOL bigIcon);
  CMenu* GetSystemMenu(BOOL revert) const;
  // The window's menu bar, or null when it has none.
  CMenu* GetMenu() const;
  // The bar redraws itself when its items change; kept for callers that ask.
  void DrawMenuBar();
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // Queued for the window's thread; see ::PostMessage.
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  // WM_TIMER with the id every `elapse` ms, reaching OnTimer through
  // ON_WM_TIMER(); timerProc must be null. See ::SetTimer.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* timerProc);
  BOOL KillTimer(UINT_PTR id);

  // Calls a method or property of a hosted control by dispatch id. The
  // parameter list is a string of VT_ codes (VTS_I4, VTS_R8, VTS_BOOL,
  // VTS_BSTR) followed by the values; failures raise the framework's
  // exceptions. Only for windows that host a control.
  void InvokeHelper(DISPID dispid, WORD flags, VARTYPE returnType, void* result, const char* paramInfo, ...);
  IUnknown* GetControlUnknown() const;

  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // Runs before the framework's procedure goes in front of an existing window.
  virtual void PreSubclassWindow();
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void PostNcDestroy();
  // The default processing of the message being handled now.
  LRESULT Default();

  int OnCreate(void* createStruct);
  void OnDestroy();
  void OnClose();
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  HCURSOR OnQueryDragIcon();

  WNDPROC m_pfnSuper = nullptr;  // the procedure the framework's displaced

 private:
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  CurrentMessage m_current{};
};

// The framework's window procedure: hands messages to the attached CWnd.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Parameter codes of InvokeHelper.
#define VTS_NONE nullptr
#define VTS_I4 "\x03"
#define VTS_R8 "\x05"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
