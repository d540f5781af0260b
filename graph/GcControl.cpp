#include "graph/GcControl.h"

#include <map>

#include "graph/GcExceptions.h"
#include "platform/afx/Exception.h"
#include "platform/ui/Window.h"

namespace GC {

namespace {

// The control windows hooked by a CGcControl. Touched only on window threads
// from window procedures and the binding; never destroyed, so that a window
// that outlives static destruction still finds its way.
std::map<HWND, CGcControl*>& WindowMap() {
  static auto* map = new std::map<HWND, CGcControl*>;
  return *map;
}

}  // namespace

CGcControl::CGcControl(int interfaceMode) : m_interfaceMode(interfaceMode) {}

CGcControl::~CGcControl() {
  // The window outlives this object: take our procedure out of its chain,
  // which would otherwise reach a dead object.
  const HWND hwnd = m_hWnd;
  auto& map = WindowMap();
  if (auto it = map.find(hwnd); hwnd != nullptr && it != map.end() && it->second == this) {
    UnsubclassWindow();
    if (::GetWindowLongPtr(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&ControlWindowProc)) {
      ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnControlWndProc));
    }
    map.erase(hwnd);
  }
}

void CGcControl::CheckThread() { AfxThrowUserException(); }
void CGcControl::AttachControl() { AfxThrowUserException(); }
IUnknown* CGcControl::GetControlInterface(bool*) { AfxThrowUserException(); }
void CGcControl::DetachControl() { AfxThrowUserException(); }

void CGcControl::PreSubclassWindow() {
  const auto previous = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
  if (previous == nullptr) ThrowLastSystemError();
  m_pfnControlWndProc = previous;
  WindowMap()[m_hWnd] = this;
  AttachControl();
}

LRESULT CGcControl::ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& map = WindowMap();
  const auto it = map.find(hwnd);
  if (it == map.end()) return ::DefWindowProc(hwnd, message, wParam, lParam);
  CGcControl* control = it->second;
  const WNDPROC next = control->m_pfnControlWndProc;
  if (message == WM_CREATE) {
    control->AttachControl();
  } else if (message == WM_DESTROY) {
    control->DetachControl();
    if (::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(next)) == 0) ThrowLastSystemError();
    map.erase(hwnd);
  }
  return ::CallWindowProc(next, hwnd, message, wParam, lParam);
}

}  // namespace GC
