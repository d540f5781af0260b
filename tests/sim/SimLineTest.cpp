// The real tessaly-sim process over a real pseudo-terminal, driven as the
// application drives its port: open the slave path, raw mode, poll() with
// time-outs. Expected data blocks come from an Instrument with the same seed.
#include "sim/Instrument.h"
#include "sim/Protocol.h"
#include "support/SimProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using tessaly::sim::Instrument;
using tessaly::sim::InstrumentSettings;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace protocol = tessaly::sim::protocol;

constexpr auto kTimeout = 10s;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void Put(Bytes& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

Bytes Record(std::int32_t code, std::int32_t value) {
  Bytes b;
  Put(b, code);
  Put(b, value);
  return b;
}

Bytes Repeat(const Bytes& bytes, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), bytes.begin(), bytes.end());
  return all;
}

// What Read answers on an idle sim started with this seed and prefill.
Bytes ExpectedBlock(std::uint32_t seed, std::int32_t prefill, bool shortBlock = false) {
  InstrumentSettings settings;
  settings.seed = seed;
  settings.prefill = prefill;
  settings.shortBlock = shortBlock;
  Instrument instrument(settings, Instrument::Clock::now());
  const auto out = instrument.Receive(Record(protocol::kRead, 0), Instrument::Clock::now());
  return out.at(0);
}

// The client end of the line, opened as the application opens its port.
class ClientLine {
public:
  explicit ClientLine(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    termios mode{};
    if (tcgetattr(fd_, &mode) != 0) throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
    cfmakeraw(&mode);
    if (tcsetattr(fd_, TCSANOW, &mode) != 0) throw std::runtime_error(std::string("tcsetattr: ") + std::strerror(errno));
  }
  ~ClientLine() { Close(); }
  ClientLine(const ClientLine&) = delete;
  ClientLine& operator=(const ClientLine&) = delete;

  int Fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // Writes everything without reading; false if the line would not take it in time.
  bool Write(const Bytes& bytes) {
    const auto deadline = Clock::now() + kTimeout;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) return false;
    }
    return true;
  }
  bool Send(std::int32_t code, std::int32_t value = 0) { return Write(Record(code, value)); }

  // Up to n bytes: fewer only if the time-out passed or the line went away.
  Bytes Read(std::size_t n) {
    const auto deadline = Clock::now() + kTimeout;
    Bytes got(n);
    std::size_t done = 0;
    while (done < n) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) break;
      const ssize_t r = read(fd_, got.data() + done, n - done);
      if (r > 0) done += static_cast<std::size_t>(r);
      else if (r == 0 || (errno != EAGAIN && errno != EINTR)) break;
    }
    got.resize(done);
    return got;
  }

  // Reads and counts whatever arrives until poll() reports the hang-up.
  bool WaitForHangup(std::size_t& bytesSeen) {
    const auto deadline = Clock::now() + kTimeout;
    bytesSeen = 0;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) return false;
      if (p.revents & POLLHUP) return true;
      std::uint8_t buffer[256];
      const ssize_t r = read(fd_, buffer, sizeof buffer);
      if (r > 0) bytesSeen += static_cast<std::size_t>(r);
    }
  }

private:
  int fd_ = -1;
};

class TempDir {
public:
  TempDir() {
    std::string pattern = ::testing::TempDir() + "tessaly-sim-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    const std::string command = "rm -rf '" + path_ + "'";
    (void)std::system(command.c_str());
  }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

TEST(SimLineTest, PrintsATtyPathAndAnswersQueryAndRead) {
  SimProcess sim({"--seed", "3", "--prefill", "5000"});
  EXPECT_EQ(sim.SlavePath().rfind("/dev/", 0), 0u) << sim.SlavePath();
  ClientLine client(sim.SlavePath());
  EXPECT_TRUE(isatty(client.Fd()));

  ASSERT_TRUE(client.Send(protocol::kQuery));
  EXPECT_EQ(client.Read(8), Record(10, 5000));
  ASSERT_TRUE(client.Send(protocol::kRead));
  EXPECT_EQ(client.Read(4 + 32768), ExpectedBlock(3, 5000));
  EXPECT_EQ(sim.Terminate(), 0);
}

TEST(SimLineTest, ResponsesArriveWholeAndInOrderHoweverTheyAreWritten) {
  struct Case {
    std::vector<std::string> options;
    int copies;  // each response comes this many times
  };
  const std::vector<Case> cases = {
      {{}, 1},
      {{"--chunk", "7"}, 1},
      {{"--chunk", "1"}, 1},
      {{"--chunk", "5000"}, 1},
      {{"--burst", "3"}, 3},
      {{"--burst", "2", "--chunk", "7"}, 2},
  };
  const Bytes block = ExpectedBlock(9, 3000);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"--seed", "9", "--prefill", "3000"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SimProcess sim(args);
    ClientLine client(sim.SlavePath());

    // Two reads, a query and an unknown command in one write.
    Bytes commands = Repeat(Record(protocol::kRead, 0), 2);
    const Bytes tail = Bytes(Record(protocol::kQuery, 0));
    commands.insert(commands.end(), tail.begin(), tail.end());
    const Bytes unknown = Record(12345, 0);
    commands.insert(commands.end(), unknown.begin(), unknown.end());
    ASSERT_TRUE(client.Write(commands));

    Bytes expected = Repeat(block, 2 * c.copies);
    const Bytes answer = Repeat(Record(10, 3000), c.copies);
    expected.insert(expected.end(), answer.begin(), answer.end());
    EXPECT_EQ(client.Read(expected.size()), expected);
    // Nothing more: the unknown command got no answer.
    ASSERT_TRUE(client.Send(protocol::kQuery));
    EXPECT_EQ(client.Read(8 * static_cast<std::size_t>(c.copies)), answer);
  }
}

TEST(SimLineTest, KeepsReadingCommandsWhileItsOutputWaits) {
  // A pty holds about 12 KB each way. 4000 reads (32 KB) written without
  // reading a byte back: their answers (528 KB) fill the line at once, so the
  // sim must queue them and go on taking commands, or these writes would stall.
  SimProcess sim({"--seed", "4", "--prefill", "60000", "--short-block"});
  ClientLine client(sim.SlavePath());
  constexpr int kReads = 4000;
  ASSERT_TRUE(client.Write(Repeat(Record(protocol::kRead, 0), kReads)));
  ASSERT_TRUE(client.Send(protocol::kQuery));

  Bytes expected = Repeat(ExpectedBlock(4, 60000, true), kReads);
  const Bytes answer = Record(10, 60000);
  expected.insert(expected.end(), answer.begin(), answer.end());
  const Bytes got = client.Read(expected.size());
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_EQ(got, expected);
}

TEST(SimLineTest, PresetEndIsSentOverTheLine) {
  SimProcess sim({"--seed", "1", "--rate", "100000"});
  ClientLine client(sim.SlavePath());
  ASSERT_TRUE(client.Send(protocol::kStart, 2000));
  EXPECT_EQ(client.Read(8), Record(5, 0));
  EXPECT_EQ(client.Read(8), Record(7, 0));
  ASSERT_TRUE(client.Send(protocol::kQuery));
  EXPECT_EQ(client.Read(8), Record(10, 2000));
}

TEST(SimLineTest, UnsolicitedBlocksComeUnasked) {
  SimProcess sim({"--seed", "2", "--prefill", "40000", "--short-block", "--unsolicited", "20"});
  ClientLine client(sim.SlavePath());
  const Bytes block = ExpectedBlock(2, 40000, true);
  EXPECT_EQ(client.Read(2 * block.size()), Repeat(block, 2));
}

TEST(SimLineTest, ClosingAndReopeningTheSlaveKeepsTheSimPlaying) {
  SimProcess sim({"--seed", "5", "--prefill", "100"});
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    ClientLine client(sim.SlavePath());
    ASSERT_TRUE(client.Send(protocol::kQuery));
    EXPECT_EQ(client.Read(8), Record(10, 100));
  }
  EXPECT_EQ(sim.Terminate(), 0);
}

TEST(SimLineTest, HangupAfterDropsTheLineAndExitsZero) {
  // The hang-up discards what the client has not read yet, as a pulled adapter
  // would, so the last responses may never be seen; earlier ones are read first.
  struct Case {
    std::vector<std::string> options;
    int queriesFirst;  // answered in full while the line still stands
    int copies;
  };
  const std::vector<Case> cases = {
      {{"--hangup-after", "1"}, 0, 1},
      {{"--hangup-after", "2"}, 1, 1},
      {{"--hangup-after", "4", "--burst", "3"}, 1, 3},  // each copy of a burst counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.options));
    std::vector<std::string> args = {"--prefill", "8"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SimProcess sim(args);
    ClientLine client(sim.SlavePath());
    for (int i = 0; i < c.queriesFirst; ++i) {
      ASSERT_TRUE(client.Send(protocol::kQuery));
      EXPECT_EQ(client.Read(8 * static_cast<std::size_t>(c.copies)), Repeat(Record(10, 8), c.copies));
    }
    ASSERT_TRUE(client.Send(protocol::kQuery));
    std::size_t seen = 0;
    EXPECT_TRUE(client.WaitForHangup(seen));
    EXPECT_LE(seen, 8u);  // only one response was written after the first ones
    EXPECT_EQ(sim.WaitForExit(), 0);
  }
}

TEST(SimLineTest, LinkFollowsTheLineAndGoesAtExitOnEachEndingSignal) {
  struct Case {
    int signal;
    bool staleLinkFirst;  // an old symlink at the path is replaced
  };
  const std::vector<Case> cases = {{SIGTERM, false}, {SIGINT, true}, {SIGHUP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    TempDir dir;
    const std::string link = dir.Path() + "/instrument";
    if (c.staleLinkFirst) {
      ASSERT_EQ(symlink("/dev/nonexistent-line", link.c_str()), 0);
    }

    SimProcess sim({"--link", link});
    EXPECT_EQ(LinkTarget(link), sim.SlavePath());
    {
      ClientLine client(link);
      ASSERT_TRUE(client.Send(protocol::kQuery));
      EXPECT_EQ(client.Read(8).size(), 8u);
    }
    ASSERT_EQ(kill(sim.Pid(), c.signal), 0);
    EXPECT_EQ(sim.WaitForExit(), 0);
    EXPECT_FALSE(Exists(link));
  }
}

struct RunResult {
  int exitCode = -1;
  std::string errorText;
};

// Runs the sim to its end with standard error captured.
RunResult RunToExit(std::vector<std::string> args) {
  const char* binary = std::getenv("TESSALY_SIM");
  if (!binary) throw std::runtime_error("TESSALY_SIM is not set");
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  std::vector<char*> argv{const_cast<char*>(binary)};
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  RunResult result;
  if (spawned != 0) {
    close(pipeFds[0]);
    throw std::runtime_error("posix_spawn failed");
  }
  const auto deadline = Clock::now() + kTimeout;
  bool ended = false;
  for (;;) {
    pollfd p{pipeFds[0], POLLIN, 0};
    if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0) break;
    char buffer[512];
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended = true;
      break;
    }
    result.errorText.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  if (!ended) kill(pid, SIGKILL);  // still running: the case fails on its exit code
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(SimLineTest, BadOptionsExitWithOneLineOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, 2},
      {{"--rate", "fast"}, 2},
      {{"--unknown-code", "-1"}, 2},
      {{"--unknown-code", "-3"}, 2},
      {{"--chunk"}, 2},
      // Options fine, but the link cannot be made: a set-up failure.
      {{"--link", "/nonexistent-dir/instrument"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult run = RunToExit(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    ASSERT_FALSE(run.errorText.empty());
    EXPECT_EQ(run.errorText.find('\n'), run.errorText.size() - 1) << run.errorText;
  }
  const RunResult help = RunToExit({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.errorText.empty());
}

TEST(SimProcessTest, ReportsASimThatDiesBeforeItsLine) {
  try {
    SimProcess sim({"--burst", "0"});
    FAIL() << "started despite a bad option";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("exit code 2"), std::string::npos) << error.what();
  }
}

TEST(SimProcessTest, WaitForExitGivesUpOnARunningSim) {
  SimProcess sim({});
  EXPECT_THROW(sim.WaitForExit(50ms), std::runtime_error);
  EXPECT_EQ(sim.Terminate(), 0);
  EXPECT_EQ(sim.Terminate(), 0);  // a second call reports the same end
}

}  // namespace
