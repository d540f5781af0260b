/*
 * Starts the program named by TESSALY_SIM with standard output on a pipe, and blocks in the
 * constructor until the first full line arrives, which becomes the slave path. The end of the
 * process is detected by the pipe reaching end-of-file in WaitForStdoutClosed, and Reap then
 * collects the status. Terminate and WaitForExit both go through these two steps and return the
 * stored code once reaped_ is set, so calling them again never signals or waits twice. The
 * destructor calls Terminate and then closes the pipe.
 */
#include "support/SimProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr std::chrono::seconds kStartTimeout{10};

using SteadyClock = std::chrono::steady_clock;

// Truncates to whole milliseconds, and a deadline already past gives 0, which makes poll return at
// once.
int MillisecondsLeft(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string ErrnoText(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

// args is taken by value so that its strings can lend their buffers to argv as char*.
SimProcess::SimProcess(std::vector<std::string> args) {
  const char* binary = std::getenv("TESSALY_SIM");
  if (!binary || !*binary) throw std::runtime_error("SimProcess: TESSALY_SIM is not set to the tessaly-sim binary");

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(ErrnoText("SimProcess: pipe2", errno));

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary));
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const int spawnError = posix_spawn(&pid_, binary, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Without closing the write end here, the pipe would never reach end-of-file, and
  // WaitForStdoutClosed could not see the exit.
  close(pipeFds[1]);
  stdout_ = pipeFds[0];
  if (spawnError != 0) {
    close(stdout_);
    throw std::runtime_error(ErrnoText((std::string("SimProcess: cannot start ") + binary).c_str(), spawnError));
  }

  // The first line is the slave path; until it is complete the line is not ready.
  const auto deadline = SteadyClock::now() + kStartTimeout;
  std::string text;
  std::string failure;
  // Reads until a newline has arrived. Only the text before the first newline is kept, so
  // "abc\nxyz" gives the path "abc".
  while (text.find('\n') == std::string::npos) {
    pollfd fd{stdout_, POLLIN, 0};
    const int ready = poll(&fd, 1, MillisecondsLeft(deadline));
    // The retry keeps the same deadline, so interruptions never stretch the 10 s limit.
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      failure = "printed no line within 10 s";
      break;
    }
    char chunk[256];
    const ssize_t n = read(stdout_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = "closed its output without a line";
      break;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
  if (failure.empty()) {
    slavePath_ = text.substr(0, text.find('\n'));
    if (slavePath_.empty()) failure = "printed an empty first line";
  }
  if (!failure.empty()) {
    // The constructor is failing, so the destructor will not run; the child is stopped and reaped
    // here before throwing.
    const int code = Terminate();
    throw std::runtime_error("SimProcess: " + std::string(binary) + " " + failure + " (exit code " +
                             std::to_string(code) + ")");
  }
}

SimProcess::~SimProcess() {
  try {
    Terminate();
  } catch (...) {
    // A destructor has no one to tell; the process is reaped or killed regardless.
  }
  if (stdout_ >= 0) close(stdout_);
}

int SimProcess::Terminate() {
  // Once reaped, the pid may belong to another process, so it is never signalled again.
  if (reaped_) return exitCode_;
  kill(pid_, SIGTERM);
  // A sim that ignores SIGTERM must not hang the test run.
  if (!WaitForStdoutClosed(kStartTimeout)) kill(pid_, SIGKILL);
  return Reap();
}

int SimProcess::WaitForExit(std::chrono::milliseconds timeout) {
  if (reaped_) return exitCode_;
  if (!WaitForStdoutClosed(timeout))
    throw std::runtime_error("SimProcess: the sim is still running after " + std::to_string(timeout.count()) + " ms");
  return Reap();
}

// The sim's standard output closes when it exits: a descriptor to wait on, where
// waitpid() alone would offer only blocking or polling.
bool SimProcess::WaitForStdoutClosed(std::chrono::milliseconds timeout) {
  const auto deadline = SteadyClock::now() + timeout;
  for (;;) {
    pollfd fd{stdout_, POLLIN, 0};
    const int ready = poll(&fd, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[256];
    const ssize_t n = read(stdout_, chunk, sizeof chunk);
    // Output is read and discarded. End-of-file, or any error other than EINTR or EAGAIN, counts
    // as closed.
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
  }
}

int SimProcess::Reap() {
  int status = 0;
  pid_t done;
  // Retried on EINTR so that a signal does not leave the child unreaped.
  do {
    done = waitpid(pid_, &status, 0);
  } while (done < 0 && errno == EINTR);
  reaped_ = true;
  // reaped_ is set even when waitpid fails, and the code is then -1. A status that is neither an
  // exit nor a signal keeps the previous value.
  if (done < 0) exitCode_ = -1;
  else if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) exitCode_ = 128 + WTERMSIG(status);
  return exitCode_;
}
