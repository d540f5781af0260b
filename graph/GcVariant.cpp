/*
 * Constructors that fill this owned variant with a 32-bit integer, a double, or whatever the
 * matrix writes into it.
 */
#include "graph/GcVariant.h"

#include "graph/GcMatrix.h"

namespace GC {

CGcVariant::CGcVariant() = default;
CGcVariant::CGcVariant(LONG value) : COleVariant(value, VT_I4) {}
CGcVariant::CGcVariant(double value) : COleVariant(value) {}
CGcVariant::CGcVariant(const CGcMatrix& matrix) { matrix.ToVariant(*this); }
CGcVariant::~CGcVariant() = default;

}  // namespace GC
