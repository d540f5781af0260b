#pragma once
// 128-bit class and interface ids, and their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <cstddef>

#include "platform/kernel/Types.h"
#include "platform/ole/HResult.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL = {};

// Characters of the text form, braces included, without the terminating 0.
constexpr std::size_t GUID_TEXT_LENGTH = 38;

// Parses the braced text form (hex digits in either case). E_INVALIDARG for a
// null argument or any other text; *guid is then left as it was.
HRESULT GuidFromString(LPCSTR text, GUID* guid);

// Writes the braced text form with upper-case digits and a terminating 0;
// buffer must hold GUID_TEXT_LENGTH + 1 characters.
void GuidToString(REFGUID guid, char* buffer);
