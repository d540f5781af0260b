#pragma once
// Moving a dialog's fields to and from its controls. A field that fails its
// check when read from its control stops the exchange: the user is told, the
// control gets the focus, and the later fields are left as they were.
#include "platform/afx/String.h"
#include "platform/ui/WinDefs.h"

class CWnd;

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  BOOL m_bSaveAndValidate;  // TRUE: controls to fields
  CWnd* m_pDlgWnd;

  // The control with this id (remembered for Fail); raises the invalid-argument
  // exception when the dialog has none.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Focuses the last prepared control and ends the exchange.
  [[noreturn]] void Fail();

 private:
  HWND m_hWndLastControl = nullptr;
  bool m_bEditLastControl = false;
};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// A decimal number, read and written the same in every locale ('.' as the
// point, an optional exponent); written as the shortest text that reads
// back as the same value. Text that is no finite number fails the exchange
// with "Please enter a number.".
void DDX_Text(CDataExchange* dx, int id, double& value);
void DDX_Check(CDataExchange* dx, int id, int& value);

// Checks a number just read from its control against [minimum, maximum]; one
// outside fails as a text that is no integer does, with the same prompt.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
// The same for a decimal number; the prompt names the range.
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum);
