#pragma once
// CComboBox: a drop-down with an edit, made from a dialog template. Its
// window text is the edit's text (what DDX_Text exchanges); the list holds
// suggestions the operator may pick, which CBN_SELCHANGE tells the dialog.
// Window thread only.
#include "platform/afx/String.h"
#include "platform/ui/Wnd.h"

class CComboBox : public CWnd {
 public:
  // The new entry's index, or CB_ERR when the window is no combo box.
  int AddString(LPCTSTR text);
  void ResetContent();
  int GetCount() const;
  // The entry picked last, or CB_ERR.
  int GetCurSel() const;
  // The entry's text and its length, or CB_ERR for an index out of range.
  int GetLBText(int index, CString& text) const;
};
