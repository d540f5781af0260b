/*
 * Builds the automation exception that carries its own description and throws it by pointer. A
 * null or empty description yields no text, so GetErrorMessage returns FALSE with an empty buffer.
 */
#include "platform/afx/OleDispatchException.h"

COleDispatchException::COleDispatchException(LPCTSTR description, UINT helpId, WORD code)
    : CException(TRUE), m_wCode(code), m_strDescription(description ? description : ""), m_dwHelpContext(helpId) {}

BOOL COleDispatchException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CopyMessage(m_strDescription.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strDescription), buffer, maxChars,
                     helpContext);
}

void AfxThrowOleDispatchException(WORD code, LPCTSTR description, UINT helpId) {
  throw new COleDispatchException(description, helpId, code);
}
