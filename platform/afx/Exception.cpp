#include "platform/afx/Exception.h"

#include <cstring>
#include <new>

CException::CException(BOOL autoDelete) : m_bAutoDelete(autoDelete) {}

void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CopyMessage(nullptr, buffer, maxChars, helpContext);
}

BOOL CException::CopyMessage(const char* text, TCHAR* buffer, UINT maxChars, UINT* helpContext) {
  if (helpContext != nullptr) *helpContext = 0;
  if (buffer == nullptr || maxChars == 0) return FALSE;
  if (text == nullptr) {
    buffer[0] = '\0';
    return FALSE;
  }
  std::size_t length = std::strlen(text);
  if (length >= maxChars) {
    length = maxChars - 1;
    // Step back over UTF-8 continuation bytes so no character is cut in half.
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0u) == 0x80u) --length;
  }
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return TRUE;
}

CSimpleException::CSimpleException(const char* message, BOOL autoDelete)
    : CException(autoDelete), m_message(message) {}

BOOL CSimpleException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CopyMessage(m_message, buffer, maxChars, helpContext);
}

CMemoryException::CMemoryException(BOOL autoDelete) : CSimpleException("Out of memory.", autoDelete) {}

CInvalidArgException::CInvalidArgException(BOOL autoDelete)
    : CSimpleException("Encountered an improper argument.", autoDelete) {}

CUserException::CUserException(BOOL autoDelete) : CSimpleException(nullptr, autoDelete) {}

void AfxThrowMemoryException() {
  // Built in static storage on first use (no heap), shared by all threads and
  // never destroyed, so that it can still be thrown while statics are torn down.
  alignas(CMemoryException) static unsigned char storage[sizeof(CMemoryException)];
  static CMemoryException* const outOfMemory = new (storage) CMemoryException(FALSE);
  throw outOfMemory;
}

void AfxThrowInvalidArgException() {
  auto* e = new (std::nothrow) CInvalidArgException();
  if (e == nullptr) AfxThrowMemoryException();
  throw e;
}

void AfxThrowUserException() {
  auto* e = new (std::nothrow) CUserException();
  if (e == nullptr) AfxThrowMemoryException();
  throw e;
}
