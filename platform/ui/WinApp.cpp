#include "platform/ui/WinApp.h"

#include <QApplication>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ole/ComInit.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/SendQueue.h"

namespace {

CWinApp* g_app = nullptr;

std::string& ExecutableName() {
  static std::string name = [] {
    std::string n = program_invocation_short_name ? program_invocation_short_name : "";
    const auto dot = n.rfind('.');
    if (dot != std::string::npos && dot > 0) n.erase(dot);
    return n;
  }();
  return name;
}

}  // namespace

void EnsureRuntimeDirectory() {
  if (std::getenv("XDG_RUNTIME_DIR")) return;
  const std::string dir = "/tmp/tessaly-runtime-" + std::to_string(::getuid());
  ::mkdir(dir.c_str(), 0700);
  ::chmod(dir.c_str(), 0700);
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 0);
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
void CWinApp::SetRegistryKey(LPCTSTR key) { m_pszRegistryKey = key; }
HICON CWinApp::LoadIcon(UINT id) const { return LoadIconResource(id); }
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_app; }

const char* AfxGetAppName() {
  if (g_app && g_app->m_pszAppName) return g_app->m_pszAppName;
  return ExecutableName().c_str();
}

int AfxWinMain(int argc, char** argv) {
  EnsureRuntimeDirectory();
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ui::BecomeWindowThread();
  CWinApp* app = AfxGetApp();
  if (!app) return 1;
  if (!app->m_pszAppName) app->m_pszAppName = ExecutableName().c_str();
  static std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine.append(i > 1 ? " " : "").append(argv[i]);
  app->m_lpCmdLine = commandLine.c_str();
  app->InitInstance();
  return app->ExitInstance();
}

// Hosting controls needs the object layer on the window thread: the graph
// wrappers register the control's interfaces in the global interface table.
void AfxEnableControlContainer() { CoInitialize(nullptr); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
