#include "graphctl/ViewEventSink.h"

#include <utility>

#include "graphctl/GraphInterfaces.h"

namespace {

// IGraphViewEvents' slots.
enum : int { kPointerMoved = 3, kRegionChanged = 4, kViewChanged = 5 };

// Calls a slot of the sink's function table. A container implements the
// events with classes of its own that share the interface's layout but not
// its C++ type, so the call goes by place, as the wrappers call us.
template <class... Args>
void CallSlot(IUnknown* sink, int slot, Args... args) {
  using Method = HRESULT (*)(IUnknown*, Args...);
  void* const* table = *reinterpret_cast<void* const* const*>(sink);
  reinterpret_cast<Method>(table[slot])(sink, args...);
}

struct Held {
  IUnknown* sink;
  ~Held() {
    if (sink) sink->Release();
  }
};

VARIANT_BOOL Bool(bool on) { return on ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

ViewEventSink::~ViewEventSink() {
  if (m_sink) m_sink->Release();
}

HRESULT ViewEventSink::Advise(IUnknown* sink) {
  IUnknown* events = nullptr;
  if (sink) {
    const HRESULT hr = sink->QueryInterface(IID_IGraphViewEvents, reinterpret_cast<void**>(&events));
    if (FAILED(hr) || !events) return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  IUnknown* previous = nullptr;
  {
    std::lock_guard guard(m_lock);
    previous = std::exchange(m_sink, events);
  }
  // Released outside the lock: the last reference may run the sink's own
  // clean-up, which may advise again.
  if (previous) previous->Release();
  return S_OK;
}

IUnknown* ViewEventSink::Take() {
  std::lock_guard guard(m_lock);
  if (m_sink) m_sink->AddRef();
  return m_sink;
}

void ViewEventSink::PointerMoved(bool inside, double channel, LONG counts) {
  if (Held held{Take()}; held.sink) CallSlot(held.sink, kPointerMoved, Bool(inside), channel, counts);
}

void ViewEventSink::RegionChanged(bool marked, LONG first, LONG last) {
  if (Held held{Take()}; held.sink) CallSlot(held.sink, kRegionChanged, Bool(marked), first, last);
}

void ViewEventSink::ViewChanged(double from, double to, bool zoomed) {
  if (Held held{Take()}; held.sink) CallSlot(held.sink, kViewChanged, from, to, Bool(zoomed));
}
