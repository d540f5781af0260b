#pragma once
// Automation strings. A BSTR points at UTF-16 characters that are preceded by
// their length in bytes (32 bits) and followed by a 0 character, so it can be
// passed as a plain wide C string and still carry embedded zeros. A null BSTR
// is a valid empty string everywhere.
#include <cstddef>
#include <string>

#include "platform/kernel/Types.h"

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

// Copies a 0-terminated text; null for a null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// Copies `length` characters (a null text gives that many zeros); null when
// memory runs out or the length cannot be represented.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// Length in characters and in bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
// Null is accepted.
void SysFreeString(BSTR text);

// UTF-8 to a new BSTR the caller frees. Malformed bytes become U+FFFD, so no
// input is refused; a null text gives an empty (non-null) BSTR. Null only when
// memory runs out.
BSTR BstrFromUtf8(const char* text);
BSTR BstrFromUtf8(const char* text, std::size_t length);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD. Null gives "".
std::string Utf8FromBstr(BSTR text);
