#pragma once
// CFileDialog: the Open and Save As boxes. The filter is in the resource
// form "Spectrum files (*.spe;*.n42)|*.spe;*.n42|All files (*.*)|*.*||"; the
// chosen filter comes back in m_ofn.nFilterIndex (1-based). On save, a name
// without an extension gets the chosen filter's, or else the default one.
// The box is the toolkit's own, not the desktop's, so that it behaves the
// same everywhere, offscreen included.
#include <functional>

#include "platform/afx/String.h"
#include "platform/ui/WinDefs.h"

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAME {
  DWORD Flags = 0;
  LPCTSTR lpstrInitialDir = nullptr;  // null: the current folder
  DWORD nFilterIndex = 1;             // 1-based, in and out
  LPCTSTR lpstrTitle = nullptr;       // null: "Open" or "Save As"
};

class CFileDialog {
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  virtual ~CFileDialog() = default;
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK with a chosen path, or IDCANCEL.
  virtual INT_PTR DoModal();

  CString GetPathName() const { return m_strPathName; }
  CString GetFileName() const;  // the name without its folder
  CString GetFileExt() const;   // the extension without its dot, or ""
  BOOL IsOpenDialog() const { return m_bOpenFileDialog; }
  CString GetDefExt() const { return m_strDefExt; }
  CString GetFilter() const { return m_strFilter; }

  // What the box was given or what an interceptor chose: sets the path as
  // the box would (the default extension added on save). For interceptors.
  void SetPathName(LPCTSTR path);

  OPENFILENAME m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  CString m_strDefExt;
  CString m_strFilter;
  CString m_strFileName;  // the name the box starts with
  CString m_strPathName;
  CWnd* m_pParentWnd;
};

// Tests answer file boxes themselves: the interceptor is called where the
// box would be shown, sets the path (SetPathName) and the filter index, and
// returns IDOK or IDCANCEL. An empty function removes it.
using FileDialogInterceptor = std::function<int(CFileDialog& dialog)>;
void SetFileDialogInterceptor(FileDialogInterceptor interceptor);
