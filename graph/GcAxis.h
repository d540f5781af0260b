#pragma once
// One axis of the graph.
#include "graph/GcInterface.h"

namespace GC {

class CGcAxis : public CGcInterface {
 public:
  CGcAxis(IUnknown* pointer, int mode, bool adopt);

  // Shows exactly minimum to maximum (passed in that order, whatever their sizes).
  void SetRange(double minimum, double maximum);
  // Logarithmic when on, linear otherwise.
  void SetLogScale(bool on);

 private:
  CGcInterface* m_pInterface;
};

}  // namespace GC
