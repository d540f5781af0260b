/*
 * Wraps one axis. Each call takes the receiving interface from CGcReceiver, packs its arguments as
 * variants, calls the method by id and lets CheckHResult turn a failure into an exception.
 */
#include "graph/GcAxis.h"

#include "graph/GcExceptions.h"
#include "graph/GcObjectModel.h"
#include "graph/GcReceiver.h"
#include "graph/GcVariant.h"

namespace GC {

CGcAxis::CGcAxis(IUnknown* pointer, int mode, bool adopt)
    : CGcInterface(pointer, IID_GcAxis, mode, adopt), m_pInterface(this) {}

void CGcAxis::SetRange(double minimum, double maximum) {
  CGcReceiver axis(*m_pInterface, "CGcAxis");
  CGcVariant low(minimum);
  CGcVariant high(maximum);
  CheckHResult(CallMethod(axis.Get(), kAxisSetRange, VARIANT(low), VARIANT(high)));
}

void CGcAxis::SetLogScale(bool on) {
  CGcReceiver axis(*m_pInterface, "CGcAxis");
  // The flag travels as VARIANT_TRUE or VARIANT_FALSE.
  CheckHResult(CallMethod(axis.Get(), kAxisSetLogScale, on ? VARIANT_TRUE : VARIANT_FALSE));
}

}  // namespace GC
