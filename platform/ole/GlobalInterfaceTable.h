#pragma once
// The process's global interface table: an interface registered on one thread
// under a cookie can be fetched on any other. Objects here all live in one
// process, so a fetched ("marshalled") pointer is simply a new reference to
// the registered one. Every call fails with E_UNEXPECTED on a thread where
// the object layer is not initialised (CoInitialize).
#include "platform/ole/Unknown.h"

inline constexpr CLSID CLSID_StdGlobalInterfaceTable = {
    0x00000323u, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IGlobalInterfaceTable = {
    0x00000146u, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IGlobalInterfaceTable : IUnknown {
  // Takes a reference to object, which must answer iid; E_INVALIDARG for a
  // null object or cookie pointer.
  virtual HRESULT RegisterInterfaceInGlobal(IUnknown* object, REFIID iid, DWORD* cookie) = 0;
  // Drops the registration and its reference; E_INVALIDARG for an unknown cookie.
  virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
  // A new reference to the registered interface; iid must be the one it was
  // registered under (else E_NOINTERFACE); E_INVALIDARG for an unknown cookie.
  virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID iid, void** object) = 0;

 protected:
  ~IGlobalInterfaceTable() = default;
};

// The one table of the process, for CoCreateInstance of its class id.
HRESULT CreateGlobalInterfaceTable(REFIID iid, void** object);
