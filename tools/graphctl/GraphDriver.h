#pragma once
// Drives a graph control from outside, as the main dialog drives it: made by
// class id from a stored state, its internal object fetched by dispatch id
// 2000, a data block plotted and its channels ranged, the vertical scale
// switched; every call through the interfaces at their method numbers. For
// the screenshot program, the benchmark and tests; the system itself goes
// through its own wrappers.
#include <cstdint>
#include <vector>

#include "platform/ole/Variant.h"

struct IGraphAxis;
struct IGraphPlot;
struct IHostedControl;
struct IUnknown;
class QWidget;

VARIANT VariantI4(LONG value);
VARIANT VariantR8(double value);
// An optional argument left out.
VARIANT VariantOmitted();
// counts[k] at channel k, as a new 2 x N VT_I4 array the caller clears.
HRESULT BlockArray(const std::vector<std::int32_t>& counts, VARIANT* out);

class DrivenGraph {
 public:
  DrivenGraph() = default;
  ~DrivenGraph();
  DrivenGraph(const DrivenGraph&) = delete;
  DrivenGraph& operator=(const DrivenGraph&) = delete;

  // False when the control is not registered or refuses the state.
  bool Make(const char* state, QWidget* parent);
  // The refresh: the plots' Count; then, with at least one plot, PlotPoints
  // of plot 1 with a new array of the counts and SetRange of axis 1.
  HRESULT Refresh(const std::vector<std::int32_t>& counts, double from, double to);
  // SetLogScale of axis 2.
  HRESULT SetLogScale(bool on);
  // Item(index) of the plots or of the axes, one reference for the caller.
  HRESULT Plot(LONG index, IGraphPlot** plot);
  HRESULT Axis(LONG index, IGraphAxis** axis);

  IHostedControl* Control() const { return m_control; }
  QWidget* Window() const { return m_window; }
  IUnknown* Object() const { return m_object; }  // the internal object

 private:
  IHostedControl* m_control = nullptr;
  QWidget* m_window = nullptr;  // deleted with this unless its parent took it
  IUnknown* m_object = nullptr;
};
