/*
 * Answers the plot collection's count and item calls through the shared collection helpers.
 */
#include "graph/GcPlots.h"

#include "graph/GcPlot.h"
#include "graph/GcObjectModel.h"
#include "graph/GcReceiver.h"

namespace GC {

CGcPlots::CGcPlots(IUnknown* pointer, int mode, bool adopt)
    : CGcInterface(pointer, IID_GcPlots, mode, adopt), m_pInterface(this) {}

SHORT CGcPlots::Count() { return CollectionCount(*m_pInterface, "CGcPlots", kPlotsCount); }

CGcPlot CGcPlots::Item(LONG index) {
  IUnknown* item = CollectionItem(*m_pInterface, "CGcPlots", kPlotsItem, index);
  // The plot takes over the item's reference and keeps the collection's own mode.
  return AdoptInto<CGcPlot>(item, GetMode());
}

}  // namespace GC
