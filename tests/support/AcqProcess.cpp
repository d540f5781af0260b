/*
 * Starts a child program with standard input on /dev/null, standard output on a pipe and standard
 * error on a pipe or a pseudo-terminal master, and collects both streams under deadlines. PumpOnce
 * is the one step that both waits build on: a single poll over the two output descriptors and a
 * pidfd, which appends what it reads to m_out or m_err, closes a stream at its end and reaps the
 * child once the pidfd is readable. WaitForLine scans m_out from m_scanned. WaitForExit pumps
 * until the child is reaped and both streams have ended.
 */
#include "support/AcqProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace {

// Rounds up to whole milliseconds, so a deadline 0.3 ms away still waits 1 ms rather than 0.
// Clamps to 0..INT_MAX because poll takes an int, and 0 makes poll return at once.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

AcqProcess::AcqProcess(const std::string& program, const std::vector<std::string>& args, ErrorOutput stderrKind) {
  int out[2], err[2];
  // With close-on-exec the parent's pipe ends stay out of the child. The dup2 actions give the
  // child its own copies on descriptors 1 and 2, and those copies do not carry the flag.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  if (stderrKind == ErrorOutput::Pipe) {
    if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  } else {
    // The master side is read as a pipe is; the slave becomes the child's stderr.
    err[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64];
    if (err[0] < 0 || grantpt(err[0]) != 0 || unlockpt(err[0]) != 0 || ptsname_r(err[0], name, sizeof name) != 0)
      throw std::runtime_error("no pseudo-terminal");
    err[1] = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (err[1] < 0) throw std::runtime_error("cannot open the pseudo-terminal's slave");
  }
  std::vector<char*> argv;
  std::string binary = program;
  argv.push_back(binary.data());
  // posix_spawn takes non-const char*, so argv points into these local copies, which outlive the
  // spawn call.
  std::vector<std::string> copies(args);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The child starts with no signal blocked, whatever the test runner holds.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  const int error = posix_spawn(&m_pid, binary.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write ends so that a stream ends once the child's copies close. That
  // shows up as end-of-file on a pipe, or as a failed read on the master once no slave is open.
  close(out[1]);
  close(err[1]);
  m_outFd = out[0];
  m_errFd = err[0];
  if (error != 0) {
    close(m_outFd);
    close(m_errFd);
    throw std::runtime_error("cannot start " + binary);
  }
  // The pidfd turns readable when the child exits, which lets PumpOnce wait for the exit and for
  // output in the same poll.
  m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
  if (m_pidFd < 0) throw std::runtime_error("pidfd_open failed");
}

AcqProcess::~AcqProcess() {
  if (!m_exited) {
    kill(m_pid, SIGKILL);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  for (int fd : {m_pidFd, m_outFd, m_errFd})
    if (fd >= 0) close(fd);
}

bool AcqProcess::PumpOnce(std::chrono::steady_clock::time_point deadline) {
  // poll ignores an entry with a negative descriptor, so streams that have ended and a child
  // already reaped drop out of the set.
  pollfd fds[3] = {{m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}, {m_exited ? -1 : m_pidFd, POLLIN, 0}};
  const int ready = poll(fds, 3, MillisecondsLeft(deadline));
  // An interrupted poll counts as progress. The caller loops, and the time left is worked out
  // again from the same deadline.
  if (ready < 0 && errno == EINTR) return true;
  if (ready <= 0) return false;
  char buffer[4096];
  for (int i = 0; i < 2; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    int& fd = i == 0 ? m_outFd : m_errFd;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      (i == 0 ? m_out : m_err).append(buffer, static_cast<std::size_t>(n));
    } else {
      // Zero bytes and an error both end the stream. Setting the descriptor to -1 keeps poll and
      // the callers off it.
      close(fd);
      fd = -1;
    }
  }
  if (fds[2].revents & POLLIN) {
    int status = 0;
    if (waitpid(m_pid, &status, 0) == m_pid) {
      m_exited = true;
      m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  return true;
}

std::string AcqProcess::WaitForLine(const std::string& text, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // m_scanned moves past each newline, so every line is tested only once across calls. A tail
    // that has no newline yet waits until it is complete.
    for (std::size_t end; (end = m_out.find('\n', m_scanned)) != std::string::npos;) {
      std::string line = m_out.substr(m_scanned, end - m_scanned);
      m_scanned = end + 1;
      if (line.find(text) != std::string::npos) return line;
    }
    // This check comes after the scan, so lines buffered before the end are still found.
    if (m_outFd < 0) throw std::runtime_error("stdout ended before a line with " + text + "; stderr: " + m_err);
    if (!PumpOnce(deadline)) throw std::runtime_error("no line with " + text + " in time; stderr: " + m_err);
  }
}

int AcqProcess::WaitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Pumping goes on after the exit until both streams end, so Stdout and Stderr hold all the
  // output.
  while (!m_exited || m_outFd >= 0 || m_errFd >= 0) {
    if (!PumpOnce(deadline)) throw std::runtime_error("tessaly-acq still running after the time-out; stderr: " + m_err);
  }
  return m_exitCode;
}
