#pragma once
// The interface pointer one wrapper call goes through, released at the end
// of the call when the holder handed out a reference, also when the call
// raises. A wrapper whose holder is empty raises its not-usable exception.
#include "platform/ole/Unknown.h"

namespace GC {

class CGcInterface;

class CGcReceiver {
 public:
  CGcReceiver(CGcInterface& holder, const char* className);
  CGcReceiver(IUnknown* pointer, bool mustRelease, const char* className);
  ~CGcReceiver();
  CGcReceiver(const CGcReceiver&) = delete;
  CGcReceiver& operator=(const CGcReceiver&) = delete;

  IUnknown* Get() const { return m_pointer; }

 private:
  IUnknown* m_pointer = nullptr;
  bool m_bRelease = false;
};

// The two calls every collection answers, made through holder for a
// wrapper of class className: the 16-bit signed count, and item number
// index (counted from 1) as an interface pointer with one reference.
SHORT CollectionCount(CGcInterface& holder, const char* className, int method);
IUnknown* CollectionItem(CGcInterface& holder, const char* className, int method, LONG index);

// A new wrapper of class W that takes over the reference an out argument
// carried; the reference is released if the wrapper cannot be made.
template <class W>
W AdoptInto(IUnknown* pointer, int mode) {
  try {
    return W(pointer, mode, true);
  } catch (...) {
    if (pointer != nullptr) pointer->Release();
    throw;
  }
}

}  // namespace GC
