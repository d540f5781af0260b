#pragma once
// The root object interface: reference counting and interface lookup. Objects
// delete themselves when their count drops to zero, so the destructors are
// protected: nobody deletes an interface pointer directly. The destructor is
// not virtual, so that an interface's function table holds its methods only,
// numbered from 0 (QueryInterface, AddRef, Release, then the interface's own).
#include "platform/kernel/Types.h"
#include "platform/ole/Guid.h"
#include "platform/ole/HResult.h"

// The well-known ids, so that QueryInterface implementations can answer them.
inline constexpr IID IID_IUnknown = {0x00000000u, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400u, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IUnknown {
  // On success stores an AddRef'd pointer in *object; on failure stores null
  // and returns E_NOINTERFACE (E_POINTER for a null object argument).
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  // Both return the new count, for diagnostics only.
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  IUnknown() = default;
  IUnknown(const IUnknown&) = default;
  IUnknown& operator=(const IUnknown&) = default;
  ~IUnknown() = default;
};

