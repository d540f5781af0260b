// Events, mutexes and the common wait: the behaviour the port's threads rely on.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/kernel/Kernel.h"

namespace {

constexpr DWORD kGuardMs = 10000;

struct EventCase {
  const char* name;
  BOOL manual;
  DWORD secondWait;  // result of a second zero wait after a satisfied one
};

TEST(KernelEvent, ManualStaysSetAutoResetsAfterOneWait) {
  const std::vector<EventCase> cases = {{"manual", TRUE, WAIT_OBJECT_0}, {"auto", FALSE, WAIT_TIMEOUT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE e = CreateEvent(c.manual, FALSE);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_TRUE(SetEvent(e));  // setting twice is one signal
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait);
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(e));
  }
}

TEST(KernelWait, LowestSignalledIndexWinsAndTimeOutIsReported) {
  HANDLE events[3] = {CreateEvent(TRUE, FALSE), CreateEvent(TRUE, TRUE), CreateEvent(TRUE, TRUE)};
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);
  ResetEvent(events[1]);
  ResetEvent(events[2]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (HANDLE e : events) CloseHandle(e);
}

TEST(KernelWait, ClosedAndMadeUpHandlesAreRefused) {
  HANDLE e = CreateEvent(TRUE, TRUE);
  ASSERT_TRUE(CloseHandle(e));
  HANDLE other = CreateEvent(TRUE, TRUE);  // may reuse the slot: the old handle must still fail
  const std::vector<HANDLE> bad = {e, nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x12345)};
  for (HANDLE h : bad) {
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_FALSE(CloseHandle(h));
  }
  EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);
  CloseHandle(other);
}

TEST(KernelWait, DescriptorBesideEventsReportsItsEvents) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  HANDLE stop = CreateEvent(TRUE, FALSE);
  short revents = 0;
  EXPECT_EQ(WaitForObjectsOrFd(1, &stop, pipeFds[0], POLLIN, &revents, 0), WAIT_TIMEOUT);
  ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
  EXPECT_EQ(WaitForObjectsOrFd(1, &stop, pipeFds[0], POLLIN, &revents, kGuardMs), WAIT_OBJECT_0 + 1);
  EXPECT_TRUE(revents & POLLIN);
  SetEvent(stop);  // the objects come first when both are ready
  EXPECT_EQ(WaitForObjectsOrFd(1, &stop, pipeFds[0], POLLIN, &revents, kGuardMs), WAIT_OBJECT_0);
  ResetEvent(stop);
  close(pipeFds[1]);  // the far end goes away: a hang-up ends the wait too
  char c;
  ASSERT_EQ(read(pipeFds[0], &c, 1), 1);
  EXPECT_EQ(WaitForObjectsOrFd(1, &stop, pipeFds[0], POLLIN, &revents, kGuardMs), WAIT_OBJECT_0 + 1);
  EXPECT_TRUE(revents & POLLHUP);
  close(pipeFds[0]);
  CloseHandle(stop);
}

TEST(KernelMutex, RecursiveOwnershipAndRelease) {
  HANDLE m = CreateMutex(FALSE);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m));
  // Still owned once: another thread cannot take it.
  struct Probe {
    HANDLE m;
    DWORD result;
  } probe{m, 0};
  auto tryLock = [](LPVOID p) -> DWORD {
    auto* pr = static_cast<Probe*>(p);
    pr->result = WaitForSingleObject(pr->m, 0);
    if (pr->result == WAIT_OBJECT_0) ReleaseMutex(pr->m);
    return 0;
  };
  HANDLE t = CreateThread(tryLock, &probe, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, kGuardMs), WAIT_OBJECT_0);
  CloseHandle(t);
  EXPECT_EQ(probe.result, WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  t = CreateThread(tryLock, &probe, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, kGuardMs), WAIT_OBJECT_0);
  CloseHandle(t);
  EXPECT_EQ(probe.result, WAIT_OBJECT_0);
  CloseHandle(m);
}

TEST(KernelMutex, ExcludesUnderContention) {
  struct Shared {
    HANDLE m;
    long counter = 0;
  } shared{CreateMutex(FALSE)};
  auto work = [](LPVOID p) -> DWORD {
    auto* s = static_cast<Shared*>(p);
    for (int i = 0; i < 20000; ++i) {
      if (WaitForSingleObject(s->m, INFINITE) != WAIT_OBJECT_0) return 1;
      const long seen = s->counter;
      s->counter = seen + 1;
      ReleaseMutex(s->m);
    }
    return 0;
  };
  HANDLE threads[4];
  for (HANDLE& t : threads) t = CreateThread(work, &shared, nullptr);
  for (HANDLE t : threads) {
    ASSERT_EQ(WaitForSingleObject(t, 60000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(t);
  }
  EXPECT_EQ(shared.counter, 4 * 20000);
  CloseHandle(shared.m);
}

// A window thread's waits serve what other threads send it: the hook runs on
// the waiting thread itself, and its work may end the wait.
TEST(KernelWait, HookIsServedOnTheWaitingThread) {
  struct Ctx {
    int hookFd;
    HANDLE done;
    DWORD servedOn = 0;
    int served = 0;
  } ctx{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), CreateEvent(TRUE, FALSE)};
  SetThreadWaitHook(
      ctx.hookFd,
      [](void* p) {
        auto* c = static_cast<Ctx*>(p);
        std::uint64_t v;
        ASSERT_EQ(read(c->hookFd, &v, sizeof v), static_cast<ssize_t>(sizeof v));
        c->servedOn = GetCurrentThreadId();
        c->served += static_cast<int>(v);  // two pokes may arrive as one wake-up
        if (c->served >= 2) SetEvent(c->done);
      },
      &ctx);
  auto poke = [](LPVOID p) -> DWORD {
    const std::uint64_t one = 1;
    return write(*static_cast<int*>(p), &one, sizeof one) == sizeof one ? 0 : 1;
  };
  HANDLE t1 = CreateThread(poke, &ctx.hookFd, nullptr);
  ASSERT_EQ(WaitForSingleObject(t1, kGuardMs), WAIT_OBJECT_0);
  HANDLE t2 = CreateThread(poke, &ctx.hookFd, nullptr);
  EXPECT_EQ(WaitForSingleObject(ctx.done, kGuardMs), WAIT_OBJECT_0);
  SetThreadWaitHook(-1, nullptr, nullptr);
  EXPECT_EQ(ctx.servedOn, GetCurrentThreadId());
  WaitForSingleObject(t2, kGuardMs);
  CloseHandle(t1);
  CloseHandle(t2);
  CloseHandle(ctx.done);
  close(ctx.hookFd);
}

}  // namespace
