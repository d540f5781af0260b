#include "platform/ui/DataExchange.h"

#include <QCheckBox>
#include <QLineEdit>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/afx/Exception.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

namespace {

constexpr const char* kIntegerPrompt = "Please enter an integer.";

// Strict: optional blanks, an optional sign, digits, optional blanks; in range.
bool ParseInteger(const CString& text, int* value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(p, &end, 10);
  if (end == p || errno == ERANGE || n < INT_MIN || n > INT_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = static_cast<int>(n);
  return true;
}

}  // namespace

HWND CDataExchange::PrepareCtrl(int id) {
  HWND control = GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!control) AfxThrowInvalidArgException();
  m_hWndLastControl = control;
  m_bEditLastControl = false;
  return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND control = PrepareCtrl(id);
  m_bEditLastControl = true;
  return control;
}

void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl) {
    SetFocus(m_hWndLastControl);
    if (auto* edit = qobject_cast<QLineEdit*>(WidgetOfWindow(m_hWndLastControl)); edit && m_bEditLastControl)
      edit->selectAll();
  }
  AfxThrowUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;  // bound on the first exchange only
  HWND window = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(window)) AfxThrowInvalidArgException();
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    CString text;
    text.Format("%d", value);
    SetWindowText(control, text);
    return;
  }
  int parsed = 0;
  if (!ParseInteger(CWnd::FromHandle(control)->GetWindowText(), &parsed)) {
    AfxMessageBox(kIntegerPrompt, MB_ICONEXCLAMATION);
    dx->Fail();
  }
  value = parsed;
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  AfxMessageBox(kIntegerPrompt, MB_ICONEXCLAMATION);
  dx->Fail();  // the focus goes to the control the number came from
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = CWnd::FromHandle(control)->GetWindowText();
  else
    SetWindowText(control, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  auto* box = qobject_cast<QCheckBox*>(WidgetOfWindow(control));
  if (!box) AfxThrowInvalidArgException();
  if (dx->m_bSaveAndValidate)
    value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
  else
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}
