// Events, mutexes and the common wait: the behaviour the port's threads rely on.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "kernel/CallInWait.h"
#include "platform/kernel/Kernel.h"

namespace {

using kernel_test::CallInWait;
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

// A thread waiting for any of the events; leaving, the events are set, so
// that a waiter that missed its pulse still ends.
CallInWait WaitingFor(const std::vector<HANDLE>& events, DWORD timeout) {
  return CallInWait(
      [events, timeout] { return WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, timeout); },
      [events] {
        for (HANDLE e : events) SetEvent(e);
      });
}

// SetEvent releases a thread that is already waiting, even when ResetEvent
// follows at once, before the waiter has had a chance to run.
TEST(KernelEvent, SetThenResetReleasesWhoWasWaiting) {
  struct Case {
    const char* name;
    BOOL manual;
    int objects;
    int pulsed;
    DWORD timeout;
  };
  const std::vector<Case> cases = {
      {"alone", TRUE, 1, 0, INFINITE},
      {"among several objects", TRUE, 3, 2, INFINITE},
      {"with a time-out", TRUE, 2, 1, 60000},
      {"auto-reset", FALSE, 2, 0, INFINITE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HANDLE> events;
    for (int i = 0; i < c.objects; ++i) events.push_back(CreateEvent(c.manual, FALSE));
    {
      CallInWait waiter = WaitingFor(events, c.timeout);
      ASSERT_TRUE(waiter.Inside());
      SetEvent(events[c.pulsed]);
      ResetEvent(events[c.pulsed]);
      ASSERT_TRUE(waiter.Ended());
      EXPECT_EQ(waiter.result, WAIT_OBJECT_0 + c.pulsed);
      // A wait that begins after the pulse does not see it.
      EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE, 0), WAIT_TIMEOUT);
    }
    for (HANDLE e : events) CloseHandle(e);
  }
}

// An auto-reset pulse releases one of the threads that were waiting, not all;
// the next set releases the other.
TEST(KernelEvent, AutoResetPulseReleasesOneWaiter) {
  HANDLE e = CreateEvent(FALSE, FALSE);
  {
    CallInWait first = WaitingFor({e}, INFINITE);
    CallInWait second = WaitingFor({e}, INFINITE);
    ASSERT_TRUE(first.Inside());
    ASSERT_TRUE(second.Inside());
    SetEvent(e);
    ResetEvent(e);
    HANDLE threads[2] = {first.Thread(), second.Thread()};
    const DWORD one = WaitForMultipleObjects(2, threads, FALSE, kGuardMs);
    ASSERT_LT(one, WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForSingleObject(threads[1 - one], 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    SetEvent(e);
    EXPECT_EQ(WaitForSingleObject(threads[1 - one], kGuardMs), WAIT_OBJECT_0);
    EXPECT_EQ(first.result, WAIT_OBJECT_0);
    EXPECT_EQ(second.result, WAIT_OBJECT_0);
  }
  CloseHandle(e);
}

// Closing a device handle closes the device at once: an operation still
// holding its descriptor finds it dead (end of file, hung up, no writes), not
// the device, nor a file opened later under the same number.
TEST(KernelHandle, ClosedDeviceIsCutOffFromWhoStillUsesIt) {
  const int deviceFd = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);  // a device with something to read
  HANDLE device = CreateFileHandle(deviceFd);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  CHandleFd inUse(device);
  ASSERT_EQ(inUse.Fd(), deviceFd);
  ASSERT_TRUE(CloseHandle(device));
  const int later = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
  EXPECT_NE(later, inUse.Fd());  // the number stays taken while in use
  pollfd p{inUse.Fd(), POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 0), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  std::uint64_t value = 0;
  EXPECT_EQ(read(inUse.Fd(), &value, sizeof value), 0);
  EXPECT_EQ(write(inUse.Fd(), &value, sizeof value), -1);
  close(later);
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
