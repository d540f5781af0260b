#pragma once
// What the wrappers hold for the length of a call and give back however the
// call ends: a reference to an interface, an automation string.
#include "platform/afx/Exception.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/Unknown.h"

namespace GC {

// Releases the reference it was given (null is fine) when it goes.
class CGcReleased {
 public:
  explicit CGcReleased(IUnknown* pointer) : m_pointer(pointer) {}
  ~CGcReleased() {
    if (m_pointer != nullptr) m_pointer->Release();
  }
  CGcReleased(const CGcReleased&) = delete;
  CGcReleased& operator=(const CGcReleased&) = delete;

 private:
  IUnknown* m_pointer;
};

// A BSTR freed when it goes: made from UTF-8 text (a null text stays a null
// BSTR), or empty for a call to fill through Out().
class CGcBstr {
 public:
  CGcBstr() = default;
  explicit CGcBstr(const char* text) : m_text(text != nullptr ? BstrFromUtf8(text) : nullptr) {
    if (text != nullptr && m_text == nullptr) AfxThrowMemoryException();
  }
  ~CGcBstr() { SysFreeString(m_text); }
  CGcBstr(const CGcBstr&) = delete;
  CGcBstr& operator=(const CGcBstr&) = delete;

  BSTR Get() const { return m_text; }
  BSTR* Out() { return &m_text; }

 private:
  BSTR m_text = nullptr;
};

}  // namespace GC
