#include "platform/ui/DataExchange.h"

#include <QCheckBox>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/afx/Exception.h"
#include "platform/ui/EditControl.h"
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

constexpr const char* kNumberPrompt = "Please enter a number.";

// Strict and the same in every locale: optional blanks, an optional sign, a
// decimal number with '.' as its point and an optional exponent, optional
// blanks. Not a number, infinity or a value beyond double's range fail.
bool ParseDouble(const CString& text, double* value) {
  const char* p = text;
  const char* end = p + text.GetLength();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\t')) --end;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '+' || *p == '-')) ++p;
  if (p == end || *p == '+' || *p == '-') return false;  // one sign at most
  double parsed = 0;
  const auto [last, error] = std::from_chars(p, end, parsed, std::chars_format::general);
  if (error != std::errc() || last != end || !std::isfinite(parsed)) return false;
  *value = negative ? -parsed : parsed;
  return true;
}

// The shortest text that reads back as the same double.
CString FormatDouble(double value) {
  char text[64];
  const auto [last, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? CString(text, static_cast<int>(last - text)) : CString();
}

CString FormatInteger(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// A number field: written with `format`; read with `parse`, or the user is
// told `prompt` and the exchange fails with the field left as it was.
template <class Number>
void ExchangeNumber(CDataExchange* dx, int id, Number& value, bool (*parse)(const CString&, Number*),
                    CString (*format)(Number), const char* prompt) {
  HWND control = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    SetWindowText(control, format(value));
    return;
  }
  Number parsed{};
  if (!parse(CWnd::FromHandle(control)->GetWindowText(), &parsed)) {
    AfxMessageBox(prompt, MB_ICONEXCLAMATION);
    dx->Fail();
  }
  value = parsed;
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
    if (m_bEditLastControl) ui::SelectEditText(WidgetOfWindow(m_hWndLastControl));
  }
  AfxThrowUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;  // bound on the first exchange only
  HWND window = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(window)) AfxThrowInvalidArgException();
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  ExchangeNumber(dx, id, value, &ParseInteger, &FormatInteger, kIntegerPrompt);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  AfxMessageBox(kIntegerPrompt, MB_ICONEXCLAMATION);
  dx->Fail();  // the focus goes to the control the number came from
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
  ExchangeNumber(dx, id, value, &ParseDouble, &FormatDouble, kNumberPrompt);
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum) {
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  const CString prompt = "Please enter a number between " + FormatDouble(minimum) + " and " + FormatDouble(maximum) + ".";
  AfxMessageBox(prompt, MB_ICONEXCLAMATION);
  dx->Fail();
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
