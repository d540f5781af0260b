#pragma once
// The graph control of the main dialog. Bound to its window by the dialog's
// data exchange, it attaches to the control's graph interface, checks that
// the control is version 6.0 or later, and hands out the plot and axis
// collections and the view. An attach that fails is tried again by the next
// operation.
#include "graph/GcControl.h"

namespace GC {

class CGcInterface;
class CGcPlots;
class CGcAxes;
class CGcView;

class CGcGraph : public CGcControl {
 public:
  explicit CGcGraph(int interfaceMode);
  ~CGcGraph() override;

  void CheckThread() override;
  void AttachControl() override;
  IUnknown* GetControlInterface(bool* mustRelease) override;
  void DetachControl() override;

  CGcPlots GetPlots();
  CGcAxes GetAxes();
  // The view (zoom, region, energy axis); a control without one raises
  // CGcOleException with E_NOINTERFACE.
  CGcView GetView();
  // The attach, version check included, has succeeded.
  bool IsAttached() const { return m_bAttached; }

 private:
  // Calls a graph method whose one argument is an out interface pointer.
  IUnknown* GraphObject(int method);

  CGcInterface* m_pControl = nullptr;
  bool m_bAttached = false;
};

}  // namespace GC
