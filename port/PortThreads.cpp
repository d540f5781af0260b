#include "port/PortThreads.h"

#include "platform/afx/Array.h"
#include "platform/afx/SyncObjects.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"

namespace {

// Built on first use and never destroyed: a port held by a static object may
// still join its threads while the program ends.
struct Registry {
  CMutex lock;
  CArray<_PTHREAD_T, const _PTHREAD_T&> threads;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// The handle of a registered thread, or null. Under the registry lock.
HANDLE FindHandle(Registry& r, DWORD threadId, INT_PTR* index) {
  for (INT_PTR i = 0; i < r.threads.GetSize(); ++i) {
    if (r.threads[i].dwThreadId == threadId) {
      if (index) *index = i;
      return r.threads[i].hThread;
    }
  }
  return nullptr;
}

}  // namespace

DWORD StartPortThread(PORTTHREADPROC routine, LPVOID port) {
  Registry& r = TheRegistry();
  CSingleLock guard(&r.lock, TRUE);
  DWORD id = PORT_NO_THREAD;
  HANDLE h = CreateThread(routine, port, &id);
  if (!h) return PORT_NO_THREAD;
  r.threads.Add(_PTHREAD_T{h, id});
  return id;
}

int JoinPortThread(DWORD threadId, DWORD* exitCode) {
  Registry& r = TheRegistry();
  HANDLE h;
  {
    CSingleLock guard(&r.lock, TRUE);
    INT_PTR index = -1;
    h = FindHandle(r, threadId, &index);
    if (h) r.threads.RemoveAt(index);
  }
  if (!h) return 0;
  WaitForSingleObject(h, INFINITE);
  if (exitCode) GetExitCodeThread(h, exitCode);
  CloseHandle(h);
  return 0;
}

BOOL WaitEventOrPortThreadEnd(HANDLE event, DWORD threadId) {
  Registry& r = TheRegistry();
  HANDLE handles[2] = {event, nullptr};
  {
    CSingleLock guard(&r.lock, TRUE);
    handles[1] = FindHandle(r, threadId, nullptr);
  }
  if (!handles[1]) return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  // A join on another thread may close the thread's handle meanwhile; the
  // wait then fails, which also means the thread is gone.
  return WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0;
}

int PortThreadCount() {
  Registry& r = TheRegistry();
  CSingleLock guard(&r.lock, TRUE);
  return static_cast<int>(r.threads.GetSize());
}
