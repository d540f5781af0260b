#pragma once
// One interface registered in the process's global interface table, so that
// any thread with the object layer initialised can fetch a pointer valid for
// it. Optionally the registering thread keeps the raw pointer and uses it
// without the table. Registration, revocation and look-ups are serialised by
// a critical section of the object's own; the direct path takes no lock.
#include "platform/kernel/Types.h"
#include "platform/ole/Unknown.h"

struct CRITICAL_SECTION;
struct IGlobalInterfaceTable;

namespace GC {

class CGcGlobalInterfacePointer {
 public:
  // Registers pointer at once; raises like Register.
  CGcGlobalInterfacePointer(IUnknown* pointer, REFIID iid, bool keepDirect);
  // Revokes; a failure is traced, never thrown.
  virtual ~CGcGlobalInterfacePointer();
  CGcGlobalInterfacePointer(const CGcGlobalInterfacePointer&) = delete;
  CGcGlobalInterfacePointer& operator=(const CGcGlobalInterfacePointer&) = delete;

  // Revokes what was registered, then registers pointer (the table takes a
  // reference, and a direct pointer one more). E_POINTER for null; table
  // failures raise CGcOleException with their code.
  void Register(IUnknown* pointer, REFIID iid, bool keepDirect);
  // Drops the registration and the direct pointer; the direct pointer may
  // only be let go on the registering thread (RPC_E_WRONG_THREAD).
  void Revoke();
  // A pointer usable on the calling thread, or null when nothing is
  // registered. *mustRelease tells whether the caller owns a reference: a
  // pointer from the table always carries one; the direct pointer only when
  // addReference asks for it. E_UNEXPECTED on a thread without the object
  // layer initialised.
  IUnknown* GetInterface(bool addReference, bool* mustRelease);
  // Raises RPC_E_WRONG_THREAD off the registering thread.
  void CheckThread() const;
  bool HasDirect() const { return m_pDirect != nullptr; }

 private:
  CRITICAL_SECTION* m_pLock = nullptr;
  DWORD m_cookie = 0;
  bool m_bRegistered = false;
  IGlobalInterfaceTable* m_pTable = nullptr;
  IID m_iid = GUID_NULL;
  IUnknown* m_pDirect = nullptr;
  DWORD m_registeringThreadId = 0;
};

}  // namespace GC
