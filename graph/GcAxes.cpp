#include "graph/GcAxes.h"

#include "graph/GcAxis.h"
#include "graph/GcExceptions.h"
#include "graph/GcObjectModel.h"
#include "graph/GcReceiver.h"
#include "graph/GcVariant.h"

namespace GC {

CGcAxes::CGcAxes(IUnknown* pointer, int mode, bool adopt)
    : CGcInterface(pointer, IID_GcAxes, mode, adopt), m_pInterface(this) {}

SHORT CGcAxes::Count() {
  CGcReceiver axes(*m_pInterface, "CGcAxes");
  SHORT count = 0;
  CheckHResult(CallMethod(axes.Get(), kAxesCount, &count));
  return count;
}

CGcAxis CGcAxes::Item(LONG index) {
  CGcReceiver axes(*m_pInterface, "CGcAxes");
  CGcVariant argument(index);
  IUnknown* axis = nullptr;
  CheckHResult(CallMethod(axes.Get(), kAxesItem, VARIANT(argument), reinterpret_cast<void**>(&axis)));
  return AdoptInto<CGcAxis>(axis, GetMode());
}

}  // namespace GC
