#pragma once
// The integer matrix that carries plot data to the graph: row-major elements
// in one heap block, converted into a two-dimensional automation array for
// the control.
#include "platform/afx/Object.h"
#include "platform/kernel/Types.h"
#include "platform/ole/Variant.h"

namespace GC {

class CGcVariant;

// The root of the data containers.
class CGcDataObject : public CObject {
 public:
  ~CGcDataObject() override;
};

// A data container with a mutex of its own (made at construction, closed at
// destruction), and a conversion into a variant.
class CGcLockableDataObject : public CGcDataObject {
 public:
  CGcLockableDataObject();
  ~CGcLockableDataObject() override;
  CGcLockableDataObject(const CGcLockableDataObject&) = delete;
  CGcLockableDataObject& operator=(const CGcLockableDataObject&) = delete;

  virtual void ToVariant(CGcVariant& target) const = 0;

 protected:
  HANDLE m_hMutex;
};

// The dimensions of a matrix; the element type is the subclass's.
class CGcMatrix : public CGcLockableDataObject {
 public:
  ~CGcMatrix() override;

  // Resizes to rows x columns. Other dimensions discard the old elements;
  // the same dimensions keep them when leaveUninitialized is set. Unless it
  // is set every element becomes 0. A size that does not fit in memory
  // raises the out-of-memory exception and leaves the matrix 0 x 0.
  virtual void SetSize(UINT rows, UINT columns, bool leaveUninitialized) = 0;

  UINT GetRows() const { return m_rows; }
  UINT GetColumns() const { return m_columns; }

 protected:
  UINT m_rows = 0;
  UINT m_columns = 0;
  UINT m_size = 0;  // m_rows * m_columns
};

// Stands for the element type: its automation tag.
template <typename T>
class CGcDataType;

template <>
class CGcDataType<int> {
 public:
  static constexpr VARTYPE kVarType = VT_I4;
};

template <typename T>
class CGcMatrixT;

template <>
class CGcMatrixT<int> : public CGcMatrix, public CGcDataType<int> {
 public:
  CGcMatrixT();  // 0 x 0, no element block
  ~CGcMatrixT() override;

  void SetSize(UINT rows, UINT columns, bool leaveUninitialized) override;

  // The element at (row, column); a negative or too large index raises
  // CGcMatrixAccessException.
  int& operator()(int row, int column);

  // target becomes a VT_ARRAY | VT_I4 variant of rows x columns whose
  // element (r, c) is the matrix's (r, c); VT_EMPTY when no array can be made.
  void ToVariant(CGcVariant& target) const override;

 private:
  int* m_data = nullptr;
};

}  // namespace GC
