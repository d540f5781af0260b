#include "graphctl/ViewEventSink.h"

#include <utility>

#include "graphctl/GraphInterfaces.h"

namespace {

struct Held {
  IGraphViewEvents* sink;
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
  IGraphViewEvents* events = nullptr;
  if (sink) {
    const HRESULT hr = sink->QueryInterface(IID_IGraphViewEvents, reinterpret_cast<void**>(&events));
    if (FAILED(hr) || !events) return FAILED(hr) ? hr : E_NOINTERFACE;
  }
  IGraphViewEvents* previous = nullptr;
  {
    std::lock_guard guard(m_lock);
    previous = std::exchange(m_sink, events);
  }
  // Released outside the lock: the last reference may run the sink's own
  // clean-up, which may advise again.
  if (previous) previous->Release();
  return S_OK;
}

IGraphViewEvents* ViewEventSink::Take() {
  std::lock_guard guard(m_lock);
  if (m_sink) m_sink->AddRef();
  return m_sink;
}

void ViewEventSink::PointerMoved(bool inside, double channel, LONG counts) {
  if (Held held{Take()}; held.sink) held.sink->PointerMoved(Bool(inside), channel, counts);
}

void ViewEventSink::RegionChanged(bool marked, LONG first, LONG last) {
  if (Held held{Take()}; held.sink) held.sink->RegionChanged(Bool(marked), first, last);
}

void ViewEventSink::ViewChanged(double from, double to, bool zoomed) {
  if (Held held{Take()}; held.sink) held.sink->ViewChanged(from, to, Bool(zoomed));
}
