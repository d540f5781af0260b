/*
 * Builds the demonstration dialog from an in-memory template and drives a serial line through it.
 * Open reads the path from the edit field, opens the port and installs ReceiveAnswer as its reader
 * callback. Query writes one 8-byte command record. ReceiveAnswer runs on the port's reader
 * thread, reads one 8-byte answer and sends WM_DEMO_ANSWER, so OnAnswer runs on the window thread.
 * OnAnswer puts the value in the edit field and passes it to the hosted control by dispatch id 1.
 */
#include "demo/DemoDialog.h"

#include <cstdint>
#include <cstring>

#include "demo/DemoControl.h"
#include "platform/ole/Dispatch.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

namespace {
// Ids shared by the template items, the message map and data exchange; the template's -1 item is
// the caption text, which needs no id.
enum : int { kOpen = 1001, kPort = 1002, kClose = 1003, kQuery = 1004, kValue = 1005, kKeep = 1006, kPanel = 1000 };
constexpr UINT kIconId = 128;
constexpr UINT kAboutCommand = 16;
}  // namespace

// Query starts disabled; only a successful OnOpen enables it. The panel item is created from the
// control's class id string.
const DialogTemplate kDemoTemplate = {
    "Tessaly - window layer demonstration", 300, 130, "MS Shell Dlg", 8,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_VISIBLE, WS_EX_APPWINDOW,
    {
        {kOpen, DialogItemKind::PushButton, "Open", 7, 7, 50, 14, WS_TABSTOP},
        {kPort, DialogItemKind::Edit, nullptr, 62, 8, 110, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {kClose, DialogItemKind::PushButton, "Close", 7, 25, 50, 14, WS_TABSTOP},
        {kQuery, DialogItemKind::PushButton, "Query", 7, 50, 50, 14, WS_TABSTOP | WS_DISABLED},
        {kValue, DialogItemKind::Edit, nullptr, 62, 51, 60, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
        {kKeep, DialogItemKind::AutoCheckBox, "Ask right after Open", 7, 72, 120, 12, WS_TABSTOP},
        {kPanel, DialogItemKind::Control, DEMO_CONTROL_CLSID, 180, 7, 113, 116, WS_TABSTOP},
        {-1, DialogItemKind::Text, "Start the simulator, open its line, and ask.", 7, 112, 170, 10, SS_NOPREFIX},
    }};

// WM_DEMO_ANSWER is the message ReceiveAnswer sends from the reader thread.
BEGIN_MESSAGE_MAP(CDemoDialog, CDialog)
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_BN_CLICKED(kOpen, &CDemoDialog::OnOpen)
  ON_BN_CLICKED(kClose, &CDemoDialog::OnClosePort)
  ON_BN_CLICKED(kQuery, &CDemoDialog::OnQuery)
  ON_MESSAGE(WM_DEMO_ANSWER, &CDemoDialog::OnAnswer)
END_MESSAGE_MAP()

BOOL CDemoDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The system menu gains a separator and an entry with command id 16.
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, kAboutCommand, "&About the demonstration...");
  }
  // The same icon is used for the large and small slots; it is null when there is no application
  // object.
  HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(kIconId) : nullptr;
  SetIcon(icon, TRUE);
  SetIcon(icon, FALSE);
  // The parent must be set before OnSize repositions anything. The panel is the only entry, so
  // resizing moves only the panel.
  m_layout.m_pParent = this;
  m_layout.AddControl(kPanel, 0, 0, 1, 1);
  // A path on the command line names the line; "--open" opens it and asks
  // at once (for unattended runs).
  const char* commandLine = AfxGetApp() ? AfxGetApp()->m_lpCmdLine : "";
  // The path runs from the first '/' up to the next space or the end. For example, "--open
  // /tmp/line x" gives "/tmp/line". UpdateData(FALSE) puts it in the edit field, where OnOpen
  // reads it back.
  if (const char* path = std::strchr(commandLine, '/')) {
    const char* end = std::strchr(path, ' ');
    m_strPort = CString(path, end ? static_cast<int>(end - path) : static_cast<int>(std::strlen(path)));
    UpdateData(FALSE);
  }
  // The checkbox is set in the window first, because OnOpen's UpdateData(TRUE) reloads
  // m_bKeepAsking from it.
  if (std::strstr(commandLine, "--open")) {
    m_bKeepAsking = 1;
    UpdateData(FALSE);
    OnOpen();
  }
  return TRUE;
}

// Binds the panel window to m_control, which InvokeHelper needs. The other fields flow to or from
// the controls, as UpdateData's argument selects.
void CDemoDialog::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, kPanel, m_control);
  DDX_Text(dx, kPort, m_strPort);
  DDX_Text(dx, kValue, m_strValue);
  DDX_Check(dx, kKeep, m_bKeepAsking);
}

// OnOK and OnCancel are empty, so Enter and Esc do not end the dialog. This handler closes the
// port, then ends the dialog through the base class.
void CDemoDialog::OnClose() {
  m_port.Close();
  CDialog::OnCancel();
}

void CDemoDialog::OnOpen() {
  // Reads the path and the checkbox from the controls before they are used.
  UpdateData(TRUE);
  if (!m_port.Open(m_strPort)) {
    AfxMessageBox("Open com error", MB_ICONHAND);
    GetDlgItem(kQuery)->EnableWindow(FALSE);
    return;
  }
  // Installed only after a successful open, with the dialog as the user pointer ReceiveAnswer
  // casts back.
  m_port.SetRxHandler(&CDemoDialog::ReceiveAnswer, this, nullptr, nullptr);
  GetDlgItem(kQuery)->EnableWindow(TRUE);
  if (m_bKeepAsking) OnQuery();
}

void CDemoDialog::OnClosePort() {
  m_port.Close();
  GetDlgItem(kQuery)->EnableWindow(FALSE);
}

void CDemoDialog::OnQuery() {
  // Two 32-bit words, so sizeof gives 8 bytes. The answer comes back later, through ReceiveAnswer.
  const std::int32_t command[2] = {9, 0};
  m_port.Write(command, sizeof command);
}

void CDemoDialog::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // Each registered entry is placed again against the new client size.
  for (int i = 0; i < m_layout.m_arrData.GetSize(); ++i) m_layout.RepositionControl(i, cx, cy);
}

// On the reader thread: one answer record, handed to the window thread.
int CDemoDialog::ReceiveAnswer(CPortIO* port, void* user) {
  auto* dialog = static_cast<CDemoDialog*>(user);
  std::int32_t record[2];
  // Waits for exactly 8 bytes, with 2000 as the timeout argument. On failure nothing is sent to
  // the dialog, and 0 is returned in either case.
  if (!port->ReadExact(record, sizeof record, 2000)) return 0;
  // SendMessage blocks this thread until the window thread has run OnAnswer. The first word goes
  // as the code and the second as the value.
  dialog->SendMessage(WM_DEMO_ANSWER, static_cast<WPARAM>(record[0]), record[1]);
  return 0;
}

LRESULT CDemoDialog::OnAnswer(WPARAM code, LPARAM value) {
  // Any code other than 10 is only reported; for example, code 3 shows "The instrument answered
  // 3".
  if (static_cast<std::int32_t>(code) != 10) {
    CString text;
    text.Format("The instrument answered %d", static_cast<int>(static_cast<std::int32_t>(code)));
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return 0;
  }
  m_strValue.Format("%d", static_cast<int>(value));
  // This also writes the port path and checkbox members back to their controls.
  UpdateData(FALSE);
  // Calls dispatch id 1 as a method with one 4-byte integer and no result.
  m_control.InvokeHelper(DISPID_DEMO_SETVALUE, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I4, static_cast<LONG>(value));
  return 0;
}
