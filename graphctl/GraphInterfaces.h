#pragma once
// The graph control's object model, slot by slot. Callers reach these methods
// by their place in the function table, so every interface lists all its
// slots up to the highest one it serves; a slot nobody serves answers
// E_NOTIMPL. Slots 0 to 2 are IUnknown's (QueryInterface, AddRef, Release).
//
// An out interface pointer carries one reference for the caller. VARIANT
// arguments are passed by value and stay the caller's. A failing call leaves
// error information with a description on the calling thread.
#include "platform/ole/Unknown.h"
#include "platform/ole/Variant.h"

// {1172D86F-D82A-4254-A3B4-C2586196DC2D}
inline constexpr CLSID CLSID_GraphControl = {0x1172D86Fu, 0xD82A, 0x4254, {0xA3, 0xB4, 0xC2, 0x58, 0x61, 0x96, 0xDC, 0x2D}};
// {811BC7B8-34CB-4226-B91D-968E51E63F38}
inline constexpr IID IID_IGraph = {0x811BC7B8u, 0x34CB, 0x4226, {0xB9, 0x1D, 0x96, 0x8E, 0x51, 0xE6, 0x3F, 0x38}};
// {0B95E57A-43C4-488A-87B3-A1BA622D3ABE}
inline constexpr IID IID_IGraphPlots = {0x0B95E57Au, 0x43C4, 0x488A, {0x87, 0xB3, 0xA1, 0xBA, 0x62, 0x2D, 0x3A, 0xBE}};
// {AE50EBF0-821C-4B40-8604-DD26EB271B7A}
inline constexpr IID IID_IGraphPlot = {0xAE50EBF0u, 0x821C, 0x4B40, {0x86, 0x04, 0xDD, 0x26, 0xEB, 0x27, 0x1B, 0x7A}};
// {A95A206A-9FF8-49CB-9917-8B39E6E4198C}
inline constexpr IID IID_IGraphAxes = {0xA95A206Au, 0x9FF8, 0x49CB, {0x99, 0x17, 0x8B, 0x39, 0xE6, 0xE4, 0x19, 0x8C}};
// {E1CB82C6-8CA7-469E-8DC2-367BDA24CADB}
inline constexpr IID IID_IGraphAxis = {0xE1CB82C6u, 0x8CA7, 0x469E, {0x8D, 0xC2, 0x36, 0x7B, 0xDA, 0x24, 0xCA, 0xDB}};
// {DF3801B1-96D8-4E2D-AA48-EA121E58647A}
inline constexpr IID IID_IGraphVersion = {0xDF3801B1u, 0x96D8, 0x4E2D, {0xAA, 0x48, 0xEA, 0x12, 0x1E, 0x58, 0x64, 0x7A}};
// {F3E6ABE7-C680-4B51-9728-F43E31A2CB0B}
inline constexpr IID IID_IGraphView = {0xF3E6ABE7u, 0xC680, 0x4B51, {0x97, 0x28, 0xF4, 0x3E, 0x31, 0xA2, 0xCB, 0x0B}};
// {0FC8BFD8-3F20-40DC-9EB4-DEEF6A2EDA14}
inline constexpr IID IID_IGraphViewEvents = {
    0x0FC8BFD8u, 0x3F20, 0x40DC, {0x9E, 0xB4, 0xDE, 0xEF, 0x6A, 0x2E, 0xDA, 0x14}};

// The control's automation call that hands out its internal object (the
// IUnknown of the object below, one reference for the caller).
constexpr long DISPID_GRAPH_INTERNAL_OBJECT = 2000;

// E_NOTIMPL, with error information that names the method.
HRESULT GraphMethodNotServed(int slot);

// A slot this control does not serve.
#define GRAPH_UNUSED_SLOT(n) \
  virtual HRESULT Unused##n() { return GraphMethodNotServed(n); }

struct IGraph : IUnknown {
  GRAPH_UNUSED_SLOT(3) GRAPH_UNUSED_SLOT(4) GRAPH_UNUSED_SLOT(5) GRAPH_UNUSED_SLOT(6) GRAPH_UNUSED_SLOT(7)
  GRAPH_UNUSED_SLOT(8) GRAPH_UNUSED_SLOT(9) GRAPH_UNUSED_SLOT(10) GRAPH_UNUSED_SLOT(11) GRAPH_UNUSED_SLOT(12)
  GRAPH_UNUSED_SLOT(13) GRAPH_UNUSED_SLOT(14) GRAPH_UNUSED_SLOT(15) GRAPH_UNUSED_SLOT(16) GRAPH_UNUSED_SLOT(17)
  GRAPH_UNUSED_SLOT(18) GRAPH_UNUSED_SLOT(19) GRAPH_UNUSED_SLOT(20) GRAPH_UNUSED_SLOT(21) GRAPH_UNUSED_SLOT(22)
  GRAPH_UNUSED_SLOT(23) GRAPH_UNUSED_SLOT(24) GRAPH_UNUSED_SLOT(25) GRAPH_UNUSED_SLOT(26) GRAPH_UNUSED_SLOT(27)
  GRAPH_UNUSED_SLOT(28) GRAPH_UNUSED_SLOT(29) GRAPH_UNUSED_SLOT(30) GRAPH_UNUSED_SLOT(31) GRAPH_UNUSED_SLOT(32)
  GRAPH_UNUSED_SLOT(33) GRAPH_UNUSED_SLOT(34) GRAPH_UNUSED_SLOT(35) GRAPH_UNUSED_SLOT(36) GRAPH_UNUSED_SLOT(37)
  GRAPH_UNUSED_SLOT(38) GRAPH_UNUSED_SLOT(39) GRAPH_UNUSED_SLOT(40) GRAPH_UNUSED_SLOT(41) GRAPH_UNUSED_SLOT(42)
  GRAPH_UNUSED_SLOT(43) GRAPH_UNUSED_SLOT(44) GRAPH_UNUSED_SLOT(45) GRAPH_UNUSED_SLOT(46) GRAPH_UNUSED_SLOT(47)
  virtual HRESULT GetPlots(void** plots) = 0;  // 48: the plots collection (IID_IGraphPlots)
  virtual HRESULT GetAxes(void** axes) = 0;    // 49: the axes collection (IID_IGraphAxes)

 protected:
  ~IGraph() = default;
};

struct IGraphPlots : IUnknown {
  virtual HRESULT Count(SHORT* count) = 0;               // 3
  virtual HRESULT Item(VARIANT index, void** plot) = 0;  // 4: counted from 1; DISP_E_BADINDEX outside

 protected:
  ~IGraphPlots() = default;
};

struct IGraphPlot : IUnknown {
  GRAPH_UNUSED_SLOT(3) GRAPH_UNUSED_SLOT(4) GRAPH_UNUSED_SLOT(5) GRAPH_UNUSED_SLOT(6) GRAPH_UNUSED_SLOT(7)
  GRAPH_UNUSED_SLOT(8) GRAPH_UNUSED_SLOT(9) GRAPH_UNUSED_SLOT(10) GRAPH_UNUSED_SLOT(11) GRAPH_UNUSED_SLOT(12)
  GRAPH_UNUSED_SLOT(13) GRAPH_UNUSED_SLOT(14) GRAPH_UNUSED_SLOT(15) GRAPH_UNUSED_SLOT(16) GRAPH_UNUSED_SLOT(17)
  GRAPH_UNUSED_SLOT(18) GRAPH_UNUSED_SLOT(19) GRAPH_UNUSED_SLOT(20) GRAPH_UNUSED_SLOT(21) GRAPH_UNUSED_SLOT(22)
  GRAPH_UNUSED_SLOT(23) GRAPH_UNUSED_SLOT(24) GRAPH_UNUSED_SLOT(25) GRAPH_UNUSED_SLOT(26) GRAPH_UNUSED_SLOT(27)
  GRAPH_UNUSED_SLOT(28) GRAPH_UNUSED_SLOT(29) GRAPH_UNUSED_SLOT(30) GRAPH_UNUSED_SLOT(31) GRAPH_UNUSED_SLOT(32)
  GRAPH_UNUSED_SLOT(33) GRAPH_UNUSED_SLOT(34) GRAPH_UNUSED_SLOT(35) GRAPH_UNUSED_SLOT(36) GRAPH_UNUSED_SLOT(37)
  GRAPH_UNUSED_SLOT(38) GRAPH_UNUSED_SLOT(39) GRAPH_UNUSED_SLOT(40) GRAPH_UNUSED_SLOT(41) GRAPH_UNUSED_SLOT(42)
  GRAPH_UNUSED_SLOT(43) GRAPH_UNUSED_SLOT(44) GRAPH_UNUSED_SLOT(45) GRAPH_UNUSED_SLOT(46) GRAPH_UNUSED_SLOT(47)
  GRAPH_UNUSED_SLOT(48) GRAPH_UNUSED_SLOT(49) GRAPH_UNUSED_SLOT(50) GRAPH_UNUSED_SLOT(51) GRAPH_UNUSED_SLOT(52)
  GRAPH_UNUSED_SLOT(53) GRAPH_UNUSED_SLOT(54)
  // 55: replaces the plot's points. data is VT_ARRAY|VT_I4, 2 x N: element
  // (0, k) is the x and (1, k) the y of point k. options is omitted
  // (VT_ERROR DISP_E_PARAMNOTFOUND) or VT_EMPTY.
  virtual HRESULT PlotPoints(VARIANT data, VARIANT options) = 0;

 protected:
  ~IGraphPlot() = default;
};

struct IGraphAxes : IUnknown {
  virtual HRESULT Count(SHORT* count) = 0;               // 3
  virtual HRESULT Item(VARIANT index, void** axis) = 0;  // 4: counted from 1; DISP_E_BADINDEX outside

 protected:
  ~IGraphAxes() = default;
};

struct IGraphAxis : IUnknown {
  GRAPH_UNUSED_SLOT(3)
  virtual HRESULT SetLogScale(VARIANT_BOOL on) = 0;  // 4: any nonzero value is on
  GRAPH_UNUSED_SLOT(5) GRAPH_UNUSED_SLOT(6) GRAPH_UNUSED_SLOT(7) GRAPH_UNUSED_SLOT(8) GRAPH_UNUSED_SLOT(9)
  GRAPH_UNUSED_SLOT(10) GRAPH_UNUSED_SLOT(11) GRAPH_UNUSED_SLOT(12) GRAPH_UNUSED_SLOT(13) GRAPH_UNUSED_SLOT(14)
  GRAPH_UNUSED_SLOT(15) GRAPH_UNUSED_SLOT(16) GRAPH_UNUSED_SLOT(17) GRAPH_UNUSED_SLOT(18) GRAPH_UNUSED_SLOT(19)
  GRAPH_UNUSED_SLOT(20) GRAPH_UNUSED_SLOT(21) GRAPH_UNUSED_SLOT(22) GRAPH_UNUSED_SLOT(23) GRAPH_UNUSED_SLOT(24)
  GRAPH_UNUSED_SLOT(25) GRAPH_UNUSED_SLOT(26) GRAPH_UNUSED_SLOT(27) GRAPH_UNUSED_SLOT(28) GRAPH_UNUSED_SLOT(29)
  GRAPH_UNUSED_SLOT(30)
  // 31: the axis shows exactly minimum to maximum (VT_R8 or anything that
  // changes to it). A minimum above the maximum shows the same span.
  virtual HRESULT SetRange(VARIANT minimum, VARIANT maximum) = 0;

 protected:
  ~IGraphAxis() = default;
};

struct IGraphVersion : IUnknown {
  virtual HRESULT GetVersion(BSTR* text) = 0;  // 3: a new BSTR, "major.minor"

 protected:
  ~IGraphVersion() = default;
};

// What the operator does with the view, told to the container. The control
// calls these on its window's thread, synchronously, and never while it holds
// its own lock, so a sink may call back into the control (SetRegionLabel, for
// one, fires nothing). An event is sent when what it tells has changed,
// whoever changed it. What a sink returns is not looked at.
struct IGraphViewEvents : IUnknown {
  // 3: the pointer over the plot: the channel under it (data units, not
  // rounded) and the counts of plot 1's point nearest that channel (0 when
  // plot 1 has none). inside is false, once, when it has left the plot.
  virtual HRESULT PointerMoved(VARIANT_BOOL inside, double channel, LONG counts) = 0;
  // 4: the region of interest, whole channels, first <= last; marked false
  // (with zeros) when it was cleared.
  virtual HRESULT RegionChanged(VARIANT_BOOL marked, LONG first, LONG last) = 0;
  // 5: the horizontal span shown, from < to; zoomed while the operator's span
  // stands in for the automatic one (the range the system asked, or the data).
  virtual HRESULT ViewChanged(double from, double to, VARIANT_BOOL zoomed) = 0;

 protected:
  ~IGraphViewEvents() = default;
};

// The operator's view of the graph: zoom, region of interest, energy axis.
// Found by QueryInterface from any interface of the internal object.
struct IGraphView : IUnknown {
  // 3: the one sink of events: the control asks sink for IGraphViewEvents
  // and holds that until another sink replaces it; null removes it.
  virtual HRESULT Advise(IUnknown* sink) = 0;
  // 4: an energy axis: VT_ARRAY|VT_R8 of 2 or 3 finite values c with
  // E = c0 + c1 ch + c2 ch^2, in `unit` (null: none); VT_EMPTY goes back to
  // channels. A calibration that rises nowhere is refused; one that does not
  // rise over the span shown falls back to channels there.
  virtual HRESULT SetCalibration(VARIANT coefficients, BSTR unit) = 0;
  virtual HRESULT SetRegion(LONG first, LONG last) = 0;  // 5: in either order
  virtual HRESULT ClearRegion() = 0;                     // 6
  virtual HRESULT GetRegion(VARIANT_BOOL* marked, LONG* first, LONG* last) = 0;  // 7: zeros when not marked
  // 8: the text shown in a box at the region ('\n' between lines); empty
  // or null hides it.
  virtual HRESULT SetRegionLabel(BSTR text) = 0;
  // 9: shows from to to (either order, finite) as the operator's zoom, within
  // the same limits.
  virtual HRESULT ZoomTo(double from, double to) = 0;
  virtual HRESULT ResetZoom() = 0;  // 10: back to the automatic span, as Home does
  virtual HRESULT GetView(double* from, double* to, VARIANT_BOOL* zoomed) = 0;  // 11: the span shown

 protected:
  ~IGraphView() = default;
};

#undef GRAPH_UNUSED_SLOT
