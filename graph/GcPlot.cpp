/*
 * Sends a matrix to one plot through method kPlotPlotPoints, with the wrapper acting as its own
 * holder.
 */
#include "graph/GcPlot.h"

#include "graph/GcExceptions.h"
#include "graph/GcObjectModel.h"
#include "graph/GcReceiver.h"
#include "graph/GcVariant.h"

namespace GC {

CGcPlot::CGcPlot(IUnknown* pointer, int mode, bool adopt)
    : CGcInterface(pointer, IID_GcPlot, mode, adopt), m_pInterface(this) {}

void CGcPlot::PlotPoints(const CGcMatrix& data) {
  CGcReceiver plot(*m_pInterface, "CGcPlot");
  CGcVariant points(data);
  // VT_ERROR with DISP_E_PARAMNOTFOUND is how automation marks an omitted optional argument.
  CGcVariant omitted;  // the optional options argument, left out
  omitted.vt = VT_ERROR;
  omitted.scode = DISP_E_PARAMNOTFOUND;
  CheckHResult(CallMethod(plot.Get(), kPlotPlotPoints, VARIANT(points), VARIANT(omitted)));
}

}  // namespace GC
