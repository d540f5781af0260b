#include "acquisition/XYPointSet.h"

INT_PTR CXYPointSet::Find(std::int32_t x) const {
  INT_PTR lo = 0;
  INT_PTR hi = m_array.GetSize();
  INT_PTR mid = hi / 2;
  while (hi - lo > 0) {
    const std::int32_t at = m_array.GetAt(mid).x;
    if (x > at) {
      lo = mid + 1;
    } else if (x == at) {
      return mid;
    } else {
      hi = mid;
    }
    mid = lo + (hi - lo) / 2;
  }
  return mid;
}

void CXYPointSet::SetPoint(std::int32_t x, std::int32_t y) {
  m_bDirty = TRUE;
  const INT_PTR size = m_array.GetSize();
  const _XYPOINT* points = m_array.GetData();
  // A block comes in channel order: the first one appends, the later ones
  // replace the point after the one set last. A guess is taken only where
  // it is the place Find would give, so any other order is found as before.
  INT_PTR pos;
  if (size == 0 || points[size - 1].x < x) {
    pos = size;
  } else if (m_nHint < size && points[m_nHint].x >= x && (m_nHint == 0 || points[m_nHint - 1].x < x)) {
    pos = m_nHint;
  } else {
    pos = Find(x);
  }
  if (pos == size) {
    m_array.Add(_XYPOINT{x, y});
  } else if (points[pos].x == x) {
    m_array.ElementAt(pos).y = y;
  } else {
    m_array.InsertAt(pos, _XYPOINT{x, y});
  }
  m_nHint = pos + 1;
}

GC::CGcMatrixT<int>& CXYPointSet::GetMatrix() {
  if (!m_bDirty) return m_matrix;
  const INT_PTR count = m_array.GetSize();
  m_matrix.SetSize(2, static_cast<unsigned>(count), TRUE);
  for (INT_PTR k = 0; k < count; ++k) {
    const _XYPOINT& point = m_array.GetAt(k);
    m_matrix(0, static_cast<int>(k)) = point.x;
    m_matrix(1, static_cast<int>(k)) = point.y;
  }
  m_bDirty = FALSE;
  return m_matrix;
}
