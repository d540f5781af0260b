// tessaly-demo: the window layer's demonstration, to be run beside the
// instrument simulator until the application itself is there.
#include "demo/DemoControl.h"
#include "demo/DemoDialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/WinApp.h"

class CDemoApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&init);
    CWinApp::InitInstance();
    AfxEnableControlContainer();
    RegisterIconResource(128, ":/tessaly/tessaly-16.png;:/tessaly/tessaly-32.png;:/tessaly/tessaly-48.png;"
                              ":/tessaly/tessaly-256.png");
    RegisterDialogTemplate(IDD_DEMO, &kDemoTemplate);
    RegisterDemoControl();
    CDemoDialog dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
  }
};

CDemoApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
