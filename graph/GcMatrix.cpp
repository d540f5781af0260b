#include "graph/GcMatrix.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "graph/GcExceptions.h"
#include "graph/GcVariant.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/Mutex.h"
#include "platform/ole/SafeArray.h"

namespace GC {

CGcDataObject::~CGcDataObject() = default;

CGcLockableDataObject::CGcLockableDataObject() : m_hMutex(CreateMutex(FALSE)) {
  if (m_hMutex == nullptr) ThrowLastSystemError();
}

CGcLockableDataObject::~CGcLockableDataObject() { CloseHandle(m_hMutex); }

CGcMatrix::~CGcMatrix() = default;

CGcMatrixT<int>::CGcMatrixT() { SetSize(0, 0, false); }

CGcMatrixT<int>::~CGcMatrixT() { delete[] m_data; }

void CGcMatrixT<int>::SetSize(UINT rows, UINT columns, bool leaveUninitialized) {
  if (rows == m_rows && columns == m_columns) {
    if (!leaveUninitialized) std::fill_n(m_data, m_size, 0);
    return;
  }
  delete[] m_data;
  m_data = nullptr;
  m_rows = m_columns = m_size = 0;

  // The element count and the byte count must both fit in 32 bits: a product
  // that wrapped would leave a block smaller than the indices reach. The
  // limit is divided instead of the size multiplied, since rows x columns x
  // the element size can wrap even in 64 bits.
  constexpr std::uint64_t kMaxElements = UINT32_MAX / sizeof(int);
  if (columns != 0 && rows > kMaxElements / columns) AfxThrowMemoryException();
  const std::uint64_t count = static_cast<std::uint64_t>(rows) * columns;
  if (count != 0) {
    m_data = new (std::nothrow) int[count];
    if (m_data == nullptr) AfxThrowMemoryException();
  }
  m_rows = rows;
  m_columns = columns;
  m_size = static_cast<UINT>(count);
  if (!leaveUninitialized) std::fill_n(m_data, m_size, 0);
}

int& CGcMatrixT<int>::operator()(int row, int column) {
  if (row < 0 || column < 0) {
    auto* e = new (std::nothrow) CGcMatrixAccessException();
    if (e == nullptr) AfxThrowMemoryException();
    throw e;
  }
  if (static_cast<UINT>(row) >= m_rows || static_cast<UINT>(column) >= m_columns) {
    auto* e = new (std::nothrow) CGcMatrixAccessException(*this, row, column);
    if (e == nullptr) AfxThrowMemoryException();
    throw e;
  }
  return m_data[static_cast<std::size_t>(row) * m_columns + static_cast<UINT>(column)];
}

void CGcMatrixT<int>::ToVariant(CGcVariant& target) const {
  VariantClear(&target);
  SAFEARRAYBOUND bounds[2] = {{m_rows, 0}, {m_columns, 0}};
  SAFEARRAY* array = SafeArrayCreate(kVarType, 2, bounds);
  VariantInit(&target);
  if (array == nullptr) return;
  target.vt = VT_ARRAY | kVarType;
  target.parray = array;
  // The array's first index runs fastest: (r, c) sits at r + c * rows.
  auto* out = static_cast<std::int32_t*>(array->pvData);
  for (UINT r = 0; r < m_rows; ++r) {
    for (UINT c = 0; c < m_columns; ++c) {
      out[r + static_cast<std::size_t>(c) * m_rows] = m_data[static_cast<std::size_t>(r) * m_columns + c];
    }
  }
}

}  // namespace GC
