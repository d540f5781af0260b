#pragma once
// The application object: one global instance whose InitInstance runs the
// program. AfxWinMain, called from main(), sets up the window system and
// hands over to it.
#include <memory>

#include "platform/afx/String.h"
#include "platform/ui/MessageMap.h"

class CWnd;
namespace ui {
class Profile;
}

class CWinApp : public CCmdTarget {
 public:
  // Without a name of its own the application is named after its
  // executable's file name, without an extension.
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // Names the company of the settings; the profile stays in the
  // application's own folder, $XDG_CONFIG_HOME/Tessaly (see Profile.h).
  void SetRegistryKey(LPCTSTR key);

  // Profile settings. A null value removes the entry, a null entry the
  // section; a write returns FALSE when the file could not be replaced.
  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  // The default too for an entry that is not a whole decimal number.
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
  HICON LoadIcon(UINT id) const;
  // There is no help file behind the help command.
  void OnHelp();

  CWnd* m_pMainWnd = nullptr;
  const char* m_pszAppName = nullptr;
  const char* m_pszRegistryKey = nullptr;
  // The command line after the program's name, arguments separated by blanks.
  const char* m_lpCmdLine = "";

 private:
  ui::Profile& TheProfile();
  std::unique_ptr<ui::Profile> m_pProfile;

 public:

  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
// The application's name even before (or without) an application object.
const char* AfxGetAppName();

// Creates the window system from the command line, runs the application
// object's InitInstance and ExitInstance, and returns the exit code.
int AfxWinMain(int argc, char** argv);

// Hosting of controls by class id is always available; kept for the
// start-up sequence that asks for it.
void AfxEnableControlContainer();

struct INITCOMMONCONTROLSEX {
  DWORD dwSize;
  DWORD dwICC;
};
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
