#include "platform/kernel/Wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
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

// The calling thread's wake descriptors, one per nesting depth (a wait hook
// may wait again while it serves): objects that wake their waiters write to
// the one their waiter registered. Plain data, so that waits made by
// destructors late in a thread's end still find it; a closer of its own
// gives the descriptors back when the thread ends (no object holds them by
// then: every wait takes its registrations back).
struct WakeFds {
  static constexpr std::size_t kDepths = 16;
  int fds[kDepths];
  std::size_t created;
  std::size_t depth;

  // -1 with errno set when no descriptor is left.
  int Enter();
  void Leave() { --depth; }
};
thread_local WakeFds t_wake{};

struct WakeFdsCloser {
  WakeFdsCloser() = default;
  ~WakeFdsCloser() {
    for (std::size_t i = 0; i < t_wake.created; ++i) ::close(t_wake.fds[i]);
    t_wake.created = 0;
  }
  WakeFdsCloser(const WakeFdsCloser&) = delete;
  WakeFdsCloser& operator=(const WakeFdsCloser&) = delete;
};

int WakeFds::Enter() {
  if (depth == kDepths) {
    errno = EMFILE;
    return -1;
  }
  if (depth == created) {
    thread_local WakeFdsCloser closer;  // constructed with the first descriptor
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return -1;
    fds[created++] = fd;
  }
  return fds[depth++];
}

// Registers one wait with its objects and takes the registrations back when
// the wait ends, however it ends: events get the wake descriptor and hand
// back their marks, mutexes count the waiter.
class WaitingOn {
 public:
  WaitingOn(kernel::ObjectRef* objects, DWORD count, int wakeFd, std::uint64_t* marks)
      : m_objects(objects), m_count(count), m_wakeFd(wakeFd) {
    for (DWORD i = 0; i < m_count; ++i) {
      if (m_objects[i]->WakesWaiters())
        marks[i] = m_objects[i]->AddWaiter(m_wakeFd);
      else
        m_objects[i]->BeginWait();
    }
  }
  ~WaitingOn() {
    for (DWORD i = 0; i < m_count; ++i) {
      if (m_objects[i]->WakesWaiters())
        m_objects[i]->RemoveWaiter(m_wakeFd);
      else
        m_objects[i]->EndWait();
    }
    if (m_wakeFd >= 0) t_wake.Leave();
  }
  WaitingOn(const WaitingOn&) = delete;
  WaitingOn& operator=(const WaitingOn&) = delete;

 private:
  kernel::ObjectRef* m_objects;
  DWORD m_count;
  int m_wakeFd;
};

void DrainWake(int fd) {
  std::uint64_t value;
  while (::read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

// The one wait loop: look at the objects, then sleep in poll() on the wake
// descriptor, the objects' own descriptors, the caller's descriptor and the
// thread's wait hook until one of them is ready or the time is up.
DWORD Wait(DWORD count, const HANDLE* handles, int fd, short pollEvents, short* revents, DWORD milliseconds) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && fd < 0) || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  kernel::ObjectRef objects[MAXIMUM_WAIT_OBJECTS];
  bool wakes = false;
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = kernel::LookupObject(handles[i]);
    if (!objects[i] || (objects[i]->WaitFd() < 0 && !objects[i]->WakesWaiters())) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    wakes = wakes || objects[i]->WakesWaiters();
  }
  // A look without waiting needs no registration, and no poll() unless a
  // descriptor or the hook is part of it.
  for (DWORD i = 0; i < count; ++i)
    if (objects[i]->TryAcquire()) return WAIT_OBJECT_0 + i;
  if (milliseconds == 0 && fd < 0 && !t_hook.serve) return WAIT_TIMEOUT;

  const bool forever = milliseconds == INFINITE;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
  const int wakeFd = wakes ? t_wake.Enter() : -1;
  if (wakes && wakeFd < 0) {
    SetLastErrorFromErrno();
    return WAIT_FAILED;
  }
  std::uint64_t marks[MAXIMUM_WAIT_OBJECTS] = {};
  WaitingOn waiting(objects, count, wakeFd, marks);
  pollfd fds[MAXIMUM_WAIT_OBJECTS + 3];
  for (;;) {
    for (DWORD i = 0; i < count; ++i)
      if (objects[i]->TryAcquireSince(marks[i])) return WAIT_OBJECT_0 + i;
    const WaitHook hook = t_hook;

    nfds_t n = 0;
    if (wakeFd >= 0) fds[n++] = {wakeFd, POLLIN, 0};
    const nfds_t objectSlot = n;
    for (DWORD i = 0; i < count; ++i)
      if (objects[i]->WaitFd() >= 0) fds[n++] = {objects[i]->WaitFd(), POLLIN, 0};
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
          if (objects[i]->TryAcquireSince(marks[i])) return WAIT_OBJECT_0 + i;
        return WAIT_TIMEOUT;
      }
      continue;
    }
    if (wakeFd >= 0 && fds[0].revents) DrainWake(wakeFd);
    for (nfds_t slot = objectSlot, i = 0; slot < fdSlot; ++i) {
      if (objects[i]->WaitFd() < 0) continue;
      if (fds[slot++].revents) objects[i]->OnWake();
    }
    if (fd >= 0 && fds[fdSlot].revents) {
      for (DWORD i = 0; i < count; ++i)
        if (objects[i]->TryAcquireSince(marks[i])) return WAIT_OBJECT_0 + i;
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
