#pragma once
// A sender that hands bytes over the way a real serial line does: in pieces
// of a few dozen bytes (a USB adapter's packet) at the line's byte rate, or
// in whole blocks with quiet time between them. The pace comes from an
// absolute clock, so a late piece does not push every later one back: the
// average rate is the line's even on a busy machine.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace bench {

// The bytes per second of a line at `baud` with 10 bits per byte (8N1).
constexpr double ByteRate(double baud) { return baud / 10.0; }

// Writes all n bytes, going on after partial writes and signals; a failure
// ends the process, since a benchmark cannot go on with a broken stream.
inline void WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      std::perror("write");
      std::_Exit(1);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// The moments at which a paced sender may write: `Next(bytes)` waits until
// the bytes sent so far are due at the rate, counted from the first call.
class LinePace {
 public:
  explicit LinePace(double bytesPerSecond) : m_nsPerByte(1e9 / bytesPerSecond) {}

  // Waits (on the clock, not in a loop) until `bytes` more may go out.
  void Next(std::size_t bytes) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (!m_started) {
      m_start = now;
      m_started = true;
    }
    const std::int64_t due = static_cast<std::int64_t>(static_cast<double>(m_sent) * m_nsPerByte);
    m_sent += bytes;
    timespec at = m_start;
    at.tv_sec += static_cast<time_t>(due / 1000000000);
    at.tv_nsec += static_cast<long>(due % 1000000000);
    if (at.tv_nsec >= 1000000000) {
      at.tv_nsec -= 1000000000;
      ++at.tv_sec;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
  }

 private:
  double m_nsPerByte;
  bool m_started = false;
  timespec m_start{};
  std::size_t m_sent = 0;
};

// Writes n bytes in pieces of `piece` bytes, each at its moment on `pace`.
inline void WritePaced(int fd, const void* data, std::size_t n, std::size_t piece, LinePace& pace) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const std::size_t now = n < piece ? n : piece;
    pace.Next(now);
    WriteAll(fd, p, now);
    p += now;
    n -= now;
  }
}

}  // namespace bench
