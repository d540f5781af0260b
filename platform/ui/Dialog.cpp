#include "platform/ui/Dialog.h"

#include <QEventLoop>
#include <QWidget>

#include "platform/afx/Exception.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Window.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
  ON_COMMAND(IDOK, &CDialog::OnOK)
  ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  if (m_hWnd) ::DestroyWindow(m_hWnd);
}

HWND CDialog::CreateWindowFromTemplate(CWnd* parent) {
  const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
  if (!t || m_hWnd) return nullptr;
  HWND owner = parent ? parent->m_hWnd : nullptr;
  if (!owner) {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd != this) owner = app->m_pMainWnd->m_hWnd;
  }
  m_pfnSuper = &::DefWindowProc;  // what a dialog does with what it leaves alone
  const HWND hwnd = ui::CreateDialogWindow(*t, owner, this);
  if (!hwnd) {
    m_pfnSuper = nullptr;
    return nullptr;
  }
  SendMessage(WM_INITDIALOG, 0, 0);
  return hwnd;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  if (parent) m_pParentWnd = parent;
  m_bEnded = false;
  const HWND hwnd = CreateWindowFromTemplate(m_pParentWnd);
  if (!hwnd) return FALSE;
  const DialogTemplate* t = FindDialogTemplate(m_nIDTemplate);
  if (t->style & WS_VISIBLE && IsWindow(hwnd)) ShowWindow(SW_SHOW);
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  m_bEnded = false;
  m_nModalResult = -1;
  const HWND hwnd = CreateWindowFromTemplate(m_pParentWnd);
  if (!hwnd) return -1;
  if (!m_bEnded && IsWindow(hwnd)) {
    QWidget* widget = WidgetOfWindow(hwnd);
    // Modal: other windows of the program take no input until it ends.
    widget->setWindowModality(Qt::ApplicationModal);
    widget->show();
    QEventLoop loop;
    m_pModalLoop = &loop;
    if (!m_bEnded) loop.exec(QEventLoop::DialogExec);
    m_pModalLoop = nullptr;
  }
  if (m_hWnd) DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_bEnded = true;
  if (QWidget* widget = WidgetOfWindow(m_hWnd)) widget->hide();
  if (m_pModalLoop) m_pModalLoop->quit();
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  const BOOL setFocus = OnInitDialog();
  if (setFocus) {
    // The first control that takes the focus by tabbing gets it.
    if (QWidget* widget = WidgetOfWindow(m_hWnd)) {
      for (QWidget* child : widget->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->focusPolicy() & Qt::TabFocus && child->isEnabled()) {
          child->setFocus(Qt::TabFocusReason);
          break;
        }
      }
    }
  }
  return setFocus;
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();  // a field failed its check; the user has been told
    return FALSE;
  } catch (CException* e) {
    // Anything else (a control that failed to bind, say) is told here, so
    // that the caller, and a dialog's initialisation, can go on.
    ReportFrameworkException(e);
    return FALSE;
  }
  return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }
