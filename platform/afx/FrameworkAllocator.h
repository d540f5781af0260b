#pragma once
// The allocator behind the framework's containers: a failed allocation (or a
// size that cannot be represented) throws the framework's preallocated
// CMemoryException* instead of std::bad_alloc, which the system's handlers
// for CException* would not catch.
#include <cstddef>
#include <limits>
#include <new>

#include "platform/afx/Exception.h"

template <class T>
class FrameworkAllocator {
 public:
  using value_type = T;

  FrameworkAllocator() noexcept = default;
  template <class U>
  FrameworkAllocator(const FrameworkAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) AfxThrowMemoryException();
    void* p;
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      p = ::operator new(count * sizeof(T), std::align_val_t{alignof(T)}, std::nothrow);
    } else {
      p = ::operator new(count * sizeof(T), std::nothrow);
    }
    if (p == nullptr) AfxThrowMemoryException();
    return static_cast<T*>(p);
  }

  void deallocate(T* p, std::size_t /*count*/) noexcept {
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
      ::operator delete(p, std::align_val_t{alignof(T)});
    } else {
      ::operator delete(p);
    }
  }

  template <class U>
  bool operator==(const FrameworkAllocator<U>&) const noexcept {
    return true;
  }
};
