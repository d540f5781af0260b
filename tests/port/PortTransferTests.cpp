// The running port over real pseudo-terminals: commands out, responses in,
// the reader thread, its pause and resume, and Close from every place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/SimProcess.h"
#include "platform/kernel/Kernel.h"
#include "port/PortFixtures.h"
#include "port/PortThreads.h"

namespace {

using namespace port_test;

std::string Command(std::int32_t code, std::int32_t value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &code, 4);
  std::memcpy(bytes.data() + 4, &value, 4);
  return bytes;
}

struct MonitorLog {
  std::vector<std::pair<int, std::string>> calls;
  static void Record(void* user, int direction, const void* data, int count) {
    static_cast<MonitorLog*>(user)->calls.emplace_back(direction, std::string(static_cast<const char*>(data), count));
  }
};

class OpenPort : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(OpenOn(port, pty.SlavePath())); }
  // The port goes first, so its reader never outlives what its handler uses.
  Collector collector;
  PtyPair pty;
  CPortIO_Com port;
};

TEST_F(OpenPort, WritesReachTheLineByteForByteAndTheMonitorSeesThem) {
  MonitorLog log;
  port.SetMonitor(&log, &MonitorLog::Record);
  const std::string start = Command(1, 1000);
  EXPECT_TRUE(port.Write(start.data(), 8));
  EXPECT_EQ(pty.Receive(8), std::string("\x01\0\0\0\xE8\x03\0\0", 8));
  EXPECT_TRUE(port.Write(nullptr, 0));
  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  // A write larger than the line's queue goes on as the far side drains it.
  HANDLE done = CreateEvent(TRUE, FALSE);
  struct Job {
    CPortIO_Com* port;
    const std::string* data;
    HANDLE done;
    BOOL ok = FALSE;
  } job{&port, &big, done};
  HANDLE writer = CreateThread(
      [](LPVOID p) -> DWORD {
        auto* j = static_cast<Job*>(p);
        j->ok = j->port->Write(j->data->data(), static_cast<unsigned>(j->data->size()));
        SetEvent(j->done);
        return 0;
      },
      &job, nullptr);
  EXPECT_EQ(pty.Receive(big.size()), big);
  ASSERT_EQ(WaitForSingleObject(writer, kGuardMs), WAIT_OBJECT_0);
  EXPECT_TRUE(job.ok);
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(log.calls[0], std::make_pair(PORTMON_TX, start));
  EXPECT_EQ(log.calls[1], std::make_pair(PORTMON_TX, std::string()));
  EXPECT_EQ(log.calls[2].second.size(), big.size());
  port.SetMonitor(&log, nullptr);
  EXPECT_TRUE(port.Write(start.data(), 8));
  EXPECT_EQ(log.calls.size(), 3u);
  CloseHandle(writer);
  CloseHandle(done);
}

TEST_F(OpenPort, HandlerReadingLittleAtATimeIsCalledAgainUntilAllIsTaken) {
  collector.chunk = 1;
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  std::string burst;
  for (int i = 0; i < 300; ++i) burst += static_cast<char>(i);
  pty.Send(burst);
  ASSERT_TRUE(collector.WaitForBytes(burst.size()));
  EXPECT_EQ(collector.Bytes(), burst);
  EXPECT_EQ(collector.Calls(), 300);
}

TEST_F(OpenPort, TimedOutDataWaitKeepsRunningAndIsTakenByTheNextCall) {
  SetLastError(0);
  EXPECT_FALSE(port.WaitForData(0));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(port.GetRxEvent(), 0), WAIT_TIMEOUT);
  pty.Send("abc");
  // Nobody asks again, yet the started wait completes and says so.
  ASSERT_EQ(WaitForSingleObject(port.GetRxEvent(), kGuardMs), WAIT_OBJECT_0);
  EXPECT_TRUE(port.WaitForData(0));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  char buffer[8];
  EXPECT_EQ(port.Read(buffer, 2), 2);
  EXPECT_TRUE(port.WaitForData(kGuardMs));  // one byte is still queued
  EXPECT_EQ(port.Read(buffer, 8), 1);
  EXPECT_FALSE(port.WaitForData(0));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
}

// A line error counted by the driver is reported by the data wait that sees
// the bytes it came with, also when those bytes were already waiting, and the
// data event says the wait has ended either way.
TEST(LineErrors, ReportedByTheWaitThatSeesTheBytes) {
  PtyPair pty;
  FakeLineErrors fake(pty.SlavePath());
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  char buffer[8] = {};
  // Bytes already waiting, taken without the event thread.
  pty.Send("abc");
  ASSERT_TRUE(port.WaitForData(kGuardMs));
  ASSERT_EQ(port.Read(buffer, 1), 1);
  ResetEvent(port.GetRxEvent());
  EXPECT_TRUE(port.WaitForData(0));
  EXPECT_EQ(WaitForSingleObject(port.GetRxEvent(), 0), WAIT_OBJECT_0);
  fake.CountFramingError();
  EXPECT_FALSE(port.WaitForData(0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_TRUE(port.WaitForData(0));  // reported once; the bytes are still there
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 2);
  // A data wait running on the event thread when bytes and error arrive.
  EXPECT_FALSE(port.WaitForData(0));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  fake.CountFramingError();
  pty.Send("d");
  EXPECT_FALSE(port.WaitForData(kGuardMs));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_TRUE(port.WaitForData(kGuardMs));
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 1);
}

TEST_F(OpenPort, ReadExactCollectsAcrossPiecesAndStopsAtATimeOut) {
  pty.Send("12345");
  char buffer[16] = {};
  EXPECT_TRUE(port.ReadExact(buffer, 5, kGuardMs));
  EXPECT_STREQ(buffer, "12345");
  pty.Send("67");
  EXPECT_FALSE(port.ReadExact(buffer, 3, 50));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(std::string(buffer, 2), "67");  // what did arrive stays in the buffer
}

TEST_F(OpenPort, PausesNestAndNeedAsManyResumes) {
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  pty.Send("a");
  ASSERT_TRUE(collector.WaitForBytes(1));
  ASSERT_TRUE(port.SetRxHandler(PORTRX_PAUSE, nullptr, nullptr, nullptr));
  ASSERT_TRUE(port.SetRxHandler(PORTRX_PAUSE, nullptr, nullptr, nullptr));  // returns at once
  pty.Send("b");
  ASSERT_TRUE(port.SetRxHandler(PORTRX_RESUME, nullptr, nullptr, nullptr));
  // Still paused once: the handler must not run. A bounded look, not a sync.
  EXPECT_FALSE(collector.WaitForBytes(2, std::chrono::milliseconds(200)));
  ASSERT_TRUE(port.SetRxHandler(PORTRX_RESUME, nullptr, nullptr, nullptr));
  ASSERT_TRUE(collector.WaitForBytes(2));
  EXPECT_EQ(collector.Bytes(), "ab");
  // A resume too many changes nothing: the next pause still parks the reader.
  ASSERT_TRUE(port.SetRxHandler(PORTRX_RESUME, nullptr, nullptr, nullptr));
  ASSERT_TRUE(port.SetRxHandler(PORTRX_PAUSE, nullptr, nullptr, nullptr));
  pty.Send("c");
  EXPECT_FALSE(collector.WaitForBytes(3, std::chrono::milliseconds(200)));
  port.Close();  // wakes the parked reader and joins it
  EXPECT_EQ(PortThreadCount(), 0);
}

TEST_F(OpenPort, CloseFromInsideTheHandlerReturnsAndTheReaderEnds) {
  struct Ctx {
    HANDLE closed;
  } ctx{CreateEvent(TRUE, FALSE)};
  ASSERT_TRUE(port.SetRxHandler(
      [](CPortIO* p, void* user) -> int {
        char c;
        p->Read(&c, 1);
        p->Close();
        SetEvent(static_cast<Ctx*>(user)->closed);
        return 0;
      },
      &ctx, nullptr, nullptr));
  pty.Send("x");
  ASSERT_EQ(WaitForSingleObject(ctx.closed, kGuardMs), WAIT_OBJECT_0);
  EXPECT_FALSE(port.IsOpen());
  port.Close();  // joins the reader, which has ended after its handler returned
  EXPECT_EQ(PortThreadCount(), 0);
  CloseHandle(ctx.closed);
}

TEST_F(OpenPort, NullHandlerEndsTheReaderAtItsNextTurn) {
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  EXPECT_TRUE(port.SetRxHandler(nullptr, nullptr, nullptr, nullptr));
  pty.Send("x");  // ends the reader's current wait: with no handler it stops
  port.Close();
  EXPECT_EQ(collector.Calls(), 0);
  EXPECT_EQ(PortThreadCount(), 0);
  // A new opening with a handler starts a new reader.
  ASSERT_TRUE(port.OpenPort());
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  pty.Send("z");
  ASSERT_TRUE(collector.WaitForBytes(1));
  EXPECT_EQ(collector.Bytes(), "z");
}

TEST_F(OpenPort, ErrorHandlerSeesTheStopAndEndsTheReader) {
  struct Ctx {
    std::vector<DWORD> errors;
  } ctx;
  ASSERT_TRUE(port.SetRxHandler(
      &Collector::Handler, &collector,
      [](CPortIO*, DWORD error, void* user) -> int {
        static_cast<Ctx*>(user)->errors.push_back(error);
        return error == ERROR_OPERATION_ABORTED ? 0 : 1;
      },
      &ctx));
  port.Close();
  EXPECT_EQ(ctx.errors, std::vector<DWORD>{ERROR_OPERATION_ABORTED});
  EXPECT_EQ(collector.Calls(), 0);
}

TEST_F(OpenPort, ReopeningJoinsTheOldThreadsFirst) {
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  EXPECT_EQ(PortThreadCount(), 2);
  const std::size_t threads = ProcessThreads();
  ASSERT_TRUE(port.Open(pty.SlavePath().c_str()));
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  EXPECT_EQ(PortThreadCount(), 2);
  EXPECT_EQ(ProcessThreads(), threads);
  pty.Send("after");
  ASSERT_TRUE(collector.WaitForBytes(5));
}

TEST(ClosedPort, FailsAtOnceWithDefinedErrors) {
  CPortIO_Com port;
  char buffer[4];
  SetLastError(0);
  EXPECT_EQ(port.Read(buffer, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(port.ReadExact(buffer, 4, INFINITE));  // would hang if it waited
  EXPECT_FALSE(port.Write("x", 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(port.SetRxHandler(&Collector::Handler, nullptr, nullptr, nullptr));
  SetLastError(5);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  port.Close();
  port.Close();
  EXPECT_FALSE(port.Open("/nonexistent/ttyUSB9"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.Open("/dev/null"));  // not a terminal
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(port.IsOpen());
}

TEST(SharedLine, SecondPortOnTheSameLineIsRefused) {
  PtyPair pty;
  CPortIO_Com first, second;
  ASSERT_TRUE(OpenOn(first, pty.SlavePath()));
  EXPECT_FALSE(OpenOn(second, pty.SlavePath()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  first.Close();
  EXPECT_TRUE(OpenOn(second, pty.SlavePath()));
}

// While a port holds the line, any other program's open() is refused (root
// alone gets through, and then finds the exclusive flag set); once the port
// has closed, the flag is clear, so a user who is not root can open the line
// again while the far end stays.
TEST(SharedLine, ExclusiveUseEndsWithTheClose) {
  PtyPair pty;
  CPortIO_Com port;
  auto exclusive = [&]() -> int {
    const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == EBUSY ? 1 : -errno;
    int flag = -1;
    const int got = ioctl(fd, TIOCGEXCL, &flag);
    close(fd);
    return got == 0 ? flag : -1;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
    EXPECT_EQ(exclusive(), 1);
    port.Close();
    EXPECT_EQ(exclusive(), 0);
  }
}

// Only a terminal that is not a pty master is a line; anything else is
// refused before it is locked (a lock held elsewhere would otherwise turn
// the refusal into a sharing violation) and before a fifo is opened.
TEST(Lines, WhatIsNotALineIsRefusedBeforeAnyLock) {
  char dirTemplate[] = "/tmp/tessaly-lines-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  const std::string file = dir + "/file", fifo = dir + "/fifo";
  close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int held = open(file.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  PtyPair pty;  // its master, reached by another name, is the multiplexer again
  const std::string masterByFd = "/proc/self/fd/" + std::to_string(pty.Master());
  for (const std::string& path : {std::string("/dev/null"), file, fifo, dir, std::string("/dev/ptmx"), masterByFd}) {
    SCOPED_TRACE(path);
    CPortIO_Com port;
    SetLastError(0);
    EXPECT_FALSE(OpenOn(port, path));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(port.IsOpen());
  }
  close(held);
  unlink(file.c_str());
  unlink(fifo.c_str());
  rmdir(dir.c_str());
}

// Responses of the real simulator, written in pieces of every size, reach
// the handler complete and in order.
TEST(PortWithSimulator, ResponsesInAnyPiecesArriveWhole) {
  std::string reference;
  for (const char* chunk : {"0", "1", "7", "4096"}) {
    SCOPED_TRACE(chunk);
    SimProcess sim({"--seed", "5", "--prefill", "20000", "--rate", "0", "--chunk", chunk});
    Collector collector;
    CPortIO_Com port;
    collector.chunk = 37;  // an odd size that cuts across every record
    ASSERT_TRUE(OpenOn(port, sim.SlavePath()));
    ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
    const std::string commands = Command(3, 0) + Command(9, 0) + Command(2, 0);
    ASSERT_TRUE(port.Write(commands.data(), static_cast<unsigned>(commands.size())));
    const std::size_t expected = 4 + 32768 + 8 + 8;
    ASSERT_TRUE(collector.WaitForBytes(expected));
    const std::string bytes = collector.Bytes();
    ASSERT_EQ(bytes.size(), expected);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFF\xFF\xFF"));
    EXPECT_EQ(bytes.substr(4 + 32768, 4), std::string("\x0A\0\0\0", 4));
    EXPECT_EQ(bytes.substr(4 + 32768 + 4, 4), std::string("\x20\x4E\0\0", 4));  // 20000 counted
    EXPECT_EQ(bytes.substr(4 + 32768 + 8, 8), std::string("\x06\0\0\0\0\0\0\0", 8));
    if (reference.empty())
      reference = bytes;
    else
      EXPECT_EQ(bytes, reference);
  }
}

}  // namespace
