#include "platform/kernel/Event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/kernel/EventObject.h"
#include "platform/kernel/LastError.h"

namespace kernel {

EventObject::EventObject(bool manualReset, bool initialState)
    : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_manualReset(manualReset) {
  if (m_fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  if (initialState) Set();
}

EventObject::~EventObject() { ::close(m_fd); }

// The descriptor is touched only when the state changes, so setting a set
// event or resetting a reset one costs no system call.
void EventObject::Set() {
  std::lock_guard guard(m_lock);
  if (m_signalled) return;
  m_signalled = true;
  const std::uint64_t one = 1;
  while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void EventObject::Reset() {
  std::lock_guard guard(m_lock);
  if (!m_signalled) return;
  m_signalled = false;
  Drain();
}

bool EventObject::IsSet() {
  std::lock_guard guard(m_lock);
  return m_signalled;
}

bool EventObject::TryAcquire() {
  std::lock_guard guard(m_lock);
  if (!m_signalled) return false;
  if (!m_manualReset) {
    m_signalled = false;
    Drain();
  }
  return true;
}

void EventObject::Drain() {
  std::uint64_t value;
  while (::read(m_fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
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
