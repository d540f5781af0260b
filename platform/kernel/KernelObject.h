#pragma once
// The kernel objects behind handles, and the process's handle table. Used by
// the kernel layer's own files only.
#include <cstdint>
#include <memory>

#include "platform/kernel/Types.h"

namespace kernel {

// What every waitable object tells the common wait loop: how the wait learns
// that the object may be signalled, and how a wait is satisfied (auto-reset
// events and mutexes consume their signal). An object either has a
// descriptor of its own that poll() reports readable then (WaitFd), or wakes
// its waiters itself (WakesWaiters): a wait registers its own wake descriptor
// with AddWaiter, which returns a mark of the object's state that
// TryAcquireSince compares, so that a signal given and taken back while the
// wait slept still counts for it.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  virtual int WaitFd() const { return -1; }
  virtual bool TryAcquire() { return false; }
  virtual bool WakesWaiters() const { return false; }
  virtual std::uint64_t AddWaiter(int /*wakeFd*/) { return 0; }
  virtual void RemoveWaiter(int /*wakeFd*/) {}
  virtual bool TryAcquireSince(std::uint64_t /*mark*/) { return TryAcquire(); }
  // Around a blocking wait (a mutex counts its waiters so that a release
  // only pays for a wake-up when somebody sleeps).
  virtual void BeginWait() {}
  virtual void EndWait() {}
  // The object's descriptor was readable; drop a stale wake-up if it keeps one.
  virtual void OnWake() {}
  // The handle is being closed by CloseHandle (other references may remain).
  virtual void OnClose() {}
};

using ObjectRef = std::shared_ptr<KernelObject>;

// Null when the table is full (ERROR_NOT_ENOUGH_MEMORY).
HANDLE InsertObject(ObjectRef object);
// Null with ERROR_INVALID_HANDLE for a handle that is not open.
ObjectRef LookupObject(HANDLE h);

// The object behind a handle, taken out of the table; null when not open.
ObjectRef RemoveObject(HANDLE h);
std::size_t CountObjects();

void SetInvalidHandleError();

// The object of the expected kind, or null with ERROR_INVALID_HANDLE.
template <class T>
std::shared_ptr<T> LookupAs(HANDLE h) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(LookupObject(h));
  if (!object) SetInvalidHandleError();
  return object;
}

}  // namespace kernel
