#pragma once
// What the window-layer tests share: their dialog templates, a dialog with
// bindings and handlers that log, a small hosted control of the tests' own,
// and a fixture that answers message boxes and checks that no window is
// left behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/Thread.h"
#include "platform/ole/Guid.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"

namespace ui_test {

constexpr UINT kFieldsDialog = 901;
constexpr UINT kControlDialog = 902;
constexpr UINT kUnknownControlDialog = 903;
constexpr UINT kDefaultButtonDialog = 904;

enum : int { kGo = 10, kText = 11, kNumber = 12, kCheck = 13, kAfter = 14, kDisabled = 15, kControl = 20 };
constexpr UINT WM_PING = WM_USER + 5;

// {3B0F7C21-5A44-4E1B-8D0C-6F9A2E7B1C55}
inline constexpr CLSID CLSID_TestControl = {0x3B0F7C21u, 0x5A44, 0x4E1B, {0x8D, 0x0C, 0x6F, 0x9A, 0x2E, 0x7B, 0x1C, 0x55}};
// {3B0F7C21-5A44-4E1B-8D0C-6F9A2E7B1C56}
inline constexpr IID IID_ITestInner = {0x3B0F7C21u, 0x5A44, 0x4E1B, {0x8D, 0x0C, 0x6F, 0x9A, 0x2E, 0x7B, 0x1C, 0x56}};

// Registers the templates and the test control (once).
void RegisterTestResources();

struct BoxRecord {
  std::string text;
  UINT type;
  DWORD thread;
};

// Dialogs with fields, handlers and a log of what reached them.
class FieldsDialog : public CDialog {
 public:
  explicit FieldsDialog(UINT templateId = kFieldsDialog) : CDialog(templateId) {}

  CString m_strText = "hello";
  int m_nNumber = 5;
  int m_bCheck = 0;
  CString m_strAfter = "after";
  bool m_bKeepOnOk = false;
  bool m_bKeepOnCancel = false;
  std::vector<std::string> m_log;
  DWORD m_pingThread = 0;
  std::function<void()> m_onPing;
  bool m_bLogSizes = false;
  HICON m_paintIcon = nullptr;  // drawn at the top left corner by OnPaint when set

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose();
  void OnGo();
  void OnSysCommand(UINT id, LPARAM lParam);
  void OnSize(UINT type, int cx, int cy);
  void OnPaint();
  LRESULT OnPing(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};

// Waits in the event loop for something the loop itself brings (a posted
// message, a timer): Finish() ends the wait, which otherwise gives up after
// a guard time far beyond what any run takes.
class LoopWait {
 public:
  // True when finished (also before the call), false when the guard ran out.
  bool Run(int guardMs = 10000);
  void Finish();

 private:
  QEventLoop m_loop;
  bool m_finished = false;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the dialog modally; `steps` run inside its modal loop. A dialog
  // still open after the guard ends with -99, so a test cannot hang.
  static INT_PTR RunModal(CDialog& dialog, std::function<void()> steps);

  template <class T>
  static T* Child(CWnd& dialog, int id) {
    return qobject_cast<T*>(WidgetOfWindow(GetDlgItem(dialog.m_hWnd, id)));
  }

  std::vector<BoxRecord> m_boxes;
};

}  // namespace ui_test
