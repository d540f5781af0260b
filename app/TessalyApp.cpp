/*
 * Initializes the common controls and control hosting, registers the resources, then runs the main
 * dialog modally; returning FALSE ends the application once it closes.
 */
#include "app/TessalyApp.h"

#include "app/Resource.h"
#include "app/TessalyDlg.h"

BEGIN_MESSAGE_MAP(CTessalyApp, CWinApp)
  AFX_ENTRY(WM_COMMAND, BN_CLICKED, ID_HELP, self->OnHelp(); return 0;)
END_MESSAGE_MAP()

BOOL CTessalyApp::InitInstance() {
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&init);
  CWinApp::InitInstance();
  AfxEnableControlContainer();
  SetRegistryKey("Local AppWizard-Generated Applications");
  RegisterTessalyResources();
  {
    CTessalyDlg dialog;
    // Set before DoModal, because OnInitDialog opens the file.
    dialog.m_strOpenAtStart = m_strFileToOpen;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
  }  // the dialog goes here: the port closes, its threads end
  return FALSE;
}
