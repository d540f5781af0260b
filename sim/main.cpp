// tessaly-sim: plays the spectrum analyser on a pseudo-terminal.
//
// One poll() loop, no threads: the pty master, a timer for the accumulation
// tick (armed only while acquiring), a timer for unsolicited blocks, and a
// signalfd for the signals that end the run. With nothing to do the loop sleeps.
#include "sim/Instrument.h"
#include "sim/PtyLine.h"
#include "sim/SimOptions.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <poll.h>
#include <random>
#include <string>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using tessaly::sim::Instrument;
using tessaly::sim::PtyLine;
using tessaly::sim::SimOptions;

constexpr long kTickNanos = 50'000'000;  // 20 Hz accumulation

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

private:
  int fd_;
};

// The --link symlink: replaces an older symlink at the path, refuses anything
// else there, and is removed at exit only while it still points at our line.
class SlaveLink {
public:
  SlaveLink(std::string path, const std::string& target) : path_(std::move(path)), target_(target) {
    struct stat info {};
    if (lstat(path_.c_str(), &info) == 0) {
      if (!S_ISLNK(info.st_mode)) throw std::runtime_error(path_ + " exists and is not a symbolic link");
      if (unlink(path_.c_str()) != 0) ThrowErrno("unlink old link");
    }
    if (symlink(target_.c_str(), path_.c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "symlink " + path_);
  }
  ~SlaveLink() {
    std::array<char, 4096> seen{};
    const ssize_t n = readlink(path_.c_str(), seen.data(), seen.size());
    if (n >= 0 && std::string(seen.data(), static_cast<std::size_t>(n)) == target_) unlink(path_.c_str());
  }
  SlaveLink(const SlaveLink&) = delete;
  SlaveLink& operator=(const SlaveLink&) = delete;

private:
  std::string path_;
  std::string target_;
};

void SetTimer(int fd, long periodNanos) {
  itimerspec timing{};
  timing.it_interval.tv_sec = periodNanos / 1'000'000'000;
  timing.it_interval.tv_nsec = periodNanos % 1'000'000'000;
  timing.it_value = timing.it_interval;  // all zero disarms
  if (timerfd_settime(fd, 0, &timing, nullptr) != 0) ThrowErrno("timerfd_settime");
}

void DrainTimer(int fd) {
  std::uint64_t expirations = 0;
  if (read(fd, &expirations, sizeof expirations) < 0 && errno != EAGAIN) ThrowErrno("read timerfd");
}

void WriteFirstLine(const std::string& path) {
  // Our parent reads this to find the line. If it has gone away the write
  // fails with EPIPE (SIGPIPE is ignored) and the sim plays on regardless.
  const std::string line = path + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int Run(SimOptions options) {
  // Signals first, so one arriving during set-up is not lost nor fatal.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGHUP);
  if (sigprocmask(SIG_BLOCK, &endSignals, nullptr) != 0) ThrowErrno("sigprocmask");
  std::signal(SIGPIPE, SIG_IGN);
  Descriptor signals(signalfd(-1, &endSignals, SFD_NONBLOCK | SFD_CLOEXEC));
  if (signals.Get() < 0) ThrowErrno("signalfd");

  auto log = [&options](const std::string& line) {
    if (options.verbose) std::cerr << "tessaly-sim: " << line << std::endl;
  };

  if (!options.seedGiven) options.instrument.seed = std::random_device{}();
  log("seed " + std::to_string(options.instrument.seed));

  Instrument instrument(options.instrument, Instrument::Clock::now());
  if (options.verbose) instrument.SetLog(log);

  PtyLine line(options.chunkBytes);
  std::unique_ptr<SlaveLink> link;
  if (!options.linkPath.empty()) link = std::make_unique<SlaveLink>(options.linkPath, line.SlavePath());

  Descriptor tick(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  Descriptor unsolicited(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (tick.Get() < 0 || unsolicited.Get() < 0) ThrowErrno("timerfd_create");
  if (options.unsolicitedMs > 0) SetTimer(unsolicited.Get(), options.unsolicitedMs * 1'000'000L);

  WriteFirstLine(line.SlavePath());
  log("playing on " + line.SlavePath());

  bool tickArmed = false;
  std::size_t responsesWritten = 0;
  const std::size_t hangupAfter =
      options.hangupAfter > 0 ? static_cast<std::size_t>(options.hangupAfter) : std::numeric_limits<std::size_t>::max();
  std::vector<std::uint8_t> input(4096);

  auto enqueue = [&line](std::vector<Instrument::Response> responses) {
    for (auto& response : responses) line.Enqueue(std::move(response));
  };

  for (;;) {
    std::array<pollfd, 4> fds{{
        {signals.Get(), POLLIN, 0},
        {line.MasterFd(), static_cast<short>(POLLIN | (line.HasPending() ? POLLOUT : 0)), 0},
        {tick.Get(), POLLIN, 0},
        {unsolicited.Get(), POLLIN, 0},
    }};
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("poll");
    }

    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info{};
      if (read(signals.Get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        log(std::string("ended by ") + strsignal(static_cast<int>(info.ssi_signo)));
      return 0;
    }

    // We hold a slave descriptor, so a hang-up here means the line broke under
    // us; going on would spin on a descriptor that stays ready.
    if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) throw std::runtime_error("the pseudo-terminal broke");

    const auto now = Instrument::Clock::now();
    if (fds[1].revents & POLLIN) {
      const std::size_t n = line.Read(input);
      if (n > 0) enqueue(instrument.Receive(std::span(input.data(), n), now));
    }
    if (fds[2].revents & POLLIN) {
      DrainTimer(tick.Get());
      enqueue(instrument.Advance(now));
    }
    if (fds[3].revents & POLLIN) {
      DrainTimer(unsolicited.Get());
      // Only onto an empty queue: a client that does not read must not make
      // the queue grow without bound.
      if (!line.HasPending()) enqueue(instrument.Unsolicited(now));
    }

    if (instrument.Acquiring() != tickArmed) {
      tickArmed = instrument.Acquiring();
      SetTimer(tick.Get(), tickArmed ? kTickNanos : 0);
    }

    // Write at once rather than wait a round through poll(); what the pty
    // cannot take now waits for POLLOUT.
    if (line.HasPending()) {
      responsesWritten += line.Flush(hangupAfter - responsesWritten);
      if (responsesWritten >= hangupAfter) {
        log("hanging up after " + std::to_string(responsesWritten) + " responses");
        line.Close();
        return 0;
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto commandLine = tessaly::sim::ParseSimOptions(args);
  switch (commandLine.outcome) {
    case tessaly::sim::SimCommandLine::Outcome::kHelp:
      std::cout << tessaly::sim::SimUsage();
      return 0;
    case tessaly::sim::SimCommandLine::Outcome::kError:
      std::cerr << "tessaly-sim: " << commandLine.error << '\n';
      return 2;
    case tessaly::sim::SimCommandLine::Outcome::kRun:
      break;
  }
  try {
    return Run(commandLine.options);
  } catch (const std::exception& error) {
    std::cerr << "tessaly-sim: " << error.what() << '\n';
    return 1;
  }
}
