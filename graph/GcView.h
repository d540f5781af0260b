#pragma once
// The graph's view as the operator works it: the zoom of the horizontal
// axis, a region of interest with a label, an energy axis. Calls go through
// the holder like every wrapper's (any thread in interface modes 1 and 2);
// a failing call raises the framework's dispatch exception with the
// control's description. Events come to a listener (GcViewListener.h) on the
// control's window thread.
#include <vector>

#include "graph/GcInterface.h"
#include "graph/GcViewListener.h"

namespace GC {

class CGcView : public CGcInterface {
 public:
  CGcView(IUnknown* pointer, int mode, bool adopt);

  // Events go to listener from now on, in place of any listener before;
  // null stops them.
  void Advise(CGcViewListener* listener);
  // Energy labels on the horizontal axis, E = c0 + c1 ch (+ c2 ch^2), in
  // unit (null for none). The control refuses anything but 2 or 3 finite
  // values, and a calibration whose energy rises nowhere.
  void SetCalibration(const std::vector<double>& coefficients, const char* unit);
  void ClearCalibration();
  // Channels first to last in either order.
  void SetRegion(int first, int last);
  void ClearRegion();
  // True with the region's ends when one is marked; the ends may be null.
  bool GetRegion(int* first, int* last);
  // Shown at the region, lines split by '\n'; null or empty hides it.
  void SetRegionLabel(const char* text);
  // Shows from to to as the operator's zoom (within the control's limits)
  // until ResetZoom.
  void ZoomTo(double from, double to);
  void ResetZoom();
  // True while zoomed, with the span shown; the ends may be null.
  bool GetView(double* from, double* to);

 private:
  CGcInterface* m_pInterface;
};

}  // namespace GC
