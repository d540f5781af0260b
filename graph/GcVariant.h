#pragma once
// The variant the wrappers build their arguments in; it owns its value and
// clears it when it goes.
#include "platform/afx/OleVariant.h"

namespace GC {

class CGcMatrix;

class CGcVariant : public COleVariant {
 public:
  CGcVariant();
  explicit CGcVariant(LONG value);    // VT_I4
  explicit CGcVariant(double value);  // VT_R8
  // VT_ARRAY | VT_I4 from the matrix (VT_EMPTY when no array can be made).
  explicit CGcVariant(const CGcMatrix& matrix);
  virtual ~CGcVariant();

  CGcVariant(const CGcVariant&) = delete;
  CGcVariant& operator=(const CGcVariant&) = delete;
};

}  // namespace GC
