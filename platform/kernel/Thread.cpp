#include "platform/kernel/Thread.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <system_error>

#include "platform/kernel/EventObject.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/LastError.h"

namespace kernel {
namespace {

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

DWORD NewThreadId() {
  DWORD id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
  if (id == 0 || id == 0xFFFFFFFFu) id = g_nextThreadId.fetch_add(1, std::memory_order_relaxed);
  return id;
}

// A thread and the manual-reset event that its end sets. The object outlives
// the thread while a handle to it is open; when the last reference goes on
// another thread, the pthread is joined, so a thread that was waited for and
// closed is really gone from the process.
class ThreadObject final : public KernelObject {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE routine, LPVOID param)
      : m_routine(routine), m_param(param), m_id(NewThreadId()), m_ended(true, false) {}
  ~ThreadObject() override {
    if (!m_started || m_joined.exchange(true)) return;
    if (pthread_equal(pthread_self(), m_thread))
      pthread_detach(m_thread);  // the thread dropped its own last reference on its way out
    else
      pthread_join(m_thread, nullptr);
  }

  // Closing the handle of a thread that has ended joins it at once, so that
  // "waited for and closed" means gone, even while the thread is still
  // dropping its own reference on its way out.
  void OnClose() override {
    if (m_started && m_ended.IsSet() && !m_joined.exchange(true)) pthread_join(m_thread, nullptr);
  }
  ThreadObject(const ThreadObject&) = delete;
  ThreadObject& operator=(const ThreadObject&) = delete;

  // Starts the thread holding a reference to itself; false with errno's code.
  int Start(const std::shared_ptr<ThreadObject>& self) {
    auto* hold = new std::shared_ptr<ThreadObject>(self);
    const int err = pthread_create(&m_thread, nullptr, &ThreadObject::Run, hold);
    if (err != 0) {
      delete hold;
      return err;
    }
    m_started = true;
    return 0;
  }

  DWORD Id() const { return m_id; }
  DWORD ExitCode() { return m_ended.IsSet() ? m_exitCode.load(std::memory_order_acquire) : STILL_ACTIVE; }

  bool TryAcquire() override { return m_ended.TryAcquire(); }
  bool WakesWaiters() const override { return true; }
  std::uint64_t AddWaiter(int wakeFd) override { return m_ended.AddWaiter(wakeFd); }
  void RemoveWaiter(int wakeFd) override { m_ended.RemoveWaiter(wakeFd); }
  bool TryAcquireSince(std::uint64_t mark) override { return m_ended.TryAcquireSince(mark); }

 private:
  static void* Run(void* arg) {
    std::shared_ptr<ThreadObject> self = std::move(*static_cast<std::shared_ptr<ThreadObject>*>(arg));
    delete static_cast<std::shared_ptr<ThreadObject>*>(arg);
    t_threadId = self->m_id;
    const DWORD code = self->m_routine(self->m_param);
    self->m_exitCode.store(code, std::memory_order_release);
    self->m_ended.Set();
    return nullptr;
  }

  LPTHREAD_START_ROUTINE const m_routine;
  LPVOID const m_param;
  const DWORD m_id;
  EventObject m_ended;
  std::atomic<DWORD> m_exitCode{STILL_ACTIVE};
  pthread_t m_thread{};
  bool m_started = false;
  std::atomic<bool> m_joined{false};
};

}  // namespace
}  // namespace kernel

DWORD GetCurrentThreadId() {
  if (kernel::t_threadId == 0) kernel::t_threadId = kernel::NewThreadId();
  return kernel::t_threadId;
}

HANDLE CreateThread(LPTHREAD_START_ROUTINE routine, LPVOID param, DWORD* threadId) {
  if (!routine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  try {
    auto thread = std::make_shared<kernel::ThreadObject>(routine, param);
    HANDLE h = kernel::InsertObject(thread);
    if (!h) return nullptr;
    if (const int err = thread->Start(thread); err != 0) {
      CloseHandle(h);
      SetLastError(ErrorFromErrno(err));
      return nullptr;
    }
    if (threadId) *threadId = thread->Id();
    return h;
  } catch (const std::system_error& e) {
    SetLastError(ErrorFromErrno(e.code().value()));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return nullptr;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto object = kernel::LookupAs<kernel::ThreadObject>(thread);
  if (!object) return FALSE;
  if (exitCode) *exitCode = object->ExitCode();
  return TRUE;
}
