#pragma once
// VARIANT: the tagged value that automation calls pass around. The tag (vt)
// says which union member is live and who owns what: a VT_BSTR variant owns
// its string, a VT_UNKNOWN/VT_DISPATCH variant holds one reference, a
// VT_ARRAY variant owns its SAFEARRAY, a VT_BYREF variant owns nothing.
// Always VariantInit before first use and VariantClear when done; copying the struct by assignment copies no
// ownership and is only right when the source is given up.
#include "platform/kernel/Types.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/HResult.h"

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;  // platform/ole/SafeArray.h

using VARTYPE = std::uint16_t;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_R8 = 5;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_I1 = 16;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_UI2 = 18;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_INT = 22;
constexpr VARTYPE VT_UINT = 23;
constexpr VARTYPE VT_ARRAY = 0x2000;
constexpr VARTYPE VT_BYREF = 0x4000;
constexpr VARTYPE VT_TYPEMASK = 0x0FFF;

using VARIANT_BOOL = SHORT;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    float fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    char cVal;
    USHORT uiVal;
    ULONG ulVal;
    int intVal;
    UINT uintVal;
    void* byref;  // VT_BYREF: points at a value of the base type
  };
};

using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;
using LPCVARIANT = const VARIANT*;

// VT_EMPTY with a zeroed value; releases nothing (the variant may hold garbage).
void VariantInit(VARIANTARG* v);

// Frees what the variant owns and leaves it VT_EMPTY. A tag this layer does
// not know gives DISP_E_BADVARTYPE and an array that is being accessed
// DISP_E_ARRAYISLOCKED; both leave the variant as it was; a null pointer
// E_INVALIDARG. An interface is released
// after the variant is emptied, so a Release that reenters sees it empty.
HRESULT VariantClear(VARIANTARG* v);

// Clears dest and gives it a copy of src: a BSTR is duplicated, an interface
// AddRef'd, an array copied whole, a VT_BYREF pointer copied as it is. On
// failure dest is unchanged.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src);

// Converts src to type vt into dest (dest may be src). Arrays convert to
// nothing but an array of their own tag (a copy). Conversions between the
// integer types, VT_R4, VT_R8, VT_BOOL and VT_BSTR, from VT_EMPTY (0, "" or
// false), through one VT_BYREF level, and VT_DISPATCH <-> VT_UNKNOWN by
// QueryInterface. Text must be a whole decimal number (spaces around it
// allowed) or True/False in any case; anything else is DISP_E_TYPEMISMATCH.
// Values that do not fit give DISP_E_OVERFLOW; reals round half to even on the
// way to integers. Text output is plain decimal, reals the shortest form that
// reads back the same, booleans "True"/"False". On failure dest is unchanged.
// flags are accepted for the call's shape and do not change any conversion.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT flags, VARTYPE vt);
