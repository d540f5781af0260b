#include "platform/kernel/KernelObject.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/kernel/Handle.h"
#include "platform/kernel/LastError.h"

namespace kernel {
namespace {

// Handles are slot index + 1 in the low half and the slot's generation in the
// high half, so a closed handle that is used again finds a newer generation
// and is refused instead of reaching another object.
struct Slot {
  ObjectRef object;
  std::uint32_t generation = 1;
};

class HandleTable {
 public:
  HANDLE Insert(ObjectRef object) {
    std::lock_guard guard(m_lock);
    std::size_t index;
    if (!m_free.empty()) {
      index = m_free.back();
      m_free.pop_back();
    } else {
      if (m_slots.size() >= kMaxSlots) return nullptr;
      index = m_slots.size();
      m_slots.emplace_back();
    }
    m_slots[index].object = std::move(object);
    ++m_open;
    return Encode(index, m_slots[index].generation);
  }

  ObjectRef Lookup(HANDLE h) {
    std::lock_guard guard(m_lock);
    const Slot* slot = Find(h);
    return slot ? slot->object : nullptr;
  }

  // The object is released outside the lock: its destructor may close
  // descriptors or join a thread's tail.
  ObjectRef Remove(HANDLE h) {
    std::lock_guard guard(m_lock);
    Slot* slot = Find(h);
    if (!slot) return nullptr;
    ObjectRef object = std::move(slot->object);
    slot->generation = (slot->generation + 1) & 0x7FFFFFFFu;
    if (slot->generation == 0) slot->generation = 1;
    m_free.push_back(static_cast<std::size_t>(slot - m_slots.data()));
    --m_open;
    return object;
  }

  std::size_t Open() {
    std::lock_guard guard(m_lock);
    return m_open;
  }

 private:
  static constexpr std::size_t kMaxSlots = 1u << 20;

  static HANDLE Encode(std::size_t index, std::uint32_t generation) {
    const std::uint64_t value = (static_cast<std::uint64_t>(generation) << 32) | (index + 1);
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
  }

  Slot* Find(HANDLE h) {
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
    const std::uint64_t low = value & 0xFFFFFFFFu;
    const std::uint64_t generation = value >> 32;
    if (low == 0 || low > m_slots.size()) return nullptr;
    Slot& slot = m_slots[low - 1];
    if (!slot.object || slot.generation != generation) return nullptr;
    return &slot;
  }

  std::mutex m_lock;
  std::vector<Slot> m_slots;
  std::vector<std::size_t> m_free;
  std::size_t m_open = 0;
};

HandleTable& Table() {
  static HandleTable* table = new HandleTable;  // lives until the process ends, after any static destructor
  return *table;
}

}  // namespace

HANDLE InsertObject(ObjectRef object) {
  HANDLE h = Table().Insert(std::move(object));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

ObjectRef LookupObject(HANDLE h) {
  ObjectRef object = Table().Lookup(h);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

ObjectRef RemoveObject(HANDLE h) { return Table().Remove(h); }
std::size_t CountObjects() { return Table().Open(); }

}  // namespace kernel

namespace kernel {
void SetInvalidHandleError() { SetLastError(ERROR_INVALID_HANDLE); }
}  // namespace kernel
