#pragma once
// The exception an automation call raises when the called object reports a
// failure with a description of its own.
#include "platform/afx/Exception.h"
#include "platform/afx/String.h"
#include "platform/ole/HResult.h"

class COleDispatchException : public CException {
 public:
  COleDispatchException(LPCTSTR description, UINT helpId, WORD code);
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

  WORD m_wCode;
  SCODE m_scError = 0;
  CString m_strDescription;
  DWORD m_dwHelpContext;
};

[[noreturn]] void AfxThrowOleDispatchException(WORD code, LPCTSTR description, UINT helpId = 0);
