#pragma once
// The graph's plot collection.
#include "graph/GcInterface.h"

namespace GC {

class CGcPlot;

class CGcPlots : public CGcInterface {
 public:
  CGcPlots(IUnknown* pointer, int mode, bool adopt);

  // The number of plots, as the control's 16-bit signed count.
  SHORT Count();
  // Plot number index, counted from 1.
  CGcPlot Item(LONG index);

 private:
  CGcInterface* m_pInterface;
};

}  // namespace GC
