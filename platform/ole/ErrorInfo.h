#pragma once
// Error information: the description a failing object call leaves for its
// caller. Each thread holds at most one record; the callee sets it just before
// it returns a failure, the caller takes it (and so clears it) right after.
#include "platform/ole/Bstr.h"
#include "platform/ole/Unknown.h"

inline constexpr IID IID_IErrorInfo = {0x1CF2B120u, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
inline constexpr IID IID_ICreateErrorInfo = {
    0x22F03340u, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// The reading side. Every text comes out as a new BSTR the caller frees.
struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(DWORD* helpContext) = 0;

 protected:
  ~IErrorInfo() = default;
};

// The writing side of the same record; texts are copied (null means empty).
struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPCOLESTR source) = 0;
  virtual HRESULT SetDescription(LPCOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPCOLESTR helpFile) = 0;
  virtual HRESULT SetHelpContext(DWORD helpContext) = 0;

 protected:
  ~ICreateErrorInfo() = default;
};

// A new, empty record with one reference for the caller; it answers
// IErrorInfo as well.
HRESULT CreateErrorInfo(ICreateErrorInfo** record);

// Makes record the calling thread's error information (one reference taken)
// and releases the one it replaces; null just clears. reserved must be 0.
HRESULT SetErrorInfo(DWORD reserved, IErrorInfo* record);

// Hands the calling thread's record to the caller (who releases it) and
// clears it; S_FALSE with null when there is none.
HRESULT GetErrorInfo(DWORD reserved, IErrorInfo** record);
