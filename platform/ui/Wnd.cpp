/*
 * Binds a C++ object to a window record and routes the window's messages to it. SubclassWindow
 * attaches the object and makes AfxWndProc the window's procedure, keeping the displaced one in
 * m_pfnSuper. AfxWndProc finds the attached object, records the message for Default() and calls
 * WindowProc. WindowProc tries the message map (FindEntry, walking base maps) and falls back to
 * DefWindowProc, meaning the displaced procedure or the system default. On WM_NCDESTROY the object
 * is detached and PostNcDestroy runs. The remaining members forward to the window API, hand out
 * menu objects, and drive a hosted control through its dispatch interface.
 */
#include "platform/ui/Wnd.h"

#include <cstdarg>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/Exception.h"
#include "platform/afx/OleDispatchException.h"
#include "platform/afx/OleException.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/Dispatch.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowRecord.h"

// Message maps ---------------------------------------------------------------

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // Only the terminating entry and no base map, so FindEntry finds nothing for a class without its
  // own map.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, WPARAM wParam) const {
  // The most derived map is searched first, then each base map through pfnGetBaseMap until it is
  // null, so a derived entry wins over a base entry for the same message.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    // Each entry array ends with an entry whose nMessage is 0.
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nMessage != 0; ++e) {
      if (e->nMessage != message) continue;
      // For WM_COMMAND both the notification code (high word) and the control id (low word) must
      // match: a wParam with id 1001 and code 0 matches only an entry with nID 1001 and nCode 0.
      // Other messages match on the message alone.
      if (message == WM_COMMAND && (e->nCode != HIWORD(wParam) || e->nID != LOWORD(wParam))) continue;
      return e;
    }
  }
  return nullptr;
}

// Attaching ------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // A window outlives its object only unhooked: it goes back to the
  // procedure it had before the object took it.
  if (ui::WindowRecord* r = ui::Record(m_hWnd); r && r->object == this) {
    if (m_pfnSuper) r->proc = m_pfnSuper;
    r->object = nullptr;
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  ui::WindowRecord* r = ui::Record(hwnd);
  // Unlike FromHandle, this never makes a temporary object; it returns null when no object is
  // attached.
  return r ? r->object : nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  ui::WindowRecord* r = ui::Record(hwnd);
  if (!r) return nullptr;
  if (r->object) return r->object;
  // One temporary per record, made on first need and reused; the record owns it, so the pointer
  // lives only as long as the window's record.
  if (!r->temporary) {
    r->temporary = std::make_unique<CWnd>();
    r->temporary->m_hWnd = hwnd;
  }
  return r->temporary.get();
}

BOOL CWnd::Attach(HWND hwnd) {
  ui::WindowRecord* r = ui::Record(hwnd);
  // Fails for a dead handle, a window that already has an object, or an object already attached
  // elsewhere.
  if (!r || r->object || m_hWnd) return FALSE;
  r->object = this;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (ui::WindowRecord* r = ui::Record(hwnd); r && r->object == this) r->object = nullptr;
  m_hWnd = nullptr;
  return hwnd;
}

void CWnd::PreSubclassWindow() {}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // Runs after Attach and before the procedure swap, so m_hWnd is set while the old procedure is
  // still in place.
  PreSubclassWindow();
  const auto old = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // A null previous procedure counts as failure and the attach is undone.
  if (!old) {
    Detach();
    return FALSE;
  }
  m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND item = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  // Objects attached with Attach alone have no m_pfnSuper, and the procedure is left as it is.
  if (m_pfnSuper) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// Messages -------------------------------------------------------------------

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only a permanently attached object receives messages; without one the system default handles
  // them.
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return ::DefWindowProc(hwnd, message, wParam, lParam);
  // The outer message is saved so that a message sent from inside a handler restores it
  // afterwards, and Default() in the outer handler still sees its own message.
  const CWnd::CurrentMessage saved = wnd->m_current;
  wnd->m_current = {message, wParam, lParam};
  LRESULT result = 0;
  try {
    result = wnd->WindowProc(message, wParam, lParam);
  } catch (CException* e) {
    // An exception during WM_CREATE yields -1, which fails the creation; any other message yields
    // 0.
    result = message == WM_CREATE ? -1 : 0;
    ReportFrameworkException(e);  // as every handler's caller would otherwise have to
  } catch (const std::exception& e) {
    result = message == WM_CREATE ? -1 : 0;
    AfxMessageBox(e.what(), MB_ICONHAND);
  }
  // PostNcDestroy may delete the object, so after it nothing touches wnd, and m_current is not
  // restored.
  if (message == WM_NCDESTROY) {
    wnd->m_pfnSuper = nullptr;
    wnd->Detach();
    wnd->PostNcDestroy();  // may delete the object
    return result;
  }
  wnd->m_current = saved;
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // With a displaced procedure the message goes there through CallWindowProc; otherwise to the
  // system default.
  if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    // WM_COMMAND goes through the virtual OnCommand so a derived class can take it first; a
    // handled command yields 0.
    if (!OnCommand(wParam, lParam)) return FALSE;
    *result = 0;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* entry = FindEntry(message, wParam);
  if (!entry) return FALSE;
  *result = entry->pfn(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_COMMAND, wParam);
  if (!entry) return FALSE;
  // A command handler's return value is discarded.
  entry->pfn(this, wParam, lParam);
  return TRUE;
}

void CWnd::PostNcDestroy() {}

// Uses the message AfxWndProc recorded; outside any message it holds the values from before the
// outermost one, initially all zero.
LRESULT CWnd::Default() { return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam); }

// These defaults ignore their parameters and pass the message being handled now to DefWindowProc.
int CWnd::OnCreate(void*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

// Window operations ------------------------------------------------------------

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }
void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }

CString CWnd::GetWindowText() const {
  const int length = ::GetWindowTextLength(m_hWnd);
  CString text;
  ::GetWindowText(m_hWnd, text.GetBuffer(length + 1), length + 1);
  text.ReleaseBuffer();
  return text;
}

// The previously focused window comes back through FromHandle, so it may be a temporary object.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  // Sent as a message so that the window's own handlers see WM_SETICON.
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

// revert is ignored. Null when the window has no system menu; otherwise one CMenu is made on first
// call and returned every time after.
CMenu* CWnd::GetSystemMenu(BOOL /*revert*/) const {
  ui::WindowRecord* r = ui::Record(m_hWnd);
  if (!r || !r->hasSystemMenu) return nullptr;
  if (!r->systemMenuObject) r->systemMenuObject = std::make_unique<CMenu>(m_hWnd);
  return r->systemMenuObject.get();
}

CMenu* CWnd::GetMenu() const {
  ui::WindowRecord* r = ui::Record(m_hWnd);
  return r ? r->menuObject.get() : nullptr;
}

void CWnd::DrawMenuBar() {
  // The menu bar is a widget, so it is updated on the window's thread.
  ui::OnWindowThread(m_hWnd, [this]() -> LRESULT {
    if (ui::WindowRecord* r = ui::Record(m_hWnd); r && r->menuBar) r->menuBar->update();
    return 0;
  });
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessage(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void* timerProc) { return ::SetTimer(m_hWnd, id, elapse, timerProc); }

BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

IUnknown* CWnd::GetControlUnknown() const {
  ui::WindowRecord* r = ui::Record(m_hWnd);
  return r ? r->control : nullptr;
}

void CWnd::InvokeHelper(DISPID dispid, WORD flags, VARTYPE returnType, void* result, const char* paramInfo, ...) {
  IUnknown* control = GetControlUnknown();
  // A window with no hosted control raises E_UNEXPECTED.
  if (!control) AfxThrowOleException(E_UNEXPECTED);
  IDispatch* dispatch = nullptr;
  HRESULT hr = control->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
  if (FAILED(hr)) AfxThrowOleException(hr);

  // Automation takes the arguments last first.
  std::vector<VARIANTARG> args;
  va_list list;
  va_start(list, paramInfo);
  // Each character of paramInfo is taken as a VARTYPE code, and a variadic value of the matching C
  // type is fetched. An unknown code adds an empty argument and consumes no value. A null
  // paramInfo (VTS_NONE) means no arguments.
  for (const char* p = paramInfo; p && *p; ++p) {
    VARIANTARG v;
    VariantInit(&v);
    switch (static_cast<VARTYPE>(*p)) {
      case VT_I4: v.vt = VT_I4; v.lVal = va_arg(list, LONG); break;
      case VT_R8: v.vt = VT_R8; v.dblVal = va_arg(list, double); break;
      case VT_BOOL: v.vt = VT_BOOL; v.boolVal = va_arg(list, BOOL) ? VARIANT_TRUE : VARIANT_FALSE; break;
      case VT_BSTR: v.vt = VT_BSTR; v.bstrVal = BstrFromUtf8(va_arg(list, const char*)); break;
      default: break;
    }
    // Inserting at the front reverses the order: for VTS_I4 VTS_BSTR, args holds the string first
    // and then the integer.
    args.insert(args.begin(), v);
  }
  va_end(list);
  DISPPARAMS params;
  params.rgvarg = args.empty() ? nullptr : args.data();
  params.cArgs = static_cast<UINT>(args.size());
  VARIANT out;
  VariantInit(&out);
  EXCEPINFO failure;
  UINT argumentError = 0;
  // There are no named arguments, and a result variant is passed only when a return value is
  // wanted.
  hr = dispatch->Invoke(dispid, GUID_NULL, 0, flags, &params, returnType == VT_EMPTY ? nullptr : &out, &failure,
                        &argumentError);
  dispatch->Release();
  // Clearing the arguments frees the strings that BstrFromUtf8 made.
  for (VARIANTARG& v : args) VariantClear(&v);
  // The description is copied before the EXCEPINFO strings are freed, then thrown as a dispatch
  // exception.
  if (hr == DISP_E_EXCEPTION) {
    const std::string description = Utf8FromBstr(failure.bstrDescription);
    SysFreeString(failure.bstrSource);
    SysFreeString(failure.bstrDescription);
    SysFreeString(failure.bstrHelpFile);
    AfxThrowOleDispatchException(failure.wCode, description.c_str(), failure.dwHelpContext);
  }
  if (FAILED(hr)) AfxThrowOleException(hr);
  if (returnType == VT_EMPTY || !result) {
    VariantClear(&out);
    return;
  }
  // A result of another type is coerced in place; if coercion fails, the variant is cleared and
  // the failure thrown.
  if (out.vt != returnType) {
    hr = VariantChangeType(&out, &out, 0, returnType);
    if (FAILED(hr)) {
      VariantClear(&out);
      AfxThrowOleException(hr);
    }
  }
  switch (returnType) {
    // No VariantClear here, so the reference the variant held goes to the caller.
    case VT_UNKNOWN: *static_cast<IUnknown**>(result) = out.punkVal; return;  // the reference passes to the caller
    case VT_DISPATCH: *static_cast<IDispatch**>(result) = out.pdispVal; return;
    case VT_I4: *static_cast<LONG*>(result) = out.lVal; return;
    case VT_R8: *static_cast<double*>(result) = out.dblVal; return;
    case VT_BOOL: *static_cast<BOOL*>(result) = out.boolVal != VARIANT_FALSE; return;
    // The string is copied into the CString before the variant is freed.
    case VT_BSTR: *static_cast<CString*>(result) = CStringFromBstr(out.bstrVal); VariantClear(&out); return;
    // Any other requested type throws DISP_E_BADVARTYPE.
    default: VariantClear(&out); AfxThrowOleException(DISP_E_BADVARTYPE);
  }
}
