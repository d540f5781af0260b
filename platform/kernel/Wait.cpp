#include "platform/kernel/Wait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/LastError.h"

namespace {

using Clock = std::chrono::steady_clock;

struct WaitHook {
  int fd = -1;
  void (*serve)(void*) = nullptr;
  void* context = nullptr;
};
thread_local WaitHook t_hook;

// Raises and lowers the objects' waiter counts around one wait.
class WaitingOn {
 public:
  WaitingOn(kernel::ObjectRef* objects, DWORD count) : m_objects(objects), m_count(count) {
    for (DWORD i = 0; i < m_count; ++i) m_objects[i]->BeginWait();
  }
  ~WaitingOn() {
    for (DWORD i = 0; i < m_count; ++i) m_objects[i]->EndWait();
  }
  WaitingOn(const WaitingOn&) = delete;
  WaitingOn& operator=(const WaitingOn&) = delete;

 private:
  kernel::ObjectRef* m_objects;
  DWORD m_count;
};

// The one wait loop: look at the objects, then sleep in poll() on their
// descriptors, the caller's descriptor and the thread's wait hook until one
// of them is ready or the time is up.
DWORD Wait(DWORD count, const HANDLE* handles, int fd, short pollEvents, short* revents, DWORD milliseconds) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && fd < 0) || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  kernel::ObjectRef objects[MAXIMUM_WAIT_OBJECTS];
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = kernel::LookupObject(handles[i]);
    if (!objects[i] || objects[i]->WaitFd() < 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
  }
  const bool forever = milliseconds == INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);

  WaitingOn waiting(objects, count);
  pollfd fds[MAXIMUM_WAIT_OBJECTS + 2];
  for (;;) {
    for (DWORD i = 0; i < count; ++i)
      if (objects[i]->TryAcquire()) return WAIT_OBJECT_0 + i;
    // The objects' states are exact, so a look without waiting needs no poll()
    // unless a descriptor or the hook is part of it.
    const WaitHook hook = t_hook;
    if (!forever && milliseconds == 0 && fd < 0 && !hook.serve) return WAIT_TIMEOUT;

    nfds_t n = 0;
    for (DWORD i = 0; i < count; ++i) fds[n++] = {objects[i]->WaitFd(), POLLIN, 0};
    const nfds_t fdSlot = n;
    if (fd >= 0) fds[n++] = {fd, pollEvents, 0};
    const nfds_t hookSlot = n;
    if (hook.serve) fds[n++] = {hook.fd, POLLIN, 0};

    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (!forever) {
      const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
      if (left.count() > 0) {
        timeout.tv_sec = static_cast<time_t>(left.count() / 1000000000);
        timeout.tv_nsec = static_cast<long>(left.count() % 1000000000);
      }
      timeoutPtr = &timeout;
    }
    const int ready = ::ppoll(fds, n, timeoutPtr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return WAIT_FAILED;
    }
    if (ready == 0) {
      if (Clock::now() >= deadline) {
        // The objects get a last look, so a signal that raced the time-out still counts.
        for (DWORD i = 0; i < count; ++i)
          if (objects[i]->TryAcquire()) return WAIT_OBJECT_0 + i;
        return WAIT_TIMEOUT;
      }
      continue;
    }
    for (DWORD i = 0; i < count; ++i)
      if (fds[i].revents) objects[i]->OnWake();
    if (fd >= 0 && fds[fdSlot].revents) {
      for (DWORD i = 0; i < count; ++i)
        if (objects[i]->TryAcquire()) return WAIT_OBJECT_0 + i;
      if (revents) *revents = fds[fdSlot].revents;
      return WAIT_OBJECT_0 + count;
    }
    if (hook.serve && fds[hookSlot].revents) hook.serve(hook.context);
  }
}

}  // namespace

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
  return Wait(1, &h, -1, 0, nullptr, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (waitAll || count == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return Wait(count, handles, -1, 0, nullptr, milliseconds);
}

DWORD WaitForObjectsOrFd(DWORD count, const HANDLE* handles, int fd, short pollEvents, short* revents,
                         DWORD milliseconds) {
  return Wait(count, handles, fd, pollEvents, revents, milliseconds);
}

void SetThreadWaitHook(int hookFd, void (*serve)(void* context), void* context) {
  t_hook = serve ? WaitHook{hookFd, serve, context} : WaitHook{};
}
