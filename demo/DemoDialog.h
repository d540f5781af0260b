#pragma once
// A small dialog that shows the window layer at work: it opens the serial
// line to the instrument, asks for the count so far, and shows the answer in
// a field and in a hosted control. Answers arrive on the port's reader
// thread and reach the dialog as a sent message.
#include "layout/SizePosWndCtrl.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "port/PortIO_Com.h"

constexpr UINT IDD_DEMO = 200;
constexpr UINT WM_DEMO_ANSWER = WM_USER + 2;
extern const DialogTemplate kDemoTemplate;

class CDemoDialog : public CDialog {
 public:
  CDemoDialog() : CDialog(IDD_DEMO) {}

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override {}
  void OnCancel() override {}
  void OnClose();
  void OnOpen();
  void OnQuery();
  void OnClosePort();
  void OnSize(UINT type, int cx, int cy);
  LRESULT OnAnswer(WPARAM code, LPARAM value);
  static int ReceiveAnswer(CPortIO* port, void* dialog);

  CPortIO_Com m_port;
  CWnd m_control;
  CSizePosWndCtrl m_layout;
  CString m_strPort = "/tmp/tessaly-com";
  CString m_strValue;
  int m_bKeepAsking = 0;

  DECLARE_MESSAGE_MAP()
};
