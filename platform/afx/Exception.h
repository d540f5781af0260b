#pragma once
// The framework's exceptions. They are thrown by pointer to a heap object;
// the handler catches CException* (or a derived pointer) and calls Delete():
//
//   try { ... } catch (CException* e) { e->GetErrorMessage(text, 256); e->Delete(); }
//
// Delete() frees only objects with m_bAutoDelete set, so a preallocated
// exception (out of memory) can be thrown repeatedly and deleted harmlessly.
// Never call Delete() on an auto-deleting exception that is not on the heap.
#include "platform/afx/Object.h"
#include "platform/kernel/Types.h"

class CException : public CObject {
 public:
  explicit CException(BOOL autoDelete = TRUE);

  // Frees this exception when it auto-deletes; otherwise does nothing.
  void Delete();

  // Copies the message text into buffer (at most maxChars characters with the
  // terminating 0, cut on a character boundary) and returns TRUE; FALSE with
  // an empty buffer when there is no text. *helpContext, when asked, is 0.
  virtual BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const;

  BOOL m_bAutoDelete;

 protected:
  // The common copy for derived classes; a null text means "no message".
  static BOOL CopyMessage(const char* text, TCHAR* buffer, UINT maxChars, UINT* helpContext);
};

// An exception with a fixed message text.
class CSimpleException : public CException {
 public:
  explicit CSimpleException(const char* message, BOOL autoDelete = TRUE);
  BOOL GetErrorMessage(TCHAR* buffer, UINT maxChars, UINT* helpContext = nullptr) const override;

 private:
  const char* m_message;  // static text, or null for none
};

class CMemoryException : public CSimpleException {
 public:
  explicit CMemoryException(BOOL autoDelete = TRUE);
};

class CInvalidArgException : public CSimpleException {
 public:
  explicit CInvalidArgException(BOOL autoDelete = TRUE);
};

// Thrown when the user has already been told what went wrong: no text.
class CUserException : public CSimpleException {
 public:
  explicit CUserException(BOOL autoDelete = TRUE);
};

// Throws one preallocated, not auto-deleting CMemoryException*, so that
// reporting a lack of memory never needs memory itself.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowUserException();
