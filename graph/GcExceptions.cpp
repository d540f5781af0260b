/*
 * Implements the graph exceptions. Each class builds its text in its constructor, and
 * GetErrorMessage copies that text through CopyText while still taking the framework base's
 * verdict and help context. Make allocates without throwing and raises the framework's memory
 * exception when that fails, so throw sites always throw a heap pointer. The free functions turn
 * failed codes into thrown exceptions.
 */
#include "graph/GcExceptions.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "graph/GcMatrix.h"
#include "platform/afx/OleDispatchException.h"
#include "platform/kernel/LastError.h"
#include "platform/ole/ErrorInfo.h"

namespace GC {

namespace {

// Copies at most maxChars - 1 bytes of text, stepping back over a UTF-8
// character that would be cut, and terminates at the last byte as well.
void CopyText(const CString& text, TCHAR* buffer, UINT maxChars) {
  // A null buffer or zero size gets nothing, not even a terminator.
  if (buffer == nullptr || maxChars == 0) return;
  std::size_t length = static_cast<std::size_t>(text.GetLength());
  // The byte at length is the first one dropped; if it is a continuation byte, the cut falls
  // inside a character. For example, "aé" (61 C3 A9) with maxChars 3 starts at length 2, sees A9,
  // steps back to 1 and copies only "a".
  if (length >= maxChars) {
    length = maxChars - 1;
    while (length > 0 && (static_cast<unsigned char>(text.GetString()[length]) & 0xC0u) == 0x80u) --length;
  }
  std::memcpy(buffer, text.GetString(), length);
  buffer[length] = '\0';
  buffer[maxChars - 1] = '\0';
}

// The base class is asked only for its verdict and the help context.
template <typename Base>
BOOL OwnMessage(const Base& self, const CString& message, TCHAR* buffer, UINT maxChars, UINT* helpContext) {
  // The base's own text is discarded; only its return value and help context are kept.
  TCHAR scratch[2];
  const BOOL baseHasText = self.Base::GetErrorMessage(scratch, 2, helpContext);
  CopyText(message, buffer, maxChars);
  return baseHasText || !message.IsEmpty();
}

template <typename E, typename... Args>
E* Make(Args&&... args) {
  // Allocation failure surfaces as the framework's memory exception rather than std::bad_alloc.
  E* e = new (std::nothrow) E(std::forward<Args>(args)...);
  if (e == nullptr) AfxThrowMemoryException();
  return e;
}

}  // namespace

CGcException::CGcException(BOOL autoDelete) : CException(autoDelete) {}
CGcException::~CGcException() = default;
BOOL CGcException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return OwnMessage<CException>(*this, m_strMessage, buffer, maxChars, helpContext);
}

CGcObjectNotInUsableStateException::CGcObjectNotInUsableStateException(LPCTSTR className, BOOL autoDelete)
    : CGcException(autoDelete) {
  // For example, "CGcAxis" gives "CGcAxis instance is in an unusable state."
  m_strMessage = CString(className) + " instance is in an unusable state.";
}
CGcObjectNotInUsableStateException::~CGcObjectNotInUsableStateException() = default;
BOOL CGcObjectNotInUsableStateException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CGcException::GetErrorMessage(buffer, maxChars, helpContext);
}

CGcControlVersionException::CGcControlVersionException(LPCTSTR expected, BOOL autoDelete)
    : CGcException(autoDelete) {
  m_strMessage = CString("The ActiveX control is an invalid version.\nExpected version: ") + CString(expected);
}
CGcControlVersionException::CGcControlVersionException(LPCTSTR expected, LPCTSTR found, BOOL autoDelete)
    : CGcControlVersionException(expected, autoDelete) {
  // The found version goes on a line of its own after the expected one.
  m_strMessage += "\nFound version: ";
  m_strMessage += CString(found);
}
CGcControlVersionException::~CGcControlVersionException() = default;
BOOL CGcControlVersionException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CGcException::GetErrorMessage(buffer, maxChars, helpContext);
}

template <typename T>
CGcExceptionT<T>::CGcExceptionT(T code, BOOL autoDelete) : CGcException(autoDelete), m_code(code) {
  // For example, code 5 gives "Exception generated: error code = 5".
  m_strMessage.Format("Exception generated: error code = %lu", static_cast<unsigned long>(m_code));
}
template <typename T>
CGcExceptionT<T>::~CGcExceptionT() = default;
template <typename T>
BOOL CGcExceptionT<T>::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CGcException::GetErrorMessage(buffer, maxChars, helpContext);
}
// The one instantiation, matching the extern template declaration that other files see.
template class CGcExceptionT<DWORD>;

CGcSystemException::CGcSystemException(DWORD code, BOOL autoDelete) : CGcExceptionT<DWORD>(code, autoDelete) {
  // The default 0xFFFFFFFF is swapped for the thread's last error. The base's numeric message is
  // then replaced by the system text.
  if (m_code == 0xFFFFFFFFu) m_code = ::GetLastError();
  // The system's text, with the line break that ends a system message.
  m_strMessage = CString(SystemMessageText(m_code)) + "\n";
}
CGcSystemException::~CGcSystemException() = default;
BOOL CGcSystemException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CGcExceptionT<DWORD>::GetErrorMessage(buffer, maxChars, helpContext);
}

CGcOleException::CGcOleException(SCODE sc, BOOL autoDelete) : COleException(sc, autoDelete) {}
CGcOleException::~CGcOleException() = default;
BOOL CGcOleException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return OwnMessage<COleException>(*this, m_strMessage, buffer, maxChars, helpContext);
}

CGcMatrixAccessException::CGcMatrixAccessException(BOOL autoDelete) : CGcException(autoDelete) {
  m_strMessage = "Invalid matrix access: row and column index values cannot be negative.";
}
CGcMatrixAccessException::CGcMatrixAccessException(const CGcMatrix& matrix, int row, int column, BOOL autoDelete)
    : CGcException(autoDelete) {
  // For example, row 3 and column 7 in a 2x4 matrix read "row index = 3, column index = 7. Matrix
  // size is 2x4."
  m_strMessage.Format("Invalid matrix access: row index = %u, column index = %u. Matrix size is %ux%u.",
                      static_cast<unsigned>(row), static_cast<unsigned>(column), matrix.GetRows(),
                      matrix.GetColumns());
}
CGcMatrixAccessException::~CGcMatrixAccessException() = default;
BOOL CGcMatrixAccessException::GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext) const {
  return CGcException::GetErrorMessage(buffer, maxChars, helpContext);
}

void ThrowOleException(HRESULT hr, LPCTSTR context) {
  CGcOleException* e = Make<CGcOleException>(hr);
  TCHAR text[512];
  // When the base knows text for the code, it becomes the message plus a line break; otherwise the
  // message is only the context.
  if (e->COleException::GetErrorMessage(text, sizeof text)) {
    e->m_strMessage = text;
    e->m_strMessage += "\n";
  }
  // An empty context, as the pointer wrapper passes, adds nothing.
  if (context != nullptr) e->m_strMessage += context;
  throw e;
}

void CheckHResult(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  CString description;
  IErrorInfo* info = nullptr;
  // Takes the calling thread's error object if one is set; its description is converted to UTF-8.
  if (GetErrorInfo(0, &info) == S_OK && info != nullptr) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text))) description = Utf8FromBstr(text).c_str();
    SysFreeString(text);
    info->Release();
  }
  // Error code 0 and no help context; the description may be empty.
  AfxThrowOleDispatchException(0, description, 0);
}

// GetLastError is evaluated as Make's argument, before the allocation could change it.
void ThrowLastSystemError() { throw Make<CGcSystemException>(::GetLastError()); }

}  // namespace GC
