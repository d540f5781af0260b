#pragma once
// An event. It keeps no descriptor of its own: a wait registers the waiting
// thread's wake descriptor with the event, and SetEvent writes to every one
// registered. Each SetEvent also starts a new generation, and a wait compares
// the generation it began under, so a thread that was waiting when the event
// was set is released even if the event has been reset before it woke.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/kernel/KernelObject.h"

namespace kernel {

class EventObject final : public KernelObject {
 public:
  EventObject(bool manualReset, bool initialState);
  EventObject(const EventObject&) = delete;
  EventObject& operator=(const EventObject&) = delete;

  void Set();
  void Reset();
  bool IsSet();

  bool TryAcquire() override;
  bool WakesWaiters() const override { return true; }
  std::uint64_t AddWaiter(int wakeFd) override;
  void RemoveWaiter(int wakeFd) override;
  bool TryAcquireSince(std::uint64_t mark) override;

 private:
  bool TryAcquireSince(std::uint64_t mark, const std::lock_guard<std::mutex>& held);

  const bool m_manualReset;
  std::mutex m_lock;
  bool m_signalled = false;
  std::uint64_t m_generation = 0;
  // Auto-reset: a set that found waiters, not yet taken by one of them.
  bool m_pulseOpen = false;
  std::vector<int> m_waiters;
};

}  // namespace kernel
