/*
 * Builds VARIANT arguments and a 2 x N count array, and drives a graph control through its
 * interfaces. Make creates the control by class id, asks it for a window, and fetches its internal
 * object through dispatch. Refresh, Plot, Axis and SetLogScale then each query IGraph afresh from
 * that object and reach plots or axes through ItemOf. So Make must succeed before any of them is
 * called. Held releases every intermediate reference on each return path.
 */
#include "tools/graphctl/GraphDriver.h"

#include <QWidget>
#include <utility>

#include "graphctl/GraphInterfaces.h"
#include "platform/ole/ClassRegistry.h"
#include "platform/ole/Dispatch.h"
#include "platform/ole/SafeArray.h"
#include "platform/ui/HostedControl.h"

namespace {

// Releases what it holds when it goes.
template <class T>
struct Held {
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
  // Hands the slot to an out-parameter call; the reference placed there is released when the Held
  // goes.
  void** Out() { return reinterpret_cast<void**>(&p); }
};

// Item(index) of the graph's plots (true) or axes (false).
template <class T>
HRESULT ItemOf(IUnknown* object, bool plots, LONG index, Held<T>& item) {
  Held<IGraph> graph;
  // The graph and collection references are released on return, while the item's reference stays
  // in the caller's Held.
  HRESULT hr = object->QueryInterface(IID_IGraph, graph.Out());
  if (FAILED(hr)) return hr;
  if (plots) {
    Held<IGraphPlots> collection;
    if (FAILED(hr = graph.p->GetPlots(collection.Out()))) return hr;
    return collection.p->Item(VariantI4(index), item.Out());
  }
  Held<IGraphAxes> collection;
  if (FAILED(hr = graph.p->GetAxes(collection.Out()))) return hr;
  return collection.p->Item(VariantI4(index), item.Out());
}

}  // namespace

VARIANT VariantI4(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

VARIANT VariantR8(double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

VARIANT VariantOmitted() {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

HRESULT BlockArray(const std::vector<std::int32_t>& counts, VARIANT* out) {
  // The first dimension holds 2 values and the second one per channel. Each channel fills two
  // consecutive LONGs, its index then its count, so counts {4, 9} give 0, 4, 1, 9.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {static_cast<ULONG>(counts.size()), 0}};
  VariantInit(out);
  SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
  if (!array) return E_OUTOFMEMORY;
  void* block = nullptr;
  // With no counts the array has no elements, and its data is never accessed.
  if (!counts.empty()) {
    SafeArrayAccessData(array, &block);
    auto* values = static_cast<LONG*>(block);
    for (std::size_t k = 0; k < counts.size(); ++k) {
      values[2 * k] = static_cast<LONG>(k);
      values[2 * k + 1] = counts[k];
    }
    SafeArrayUnaccessData(array);
  }
  out->vt = VT_ARRAY | VT_I4;
  out->parray = array;
  return S_OK;
}

DrivenGraph::~DrivenGraph() {
  // The internal object is released before the control that handed it out.
  if (m_object) m_object->Release();
  // A parented window belongs to its parent, so only an unparented one is deleted here.
  if (m_window && !m_window->parent()) delete m_window;
  if (m_control) m_control->Release();
}

bool DrivenGraph::Make(const char* state, QWidget* parent) {
  if (FAILED(CoCreateInstance(CLSID_GraphControl, nullptr, CLSCTX_INPROC_SERVER, IID_IHostedControl,
                              reinterpret_cast<void**>(&m_control))))
    return false;
  m_window = m_control->CreateControlWindow(parent, state);
  if (!m_window) return false;
  Held<IDispatch> dispatch;
  if (FAILED(m_control->QueryInterface(IID_IDispatch, dispatch.Out()))) return false;
  DISPPARAMS none;
  VARIANT result;
  VariantInit(&result);
  if (FAILED(dispatch.p->Invoke(DISPID_GRAPH_INTERNAL_OBJECT, IID_IUnknown, 0, DISPATCH_METHOD, &none, &result,
                                nullptr, nullptr)))
    return false;
  // The control must answer with an IUnknown; any other result type is cleared and counts as
  // failure.
  if (result.vt != VT_UNKNOWN) {
    VariantClear(&result);
    return false;
  }
  m_object = result.punkVal;  // the result's reference is ours now
  return m_object != nullptr;
}

HRESULT DrivenGraph::Refresh(const std::vector<std::int32_t>& counts, double from, double to) {
  Held<IGraph> graph;
  // Make must have set m_object before this call.
  HRESULT hr = m_object->QueryInterface(IID_IGraph, graph.Out());
  if (FAILED(hr)) return hr;
  SHORT plots = 0;
  {
    Held<IGraphPlots> collection;
    if (FAILED(hr = graph.p->GetPlots(collection.Out())) || FAILED(hr = collection.p->Count(&plots))) return hr;
  }
  // With no plot nothing is sent, and S_FALSE is returned, which FAILED does not treat as failure.
  if (plots < 1) return S_FALSE;
  Held<IGraphPlot> plot;
  if (FAILED(hr = ItemOf(m_object, true, 1, plot))) return hr;
  VARIANT data;
  if (FAILED(hr = BlockArray(counts, &data))) return hr;
  hr = plot.p->PlotPoints(data, VariantOmitted());
  // The array is cleared whether or not the plot accepted it.
  VariantClear(&data);
  if (FAILED(hr)) return hr;
  Held<IGraphAxis> axis;
  if (FAILED(hr = ItemOf(m_object, false, 1, axis))) return hr;
  return axis.p->SetRange(VariantR8(from), VariantR8(to));
}

HRESULT DrivenGraph::Plot(LONG index, IGraphPlot** plot) {
  Held<IGraphPlot> item;
  // The caller gets whatever the Held holds. The exchange keeps the Held from releasing the
  // reference passed on.
  const HRESULT hr = ItemOf(m_object, true, index, item);
  *plot = std::exchange(item.p, nullptr);
  return hr;
}

HRESULT DrivenGraph::Axis(LONG index, IGraphAxis** axis) {
  Held<IGraphAxis> item;
  const HRESULT hr = ItemOf(m_object, false, index, item);
  *axis = std::exchange(item.p, nullptr);
  return hr;
}

HRESULT DrivenGraph::SetLogScale(bool on) {
  Held<IGraphAxis> axis;
  // A failed lookup of axis 2 returns its error without calling SetLogScale.
  const HRESULT hr = ItemOf(m_object, false, 2, axis);
  return FAILED(hr) ? hr : axis.p->SetLogScale(on ? VARIANT_TRUE : VARIANT_FALSE);
}
