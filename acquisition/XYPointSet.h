#pragma once
// The data block as (channel, count) points, sorted by channel with at most
// one point per channel, and the 2-row matrix the graph takes (row 0 x,
// row 1 y), rebuilt only when a point changed since it was last asked for.
#include <cstdint>

#include "graph/GcMatrix.h"
#include "platform/afx/Array.h"

struct _XYPOINT {
  std::int32_t x;
  std::int32_t y;
};

class CXYPointSet {
 public:
  CXYPointSet() = default;
  CXYPointSet(const CXYPointSet&) = delete;
  CXYPointSet& operator=(const CXYPointSet&) = delete;

  // Sets the y of the point at x, inserting the point in order when new.
  // Points set in channel order are placed without a search.
  void SetPoint(std::int32_t x, std::int32_t y);
  // The position of the point at x, or where it would be inserted.
  INT_PTR Find(std::int32_t x) const;
  // The points as a 2 x N matrix; the set keeps it, use it at once.
  GC::CGcMatrixT<int>& GetMatrix();

  INT_PTR GetSize() const { return m_array.GetSize(); }
  const _XYPOINT& GetAt(INT_PTR index) const { return m_array.GetAt(index); }

 private:
  CArray<_XYPOINT, const _XYPOINT&> m_array;
  GC::CGcMatrixT<int> m_matrix;
  BOOL m_bDirty = TRUE;
  // Just after the point set last: where the next point of a block in
  // channel order goes. Only a guess, checked before it is used.
  INT_PTR m_nHint = 0;
};
