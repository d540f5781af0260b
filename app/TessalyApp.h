#pragma once
// The application: prepares the process for a dialog that hosts a control,
// runs the main dialog modally, and ends when it ends.
#include "platform/ui/WinApp.h"

#include <string>

class CTessalyApp : public CWinApp {
 public:
  CTessalyApp() = default;
  BOOL InitInstance() override;

  // A spectrum file named on the command line, shown at start.
  std::string m_strFileToOpen;

  DECLARE_MESSAGE_MAP()
};
