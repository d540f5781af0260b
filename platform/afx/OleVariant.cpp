/*
 * COleVariant owns the VARIANT it derives from. Each constructor empties it with VariantInit
 * before any copy or clear touches it, and the destructor clears it. Failing HRESULTs become
 * COleException* through ThrowIfFailed, and unsupported integer types become
 * CInvalidArgException*. Integer stores go through SetInteger, which checks the range before
 * clearing, so a rejected value leaves the old one. Attach and Detach hand over ownership without
 * copying.
 */
#include "platform/afx/OleVariant.h"

#include <cstdint>

#include "platform/afx/Exception.h"
#include "platform/afx/OleException.h"

namespace {

void ThrowIfFailed(HRESULT hr) {
  if (FAILED(hr)) AfxThrowOleException(hr);
}

// Compares lengths first, then each code unit, so case matters and embedded zeros count.
bool SameText(BSTR a, BSTR b) {
  const UINT length = SysStringLen(a);
  if (length != SysStringLen(b)) return false;
  for (UINT i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

COleVariant::COleVariant() : VARIANT() { VariantInit(this); }

COleVariant::COleVariant(const COleVariant& src) : VARIANT() {
  VariantInit(this);
  ThrowIfFailed(VariantCopy(this, &src));
}

COleVariant::COleVariant(const VARIANT& src) : VARIANT() {
  VariantInit(this);
  ThrowIfFailed(VariantCopy(this, &src));
}

COleVariant::COleVariant(LPCTSTR text) : VARIANT() {
  VariantInit(this);
  *this = text;
}

COleVariant::COleVariant(LONG value, VARTYPE type) : VARIANT() {
  VariantInit(this);
  SetInteger(value, type);
}

COleVariant::COleVariant(long value, VARTYPE type) : VARIANT() {
  VariantInit(this);
  SetInteger(value, type);
}

COleVariant::COleVariant(SHORT value, VARTYPE type) : VARIANT() {
  VariantInit(this);
  // Narrows what SetInteger would allow: a short may only become VT_I2 or VT_BOOL.
  if (type != VT_I2 && type != VT_BOOL) AfxThrowInvalidArgException();
  SetInteger(value, type);
}

COleVariant::COleVariant(BYTE value) : VARIANT() {
  VariantInit(this);
  *this = value;
}

COleVariant::COleVariant(double value) : VARIANT() {
  VariantInit(this);
  *this = value;
}

COleVariant::~COleVariant() { VariantClear(this); }

COleVariant& COleVariant::operator=(const COleVariant& src) { return *this = static_cast<const VARIANT&>(src); }

COleVariant& COleVariant::operator=(const VARIANT& src) {
  ThrowIfFailed(VariantCopy(this, &src));  // clears this first; a no-op for self-assignment
  return *this;
}

COleVariant& COleVariant::operator=(LPCTSTR text) {
  // Converting before clearing means a failed conversion leaves the old value; a null result is
  // taken as out of memory.
  BSTR value = BstrFromUtf8(text);
  if (value == nullptr) AfxThrowMemoryException();
  const HRESULT hr = VariantClear(this);
  if (FAILED(hr)) {
    // The new string is not yet owned by the variant, so it is freed here before throwing.
    SysFreeString(value);
    AfxThrowOleException(hr);
  }
  vt = VT_BSTR;
  bstrVal = value;
  return *this;
}

COleVariant& COleVariant::operator=(LONG value) {
  SetInteger(value, VT_I4);
  return *this;
}

COleVariant& COleVariant::operator=(long value) {
  SetInteger(value, VT_I4);
  return *this;
}

COleVariant& COleVariant::operator=(SHORT value) {
  SetInteger(value, VT_I2);
  return *this;
}

COleVariant& COleVariant::operator=(BYTE value) {
  Clear();
  vt = VT_UI1;
  bVal = value;
  return *this;
}

COleVariant& COleVariant::operator=(double value) {
  Clear();
  vt = VT_R8;
  dblVal = value;
  return *this;
}

void COleVariant::SetInteger(long long value, VARTYPE type) {
  bool fits = false;
  switch (type) {
    case VT_I4:
    case VT_INT: fits = value >= INT32_MIN && value <= INT32_MAX; break;
    case VT_I2: fits = value >= INT16_MIN && value <= INT16_MAX; break;
    // Any value is accepted; only zero versus nonzero survives, as VARIANT_TRUE or VARIANT_FALSE.
    case VT_BOOL: fits = true; break;
    // Codes are often written as unsigned bit patterns (0x80004005).
    case VT_ERROR: fits = value >= INT32_MIN && value <= static_cast<long long>(UINT32_MAX); break;
    default: AfxThrowInvalidArgException();
  }
  if (!fits) AfxThrowOleException(DISP_E_OVERFLOW);
  Clear();
  vt = type;
  switch (type) {
    case VT_I4: lVal = static_cast<LONG>(value); break;
    case VT_INT: intVal = static_cast<int>(value); break;
    case VT_I2: iVal = static_cast<SHORT>(value); break;
    case VT_BOOL: boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    // 0x80004005 passes the check as 2147500037, is cut to 32 bits and reads back as the SCODE
    // -2147467259.
    case VT_ERROR: scode = static_cast<SCODE>(static_cast<std::uint32_t>(value)); break;
    default: break;
  }
}

bool COleVariant::operator==(const VARIANT& other) const {
  if (vt != other.vt) return false;
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_I1: return cVal == other.cVal;
    case VT_UI1: return bVal == other.bVal;
    case VT_I2: return iVal == other.iVal;
    case VT_UI2: return uiVal == other.uiVal;
    case VT_I4: return lVal == other.lVal;
    case VT_UI4: return ulVal == other.ulVal;
    case VT_INT: return intVal == other.intVal;
    case VT_UINT: return uintVal == other.uintVal;
    case VT_R4: return fltVal == other.fltVal;
    case VT_R8: return dblVal == other.dblVal;
    case VT_BOOL: return boolVal == other.boolVal;
    case VT_ERROR: return scode == other.scode;
    case VT_BSTR: return SameText(bstrVal, other.bstrVal);
    case VT_UNKNOWN: return punkVal == other.punkVal;
    case VT_DISPATCH: return pdispVal == other.pdispVal;
    default:
      // By reference and anything else: the same referent.
      return byref == other.byref;
  }
}

void COleVariant::Clear() { ThrowIfFailed(VariantClear(this)); }

void COleVariant::ChangeType(VARTYPE type, LPVARIANT src) {
  // A null source converts this variant in place.
  if (src == nullptr) src = this;
  ThrowIfFailed(VariantChangeType(this, src, 0, type));
}

void COleVariant::Attach(VARIANT& src) {
  if (&src == this) return;
  Clear();
  // Shallow copy: src's string or interface pointer now belongs to this variant, and src is reset
  // to empty so it does not free it as well.
  static_cast<VARIANT&>(*this) = src;
  VariantInit(&src);
}

VARIANT COleVariant::Detach() {
  // The caller takes over the returned value and must clear it; this variant is left empty, so its
  // destructor frees nothing.
  const VARIANT result = *this;
  VariantInit(this);
  return result;
}
