#include "platform/kernel/Event.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/kernel/EventObject.h"
#include "platform/kernel/LastError.h"

namespace kernel {

EventObject::EventObject(bool manualReset, bool initialState) : m_manualReset(manualReset) {
  if (initialState) Set();
}

// The wake-ups are written under the lock: a waiter removes itself under the
// same lock before its descriptor can be closed or used for another wait.
void EventObject::Set() {
  std::lock_guard guard(m_lock);
  if (m_signalled) return;
  m_signalled = true;
  ++m_generation;
  m_pulseOpen = !m_waiters.empty();
  const std::uint64_t one = 1;
  for (const int fd : m_waiters) {
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
}

void EventObject::Reset() {
  std::lock_guard guard(m_lock);
  m_signalled = false;
}

bool EventObject::IsSet() {
  std::lock_guard guard(m_lock);
  return m_signalled;
}

bool EventObject::TryAcquire() {
  std::lock_guard guard(m_lock);
  return TryAcquireSince(m_generation, guard);
}

std::uint64_t EventObject::AddWaiter(int wakeFd) {
  std::lock_guard guard(m_lock);
  m_waiters.push_back(wakeFd);
  return m_generation;
}

void EventObject::RemoveWaiter(int wakeFd) {
  std::lock_guard guard(m_lock);
  for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
    if (*it == wakeFd) {
      m_waiters.erase(it);
      break;
    }
  }
}

bool EventObject::TryAcquireSince(std::uint64_t mark) {
  std::lock_guard guard(m_lock);
  return TryAcquireSince(mark, guard);
}

// Signalled: satisfied (an auto-reset event is consumed). Set and reset again
// since the wait began: a manual-reset event releases every such waiter, an
// auto-reset event the first of them that looks.
bool EventObject::TryAcquireSince(std::uint64_t mark, const std::lock_guard<std::mutex>&) {
  if (m_signalled) {
    if (!m_manualReset) {
      m_signalled = false;
      m_pulseOpen = false;
    }
    return true;
  }
  if (mark == m_generation) return false;
  if (m_manualReset) return true;
  if (!m_pulseOpen) return false;
  m_pulseOpen = false;
  return true;
}

}  // namespace kernel

HANDLE CreateEvent(BOOL manualReset, BOOL initialState) {
  try {
    return kernel::InsertObject(std::make_shared<kernel::EventObject>(manualReset != FALSE, initialState != FALSE));
  } catch (const std::system_error& e) {
    SetLastError(ErrorFromErrno(e.code().value()));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return nullptr;
}

BOOL SetEvent(HANDLE event) {
  auto object = kernel::LookupAs<kernel::EventObject>(event);
  if (!object) return FALSE;
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = kernel::LookupAs<kernel::EventObject>(event);
  if (!object) return FALSE;
  object->Reset();
  return TRUE;
}
