/*
 * Implements the fake graph control's objects: a hosted control whose one dispatch method hands
 * out the graph, plus graph, collection, plot, axis and version objects that all live in the
 * single static Model. Each pointer they hand out gains a reference, so a test can read
 * Model::HeldReferences to see what the wrappers kept. A failing call first leaves a description
 * on the calling thread through Fail and then returns its code. The model's Scenario sets the
 * version text, whether the version interface exists and the plot count, and PlotPoints and the
 * axis setters append to the model's log.
 */
#include "graph/FakeGraphControl.h"

#include "graph/GcObjectModel.h"
#include "platform/ole/ClassRegistry.h"
#include "platform/ole/ErrorInfo.h"
#include "platform/ole/SafeArray.h"

namespace fake {

namespace {

// A failing call leaves its description on the calling thread.
HRESULT Fail(HRESULT hr, const std::string& description) {
  // The description is left only if the error object could be made; the HRESULT is returned either
  // way, so a failure here loses only the text.
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    BSTR text = BstrFromUtf8(description.c_str());
    create->SetDescription(text);
    SysFreeString(text);
    IErrorInfo* info = nullptr;
    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
    // The reserved argument must be 0; the thread keeps its own reference, so both local
    // references are released afterwards.
    SetErrorInfo(0, info);
    info->Release();
    create->Release();
  }
  return hr;
}

// Each outgoing pointer adds one to the object's count, and the caller must Release it; no object
// is made here, every pointer leads into TheModel().
template <class Object>
HRESULT HandOut(Object& object, void** out) {
  object.AddRef();
  *out = static_cast<IUnknown*>(&object);
  return S_OK;
}

HRESULT IndexOf(const VARIANT& index, LONG* value) {
  VARIANT converted;
  VariantInit(&converted);
  // Any VARIANT that converts to a 32-bit integer is taken, so a real 2.0 also reaches index 2;
  // one that does not convert fails with a description.
  const HRESULT hr = VariantChangeType(&converted, &index, 0, VT_I4);
  if (FAILED(hr)) return Fail(hr, "The index is not a number.");
  *value = converted.lVal;
  return S_OK;
}

// Only for log lines: a real is cut to a whole number, so 4005.7 logs as "R8 4005".
std::string Describe(const VARIANT& v) {
  switch (v.vt) {
    case VT_R8: return "R8 " + std::to_string(static_cast<long long>(v.dblVal));
    case VT_I4: return "I4 " + std::to_string(v.lVal);
    default: return "tag " + std::to_string(v.vt);
  }
}

class Control final : public CHostedControlObject {
 public:
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    // Only a method call to the one dispid, with a place for the result, gets the graph; any other
    // call, a property get included, reports member not found.
    if (id != GC::DISPID_GcControlObject || flags != DISPATCH_METHOD || result == nullptr) return DISP_E_MEMBERNOTFOUND;
    if (params != nullptr && params->cArgs != 0) return E_INVALIDARG;
    result->vt = VT_UNKNOWN;
    result->punkVal = &TheModel().graph;
    result->punkVal->AddRef();
    return S_OK;
  }
  QWidget* CreateControlWindow(QWidget* parent, const char*) override { return new QFrame(parent); }
};

// The dialog's one item names the same class id as CLSID_FakeGraph, so creating it creates Control
// as item kGraphId.
const DialogTemplate kGraphDialog = {
    "Graph", 300, 200, "MS Shell Dlg", 8, WS_POPUP | WS_CAPTION | WS_SYSMENU, 0,
    {{kGraphId, DialogItemKind::Control, "{7E6C0D12-3B5A-4C8E-9F21-6A0B4D3C2E18}", 5, 5, 290, 190, 0}}};

}  // namespace

// Answers only the object's own interface id and IUnknown, handing itself out with one added
// reference.
template <class Slots>
HRESULT Counted<Slots>::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == m_iid || iid == IID_IUnknown) {
    *object = static_cast<IUnknown*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

Graph::Graph() : Counted(GC::IID_GcGraph) {}
HRESULT Graph::QueryInterface(REFIID iid, void** object) {
  // With hasVersion off, the query fails and clears the out pointer; otherwise the shared Version
  // object is handed out.
  if (object != nullptr && iid == GC::IID_GcVersion) {
    if (!TheModel().scenario.hasVersion) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return HandOut(TheModel().version, object);
  }
  return Counted::QueryInterface(iid, object);
}
HRESULT Graph::GetPlots(void** plots) { return HandOut(TheModel().plots, plots); }
HRESULT Graph::GetAxes(void** axes) { return HandOut(TheModel().axes, axes); }

Plots::Plots() : Counted(GC::IID_GcPlots) {}
HRESULT Plots::Count(SHORT* count) {
  *count = TheModel().scenario.plotCount;
  return S_OK;
}
HRESULT Plots::Item(VARIANT index, void** item) {
  *item = nullptr;
  LONG number = 0;
  if (const HRESULT hr = IndexOf(index, &number); FAILED(hr)) return hr;
  // Every number from 1 to plotCount returns the same single Plot: with plotCount 3, Item(2) and
  // Item(3) both succeed, while Item(0) or Item(4) fail with DISP_E_BADINDEX.
  if (number < 1 || number > TheModel().scenario.plotCount) {
    return Fail(DISP_E_BADINDEX, "Plot index " + std::to_string(number) + " is out of range.");
  }
  return HandOut(TheModel().plot, item);
}

Plot::Plot() : Counted(GC::IID_GcPlot) {}
HRESULT Plot::PlotPoints(VARIANT data, VARIANT options) {
  Model& model = TheModel();
  // Anything other than a two-dimensional VT_I4 array fails and leaves lastPoints and the log as
  // they were.
  if (data.vt != (VT_ARRAY | VT_I4) || SafeArrayGetDim(data.parray) != 2) {
    return Fail(DISP_E_TYPEMISMATCH, "PlotPoints takes a two-dimensional array of integers.");
  }
  LONG rows = 0, columns = 0;
  // Upper bounds are inclusive and indices run from 0: a 2 by 8192 array gives bounds 1 and 8191,
  // so lastPoints gets 2 rows of 8192.
  SafeArrayGetUBound(data.parray, 1, &rows);
  SafeArrayGetUBound(data.parray, 2, &columns);
  model.lastPoints.assign(static_cast<std::size_t>(rows + 1), std::vector<int>(static_cast<std::size_t>(columns + 1)));
  for (LONG r = 0; r <= rows; ++r) {
    for (LONG c = 0; c <= columns; ++c) {
      LONG indices[2] = {r, c};
      SafeArrayGetElement(data.parray, indices, &model.lastPoints[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    }
  }
  // An omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND, logged as "no
  // options" so a test can tell omission from a passed value.
  const bool omitted = options.vt == VT_ERROR && options.scode == DISP_E_PARAMNOTFOUND;
  model.log.push_back("PlotPoints " + std::to_string(rows + 1) + "x" + std::to_string(columns + 1) +
                      (omitted ? " no options" : " options " + Describe(options)));
  return S_OK;
}

Axes::Axes() : Counted(GC::IID_GcAxes) {}
HRESULT Axes::Count(SHORT* count) {
  *count = 2;
  return S_OK;
}
HRESULT Axes::Item(VARIANT index, void** item) {
  *item = nullptr;
  LONG number = 0;
  if (const HRESULT hr = IndexOf(index, &number); FAILED(hr)) return hr;
  // Only 1 and 2 exist, matching the count of 2.
  if (number == 1) return HandOut(TheModel().axis1, item);
  if (number == 2) return HandOut(TheModel().axis2, item);
  return Fail(DISP_E_BADINDEX, "Axis index " + std::to_string(number) + " is out of range.");
}

Axis::Axis(int number) : Counted(GC::IID_GcAxis), m_number(number) {}
HRESULT Axis::SetLogScale(VARIANT_BOOL on) {
  // VARIANT_BOOL is logged as its number, so true appears as "SetLogScale -1".
  TheModel().log.push_back("axis " + std::to_string(m_number) + " SetLogScale " + std::to_string(on));
  return S_OK;
}
HRESULT Axis::SetRange(VARIANT minimum, VARIANT maximum) {
  TheModel().log.push_back("axis " + std::to_string(m_number) + " SetRange " + Describe(minimum) + ", " +
                           Describe(maximum));
  return S_OK;
}

Version::Version() : Counted(GC::IID_GcVersion) {}
HRESULT Version::GetVersion(BSTR* text) {
  // A null version gives E_FAIL with null text, the case of a control that delivers no text.
  const char* version = TheModel().scenario.version;
  *text = version != nullptr ? BstrFromUtf8(version) : nullptr;
  return version != nullptr ? S_OK : E_FAIL;
}

// Names each object with a nonzero count, in fixed order: graph at 1 and plot at 2 give "graph 1
// plot 2"; an empty string means everything was released.
std::string Model::HeldReferences() const {
  std::string held;
  const auto note = [&held](const char* name, long refs) {
    if (refs != 0) held += std::string(held.empty() ? "" : " ") + name + " " + std::to_string(refs);
  };
  note("graph", graph.refs);
  note("plots", plots.refs);
  note("plot", plot.refs);
  note("axes", axes.refs);
  note("axis1", axis1.refs);
  note("axis2", axis2.refs);
  note("version", version.refs);
  return held;
}

// One model for the whole process: what one test leaves in it is seen by the next unless reset.
Model& TheModel() {
  static Model model;
  return model;
}

void RegisterFakeGraph() {
  // The lambda runs on the first call only; later calls just read the flag.
  static const bool once = [] {
    RegisterDialogTemplate(kFakeGraphDialog, &kGraphDialog);
    RegisterClassFactory(CLSID_FakeGraph, &CHostedControlObject::Create<Control>);
    return true;
  }();
  (void)once;
}

}  // namespace fake
