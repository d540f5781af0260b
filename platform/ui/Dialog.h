#pragma once
// CDialog: a window made from a dialog template, run modally (DoModal) or
// not (Create). Enter and Escape arrive as its OK and cancel commands; its
// fields move to and from its controls through DoDataExchange.
#include "platform/ui/Wnd.h"

class CDataExchange;
class QEventLoop;

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog until EndDialog; its result, or -1 when the dialog
  // could not be created.
  virtual INT_PTR DoModal();
  // Makes the dialog without running it (shown when its template says so).
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  // TRUE: controls to fields, with validation; FALSE: fields to controls.
  // FALSE when a field failed its check (the user has been told).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

 protected:
  virtual void DoDataExchange(CDataExchange* dx);
  virtual void OnOK();
  virtual void OnCancel();
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  HWND CreateWindowFromTemplate(CWnd* parent);

  QEventLoop* m_pModalLoop = nullptr;
  bool m_bEnded = false;
  int m_nModalResult = -1;

  DECLARE_MESSAGE_MAP()
};
