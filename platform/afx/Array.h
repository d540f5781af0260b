#pragma once
// CArray: the framework's growable array. Elements live in one block; when an
// addition outgrows it the block grows by the explicit grow-by set with
// SetSize, or else by an eighth of the current size (at least 4, at most
// 1024 elements), so appending n elements costs O(n) copies overall while a
// big array never reserves much more than it needs. Growing moves the
// elements: pointers and references into the array do not survive an
// addition. SetSize(0) and RemoveAll release the block.
//
// Errors throw the framework's exceptions by pointer: an index out of range
// CInvalidArgException*, a failed allocation or a size that cannot be
// represented CMemoryException*.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/afx/Exception.h"
#include "platform/afx/FrameworkAllocator.h"
#include "platform/afx/Object.h"
#include "platform/kernel/Types.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;
  ~CArray() override { Release(); }

  INT_PTR GetSize() const noexcept { return m_nSize; }
  INT_PTR GetCount() const noexcept { return m_nSize; }
  INT_PTR GetUpperBound() const noexcept { return m_nSize - 1; }
  BOOL IsEmpty() const noexcept { return m_nSize == 0; }
  // Elements the current block holds before the next addition must grow it.
  INT_PTR GetAllocSize() const noexcept { return m_nMaxSize; }

  // New elements are value-initialised (zero for plain records). growBy > 0
  // fixes the growth step from now on, 0 returns to the default, -1 keeps it.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    if (newSize < 0) AfxThrowInvalidArgException();
    if (growBy >= 0) m_nGrowBy = growBy;
    if (newSize == 0) {
      Release();
      return;
    }
    if (newSize > m_nMaxSize) Reallocate(GrownCapacity(newSize));
    if (newSize > m_nSize) {
      std::uninitialized_value_construct_n(m_pData + m_nSize, newSize - m_nSize);
    } else {
      std::destroy(m_pData + newSize, m_pData + m_nSize);
    }
    m_nSize = newSize;
  }

  void RemoveAll() { SetSize(0); }

  const TYPE& GetAt(INT_PTR index) const { return m_pData[CheckedIndex(index)]; }
  TYPE& GetAt(INT_PTR index) { return m_pData[CheckedIndex(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE element) { m_pData[CheckedIndex(index)] = element; }
  const TYPE& ElementAt(INT_PTR index) const { return m_pData[CheckedIndex(index)]; }
  TYPE& ElementAt(INT_PTR index) { return m_pData[CheckedIndex(index)]; }
  const TYPE& operator[](INT_PTR index) const { return m_pData[CheckedIndex(index)]; }
  TYPE& operator[](INT_PTR index) { return m_pData[CheckedIndex(index)]; }

  // The block itself (null while empty); valid until the next size change.
  const TYPE* GetData() const noexcept { return m_pData; }
  TYPE* GetData() noexcept { return m_pData; }

  // Sets the element, first growing the array to index + 1 elements if needed.
  void SetAtGrow(INT_PTR index, ARG_TYPE element) {
    if (index < 0) AfxThrowInvalidArgException();
    if (index < m_nSize) {
      m_pData[index] = element;
      return;
    }
    if (index == kMaxCount) AfxThrowMemoryException();
    TYPE value(element);  // element may live in this array, which growing moves
    SetSize(index + 1);
    m_pData[index] = std::move(value);
  }

  // Appends the element and returns its index.
  INT_PTR Add(ARG_TYPE element) {
    const INT_PTR index = m_nSize;
    if (m_nSize < m_nMaxSize) {
      ::new (static_cast<void*>(m_pData + m_nSize)) TYPE(element);
    } else {
      if (m_nSize == kMaxCount) AfxThrowMemoryException();
      TYPE value(element);  // element may live in this array, which growing moves
      Reallocate(GrownCapacity(m_nSize + 1));
      ::new (static_cast<void*>(m_pData + m_nSize)) TYPE(std::move(value));
    }
    ++m_nSize;
    return index;
  }

  // Appends copies of src's elements (src may be this array); returns the
  // index of the first one.
  INT_PTR Append(const CArray& src) {
    const INT_PTR oldSize = m_nSize;
    const INT_PTR count = src.m_nSize;
    if (count == 0) return oldSize;
    if (count > kMaxCount - oldSize) AfxThrowMemoryException();
    SetSize(oldSize + count);  // when src is this array, src.m_pData follows the move
    CopyElements(src.m_pData, count, m_pData + oldSize);
    return oldSize;
  }

  // Makes this array an element-wise copy of src.
  void Copy(const CArray& src) {
    if (&src == this) return;
    SetSize(src.m_nSize);
    CopyElements(src.m_pData, src.m_nSize, m_pData);
  }

  // Inserts count copies of element before index, moving the later elements
  // up; an index at or past the end grows the array to index + count.
  void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
    if (index < 0 || count < 0) AfxThrowInvalidArgException();
    if (count == 0) return;
    if (count > kMaxCount - std::max(index, m_nSize)) AfxThrowMemoryException();
    TYPE value(element);  // element may live in this array, which growing moves
    if (index >= m_nSize) {
      SetSize(index + count);
    } else {
      const INT_PTR oldSize = m_nSize;
      SetSize(oldSize + count);
      if constexpr (std::is_trivially_copyable_v<TYPE>) {
        std::memmove(static_cast<void*>(m_pData + index + count), m_pData + index,
                     static_cast<std::size_t>(oldSize - index) * sizeof(TYPE));
      } else {
        std::move_backward(m_pData + index, m_pData + oldSize, m_pData + oldSize + count);
      }
    }
    std::fill(m_pData + index, m_pData + index + count, value);
  }

  // Removes count elements from index on, moving the later ones down.
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || index > m_nSize || count > m_nSize - index) AfxThrowInvalidArgException();
    if (count == 0) return;
    if constexpr (std::is_trivially_copyable_v<TYPE>) {
      std::memmove(static_cast<void*>(m_pData + index), m_pData + index + count,
                   static_cast<std::size_t>(m_nSize - index - count) * sizeof(TYPE));
    } else {
      std::move(m_pData + index + count, m_pData + m_nSize, m_pData + index);
      std::destroy(m_pData + m_nSize - count, m_pData + m_nSize);
    }
    m_nSize -= count;
  }

 private:
  static constexpr INT_PTR kMaxCount = PTRDIFF_MAX / static_cast<INT_PTR>(sizeof(TYPE));

  INT_PTR CheckedIndex(INT_PTR index) const {
    if (index < 0 || index >= m_nSize) AfxThrowInvalidArgException();
    return index;
  }

  INT_PTR GrownCapacity(INT_PTR newSize) const {
    if (newSize > kMaxCount) AfxThrowMemoryException();
    INT_PTR growBy = m_nGrowBy;
    if (growBy <= 0) growBy = std::clamp<INT_PTR>(m_nSize / 8, 4, 1024);
    const INT_PTR stepped = m_nMaxSize > kMaxCount - growBy ? kMaxCount : m_nMaxSize + growBy;
    return std::max(newSize, stepped);
  }

  // Moves the elements into a new block of `capacity`. Types whose move may
  // throw are copied instead, so a failure leaves the array as it was.
  void Reallocate(INT_PTR capacity) {
    FrameworkAllocator<TYPE> allocator;
    TYPE* data = allocator.allocate(static_cast<std::size_t>(capacity));
    if constexpr (std::is_trivially_copyable_v<TYPE>) {
      if (m_nSize > 0) std::memcpy(static_cast<void*>(data), m_pData, static_cast<std::size_t>(m_nSize) * sizeof(TYPE));
    } else {
      try {
        if constexpr (std::is_nothrow_move_constructible_v<TYPE> || !std::is_copy_constructible_v<TYPE>) {
          std::uninitialized_move_n(m_pData, m_nSize, data);
        } else {
          std::uninitialized_copy_n(m_pData, m_nSize, data);
        }
      } catch (...) {
        allocator.deallocate(data, static_cast<std::size_t>(capacity));
        throw;
      }
      std::destroy_n(m_pData, m_nSize);
    }
    if (m_pData != nullptr) allocator.deallocate(m_pData, static_cast<std::size_t>(m_nMaxSize));
    m_pData = data;
    m_nMaxSize = capacity;
  }

  static void CopyElements(const TYPE* from, INT_PTR count, TYPE* to) {
    if (count <= 0) return;
    if constexpr (std::is_trivially_copyable_v<TYPE>) {
      std::memcpy(static_cast<void*>(to), from, static_cast<std::size_t>(count) * sizeof(TYPE));
    } else {
      std::copy_n(from, count, to);
    }
  }

  void Release() noexcept {
    if (m_pData == nullptr) return;
    std::destroy_n(m_pData, m_nSize);
    FrameworkAllocator<TYPE>().deallocate(m_pData, static_cast<std::size_t>(m_nMaxSize));
    m_pData = nullptr;
    m_nSize = 0;
    m_nMaxSize = 0;
  }

  TYPE* m_pData = nullptr;
  INT_PTR m_nSize = 0;
  INT_PTR m_nMaxSize = 0;
  INT_PTR m_nGrowBy = 0;  // 0: an eighth of the size, clamped to 4..1024
};
