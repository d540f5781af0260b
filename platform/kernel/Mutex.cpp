#include "platform/kernel/Mutex.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Thread.h"

namespace kernel {
namespace {

// A recursive mutex whose uncontended lock and unlock are one atomic
// operation each. Waiters sleep in the common wait loop on an eventfd that a
// release writes only when someone is counted as waiting; the count is raised
// before the waiter's last look at the owner, so a release cannot be missed.
class MutexObject final : public KernelObject {
 public:
  MutexObject() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  }
  ~MutexObject() override { ::close(m_fd); }
  MutexObject(const MutexObject&) = delete;
  MutexObject& operator=(const MutexObject&) = delete;

  int WaitFd() const override { return m_fd; }

  bool TryAcquire() override {
    const DWORD me = GetCurrentThreadId();
    if (m_owner.load(std::memory_order_relaxed) == me) {
      ++m_depth;
      return true;
    }
    DWORD expected = 0;
    if (m_owner.compare_exchange_strong(expected, me, std::memory_order_seq_cst)) {
      m_depth = 1;
      return true;
    }
    return false;
  }

  bool Release() {
    if (m_owner.load(std::memory_order_relaxed) != GetCurrentThreadId()) return false;
    if (--m_depth > 0) return true;
    m_owner.store(0, std::memory_order_seq_cst);
    if (m_waiters.load(std::memory_order_seq_cst) > 0) {
      const std::uint64_t one = 1;
      while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
      }
    }
    return true;
  }

  void BeginWait() override { m_waiters.fetch_add(1, std::memory_order_seq_cst); }
  void EndWait() override { m_waiters.fetch_sub(1, std::memory_order_seq_cst); }
  void OnWake() override {
    std::uint64_t value;
    while (::read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
    }
  }

 private:
  const int m_fd;
  std::atomic<DWORD> m_owner{0};
  unsigned m_depth = 0;  // touched by the owner only
  std::atomic<int> m_waiters{0};
};

}  // namespace
}  // namespace kernel

HANDLE CreateMutex(BOOL initialOwner) {
  try {
    auto mutex = std::make_shared<kernel::MutexObject>();
    if (initialOwner) mutex->TryAcquire();
    return kernel::InsertObject(std::move(mutex));
  } catch (const std::system_error& e) {
    SetLastError(ErrorFromErrno(e.code().value()));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return nullptr;
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = kernel::LookupAs<kernel::MutexObject>(mutex);
  if (!object) return FALSE;
  if (!object->Release()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
