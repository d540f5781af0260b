/*
 * Keeps one interface either as a raw pointer tied to the attaching thread (mode 0) or through a
 * CGcGlobalInterfacePointer (modes 1 and 2). That pointer stays allocated across detaches and is
 * reused by the next attach. m_bGlobal picks the path for Detach and GetInterface.
 * m_ownerThreadId, set by each attach and cleared by each detach, is what CheckThread compares
 * with.
 */
#include "graph/GcInterface.h"

#include <new>

#include "graph/GcExceptions.h"
#include "graph/GcGlobalInterfacePointer.h"
#include "graph/GcTrace.h"
#include "platform/kernel/Thread.h"
#include "platform/ole/ClassRegistry.h"
#include "platform/ole/Dispatch.h"

namespace GC {

CGcInterface::CGcInterface() = default;

CGcInterface::CGcInterface(IUnknown* pointer, REFIID iid, int mode, bool adopt) {
  if (pointer != nullptr) Attach(pointer, iid, mode, adopt);
}

CGcInterface::~CGcInterface() {
  // Detach raises RPC_E_WRONG_THREAD off the owning thread; TraceDestructorFailure deletes a
  // caught CException.
  try {
    Detach();
  } catch (CException* e) {
    TraceDestructorFailure({"Interface", 67, "GC::CGcInterface::~CGcInterface", 0, 0},
                           "Error: ~CGcInterface returning scode = %s.\n", e);
  } catch (...) {
    TraceDestructorFailure({"Interface", 71, "GC::CGcInterface::~CGcInterface", 0, 0}, nullptr, nullptr);
  }
  // Its own destructor contains its failures.
  delete m_pGlobal;
}

void CGcInterface::Attach(IUnknown* pointer, REFIID iid, int mode, bool adopt) {
  if (pointer == nullptr) ThrowOleException(E_POINTER, "");
  Detach();
  if (mode != 0) {
    if (m_pGlobal != nullptr) {
      m_pGlobal->Register(pointer, iid, mode == 2);
    } else {
      m_pGlobal = new (std::nothrow) CGcGlobalInterfacePointer(pointer, iid, mode == 2);
      if (m_pGlobal == nullptr) AfxThrowMemoryException();
    }
    if (adopt) pointer->Release();  // the table and the direct pointer hold their own
    m_bGlobal = true;
  } else {
    m_pUnknown = pointer;
    if (!adopt) m_pUnknown->AddRef();
    m_bGlobal = false;
  }
  m_ownerThreadId = GetCurrentThreadId();
}

bool CGcInterface::AttachQueried(IUnknown* object, REFIID iid, EXCEPINFO* error, int mode) {
  HRESULT hr = E_POINTER;
  IUnknown* queried = nullptr;
  if (object != nullptr && SUCCEEDED(hr = OleRun(object)) &&
      SUCCEEDED(hr = object->QueryInterface(iid, reinterpret_cast<void**>(&queried)))) {
    try {
      Attach(queried, iid, mode, true);
      return true;
    } catch (COleException* e) {
      hr = e->m_sc;
      e->Delete();
    } catch (CException* e) {
      e->Delete();
      hr = E_OUTOFMEMORY;
    }
  }
  if (error != nullptr) error->scode = hr;
  // This is also reached when Attach raised before taking over the queried reference, which is
  // then still this function's to release.
  if (queried != nullptr) queried->Release();
  return false;
}

void CGcInterface::Detach() {
  if (m_bGlobal) {
    m_pGlobal->Revoke();
  } else if (m_pUnknown != nullptr) {
    // The check comes before Release: a mode 0 detach on another thread raises and leaves the
    // pointer held.
    CheckThread();
    m_pUnknown->Release();
  }
  m_pUnknown = nullptr;
  m_ownerThreadId = 0;
  m_bGlobal = false;
}

IUnknown* CGcInterface::GetInterface(bool addReference, bool* mustRelease) {
  if (m_bGlobal) return m_pGlobal->GetInterface(addReference, mustRelease);
  CheckThread();
  IUnknown* pointer = m_pUnknown;
  if (pointer != nullptr && addReference) pointer->AddRef();
  // Example: an empty holder asked for a reference returns null with *mustRelease false.
  if (mustRelease != nullptr) *mustRelease = addReference && pointer != nullptr;
  return pointer;
}

void CGcInterface::CheckThread() const {
  if (m_ownerThreadId != 0 && m_ownerThreadId != GetCurrentThreadId()) ThrowOleException(RPC_E_WRONG_THREAD, "");
}

int CGcInterface::GetMode() const {
  if (!m_bGlobal) return 0;
  return m_pGlobal->HasDirect() ? 2 : 1;
}

}  // namespace GC
