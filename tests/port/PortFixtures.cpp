/*
 * Test helpers that move bytes and wait for them. Receive drains the pty master against a
 * deadline. Collector's handler appends what the port reads under its lock and wakes the waits,
 * which block on that same condition variable until a count is reached.
 */
#include "port/PortFixtures.h"

#include <poll.h>

#include <algorithm>

namespace port_test {

std::string PtyPair::Receive(std::size_t n) const {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + kGuard;
  while (out.size() < n) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{m_master, POLLIN, 0};
    // poll gets only the time still left, so the whole call stays within kGuard; a timeout or
    // error returns what arrived so far.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    // Reads no more than is still missing, so bytes beyond n stay queued on the master.
    const ssize_t got = ::read(m_master, buffer, std::min(sizeof buffer, n - out.size()));
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

int Collector::Handler(CPortIO* port, void* user) {
  auto* c = static_cast<Collector*>(user);
  char buffer[65536];
  const int n = port->Read(buffer, std::min<unsigned>(c->chunk, sizeof buffer));
  // Taken right after Read, so lastReadError belongs to that call.
  const DWORD error = GetLastError();
  {
    std::lock_guard guard(c->lock);
    c->bytes.append(buffer, static_cast<std::size_t>(n));
    ++c->calls;
    c->lastReadError = error;
  }
  c->changed.notify_all();
  return 0;
}

bool Collector::WaitForBytes(std::size_t n, std::chrono::milliseconds guard) {
  std::unique_lock held(lock);
  return changed.wait_for(held, guard, [&] { return bytes.size() >= n; });
}

bool Collector::WaitForCalls(int n) {
  std::unique_lock guard(lock);
  return changed.wait_for(guard, kGuard, [&] { return calls >= n; });
}

}  // namespace port_test
