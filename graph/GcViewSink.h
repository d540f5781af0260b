#pragma once
// The small object the view wrapper hands the control as its sink of view
// events: it answers the events interface and passes each event to a
// listener. It counts its references from any thread and goes with the last.
#include <atomic>

#include "platform/ole/Unknown.h"
#include "platform/ole/Variant.h"

namespace GC {

class CGcViewListener;

// The events' slots, as the control calls them.
struct GcViewEventSlots : IUnknown {
  virtual HRESULT PointerMoved(VARIANT_BOOL inside, double channel, LONG counts) = 0;  // 3
  virtual HRESULT RegionChanged(VARIANT_BOOL marked, LONG first, LONG last) = 0;      // 4
  virtual HRESULT ViewChanged(double from, double to, VARIANT_BOOL zoomed) = 0;       // 5

 protected:
  ~GcViewEventSlots() = default;
};

class CGcViewSink final : public GcViewEventSlots {
 public:
  // A sink for listener with one reference for the caller; null when memory
  // runs out.
  static CGcViewSink* Create(CGcViewListener* listener);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // What the listener throws is caught here and answered with E_FAIL, so it
  // never unwinds through the control's window code.
  HRESULT PointerMoved(VARIANT_BOOL inside, double channel, LONG counts) override;
  HRESULT RegionChanged(VARIANT_BOOL marked, LONG first, LONG last) override;
  HRESULT ViewChanged(double from, double to, VARIANT_BOOL zoomed) override;

 private:
  explicit CGcViewSink(CGcViewListener* listener) : m_listener(listener) {}
  ~CGcViewSink() = default;

  std::atomic<ULONG> m_refs{1};
  CGcViewListener* m_listener;
};

}  // namespace GC
