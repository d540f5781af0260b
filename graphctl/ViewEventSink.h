#pragma once
// The container's receiver of view events, as IGraphView::Advise gave it.
// Any thread may advise; the events go out on the window's thread. Each call
// takes its own reference under a lock of its own and calls with no lock
// held, so a sink may advise again (or call anything else) from inside an
// event, and a sink replaced meanwhile still gets the event it was sent.
#include <mutex>

#include "platform/ole/Unknown.h"

class ViewEventSink {
 public:
  ViewEventSink() = default;
  ~ViewEventSink();
  ViewEventSink(const ViewEventSink&) = delete;
  ViewEventSink& operator=(const ViewEventSink&) = delete;

  // Holds what sink answers for IGraphViewEvents, letting go of the one held
  // before; null just lets go. E_NOINTERFACE (nothing changes) when sink
  // answers no such interface.
  HRESULT Advise(IUnknown* sink);

  void PointerMoved(bool inside, double channel, LONG counts);
  void RegionChanged(bool marked, LONG first, LONG last);
  void ViewChanged(double from, double to, bool zoomed);

 private:
  // The sink with a reference for the caller, or null.
  IUnknown* Take();

  std::mutex m_lock;
  IUnknown* m_sink = nullptr;  // its IGraphViewEvents, called by slot
};
