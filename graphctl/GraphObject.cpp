/*
 * Serves the graph's object model over a shared GraphModel. One GraphObject owns a part for each
 * interface, plus one part per plot and one per axis. Every part forwards QueryInterface, AddRef
 * and Release to that object, so all parts share one identity and one reference count. Calls that
 * change what is shown go through GraphModel::Change, which edits the state under the model's lock
 * and then tells the window; reads go through Read. Arguments are checked before the model is
 * touched. A failing graph method leaves a described error record through Fail, while
 * QueryInterface only returns its code.
 */
#include "graphctl/GraphObject.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "graphctl/EnergyScale.h"
#include "graphctl/GraphInterfaces.h"
#include "graphctl/GraphModel.h"
#include "graphctl/ViewSpan.h"
#include "platform/ole/ErrorInfo.h"
#include "platform/ole/SafeArray.h"

// GetVersion hands this text out as a new BSTR.
const char* const kGraphVersion = "6.1";

namespace {

// Leaves a description of the failure for the caller and returns hr.
HRESULT Fail(HRESULT hr, const std::string& description) {
  ICreateErrorInfo* record = nullptr;
  // Without an error record the caller still gets hr, only with no description.
  if (SUCCEEDED(CreateErrorInfo(&record))) {
    BSTR text = BstrFromUtf8(description.c_str());
    record->SetSource(u"Tessaly.Graph");
    record->SetDescription(text);
    SysFreeString(text);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(record->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      // The record replaces any left on this thread, and SetErrorInfo keeps its own reference, so
      // ours is released next.
      SetErrorInfo(0, info);
      info->Release();
    }
    record->Release();
  }
  return hr;
}

// A collection index, counted from 1, as the caller's variant holds it.
HRESULT IndexOf(const VARIANT& index, std::size_t size, const char* what, std::size_t* position) {
  VARIANT number;
  VariantInit(&number);
  // VariantChangeType accepts any type that converts, so a string holding 2 or a real 2.0 both
  // pick the second item.
  if (FAILED(VariantChangeType(&number, &index, 0, VT_I4)))
    return Fail(DISP_E_TYPEMISMATCH, std::string("The ") + what + " index is not a number.");
  const LONG n = number.lVal;
  // Example: index 3 on a graph of 2 plots fails with "There is no plot 3; the graph has 2.",
  // while index 1 gives position 0.
  if (n < 1 || static_cast<std::size_t>(n) > size)
    return Fail(DISP_E_BADINDEX, "There is no " + std::string(what) + " " + std::to_string(n) + "; the graph has " +
                                     std::to_string(size) + ".");
  *position = static_cast<std::size_t>(n - 1);
  return S_OK;
}

HRESULT RealOf(const VARIANT& value, const char* what, double* out) {
  VARIANT real;
  VariantInit(&real);
  // Converts the same way as indexes do; NaN and infinities convert but are refused next, so an
  // axis range stored by SetRange is finite.
  if (FAILED(VariantChangeType(&real, &value, 0, VT_R8)))
    return Fail(DISP_E_TYPEMISMATCH, std::string("The range ") + what + " is not a number.");
  if (!std::isfinite(real.dblVal)) return Fail(E_INVALIDARG, std::string("The range ") + what + " is not finite.");
  *out = real.dblVal;
  return S_OK;
}

class GraphObject;

// What every part shares: the object's identity and reference count.
template <class Interface>
class Part : public Interface {
 public:
  // Parts go with their object, never through an interface pointer; the
  // destructor's table entries come after the interface's last slot.
  virtual ~Part() = default;
  // The object whose count and identity this part uses; GraphObject's constructor sets it before
  // any part is handed out.
  GraphObject* owner = nullptr;
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
};

class GraphPart final : public Part<IGraph> {
 public:
  HRESULT GetPlots(void** plots) override;
  HRESULT GetAxes(void** axes) override;
};

class PlotsPart final : public Part<IGraphPlots> {
 public:
  HRESULT Count(SHORT* count) override;
  HRESULT Item(VARIANT index, void** plot) override;
};

class AxesPart final : public Part<IGraphAxes> {
 public:
  HRESULT Count(SHORT* count) override;
  HRESULT Item(VARIANT index, void** axis) override;
};

class PlotPart final : public Part<IGraphPlot> {
 public:
  // The plot's place in the model's plots vector, which PlotPoints indexes.
  std::size_t index = 0;
  HRESULT PlotPoints(VARIANT data, VARIANT options) override;
};

class AxisPart final : public Part<IGraphAxis> {
 public:
  // The axis's place in the model's axes vector, which SetLogScale and SetRange index.
  std::size_t index = 0;
  HRESULT SetLogScale(VARIANT_BOOL on) override;
  HRESULT SetRange(VARIANT minimum, VARIANT maximum) override;
};

class VersionPart final : public Part<IGraphVersion> {
 public:
  HRESULT GetVersion(BSTR* text) override;
};

class ViewPart final : public Part<IGraphView> {
 public:
  HRESULT Advise(IUnknown* sink) override;
  HRESULT SetCalibration(VARIANT coefficients, BSTR unit) override;
  HRESULT SetRegion(LONG first, LONG last) override;
  HRESULT ClearRegion() override;
  HRESULT GetRegion(VARIANT_BOOL* marked, LONG* first, LONG* last) override;
  HRESULT SetRegionLabel(BSTR text) override;
  HRESULT ZoomTo(double from, double to) override;
  HRESULT ResetZoom() override;
  HRESULT GetView(double* from, double* to, VARIANT_BOOL* zoomed) override;
};

class GraphObject {
 public:
  explicit GraphObject(std::shared_ptr<GraphModel> model) : m_model(std::move(model)) {
    // The counts are read once: the parts made here last for the object's life, one for each plot
    // and axis the model had at that moment.
    const auto [plots, axes] = m_model->Read([](const GraphState& s) { return std::pair(s.plots.size(), s.axes.size()); });
    // m_plot and m_axis are never resized after this, so the addresses handed out as interface
    // pointers stay valid.
    m_plot.resize(plots);
    m_axis.resize(axes);
    // Each part's index ties it to the same position in GraphState's vectors.
    for (std::size_t i = 0; i < plots; ++i) m_plot[i].index = i;
    for (std::size_t i = 0; i < axes; ++i) m_axis[i].index = i;
    // Every part routes QueryInterface and reference counting through this object.
    m_graph.owner = m_plots.owner = m_axes.owner = m_version.owner = m_view.owner = this;
    for (PlotPart& p : m_plot) p.owner = this;
    for (AxisPart& a : m_axis) a.owner = this;
  }

  // The graph part is the object's identity: IID_IUnknown asked of any part resolves to it, so
  // pointers taken from different parts compare equal.
  IUnknown* Identity() { return &m_graph; }
  GraphModel& Model() { return *m_model; }
  std::vector<PlotPart>& Plots() { return m_plot; }
  std::vector<AxisPart>& Axes() { return m_axis; }

  // self: the part asked, when it is a plot or an axis.
  HRESULT Query(REFIID iid, void** object, IGraphPlot* plot, IGraphAxis* axis) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Asked for IID_IGraphPlot, a plot part gets itself back and any other part gets the first
    // plot; with no plots and no self the answer is E_NOINTERFACE. Axes follow the same rule.
    if (iid == IID_IUnknown || iid == IID_IGraph)
      *object = static_cast<IGraph*>(&m_graph);
    else if (iid == IID_IGraphPlots)
      *object = static_cast<IGraphPlots*>(&m_plots);
    else if (iid == IID_IGraphAxes)
      *object = static_cast<IGraphAxes*>(&m_axes);
    else if (iid == IID_IGraphVersion)
      *object = static_cast<IGraphVersion*>(&m_version);
    else if (iid == IID_IGraphView)
      *object = static_cast<IGraphView*>(&m_view);
    else if (iid == IID_IGraphPlot && (plot || !m_plot.empty()))
      *object = plot ? plot : static_cast<IGraphPlot*>(&m_plot.front());
    else if (iid == IID_IGraphAxis && (axis || !m_axis.empty()))
      *object = axis ? axis : static_cast<IGraphAxis*>(&m_axis.front());
    // A reference is taken only on success; a failed query leaves *object null.
    if (!*object) return E_NOINTERFACE;
    // One reference on the whole object, whatever part was handed out.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() { return ++m_refs; }
  ULONG Release() {
    // The last Release deletes the object and all its parts together, which is why parts are
    // members and are never deleted on their own.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at 1 for the reference CreateGraphObject hands to its caller.
  std::atomic<ULONG> m_refs{1};
  // Keeps the model alive for as long as this object lives.
  std::shared_ptr<GraphModel> m_model;
  GraphPart m_graph;
  PlotsPart m_plots;
  AxesPart m_axes;
  VersionPart m_version;
  ViewPart m_view;
  std::vector<PlotPart> m_plot;
  std::vector<AxisPart> m_axis;
};

template <class Interface>
HRESULT Part<Interface>::QueryInterface(REFIID iid, void** object) {
  IGraphPlot* plot = nullptr;
  IGraphAxis* axis = nullptr;
  // Only a plot or axis part passes itself, so Query can hand that part back rather than the first
  // one.
  if constexpr (std::is_same_v<Interface, IGraphPlot>) plot = this;
  if constexpr (std::is_same_v<Interface, IGraphAxis>) axis = this;
  return owner->Query(iid, object, plot, axis);
}

template <class Interface>
ULONG Part<Interface>::AddRef() {
  return owner->AddRef();
}

template <class Interface>
ULONG Part<Interface>::Release() {
  return owner->Release();
}

// Hands out the part's interface iid with one reference.
HRESULT Give(IUnknown* part, REFIID iid, void** out) { return part->QueryInterface(iid, out); }

HRESULT GraphPart::GetPlots(void** plots) {
  if (!plots) return Fail(E_POINTER, "GetPlots needs a place for the plots collection.");
  // Asking through the graph part reaches the owner's one plots collection and adds a reference to
  // the whole object.
  return Give(this, IID_IGraphPlots, plots);
}

HRESULT GraphPart::GetAxes(void** axes) {
  if (!axes) return Fail(E_POINTER, "GetAxes needs a place for the axes collection.");
  return Give(this, IID_IGraphAxes, axes);
}

// Count and Item of the plots or the axes.
template <class Parts>
HRESULT CountOf(const Parts& parts, const char* what, SHORT* count) {
  if (!count) return Fail(E_POINTER, std::string("Count needs a place for the number of ") + what + ".");
  *count = static_cast<SHORT>(parts.size());
  return S_OK;
}

template <class Parts>
HRESULT ItemOf(Parts& parts, VARIANT index, REFIID iid, const char* what, void** item) {
  if (!item) return Fail(E_POINTER, std::string("Item needs a place for the ") + what + ".");
  *item = nullptr;
  std::size_t at = 0;
  if (const HRESULT hr = IndexOf(index, parts.size(), what, &at); FAILED(hr)) return hr;
  // The part at that position is handed out with a reference on the whole object.
  return Give(&parts[at], iid, item);
}

HRESULT PlotsPart::Count(SHORT* count) { return CountOf(owner->Plots(), "plots", count); }
HRESULT PlotsPart::Item(VARIANT index, void** plot) { return ItemOf(owner->Plots(), index, IID_IGraphPlot, "plot", plot); }
HRESULT AxesPart::Count(SHORT* count) { return CountOf(owner->Axes(), "axes", count); }
HRESULT AxesPart::Item(VARIANT index, void** axis) { return ItemOf(owner->Axes(), index, IID_IGraphAxis, "axis", axis); }

HRESULT PlotPart::PlotPoints(VARIANT data, VARIANT options) {
  const bool omitted = options.vt == VT_EMPTY || (options.vt == VT_ERROR && options.scode == DISP_E_PARAMNOTFOUND);
  if (!omitted) return Fail(E_INVALIDARG, "PlotPoints takes no options.");
  if (data.vt != (VT_ARRAY | VT_I4) || !data.parray)
    return Fail(DISP_E_TYPEMISMATCH, "PlotPoints takes an array of 32-bit integers.");
  SAFEARRAY* array = data.parray;
  VARTYPE vt = 0;
  // Both the variant's type and the array's own element type are checked.
  if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_I4)
    return Fail(DISP_E_TYPEMISMATCH, "PlotPoints takes an array of 32-bit integers.");
  if (SafeArrayGetDim(array) != 2) return Fail(E_INVALIDARG, "PlotPoints takes an array of two dimensions, 2 x N.");
  LONG low1 = 0, high1 = 0, low2 = 0, high2 = 0;
  SafeArrayGetLBound(array, 1, &low1);
  SafeArrayGetUBound(array, 1, &high1);
  SafeArrayGetLBound(array, 2, &low2);
  SafeArrayGetUBound(array, 2, &high2);
  // Bounds are widened to 64 bits so that high - low + 1 cannot overflow; for example, bounds 0..1
  // and 0..99 give rows 2 and count 100.
  const std::int64_t rows = std::int64_t{high1} - low1 + 1, count = std::int64_t{high2} - low2 + 1;
  // An empty array of any shape clears the plot; otherwise the first dimension must hold exactly
  // the x and y rows.
  if (rows * count > 0 && rows != 2)
    return Fail(E_INVALIDARG, "PlotPoints takes 2 rows (x and y), not " + std::to_string(rows) + ".");
  void* block = nullptr;
  // The data is locked only when there is some, and it is unlocked after the model has copied it.
  if (rows * count > 0 && FAILED(SafeArrayAccessData(array, &block)))
    return Fail(E_UNEXPECTED, "The array's data cannot be read.");
  const LONG* values = static_cast<const LONG*>(block);
  // n is 0 for an empty array, which leaves values null and nothing read.
  const std::size_t n = rows * count > 0 ? static_cast<std::size_t>(count) : 0;
  owner->Model().Change([&](GraphState& s) {
    std::vector<GraphPoint>& points = s.plots[index].points;
    points.resize(n);  // keeps its storage while the size stays
    // The first index varies fastest in the block, so point k's x and y are values[2k] and
    // values[2k+1]: for count 3 the block reads x0 y0 x1 y1 x2 y2.
    for (std::size_t k = 0; k < n; ++k) points[k] = {values[2 * k], values[2 * k + 1]};
    return 0;
  });
  if (values) SafeArrayUnaccessData(array);
  return S_OK;
}

HRESULT AxisPart::SetLogScale(VARIANT_BOOL on) {
  return owner->Model().Change([&](GraphState& s) {
    GraphAxisState& axis = s.axes[index];
    // The refusal is decided under the lock against the axis's horizontal flag; any nonzero on,
    // VARIANT_TRUE or 1 alike, asks for the log scale.
    if (on && axis.horizontal)
      return Fail(E_INVALIDARG, "The horizontal axis " + axis.name + " has no logarithmic scale.");
    // Stored as a plain bool, so -1 and 1 both become true.
    axis.log = on != 0;
    return S_OK;
  });
}

HRESULT AxisPart::SetRange(VARIANT minimum, VARIANT maximum) {
  double low = 0, high = 0;
  // Both ends are checked before anything changes, so a bad maximum leaves the old range whole.
  if (const HRESULT hr = RealOf(minimum, "minimum", &low); FAILED(hr)) return hr;
  if (const HRESULT hr = RealOf(maximum, "maximum", &high); FAILED(hr)) return hr;
  owner->Model().Change([&](GraphState& s) {
    GraphAxisState& axis = s.axes[index];
    // ranged stops the axis from following the data; the ends are kept as given, even with the
    // minimum above the maximum.
    axis.ranged = true;
    axis.minimum = low;
    axis.maximum = high;
    return 0;
  });
  return S_OK;
}

HRESULT VersionPart::GetVersion(BSTR* text) {
  if (!text) return Fail(E_POINTER, "GetVersion needs a place for the text.");
  *text = BstrFromUtf8(kGraphVersion);
  // A null BSTR from the conversion is taken as running out of memory.
  return *text ? S_OK : Fail(E_OUTOFMEMORY, "Out of memory.");
}

HRESULT ViewPart::Advise(IUnknown* sink) {
  const HRESULT hr = owner->Model().Events().Advise(sink);
  // Whatever the sink registration reports, the caller sees E_INVALIDARG with one description.
  return FAILED(hr) ? Fail(E_INVALIDARG, "Advise takes a sink of view events or nothing.") : S_OK;
}

HRESULT ViewPart::SetCalibration(VARIANT coefficients, BSTR unit) {
  std::vector<double> c;
  // VT_EMPTY leaves c empty, which returns the graph to channels and drops the unit.
  if (coefficients.vt != VT_EMPTY) {
    constexpr const char* kShape = "SetCalibration takes an array of 2 or 3 reals, or nothing.";
    VARTYPE vt = 0;
    SAFEARRAY* array = coefficients.parray;
    if (coefficients.vt != (VT_ARRAY | VT_R8) || !array || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_R8 ||
        SafeArrayGetDim(array) != 1)
      return Fail(E_INVALIDARG, kShape);
    LONG low = 0, high = 0;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    // Example: bounds 0..2 give count 3, so E = c0 + c1 ch + c2 ch^2.
    const std::int64_t count = std::int64_t{high} - low + 1;
    if (count != 2 && count != 3) return Fail(E_INVALIDARG, kShape);
    void* block = nullptr;
    if (FAILED(SafeArrayAccessData(array, &block))) return Fail(E_UNEXPECTED, "The array's data cannot be read.");
    const double* values = static_cast<const double*>(block);
    // The values are copied and the array unlocked before they are checked, so an early refusal
    // never leaves the array locked.
    c.assign(values, values + count);
    SafeArrayUnaccessData(array);
    for (double v : c)
      if (!std::isfinite(v)) return Fail(E_INVALIDARG, "The calibration's coefficients are not all finite.");
    if (!EnergyScale::RisesAnywhere(c))
      return Fail(E_INVALIDARG, "The calibration's energy does not rise with the channel.");
  }
  // The unit is kept only alongside a calibration.
  std::string text = c.empty() ? std::string() : Utf8FromBstr(unit);
  owner->Model().Change([&](GraphState& s) {
    s.view.calibration = std::move(c);
    s.view.unit = std::move(text);
    return 0;
  });
  return S_OK;
}

HRESULT ViewPart::SetRegion(LONG first, LONG last) {
  owner->Model().Change([&](GraphState& s) {
    s.view.marked = true;
    // Example: SetRegion(40, 10) marks channels 10 to 40.
    s.view.first = std::min(first, last);
    s.view.last = std::max(first, last);
    return 0;
  });
  return S_OK;
}

HRESULT ViewPart::ClearRegion() {
  owner->Model().Change([](GraphState& s) {
    s.view.marked = false;
    // Zeros are stored too, so the state matches what GetRegion reports.
    s.view.first = s.view.last = 0;
    return 0;
  });
  return S_OK;
}

HRESULT ViewPart::GetRegion(VARIANT_BOOL* marked, LONG* first, LONG* last) {
  if (!marked || !first || !last) return Fail(E_POINTER, "GetRegion needs places for the mark and both ends.");
  // Read holds the lock, so marked, first and last all come from one state.
  owner->Model().Read([&](const GraphState& s) {
    *marked = s.view.marked ? VARIANT_TRUE : VARIANT_FALSE;
    *first = s.view.marked ? s.view.first : 0;
    *last = s.view.marked ? s.view.last : 0;
    return 0;
  });
  return S_OK;
}

HRESULT ViewPart::SetRegionLabel(BSTR text) {
  // Converted before the lock is taken; an empty text hides the label box.
  std::string label = Utf8FromBstr(text);
  owner->Model().Change([&](GraphState& s) {
    s.view.label = std::move(label);
    return 0;
  });
  return S_OK;
}

HRESULT ViewPart::ZoomTo(double from, double to) {
  // NaN or infinite ends are refused before the model is touched.
  if (!std::isfinite(from) || !std::isfinite(to)) return Fail(E_INVALIDARG, "ZoomTo takes finite channels.");
  owner->Model().Change([&](GraphState& s) {
    // Ascending puts the ends in order and Limited keeps them within the bounds LimitsFor gives
    // for the current state, all under one lock so the limits and the state agree.
    const ViewSpan span = Limited(Ascending(from, to), LimitsFor(s));
    s.view.zoomed = true;
    s.view.from = span.from;
    s.view.to = span.to;
    return 0;
  });
  return S_OK;
}

HRESULT ViewPart::ResetZoom() {
  owner->Model().Change([](GraphState& s) {
    // from and to keep their old values but no longer count, so GetView reports the automatic
    // span.
    s.view.zoomed = false;
    return 0;
  });
  return S_OK;
}

HRESULT ViewPart::GetView(double* from, double* to, VARIANT_BOOL* zoomed) {
  if (!from || !to || !zoomed) return Fail(E_POINTER, "GetView needs places for both ends and the zoom.");
  owner->Model().Read([&](const GraphState& s) {
    // ShownSpan works from the same locked state and gives the span drawn, zoomed or not.
    const ViewSpan span = ShownSpan(s);
    *from = span.from;
    *to = span.to;
    *zoomed = s.view.zoomed ? VARIANT_TRUE : VARIANT_FALSE;
    return 0;
  });
  return S_OK;
}

}  // namespace

HRESULT GraphMethodNotServed(int slot) {
  // Example: slot 7 gives "The graph control does not serve method 7 of this interface."
  return Fail(E_NOTIMPL, "The graph control does not serve method " + std::to_string(slot) + " of this interface.");
}

// The new object's count of 1 belongs to the caller, and the graph part is returned as its
// identity.
IUnknown* CreateGraphObject(std::shared_ptr<GraphModel> model) { return (new GraphObject(std::move(model)))->Identity(); }
