// Replacing a control's window procedure in front of its own, as a control
// wrapper does when the dialog binds it, and putting it back.
#include <map>

#include "UiFixtures.h"

namespace ui_test {
namespace {

using Subclassing = UiTest;

std::vector<std::string> g_seen;

// Like a control wrapper: before the framework takes the window, it puts a
// procedure of its own in front of the control's, and on WM_DESTROY puts the
// control's back.
class HookingWnd : public CWnd {
 public:
  static std::map<HWND, HookingWnd*> s_map;
  WNDPROC m_pfnControlProc = nullptr;

 protected:
  void PreSubclassWindow() override {
    m_pfnControlProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
    s_map[m_hWnd] = this;
  }

  static LRESULT ControlWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    HookingWnd* self = s_map[hwnd];
    WNDPROC original = self->m_pfnControlProc;
    if (message == WM_CREATE) g_seen.push_back("create");
    if (message == WM_DESTROY) {
      g_seen.push_back("destroy");
      ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
      const bool restored = ::GetWindowLongPtr(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(original);
      g_seen.push_back(restored ? "restored" : "not restored");
      s_map.erase(hwnd);
    }
    return ::CallWindowProc(original, hwnd, message, wParam, lParam);
  }
};
std::map<HWND, HookingWnd*> HookingWnd::s_map;

TEST_F(Subclassing, ReplacedProcedureSeesCreateAndDestroyAndPutsTheOriginalBack) {
  g_seen.clear();
  FieldsDialog dialog(kControlDialog);
  ASSERT_TRUE(dialog.Create(kControlDialog));
  const HWND control = GetDlgItem(dialog.m_hWnd, kControl);
  const LONG_PTR original = GetWindowLongPtr(control, GWLP_WNDPROC);
  {
    HookingWnd hook;
    ASSERT_TRUE(hook.SubclassWindow(control));
    EXPECT_EQ(hook.m_pfnControlProc, reinterpret_cast<WNDPROC>(original));
    EXPECT_EQ(GetWindowLongPtr(control, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));
    // The framework's procedure passes what the object leaves alone on to the hook.
    SendMessage(control, WM_CREATE, 0, 0);
    EXPECT_EQ(g_seen, std::vector<std::string>{"create"});
    EXPECT_EQ(CWnd::FromHandlePermanent(control), &hook);
    dialog.DestroyWindow();
    EXPECT_EQ(hook.m_hWnd, nullptr);  // detached at the window's end
  }
  EXPECT_EQ(g_seen, (std::vector<std::string>{"create", "destroy", "restored"}));
}

TEST_F(Subclassing, ObjectGoingFirstLeavesTheWindowItsOwnProcedure) {
  FieldsDialog dialog;
  ASSERT_TRUE(dialog.Create(kFieldsDialog));
  const HWND button = GetDlgItem(dialog.m_hWnd, kGo);
  const LONG_PTR original = GetWindowLongPtr(button, GWLP_WNDPROC);
  {
    CWnd wrapper;
    ASSERT_TRUE(wrapper.SubclassWindow(button));
    CWnd second;
    EXPECT_FALSE(second.SubclassWindow(button));  // one object per window
  }
  EXPECT_EQ(GetWindowLongPtr(button, GWLP_WNDPROC), original);
  EXPECT_EQ(CWnd::FromHandlePermanent(button), nullptr);
  dialog.DestroyWindow();
}

}  // namespace
}  // namespace ui_test
