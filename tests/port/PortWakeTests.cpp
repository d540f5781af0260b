// What a quiet line costs the process: bytes that arrive one piece at a time
// wake the reader thread alone; and a data wait is shared by every thread
// that waits for data at the same time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/kernel/Kernel.h"
#include "port/PortFixtures.h"

namespace {

using namespace port_test;

// How often each thread of the process has gone to sleep so far: one per
// wait it made that did not end at once.
std::map<pid_t, long long> SleepsByThread() {
  std::map<pid_t, long long> sleeps;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        sleeps[static_cast<pid_t>(std::stol(entry.path().filename().string()))] = std::stoll(line.substr(24));
  }
  return sleeps;
}

// Collects as Collector does, and notes which thread the reader is.
struct ReaderWatch {
  Collector collector;
  std::atomic<pid_t> reader{0};
  static int Handler(CPortIO* port, void* user) {
    auto* watch = static_cast<ReaderWatch*>(user);
    watch->reader = ::gettid();
    return Collector::Handler(port, &watch->collector);
  }
};

// A piece at a time, each one sent when the last has been taken: the line is
// quiet before every piece, as it is between a USB adapter's packets at any
// real line rate. Each piece may wake the reader; no other thread of the port
// wakes for it.
TEST(QuietLine, EachPieceWakesTheReaderAlone) {
  PtyPair pty;
  ReaderWatch watch;
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  ASSERT_TRUE(port.SetRxHandler(&ReaderWatch::Handler, &watch, nullptr, nullptr));
  pty.Send("w");
  ASSERT_TRUE(watch.collector.WaitForBytes(1));

  constexpr int kPieces = 100;
  const std::map<pid_t, long long> before = SleepsByThread();
  std::string sent = "w";
  for (int i = 0; i < kPieces; ++i) {
    const std::string piece(64, static_cast<char>('a' + i % 26));
    pty.Send(piece);
    sent += piece;
    ASSERT_TRUE(watch.collector.WaitForBytes(sent.size()));
  }
  const std::map<pid_t, long long> after = SleepsByThread();
  EXPECT_EQ(watch.collector.Bytes(), sent);

  long long readerSleeps = 0, otherSleeps = 0;
  for (const auto& [thread, count] : after) {
    if (thread == ::gettid()) continue;  // this thread waits for every piece
    const auto was = before.find(thread);
    const long long slept = count - (was == before.end() ? 0 : was->second);
    (thread == watch.reader ? readerSleeps : otherSleeps) += slept;
  }
  // A little room for the collector's lock, which this thread also takes.
  EXPECT_LE(readerSleeps, kPieces + kPieces / 2);
  EXPECT_LE(otherSleeps, 5) << "a thread besides the reader woke for the pieces";
  port.Close();
}

// Threads that wait for data at the same time share one data wait: each of
// them learns of the bytes, whichever of them made the wait.
TEST(SharedDataWait, EveryThreadWaitingLearnsOfTheBytes) {
  PtyPair pty;
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  struct Outcome {
    BOOL result = FALSE;
    DWORD error = 0;
  } outcomes[3];
  auto wait = [&](Outcome* o) {
    o->result = port.WaitForData(kGuardMs);
    o->error = GetLastError();
  };
  std::thread first(wait, &outcomes[0]), second(wait, &outcomes[1]);
  pty.Send("ab");
  wait(&outcomes[2]);
  first.join();
  second.join();
  for (const Outcome& o : outcomes) {
    EXPECT_TRUE(o.result);
    EXPECT_EQ(o.error, ERROR_SUCCESS);
  }
  char buffer[4];
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 2);
  // A wait given up at its time-out goes on: the next caller is told when
  // bytes come, with no new wait started.
  EXPECT_FALSE(port.WaitForData(0));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  std::thread late(wait, &outcomes[0]);
  pty.Send("c");
  late.join();
  EXPECT_TRUE(outcomes[0].result);
  EXPECT_EQ(port.Read(buffer, sizeof buffer), 1);
}

}  // namespace
