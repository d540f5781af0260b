// Threads and the per-thread last-error value.
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/Kernel.h"

namespace {

// Upper bound on each wait that should end, so that a broken thread fails the test instead of
// hanging it.
constexpr DWORD kGuardMs = 10000;

TEST(KernelThread, HandleIsWaitableAndKeepsTheExitCode) {
  struct Ctx {
    HANDLE go;
    DWORD id = 0;
  } ctx{CreateEvent(TRUE, FALSE)};
  DWORD id = 0;
  // The thread blocks on go until the test has checked it, so STILL_ACTIVE and the zero-wait
  // time-out are seen for certain.
  HANDLE t = CreateThread(
      [](LPVOID p) -> DWORD {
        auto* c = static_cast<Ctx*>(p);
        c->id = GetCurrentThreadId();
        WaitForSingleObject(c->go, INFINITE);
        return 42;
      },
      &ctx, &id);
  ASSERT_NE(t, nullptr);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_TIMEOUT);
  // Releasing go lets the thread return 42, which becomes its exit code.
  SetEvent(ctx.go);
  ASSERT_EQ(WaitForSingleObject(t, kGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // an ended thread stays signalled
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  // The id the thread read for itself matches the one CreateThread reported.
  EXPECT_EQ(ctx.id, id);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, 0xFFFFFFFFu);
  CloseHandle(t);
  CloseHandle(ctx.go);
}

TEST(KernelThread, IdsAreNotReused) {
  std::set<DWORD> seen{GetCurrentThreadId()};
  for (int i = 0; i < 50; ++i) {
    DWORD id = 0;
    HANDLE t = CreateThread([](LPVOID) -> DWORD { return 0; }, nullptr, &id);
    ASSERT_EQ(WaitForSingleObject(t, kGuardMs), WAIT_OBJECT_0);
    CloseHandle(t);
    // insert gives false in second for an id already in the set, which includes the test thread's
    // own, so any reuse among the 50 short-lived threads fails.
    EXPECT_TRUE(seen.insert(id).second);
  }
}

TEST(KernelLastError, IsPerThread) {
  SetLastError(ERROR_TIMEOUT);
  DWORD seenThere = 1;
  HANDLE t = CreateThread(
      [](LPVOID p) -> DWORD {
        *static_cast<DWORD*>(p) = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
      },
      &seenThere, nullptr);
  WaitForSingleObject(t, kGuardMs);
  CloseHandle(t);
  // The new thread starts with ERROR_SUCCESS rather than inheriting ERROR_TIMEOUT, and its own
  // SetLastError leaves this thread's value untouched.
  EXPECT_EQ(seenThere, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

TEST(KernelLastError, ErrnoMapsToCodesThatHaveTexts) {
  struct Case {
    int err;
    DWORD code;
  };
  const std::vector<Case> cases = {{0, ERROR_SUCCESS},          {ENOENT, ERROR_FILE_NOT_FOUND},
                                   {EACCES, ERROR_ACCESS_DENIED}, {EBADF, ERROR_INVALID_HANDLE},
                                   {EINVAL, ERROR_INVALID_PARAMETER}, {EIO, ERROR_DEVICE_NOT_CONNECTED},
                                   {ENXIO, ERROR_DEVICE_NOT_CONNECTED}, {EBUSY, ERROR_BUSY},
                                   {ENOTTY, ERROR_NOT_SUPPORTED}, {EDOM, ERROR_GEN_FAILURE}};
  // The text given for a code with no message; each mapped code must give something else, proving
  // it has a text of its own.
  const std::string unknown = SystemMessageText(0xDEAD);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(ErrorFromErrno(c.err), c.code);
    EXPECT_NE(SystemMessageText(c.code), unknown);
  }
  // Codes outside the errno table must have texts as well.
  for (DWORD code : {ERROR_INVALID_DATA, ERROR_OPERATION_ABORTED, ERROR_IO_PENDING, ERROR_TIMEOUT})
    EXPECT_NE(SystemMessageText(code), unknown) << code;
}

}  // namespace
