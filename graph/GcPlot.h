#pragma once
// One plot of the graph.
#include "graph/GcInterface.h"

namespace GC {

class CGcMatrix;

class CGcPlot : public CGcInterface {
 public:
  CGcPlot(IUnknown* pointer, int mode, bool adopt);

  // Redraws the plot from a 2 x N matrix: row 0 the x values, row 1 the y.
  void PlotPoints(const CGcMatrix& data);

 private:
  CGcInterface* m_pInterface;
};

}  // namespace GC
