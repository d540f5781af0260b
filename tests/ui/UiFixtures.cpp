/*
 * Gives the window-layer tests their shared setup: four dialog templates and a hosted test control
 * are registered once, under the ids from the header. FieldsDialog binds four fields through data
 * exchange and appends a line to m_log from each handler, so a test can check which handlers ran
 * and in what order. UiTest registers those resources and routes every message box into m_boxes in
 * SetUp, and in TearDown fails if any top-level window other than a menu is left. LoopWait and
 * RunModal run event loops under a guard timer, so a stuck wait ends instead of hanging the test.
 */
#include "UiFixtures.h"

#include <QFrame>

#include "platform/ole/ClassRegistry.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/Dispatch.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/HostedControlObject.h"

namespace ui_test {
namespace {

// The only template with WS_VISIBLE in its style; its last button starts disabled.
const DialogTemplate kFields = {
    "Fields", 200, 120, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, 0,
    {
        {kGo, DialogItemKind::PushButton, "Go", 10, 10, 50, 14, WS_TABSTOP},
        {kText, DialogItemKind::Edit, nullptr, 70, 10, 60, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {kNumber, DialogItemKind::Edit, nullptr, 70, 30, 60, 12, WS_TABSTOP | WS_BORDER | ES_NUMBER},
        {kCheck, DialogItemKind::AutoCheckBox, "Check", 10, 30, 50, 12, WS_TABSTOP},
        {kAfter, DialogItemKind::Edit, nullptr, 70, 50, 60, 12, WS_TABSTOP | WS_BORDER},
        {kDisabled, DialogItemKind::PushButton, "Off", 10, 50, 50, 14, WS_TABSTOP | WS_DISABLED},
    }};

const DialogTemplate kWithControl = {
    "Control", 200, 120, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0,
    {
        {kGo, DialogItemKind::PushButton, "Go", 10, 10, 50, 14, WS_TABSTOP},
        {kControl, DialogItemKind::Control, "{3B0F7C21-5A44-4E1B-8D0C-6F9A2E7B1C55}", 70, 10, 120, 100, WS_TABSTOP,
         "state-of-the-control"},
    }};

// Its class id is not one that RegisterTestResources registers.
const DialogTemplate kUnknownControl = {
    "Unknown", 100, 60, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION, 0,
    {{kControl, DialogItemKind::Control, "{00000000-1111-2222-3333-444444444444}", 5, 5, 50, 50, 0}}};

const DialogTemplate kDefaultButton = {
    "Default", 150, 60, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
    {
        {kText, DialogItemKind::Edit, nullptr, 10, 10, 60, 12, WS_TABSTOP | WS_BORDER},
        {kGo, DialogItemKind::DefPushButton, "Go", 80, 10, 50, 14, WS_TABSTOP},
    }};

// The tests' own hosted control: a frame, and an object that answers
// dispatch id 2000 with an inner object and 7 with twice its argument.
class TestControl final : public CHostedControlObject {
 public:
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* failure,
                 UINT*) override {
    switch (id) {
      case 2000:
        // The inner object is this same object, handed out with a reference for the caller, which
        // is why AddRef follows.
        result->vt = VT_UNKNOWN;
        result->punkVal = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
      case 7:
        // Exactly one VT_I4 argument is accepted, so an argument of 21 gives 42; any other
        // argument list gives DISP_E_TYPEMISMATCH.
        if (!params || params->cArgs != 1 || params->rgvarg[0].vt != VT_I4) return DISP_E_TYPEMISMATCH;
        result->vt = VT_I4;
        result->lVal = params->rgvarg[0].lVal * 2;
        return S_OK;
      case 99:
        // The description goes back through the caller's EXCEPINFO along with DISP_E_EXCEPTION.
        failure->bstrDescription = BstrFromUtf8("the control refused");
        return DISP_E_EXCEPTION;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }
  QWidget* CreateControlWindow(QWidget* parent, const char* state) override {
    auto* frame = new QFrame(parent);
    // The state string becomes the frame's object name, empty for null, so a test can see which
    // state the window was made from.
    frame->setObjectName(QString::fromUtf8(state ? state : ""));
    frame->setFrameShape(QFrame::Box);
    return frame;
  }

 private:
  // Only IID_ITestInner is answered here, with the same object that dispatch id 2000 returns.
  void* FindInterface(REFIID iid) override { return iid == IID_ITestInner ? static_cast<IDispatch*>(this) : nullptr; }
};

}  // namespace

void RegisterTestResources() {
  // Every SetUp calls this, but the static's initializer runs the registrations on the first call
  // only.
  static const bool once = [] {
    RegisterDialogTemplate(kFieldsDialog, &kFields);
    RegisterDialogTemplate(kControlDialog, &kWithControl);
    RegisterDialogTemplate(kUnknownControlDialog, &kUnknownControl);
    RegisterDialogTemplate(kDefaultButtonDialog, &kDefaultButton);
    RegisterClassFactory(CLSID_TestControl, &CHostedControlObject::Create<TestControl>);
    return true;
  }();
  (void)once;
}

BEGIN_MESSAGE_MAP(FieldsDialog, CDialog)
  ON_WM_CLOSE()
  ON_WM_SYSCOMMAND()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_BN_CLICKED(kGo, &FieldsDialog::OnGo)
  ON_MESSAGE(WM_PING, &FieldsDialog::OnPing)
END_MESSAGE_MAP()

void FieldsDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // Returns before the bindings, which would look for edits and a checkbox that the other
  // templates lack.
  if (GetDlgItem(kText) == nullptr) return;  // templates without the fields
  DDX_Text(dx, kText, m_strText);
  DDX_Text(dx, kNumber, m_nNumber);
  DDX_Check(dx, kCheck, m_bCheck);
  DDX_Text(dx, kAfter, m_strAfter);
}

void FieldsDialog::OnOK() {
  m_log.push_back("OnOK");
  // With m_bKeepOnOk set the dialog stays open, but the call is still logged.
  if (!m_bKeepOnOk) CDialog::OnOK();
}

void FieldsDialog::OnCancel() {
  m_log.push_back("OnCancel");
  if (!m_bKeepOnCancel) CDialog::OnCancel();
}

void FieldsDialog::OnClose() {
  m_log.push_back("OnClose");
  // As a result, m_bKeepOnCancel cannot keep the dialog open against a close.
  CDialog::OnCancel();  // the framework's own, not the override
}

void FieldsDialog::OnGo() { m_log.push_back("Go"); }

void FieldsDialog::OnSysCommand(UINT id, LPARAM lParam) {
  m_log.push_back("SysCommand " + std::to_string(id));
  // Id 16 is logged but not passed to the framework; every other id gets the default handling.
  if (id != 16) CDialog::OnSysCommand(id, lParam);
}

void FieldsDialog::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  if (m_bLogSizes) m_log.push_back("Size " + std::to_string(type) + " " + std::to_string(cx) + " " + std::to_string(cy));
}

void FieldsDialog::OnPaint() {
  // Without an icon the framework paints as usual; with one, only the icon is drawn.
  if (!m_paintIcon) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  dc.DrawIcon(0, 0, m_paintIcon);
}

LRESULT FieldsDialog::OnPing(WPARAM wParam, LPARAM lParam) {
  // Records the handling thread before the hook runs.
  m_pingThread = GetCurrentThreadId();
  if (m_onPing) m_onPing();
  // The reply is the sum of the two parameters: wParam 3 with lParam 4 gives 7.
  return static_cast<LRESULT>(wParam) + lParam;
}

void UiTest::SetUp() {
  RegisterTestResources();
  // Each box is answered IDOK at once, and its text, type and calling thread are kept.
  SetMessageBoxInterceptor([this](const CString& text, UINT type) {
    m_boxes.push_back({static_cast<const char*>(text), type, GetCurrentThreadId()});
    return IDOK;
  });
}

void UiTest::TearDown() {
  // Cleared first because the interceptor captures this fixture.
  SetMessageBoxInterceptor({});
  // Lets pending events run before the windows are counted.
  QApplication::processEvents();
  // Every window a test made is gone with its dialog object.
  int windows = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (!w->inherits("QMenu")) ++windows;
  EXPECT_EQ(windows, 0) << "windows left behind";
}

bool LoopWait::Run(int guardMs) {
  // A Finish before Run would quit a loop that is not yet running, so the flag answers instead.
  if (m_finished) return true;
  QTimer guard;
  guard.setSingleShot(true);
  // The guard exits with 1 and Finish's quit gives 0, so the return value tells a timeout from a
  // finish.
  QObject::connect(&guard, &QTimer::timeout, &m_loop, [this] { m_loop.exit(1); });
  guard.start(guardMs);
  return m_loop.exec() == 0;
}

void LoopWait::Finish() {
  m_finished = true;
  m_loop.quit();
}

INT_PTR UiTest::RunModal(CDialog& dialog, std::function<void()> steps) {
  // The zero-delay timer fires inside DoModal's loop, so the steps run while the dialog is modal.
  QTimer::singleShot(0, [steps = std::move(steps)] { steps(); });
  QTimer guard;
  guard.setSingleShot(true);
  // The guard lives until DoModal returns; if it fires first, the dialog ends with -99.
  QObject::connect(&guard, &QTimer::timeout, [&dialog] { dialog.EndDialog(-99); });
  guard.start(10000);
  return dialog.DoModal();
}

}  // namespace ui_test
