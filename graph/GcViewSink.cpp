/*
 * Adapts the control's event calls to a CGcViewListener. Each event slot passes its arguments on
 * through Forward, which turns whatever the listener throws into E_FAIL. The reference count is
 * atomic, and the object deletes itself on the last Release.
 */
#include "graph/GcViewSink.h"

#include <new>

#include "graph/GcObjectModel.h"
#include "graph/GcViewListener.h"
#include "platform/afx/Exception.h"

namespace GC {

namespace {

// A framework exception is freed with Delete and anything else is dropped; both answer E_FAIL.
template <class Call>
HRESULT Forward(Call call) {
  try {
    call();
    return S_OK;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return E_FAIL;
}

}  // namespace

CGcViewSink* CGcViewSink::Create(CGcViewListener* listener) { return new (std::nothrow) CGcViewSink(listener); }

HRESULT CGcViewSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_GcViewEvents) {
    *object = static_cast<GcViewEventSlots*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CGcViewSink::AddRef() { return ++m_refs; }

ULONG CGcViewSink::Release() {
  // The decremented count is kept in left, so nothing is read from the object after delete.
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT CGcViewSink::PointerMoved(VARIANT_BOOL inside, double channel, LONG counts) {
  return Forward([&] { m_listener->OnPointer(inside != 0, channel, counts); });
}

HRESULT CGcViewSink::RegionChanged(VARIANT_BOOL marked, LONG first, LONG last) {
  return Forward([&] { m_listener->OnRegion(marked != 0, first, last); });
}

HRESULT CGcViewSink::ViewChanged(double from, double to, VARIANT_BOOL zoomed) {
  return Forward([&] { m_listener->OnView(from, to, zoomed != 0); });
}

}  // namespace GC
