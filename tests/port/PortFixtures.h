#pragma once
// Pieces the port tests share: a real pseudo-terminal pair, a receive handler
// that collects what it reads, and counts of the process's descriptors and
// threads for leak checks.
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/kernel/LastError.h"
#include "port/PortIO_Com.h"

namespace port_test {

constexpr auto kGuard = std::chrono::seconds(10);
constexpr DWORD kGuardMs = 10000;

// A pty whose slave side the port opens and whose master side plays the
// instrument. Closing the master is the line going away.
class PtyPair {
 public:
  PtyPair() {
    int slave = -1;
    char name[128] = {};
    if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    ::close(slave);  // the port opens it by path
    m_slavePath = name;
  }
  ~PtyPair() { CloseMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& SlavePath() const { return m_slavePath; }
  int Master() const { return m_master; }
  void CloseMaster() {
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
  }
  void Send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("write to pty master");
      done += static_cast<std::size_t>(n);
    }
  }
  // Reads exactly n bytes from the master, or fewer when the guard runs out.
  std::string Receive(std::size_t n) const;

 private:
  int m_master = -1;
  std::string m_slavePath;
};

// A receive handler's state: it reads at most `chunk` bytes per call, as the
// system's decoder does, and counts its calls.
struct Collector {
  std::mutex lock;
  std::condition_variable changed;
  std::string bytes;
  int calls = 0;
  unsigned chunk = 4096;
  DWORD lastReadError = 0;

  static int Handler(CPortIO* port, void* user);

  // Waits until at least n bytes were collected; false on the guard.
  bool WaitForBytes(std::size_t n, std::chrono::milliseconds guard = kGuard);
  bool WaitForCalls(int n);
  std::string Bytes() {
    std::lock_guard guard(lock);
    return bytes;
  }
  int Calls() {
    std::lock_guard guard(lock);
    return calls;
  }
};

// While it lives, the driver of the line at linePath seems to keep
// line-error counters, starting at zero.
class FakeLineErrors {
 public:
  explicit FakeLineErrors(const std::string& linePath);
  ~FakeLineErrors();
  FakeLineErrors(const FakeLineErrors&) = delete;
  FakeLineErrors& operator=(const FakeLineErrors&) = delete;
  void CountFramingError();
};

inline std::size_t CountEntries(const char* dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}
inline std::size_t OpenDescriptors() { return CountEntries("/proc/self/fd"); }
// The process's threads that are still running. A joined thread can stay
// listed for a moment while the kernel finishes its exit; by then it has
// given up its memory, and its status no longer shows any, so it is not
// counted.
inline std::size_t ProcessThreads() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmSize:", 0) == 0) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// Opens the port on a path with the settings text's defaults.
inline bool OpenOn(CPortIO_Com& port, const std::string& path) { return port.Open(path.c_str()) != FALSE; }

}  // namespace port_test
