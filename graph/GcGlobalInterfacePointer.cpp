/*
 * Keeps one interface in the process-wide global interface table, so any thread can fetch its own
 * proxy by cookie. Optionally it also keeps the raw pointer for the registering thread. A heap
 * critical section guards registration, revocation and table lookups, while the direct-pointer
 * path skips it. The constructor registers; the destructor revokes, traces a failure instead of
 * throwing, then releases the table and the lock.
 */
#include "graph/GcGlobalInterfacePointer.h"

#include <new>

#include "graph/GcExceptions.h"
#include "graph/GcTrace.h"
#include "platform/kernel/CriticalSection.h"
#include "platform/kernel/Thread.h"
#include "platform/ole/ClassRegistry.h"
#include "platform/ole/GlobalInterfaceTable.h"

namespace GC {

namespace {

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
  ~Lock() { LeaveCriticalSection(m_cs); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION* m_cs;
};

}  // namespace

CGcGlobalInterfacePointer::CGcGlobalInterfacePointer(IUnknown* pointer, REFIID iid, bool keepDirect) {
  // A failed allocation raises the framework's memory exception before any state exists.
  m_pLock = new (std::nothrow) CRITICAL_SECTION;
  if (m_pLock == nullptr) AfxThrowMemoryException();
  InitializeCriticalSection(m_pLock);
  // The destructor will not run if this throws, so the table and the lock are freed here before
  // rethrowing.
  try {
    Register(pointer, iid, keepDirect);
  } catch (...) {
    // No destructor runs for an object whose constructor failed.
    if (m_pTable != nullptr) m_pTable->Release();
    DeleteCriticalSection(m_pLock);
    delete m_pLock;
    throw;
  }
}

CGcGlobalInterfacePointer::~CGcGlobalInterfacePointer() {
  // Revoke can throw; both handlers trace the failure, so nothing leaves the destructor.
  try {
    Revoke();
  } catch (CException* e) {
    TraceDestructorFailure({"GlobalInterfacePointer", 88, "GC::CGcGlobalInterfacePointer::~CGcGlobalInterfacePointer", 0,
                            0},
                           "Error: ~CGcGlobalInterfacePointer returning scode = %s.\n", e);
  } catch (...) {
    TraceDestructorFailure({"GlobalInterfacePointer", 92, "GC::CGcGlobalInterfacePointer::~CGcGlobalInterfacePointer", 0,
                            0},
                           nullptr, nullptr);
  }
  if (m_pTable != nullptr) m_pTable->Release();
  DeleteCriticalSection(m_pLock);
  delete m_pLock;
}

void CGcGlobalInterfacePointer::Register(IUnknown* pointer, REFIID iid, bool keepDirect) {
  Lock lock(m_pLock);
  // A null pointer is refused before the current registration is touched.
  if (pointer == nullptr) ThrowOleException(E_POINTER, "");
  // Registering again first revokes the old entry. The nested lock is fine, because a critical
  // section may be re-entered by its owning thread.
  Revoke();
  if (m_pTable == nullptr) {
    // The table is created on the first registration and kept for later ones.
    const HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&m_pTable));
    if (FAILED(hr)) ThrowOleException(hr, "");
  }
  DWORD cookie = 0;
  const HRESULT hr = m_pTable->RegisterInterfaceInGlobal(pointer, iid, &cookie);
  if (FAILED(hr)) ThrowOleException(hr, "");
  m_iid = iid;
  m_cookie = cookie;
  m_bRegistered = true;
  // Recorded for GetInterface's direct path and for CheckThread.
  m_registeringThreadId = GetCurrentThreadId();
  if (keepDirect) {
    // Holds an extra reference, given back in Revoke.
    m_pDirect = pointer;
    m_pDirect->AddRef();
  }
}

void CGcGlobalInterfacePointer::Revoke() {
  Lock lock(m_pLock);
  if (m_bRegistered) {
    const HRESULT hr = m_pTable->RevokeInterfaceFromGlobal(m_cookie);
    // On failure, this throws with the object still marked registered.
    if (FAILED(hr)) ThrowOleException(hr, "");
    // Gone from the table: a later Revoke must not try again.
    m_bRegistered = false;
    m_cookie = 0;
  }
  if (m_pDirect != nullptr) {
    // Only the registering thread may drop the direct pointer; on any other thread this throws
    // RPC_E_WRONG_THREAD and the pointer is kept.
    CheckThread();
    IUnknown* direct = m_pDirect;
    m_pDirect = nullptr;
    direct->Release();
  }
  m_cookie = 0;
  m_bRegistered = false;
  m_registeringThreadId = 0;
}

IUnknown* CGcGlobalInterfacePointer::GetInterface(bool addReference, bool* mustRelease) {
  // mustRelease tells the caller whether it now owns a reference. The direct path without
  // addReference hands out a borrowed pointer.
  if (mustRelease != nullptr) *mustRelease = false;
  // The registering thread's own pointer: no table, no lock.
  if (m_pDirect != nullptr && m_registeringThreadId == GetCurrentThreadId()) {
    if (addReference) {
      m_pDirect->AddRef();
      if (mustRelease != nullptr) *mustRelease = true;
    }
    return m_pDirect;
  }
  Lock lock(m_pLock);
  // Returns null after Revoke or when nothing is registered.
  if (!m_bRegistered) return nullptr;
  IUnknown* pointer = nullptr;
  const HRESULT hr = m_pTable->GetInterfaceFromGlobal(m_cookie, m_iid, reinterpret_cast<void**>(&pointer));
  // E_UNEXPECTED gets its own context text.
  if (hr == E_UNEXPECTED) ThrowOleException(hr, "COM is not initialized in this thread.");
  if (FAILED(hr)) ThrowOleException(hr, "");
  if (mustRelease != nullptr) *mustRelease = true;
  return pointer;
}

void CGcGlobalInterfacePointer::CheckThread() const {
  // A zero id means nothing is registered, so any thread passes.
  if (m_registeringThreadId != 0 && m_registeringThreadId != GetCurrentThreadId()) {
    ThrowOleException(RPC_E_WRONG_THREAD, "");
  }
}

}  // namespace GC
