#include "graph/GcPlots.h"

#include "graph/GcExceptions.h"
#include "graph/GcObjectModel.h"
#include "graph/GcPlot.h"
#include "graph/GcReceiver.h"
#include "graph/GcVariant.h"

namespace GC {

CGcPlots::CGcPlots(IUnknown* pointer, int mode, bool adopt)
    : CGcInterface(pointer, IID_GcPlots, mode, adopt), m_pInterface(this) {}

SHORT CGcPlots::Count() {
  CGcReceiver plots(*m_pInterface, "CGcPlots");
  SHORT count = 0;
  CheckHResult(CallMethod(plots.Get(), kPlotsCount, &count));
  return count;
}

CGcPlot CGcPlots::Item(LONG index) {
  CGcReceiver plots(*m_pInterface, "CGcPlots");
  CGcVariant argument(index);
  IUnknown* plot = nullptr;
  CheckHResult(CallMethod(plots.Get(), kPlotsItem, VARIANT(argument), reinterpret_cast<void**>(&plot)));
  return AdoptInto<CGcPlot>(plot, GetMode());
}

}  // namespace GC
