#pragma once
// A test object that answers one interface id and counts its references
// (from any thread) instead of deleting itself.
#include <atomic>

#include "platform/ole/Unknown.h"

// {5D1E8A40-7C2B-4F39-9E61-0A4B3C2D1E07}
inline constexpr IID IID_ITestHeld = {0x5D1E8A40u, 0x7C2B, 0x4F39, {0x9E, 0x61, 0x0A, 0x4B, 0x3C, 0x2D, 0x1E, 0x07}};

class CountedUnknown final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITestHeld) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }

  std::atomic<ULONG> refs{1};  // the test's own reference
};
