#pragma once
// A call run on a thread of its own that tells when the thread is inside a
// wait of the kernel layer: the thread's wait hook runs only from within a
// wait that has begun, so a poke answered by the hook proves the call is
// blocked there, with no sleep and no guess.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/kernel/Kernel.h"

namespace kernel_test {

class CallInWait {
 public:
  static constexpr DWORD kGuardMs = 10000;

  // call runs on the new thread and gives its result; release is run before
  // the thread is waited for at the end, so that a call that was never
  // released (a test that failed) still ends.
  CallInWait(std::function<DWORD()> call, std::function<void()> release)
      : m_call(std::move(call)), m_release(std::move(release)), m_hookFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        m_inside(CreateEvent(TRUE, FALSE)), m_thread(CreateThread(&Run, this, nullptr)) {}
  ~CallInWait() {
    m_release();
    WaitForSingleObject(m_thread, kGuardMs);
    CloseHandle(m_thread);
    CloseHandle(m_inside);
    close(m_hookFd);
  }
  CallInWait(const CallInWait&) = delete;
  CallInWait& operator=(const CallInWait&) = delete;

  // True once the call is inside its wait.
  bool Inside() {
    const std::uint64_t one = 1;
    return write(m_hookFd, &one, sizeof one) == sizeof one && WaitForSingleObject(m_inside, kGuardMs) == WAIT_OBJECT_0;
  }
  bool Ended() { return WaitForSingleObject(m_thread, kGuardMs) == WAIT_OBJECT_0; }
  HANDLE Thread() const { return m_thread; }

  DWORD result = 0xDEAD;  // what the call gave
  DWORD error = 0;        // the thread's last error after it

 private:
  static DWORD Run(LPVOID p) {
    auto* self = static_cast<CallInWait*>(p);
    SetThreadWaitHook(self->m_hookFd, &Serve, self);
    self->result = self->m_call();
    self->error = GetLastError();
    SetThreadWaitHook(-1, nullptr, nullptr);
    return 0;
  }
  static void Serve(void* p) {
    auto* self = static_cast<CallInWait*>(p);
    std::uint64_t v;
    if (read(self->m_hookFd, &v, sizeof v) == sizeof v) SetEvent(self->m_inside);
  }

  std::function<DWORD()> m_call;
  std::function<void()> m_release;
  int m_hookFd;
  HANDLE m_inside;
  HANDLE m_thread;
};

}  // namespace kernel_test
