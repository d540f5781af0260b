#pragma once
// An event on an eventfd. The descriptor's counter is non-zero exactly while
// the event is signalled, so poll() readiness and the signalled state agree
// and a wait never wakes for nothing twice.
#include <mutex>

#include "platform/kernel/KernelObject.h"

namespace kernel {

class EventObject final : public KernelObject {
 public:
  // Throws std::system_error when no descriptor is left.
  EventObject(bool manualReset, bool initialState);
  ~EventObject() override;
  EventObject(const EventObject&) = delete;
  EventObject& operator=(const EventObject&) = delete;

  void Set();
  void Reset();
  bool IsSet();

  int WaitFd() const override { return m_fd; }
  bool TryAcquire() override;

 private:
  void Drain();

  const int m_fd;
  const bool m_manualReset;
  std::mutex m_lock;
  bool m_signalled = false;
};

}  // namespace kernel
