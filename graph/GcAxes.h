#pragma once
// The graph's axis collection: axis 1 is the horizontal axis, axis 2 the
// vertical one.
#include "graph/GcInterface.h"

namespace GC {

class CGcAxis;

class CGcAxes : public CGcInterface {
 public:
  CGcAxes(IUnknown* pointer, int mode, bool adopt);

  SHORT Count();
  // Axis number index, counted from 1.
  CGcAxis Item(LONG index);

 private:
  CGcInterface* m_pInterface;
};

}  // namespace GC
