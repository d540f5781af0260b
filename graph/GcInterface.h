#pragma once
// Holds one interface pointer for the thread that may use it. Mode 0 keeps
// the raw pointer, usable on the attaching thread only; modes 1 and 2 go
// through the global interface table, so any thread with the object layer
// initialised gets a pointer of its own (mode 2 also keeps the raw pointer
// for the attaching thread, which then bypasses the table).
#include "platform/kernel/Types.h"
#include "platform/ole/Unknown.h"

struct EXCEPINFO;

namespace GC {

class CGcGlobalInterfacePointer;

class CGcInterface {
 public:
  CGcInterface();
  // Attaches pointer when it is not null.
  CGcInterface(IUnknown* pointer, REFIID iid, int mode, bool adopt);
  // Detaches; a failure is traced, never thrown.
  virtual ~CGcInterface();
  CGcInterface(const CGcInterface&) = delete;
  CGcInterface& operator=(const CGcInterface&) = delete;

  // Lets go of what is held, then holds pointer (an interface iid) in mode.
  // With adopt the caller's reference passes to the holder; otherwise the
  // holder takes its own. E_POINTER for null, before anything is let go.
  void Attach(IUnknown* pointer, REFIID iid, int mode, bool adopt);
  // Runs object, queries it for iid and attaches the result. Failures come
  // back as false with the code in error->scode instead of being raised.
  bool AttachQueried(IUnknown* object, REFIID iid, EXCEPINFO* error, int mode);
  void Detach();
  // A pointer usable on the calling thread, or null when empty; see
  // CGcGlobalInterfacePointer::GetInterface for *mustRelease.
  IUnknown* GetInterface(bool addReference, bool* mustRelease = nullptr);
  // Raises RPC_E_WRONG_THREAD off the attaching thread.
  void CheckThread() const;
  // 0, 1 or 2 as held now.
  int GetMode() const;

 private:
  DWORD m_ownerThreadId = 0;
  IUnknown* m_pUnknown = nullptr;
  bool m_bGlobal = false;
  CGcGlobalInterfacePointer* m_pGlobal = nullptr;
};

}  // namespace GC
