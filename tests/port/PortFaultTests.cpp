// A line that goes away, and many openings and closings: every wait ends with
// a defined error, nothing spins, nothing leaks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/CallInWait.h"
#include "platform/kernel/Kernel.h"
#include "port/PortFixtures.h"
#include "port/PortThreads.h"
#include "support/ProcessCpu.h"

namespace {

using namespace port_test;

// CPU the whole process spends over one second of waiting: near zero unless
// some thread spins.
double CpuOverOneSecond() {
  HANDLE never = CreateEvent(TRUE, FALSE);
  const double before = ProcessCpuSeconds();
  WaitForSingleObject(never, 1000);
  CloseHandle(never);
  return ProcessCpuSeconds() - before;
}

TEST(LineGone, WaitsEndWithNotConnectedAndTheReaderDoesNotSpin) {
  auto pty = std::make_unique<PtyPair>();
  Collector collector;
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty->SlavePath()));
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  pty->Send("ok");
  ASSERT_TRUE(collector.WaitForBytes(2));
  pty->CloseMaster();  // the adapter is pulled out

  SetLastError(0);
  EXPECT_FALSE(port.WaitForData(kGuardMs));
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(port.WaitForData(0));  // and again, at once, with the same code
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  char c;
  EXPECT_EQ(port.Read(&c, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_DEVICE_NOT_CONNECTED);
  EXPECT_FALSE(port.Write("x", 1));

  EXPECT_LT(CpuOverOneSecond(), 0.2);
  EXPECT_LE(collector.Calls(), 2);  // the reader has no error handler, so it ended
  port.Close();
  EXPECT_EQ(PortThreadCount(), 0);

  PtyPair replacement;  // plugged in again
  ASSERT_TRUE(OpenOn(port, replacement.SlavePath()));
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  replacement.Send("again");
  ASSERT_TRUE(collector.WaitForBytes(7));
  EXPECT_EQ(collector.Bytes(), "okagain");
}

TEST(LineGone, ErrorHandlerIsToldTheLineIsGone) {
  PtyPair pty;
  CPortIO_Com port;
  struct Ctx {
    HANDLE told;
    DWORD error = 0;
  } ctx{CreateEvent(TRUE, FALSE)};
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  ASSERT_TRUE(port.SetRxHandler(
      &Collector::Handler, nullptr,
      [](CPortIO*, DWORD error, void* user) -> int {
        auto* c = static_cast<Ctx*>(user);
        if (error != ERROR_OPERATION_ABORTED) {
          c->error = error;
          SetEvent(c->told);
        }
        return 0;
      },
      &ctx));
  pty.CloseMaster();
  ASSERT_EQ(WaitForSingleObject(ctx.told, kGuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(ctx.error, ERROR_DEVICE_NOT_CONNECTED);
  port.Close();
  CloseHandle(ctx.told);
}

// An error handler may ask to go on when the line has gone; the reader then
// waits for the close (or a pause) instead of failing again in a busy loop.
TEST(LineGone, ErrorHandlerThatGoesOnDoesNotSpin) {
  PtyPair pty;
  CPortIO_Com port;
  struct Ctx {
    HANDLE told = CreateEvent(TRUE, FALSE);
    std::mutex lock;
    std::vector<DWORD> errors;
    std::vector<DWORD> Errors() {
      std::lock_guard guard(lock);
      return errors;
    }
  } ctx;
  Collector collector;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  ASSERT_TRUE(port.SetRxHandler(
      &Collector::Handler, &collector,
      [](CPortIO*, DWORD error, void* user) -> int {
        auto* c = static_cast<Ctx*>(user);
        {
          std::lock_guard guard(c->lock);
          c->errors.push_back(error);
        }
        SetEvent(c->told);
        return error == ERROR_OPERATION_ABORTED ? 0 : 1;
      },
      &ctx));
  pty.CloseMaster();
  ASSERT_EQ(WaitForSingleObject(ctx.told, kGuardMs), WAIT_OBJECT_0);
  EXPECT_LT(CpuOverOneSecond(), 0.2);
  EXPECT_EQ(ctx.Errors(), std::vector<DWORD>{ERROR_DEVICE_NOT_CONNECTED});
  // A pause is still answered, and the resume leads to one more report.
  ASSERT_TRUE(port.SetRxHandler(PORTRX_PAUSE, nullptr, nullptr, nullptr));
  ResetEvent(ctx.told);
  ASSERT_TRUE(port.SetRxHandler(PORTRX_RESUME, nullptr, nullptr, nullptr));
  ASSERT_EQ(WaitForSingleObject(ctx.told, kGuardMs), WAIT_OBJECT_0);
  port.Close();
  EXPECT_EQ(ctx.Errors(),
            (std::vector<DWORD>{ERROR_DEVICE_NOT_CONNECTED, ERROR_DEVICE_NOT_CONNECTED, ERROR_OPERATION_ABORTED}));
  EXPECT_EQ(PortThreadCount(), 0);
  CloseHandle(ctx.told);
}

// A Read of one byte on a thread of its own, blocked until something ends it.
class BlockedRead {
 public:
  explicit BlockedRead(CPortIO_Com& port) : m_port(port), m_thread(CreateThread(&Run, this, nullptr)) {}
  ~BlockedRead() { CloseHandle(m_thread); }
  BlockedRead(const BlockedRead&) = delete;
  BlockedRead& operator=(const BlockedRead&) = delete;

  bool Ended() { return WaitForSingleObject(m_thread, kGuardMs) == WAIT_OBJECT_0; }
  int got = -1;
  DWORD error = 0;

 private:
  static DWORD Run(LPVOID p) {
    auto* self = static_cast<BlockedRead*>(p);
    char c;
    self->got = self->m_port.Read(&c, 1);
    self->error = GetLastError();
    return 0;
  }
  CPortIO_Com& m_port;
  HANDLE m_thread;
};

TEST(LineGone, ReadBlockedOnAnotherThreadEnds) {
  PtyPair pty;
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  BlockedRead read(port);
  pty.CloseMaster();
  ASSERT_TRUE(read.Ended());
  EXPECT_EQ(read.got, 0);
  EXPECT_EQ(read.error, ERROR_DEVICE_NOT_CONNECTED);
}

TEST(Close, EndsAReadBlockedOnAnotherThread) {
  PtyPair pty;
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  BlockedRead read(port);
  port.Close();
  ASSERT_TRUE(read.Ended());
  EXPECT_EQ(read.got, 0);
  // Either the stop reached the read, or the read began after the close.
  EXPECT_TRUE(read.error == ERROR_OPERATION_ABORTED || read.error == ERROR_INVALID_HANDLE) << read.error;
}

// Close sets the stop and the next opening resets it at once: a call that was
// blocked on another thread must still end with the stop, and must not stay
// on the old line to take bytes meant for the new opening.
TEST(Close, ReleasesCallsBlockedElsewhereEvenWhenReopenedAtOnce) {
  struct Case {
    const char* name;
    BOOL (*call)(CPortIO_Com& port);
  };
  const std::vector<Case> cases = {
      {"Read", [](CPortIO_Com& p) -> BOOL {
         char c;
         return p.Read(&c, 1);
       }},
      {"WaitForData", [](CPortIO_Com& p) { return p.WaitForData(INFINITE); }},
      {"ReadExact", [](CPortIO_Com& p) {
         char buffer[4];
         return p.ReadExact(buffer, sizeof buffer, INFINITE);
       }},
  };
  PtyPair pty;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPortIO_Com port;
    ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
    kernel_test::CallInWait blocked([&] { return static_cast<DWORD>(c.call(port)); }, [&] { port.Close(); });
    ASSERT_TRUE(blocked.Inside());
    port.Close();
    ASSERT_TRUE(port.OpenPort());
    ASSERT_TRUE(blocked.Ended());
    EXPECT_EQ(blocked.result, static_cast<DWORD>(FALSE));
    EXPECT_EQ(blocked.error, ERROR_OPERATION_ABORTED);
    pty.Send("new");
    char buffer[8] = {};
    ASSERT_TRUE(port.ReadExact(buffer, 3, kGuardMs));
    EXPECT_STREQ(buffer, "new");
  }
}

TEST(OpenCloseCycles, LeakNoDescriptorsThreadsOrHandles) {
  PtyPair pty;
  Collector collector;
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));  // the first opening creates what lives for good
  port.Close();
  // A thread's wake descriptor is made by its first wait that blocks and
  // kept while the thread lives. Whether the close above blocked depends on
  // how it raced the port's threads, so a wait that surely blocks makes it
  // now and the baseline counts it either way.
  const HANDLE never = CreateEvent(TRUE, FALSE);
  ASSERT_EQ(WaitForSingleObject(never, 1), WAIT_TIMEOUT);
  CloseHandle(never);
  const std::size_t fds = OpenDescriptors();
  const std::size_t threads = ProcessThreads();
  const std::size_t handles = OpenHandleCount();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(OpenOn(port, pty.SlavePath())) << i;
    if (i % 3 == 0) {
      ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
    }
    if (i % 6 == 0) pty.Send(std::string(500, 'd'));  // data flowing while the port closes
    if (i % 2 == 0) port.Close();  // otherwise reopening closes it
  }
  port.Close();
  EXPECT_EQ(PortThreadCount(), 0);
  EXPECT_EQ(OpenDescriptors(), fds);
  EXPECT_EQ(ProcessThreads(), threads);
  EXPECT_EQ(OpenHandleCount(), handles);
}

}  // namespace
