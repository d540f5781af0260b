/*
 * Wraps the graph's axis collection. Count and Item call through the held interface, and Item
 * wraps each returned axis in a CGcAxis with this collection's mode.
 */
#include "graph/GcAxes.h"

#include "graph/GcAxis.h"
#include "graph/GcObjectModel.h"
#include "graph/GcReceiver.h"

namespace GC {

CGcAxes::CGcAxes(IUnknown* pointer, int mode, bool adopt)
    : CGcInterface(pointer, IID_GcAxes, mode, adopt), m_pInterface(this) {}

SHORT CGcAxes::Count() { return CollectionCount(*m_pInterface, "CGcAxes", kAxesCount); }

CGcAxis CGcAxes::Item(LONG index) {
  IUnknown* item = CollectionItem(*m_pInterface, "CGcAxes", kAxesItem, index);
  return AdoptInto<CGcAxis>(item, GetMode());
}

}  // namespace GC
