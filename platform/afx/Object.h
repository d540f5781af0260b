#pragma once
// The common base of the framework's classes: it only guarantees a virtual
// destructor, so that any of them can be deleted through a base pointer.

class CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
  virtual ~CObject() = default;
};
