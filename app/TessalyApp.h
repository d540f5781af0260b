#pragma once
// The application: prepares the process for a dialog that hosts a control,
// runs the main dialog modally, and ends when it ends.
#include "platform/ui/WinApp.h"

class CTessalyApp : public CWinApp {
 public:
  CTessalyApp() = default;
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};
