#pragma once
// A failed object call, carried as its HRESULT.
#include "platform/afx/Exception.h"
#include "platform/ole/HResult.h"

class COleException : public CException {
 public:
  explicit COleException(SCODE sc = E_FAIL, BOOL autoDelete = TRUE);
  // The code's text from the object layer's message table.
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

  SCODE m_sc;
};

[[noreturn]] void AfxThrowOleException(SCODE sc);
