#pragma once
// View > Update Interval: how often the spectrum is read while the
// instrument counts, in seconds.
#include "app/Resource.h"
#include "platform/ui/Dialog.h"

class CIntervalDlg : public CDialog {
 public:
  explicit CIntervalDlg(CWnd* parent = nullptr) : CDialog(IDD_INTERVAL, parent) {}
  enum { IDD = IDD_INTERVAL };

  double m_dSeconds = 1.0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};
