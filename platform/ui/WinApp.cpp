/*
 * Sets up the one application object and the start-up path. AfxWinMain prepares a runtime
 * directory when the environment names none, builds the Qt application, makes the current thread
 * the window thread, and then runs the registered object's InitInstance and ExitInstance. The
 * constructor records each new CWinApp as the global that AfxGetApp returns, and the destructor
 * clears it only while it still points at that object. Profile reads and writes go through one
 * profile object, created at the default path on first use.
 */
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <cerrno>
#include <climits>
#include <optional>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ole/ComInit.h"
#include "platform/ui/Gdi.h"
#include "platform/ui/Profile.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/SendQueue.h"

namespace {

// Each CWinApp constructor overwrites this, so the last one constructed is the one AfxGetApp
// returns.
CWinApp* g_app = nullptr;

// Computed once and kept in static storage, so the c_str pointer handed to m_pszAppName stays
// valid. Only the last extension is cut, and only when the dot is not the first character:
// "tool.bin" becomes "tool", ".hidden" stays whole.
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

// Does nothing when XDG_RUNTIME_DIR is already set. chmod follows mkdir because mkdir's mode is
// reduced by the umask and is not applied at all to a directory that already exists. setenv does
// not overwrite.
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

// Created on the first profile call, not in the constructor.
ui::Profile& CWinApp::TheProfile() {
  if (!m_pProfile) m_pProfile = std::make_unique<ui::Profile>(ui::Profile::DefaultPath());
  return *m_pProfile;
}

// A null section or entry returns the default without touching the profile. The stored value is
// copied with its byte length.
CString CWinApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
  if (!section || !entry) return CString(defaultValue);
  const std::optional<std::string> value = TheProfile().Get(section, entry);
  return value ? CString(value->data(), static_cast<int>(value->size())) : CString(defaultValue);
}

BOOL CWinApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  if (!section) return FALSE;
  return TheProfile().Write(section, entry, value) ? TRUE : FALSE;
}

// Accepts INT_MIN..UINT_MAX, so both signed and unsigned spellings fit the UINT result. "42" gives
// 42, "-1" gives 0xFFFFFFFF, "12abc" gives the default because parsing stops before the end, and
// "" gives the default.
UINT CWinApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  if (!section || !entry) return static_cast<UINT>(defaultValue);
  const std::optional<std::string> value = TheProfile().Get(section, entry);
  if (!value || value->empty()) return static_cast<UINT>(defaultValue);
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(value->c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < INT_MIN || number > UINT_MAX) return static_cast<UINT>(defaultValue);
  return static_cast<UINT>(number);
}

// Stores decimal text that GetProfileInt reads back. A null entry removes the section, as in
// WriteProfileString.
BOOL CWinApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  return WriteProfileString(section, entry, std::to_string(value).c_str());
}

// Clears the global only if no later CWinApp has replaced it.
CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
void CWinApp::SetRegistryKey(LPCTSTR key) { m_pszRegistryKey = key; }
HICON CWinApp::LoadIcon(UINT id) const { return LoadIconResource(id); }
void CWinApp::OnHelp() {}

CWinApp* AfxGetApp() { return g_app; }

// Falls back to the executable's name when there is no object or it has no name.
const char* AfxGetAppName() {
  if (g_app && g_app->m_pszAppName) return g_app->m_pszAppName;
  return ExecutableName().c_str();
}

// The runtime directory must exist before QApplication starts. Closing the last window does not
// quit the application by itself. With no application object the exit code is 1. The command line
// is static so m_lpCmdLine stays valid; argv {"prog","-a","b"} gives "-a b".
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

// Checks only dwSize; dwICC is not looked at.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
