#pragma once
// The graph component's exceptions. Like the framework's, they are heap
// objects made with auto-delete set and thrown by pointer; a handler catches
// any base pointer (down to CException*) and calls Delete().
#include "platform/afx/Exception.h"
#include "platform/afx/OleException.h"
#include "platform/afx/String.h"
#include "platform/kernel/Types.h"
#include "platform/ole/HResult.h"

namespace GC {

class CGcMatrix;

// Carries a ready-made message text.
class CGcException : public CException {
 public:
  explicit CGcException(BOOL autoDelete = TRUE);
  ~CGcException() override;
  // Copies at most maxChars - 1 bytes of the message (never half a
  // character) and terminates; TRUE when there is a message.
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

  CString m_strMessage;
};

// A wrapper asked to call through an interface it no longer holds.
class CGcObjectNotInUsableStateException : public CGcException {
 public:
  explicit CGcObjectNotInUsableStateException(LPCTSTR className, BOOL autoDelete = TRUE);
  ~CGcObjectNotInUsableStateException() override;
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
};

// The hosted control is older than the one the wrappers were written for,
// or cannot tell its version at all (no found version).
class CGcControlVersionException : public CGcException {
 public:
  explicit CGcControlVersionException(LPCTSTR expected, BOOL autoDelete = TRUE);
  CGcControlVersionException(LPCTSTR expected, LPCTSTR found, BOOL autoDelete = TRUE);
  ~CGcControlVersionException() override;
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
};

// An exception that carries a numeric code. The code is 32 bits wide, as the
// system's error codes are.
template <typename T>
class CGcExceptionT : public CGcException {
 public:
  explicit CGcExceptionT(T code, BOOL autoDelete = TRUE);
  ~CGcExceptionT() override;
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

  T m_code;
};

extern template class CGcExceptionT<DWORD>;

// A failed system call; the message is the system's text for the code.
class CGcSystemException : public CGcExceptionT<DWORD> {
 public:
  // 0xFFFFFFFF stands for the calling thread's last error.
  explicit CGcSystemException(DWORD code = 0xFFFFFFFFu, BOOL autoDelete = TRUE);
  ~CGcSystemException() override;
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
};

// A failed object call: the code's text, a line break, then the context.
class CGcOleException : public COleException {
 public:
  explicit CGcOleException(SCODE sc, BOOL autoDelete = TRUE);
  ~CGcOleException() override;
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

  CString m_strMessage;
};

// An element access outside a matrix.
class CGcMatrixAccessException : public CGcException {
 public:
  // A negative index.
  explicit CGcMatrixAccessException(BOOL autoDelete = TRUE);
  // An index beyond the matrix's size.
  CGcMatrixAccessException(const CGcMatrix& matrix, int row, int column, BOOL autoDelete = TRUE);
  ~CGcMatrixAccessException() override;
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;
};

// Raises a CGcOleException for hr with context appended to the code's text.
[[noreturn]] void ThrowOleException(HRESULT hr, LPCTSTR context);
// Nothing for a success code; for a failure the framework's dispatch
// exception carrying the calling thread's error description (or none).
void CheckHResult(HRESULT hr);
// Raises a CGcSystemException for the calling thread's last error.
[[noreturn]] void ThrowLastSystemError();

}  // namespace GC
