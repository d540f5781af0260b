/*
 * Wraps a failed HRESULT as a heap CException* whose text comes from HResultMessageText; if
 * allocating it fails, the shared out-of-memory exception is thrown instead.
 */
#include "platform/afx/OleException.h"

#include <new>

COleException::COleException(SCODE sc, BOOL autoDelete) : CException(autoDelete), m_sc(sc) {}

BOOL COleException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CopyMessage(HResultMessageText(m_sc), buffer, maxChars, helpContext);
}

void AfxThrowOleException(SCODE sc) {
  auto* e = new (std::nothrow) COleException(sc);
  if (e == nullptr) AfxThrowMemoryException();
  throw e;
}
