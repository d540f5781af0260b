#pragma once
// The About box, opened from the main dialog's system menu.
#include "app/Resource.h"
#include "platform/ui/Dialog.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
  enum { IDD = IDD_ABOUTBOX };
};
