/*
 * Implements the variant calls: clearing, copying and type conversion of tagged values, following
 * the ownership rules each tag carries. Classify sorts every tag into by-value, by-reference,
 * array or unknown, and each public call refuses an unknown tag before touching anything.
 * VariantChangeType follows a reference one level with Dereference. It then hands the value to
 * Convert, which does same-tag copies, interface-to-interface lookups and refusals. Scalar cases
 * go to ConvertValue, which reads the source into an intermediate Value and writes it out in the
 * target type. Results are built in a local variant and moved into the destination only after
 * success.
 */
#include "platform/ole/Variant.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/ole/Dispatch.h"
#include "platform/ole/SafeArray.h"

namespace {

// Tags a variant may hold by value.
bool IsValueTag(VARTYPE vt) {
  // VT_VARIANT is left out, so a bare VT_VARIANT tag classifies as Bad; Classify accepts it only
  // as the base of a modified tag.
  switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_I1: case VT_UI1:
    case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT:
      return true;
    default:
      return false;
  }
}

// Value keeps its data in the union, ByRef points elsewhere and owns nothing, Array owns a
// SAFEARRAY, Bad is any tag this layer refuses.
enum class TagKind { Value, ByRef, Array, Bad };

// Element tags of the arrays this layer makes (platform/ole/SafeArray.h): the
// ones that need no clean-up.
bool IsArrayElementTag(VARTYPE vt) {
  // VT_BSTR, VT_VARIANT and the interface tags are not here, so VT_ARRAY | VT_BSTR, for instance,
  // classifies as Bad.
  switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_BOOL: case VT_I4: case VT_UI4: case VT_INT:
    case VT_UINT: case VT_R4: case VT_ERROR: case VT_R8:
      return true;
    default:
      return false;
  }
}

TagKind Classify(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  const VARTYPE modifiers = vt & static_cast<VARTYPE>(~VT_TYPEMASK);
  // A tag with no modifier bits is valid only if it is one of the value tags.
  if (modifiers == 0) return IsValueTag(vt) ? TagKind::Value : TagKind::Bad;
  // VT_EMPTY and VT_NULL carry no data, so a reference to them or an array of them is refused.
  const bool baseKnown = base == VT_VARIANT || (IsValueTag(base) && base != VT_EMPTY && base != VT_NULL);
  if (!baseKnown) return TagKind::Bad;
  // VT_BYREF with no bits beyond VT_ARRAY is a reference: VT_BYREF | VT_I4 and VT_BYREF | VT_ARRAY
  // | VT_I4 are both ByRef; any other modifier bit makes the tag Bad.
  if ((modifiers & VT_BYREF) != 0 && (modifiers & ~(VT_BYREF | VT_ARRAY)) == 0) return TagKind::ByRef;
  // An array needs exactly the VT_ARRAY bit and an element tag the SAFEARRAY layer accepts:
  // VT_ARRAY | VT_R8 is Array, VT_ARRAY | VT_VARIANT is Bad.
  if (modifiers == VT_ARRAY) return IsArrayElementTag(base) ? TagKind::Array : TagKind::Bad;
  return TagKind::Bad;
}

void SetEmpty(VARIANT* v) {
  // The whole union is zeroed too, so a narrow member written afterwards leaves the remaining
  // bytes zero.
  std::memset(v, 0, sizeof *v);
  v->vt = VT_EMPTY;
}

bool IsInterfaceTag(VARTYPE vt) { return vt == VT_UNKNOWN || vt == VT_DISPATCH; }

// The tag only picks the union member that matches it.
IUnknown* InterfaceOf(const VARIANT& v) { return v.vt == VT_DISPATCH ? v.pdispVal : v.punkVal; }

// A value on its way between two tags. Booleans are kept apart from integers
// because they read as True/False and fill unsigned targets with all ones.
struct Value {
  // EmptyText stands for VT_EMPTY, which converts to 0, false or an empty string.
  enum class Kind { Integer, Real, Boolean, EmptyText } kind = Kind::Integer;
  std::int64_t integer = 0;
  double real = 0;
  bool single = false;  // a VT_R4: formats with float precision
  bool boolean = false;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool EqualsNoCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole decimal number: sign, digits with an optional fraction, optional
// exponent. Parsed with from_chars, which ignores the process locale (a Qt
// application switches to the user's, where the decimal point may be ',').
HRESULT ParseText(BSTR bstr, Value* out) {
  const std::string utf8 = Utf8FromBstr(bstr);
  std::string_view text = utf8;
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);

  // Words are matched whole after trimming, so " TRUE " is true, while "truely" falls through to
  // the number check and fails.
  if (EqualsNoCase(text, "true") || EqualsNoCase(text, "false")) {
    out->kind = Value::Kind::Boolean;
    out->boolean = EqualsNoCase(text, "true");
    return S_OK;
  }

  // This scan checks only the shape, and from_chars does the conversion; it refuses text
  // from_chars would take, such as "inf" or "nan".
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const std::size_t numberStart = (!text.empty() && text[0] == '+') ? 1 : 0;  // from_chars refuses a '+'
  std::size_t mantissaDigits = 0;
  while (pos < text.size() && IsDigit(text[pos])) ++pos, ++mantissaDigits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos, ++mantissaDigits;
  }
  // A lone sign or point has no digits and is a mismatch, while "5." and ".5" pass.
  if (mantissaDigits == 0) return DISP_E_TYPEMISMATCH;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    std::size_t exponentDigits = 0;
    while (pos < text.size() && IsDigit(text[pos])) ++pos, ++exponentDigits;
    // "1e" or "1e+" ends without exponent digits and is refused.
    if (exponentDigits == 0) return DISP_E_TYPEMISMATCH;
  }
  // Anything left over, such as "1,5" or "12abc", is a mismatch.
  if (pos != text.size()) return DISP_E_TYPEMISMATCH;

  double value = 0;
  const char* first = text.data() + numberStart;
  const char* last = text.data() + text.size();
  // For "-0.5" first sits on the '-', which from_chars accepts.
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    // Underflow is a zero for our purposes; only a magnitude too big for a
    // double is an overflow. Tell them apart by the exponent's sign.
    const std::string_view digits(first, static_cast<std::size_t>(last - first));
    const std::size_t e = digits.find_first_of("eE");
    // "1e-400" becomes 0, while "1e400" gives DISP_E_OVERFLOW.
    if (e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-') {
      value = 0;
    } else {
      return DISP_E_OVERFLOW;
    }
  } else if (ec != std::errc() || end != last) {
    return DISP_E_TYPEMISMATCH;
  }
  out->kind = Value::Kind::Real;
  out->real = value;
  return S_OK;
}

HRESULT ReadValue(const VARIANT& src, Value* out) {
  // Integer is the default kind, so each integer case only stores its number.
  out->kind = Value::Kind::Integer;
  switch (src.vt) {
    case VT_EMPTY: out->kind = Value::Kind::EmptyText; return S_OK;
    // Read through signed char because plain char may be unsigned: a byte 0xFF reads as -1.
    case VT_I1: out->integer = static_cast<signed char>(src.cVal); return S_OK;
    case VT_I2: out->integer = src.iVal; return S_OK;
    case VT_I4: out->integer = src.lVal; return S_OK;
    case VT_INT: out->integer = src.intVal; return S_OK;
    case VT_UI1: out->integer = src.bVal; return S_OK;
    case VT_UI2: out->integer = src.uiVal; return S_OK;
    // int64 holds every 32-bit unsigned value, so no case here overflows.
    case VT_UI4: out->integer = src.ulVal; return S_OK;
    case VT_UINT: out->integer = src.uintVal; return S_OK;
    case VT_R4:
      out->kind = Value::Kind::Real;
      out->real = src.fltVal;
      out->single = true;
      return S_OK;
    case VT_R8:
      out->kind = Value::Kind::Real;
      out->real = src.dblVal;
      return S_OK;
    case VT_BOOL:
      out->kind = Value::Kind::Boolean;
      out->boolean = src.boolVal != VARIANT_FALSE;
      return S_OK;
    case VT_BSTR: return ParseText(src.bstrVal, out);
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Round half to even, independent of the floating-point environment.
double RoundHalfEven(double x) {
  // Floor rather than truncation keeps the fraction in [0, 1) for negatives too: -2.7 has floor -3
  // and fraction 0.3, giving -3.
  const double floor = std::floor(x);
  const double fraction = x - floor;
  if (fraction > 0.5) return floor + 1;
  if (fraction < 0.5) return floor;
  // Exactly half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4; -2.5 has floor -3, which
  // is odd, and gives -2.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

HRESULT ToInteger(const Value& value, std::int64_t lowest, std::int64_t highest, std::int64_t* out) {
  switch (value.kind) {
    case Value::Kind::EmptyText: *out = 0; return S_OK;
    case Value::Kind::Boolean:
      // VARIANT_TRUE is all bits set; an unsigned target keeps that pattern.
      *out = !value.boolean ? 0 : (lowest < 0 ? -1 : highest);
      return S_OK;
    case Value::Kind::Integer:
      // 300 into VT_UI1 (0..255) is DISP_E_OVERFLOW, and so is -1 into any unsigned target.
      if (value.integer < lowest || value.integer > highest) return DISP_E_OVERFLOW;
      *out = value.integer;
      return S_OK;
    case Value::Kind::Real: {
      // NaN compares false with both bounds, so it must be caught here or it would pass the range
      // test.
      if (std::isnan(value.real)) return DISP_E_OVERFLOW;
      // Rounding comes before the range check: 255.4 fits VT_UI1 as 255, while 255.5 rounds to 256
      // and overflows.
      const double rounded = RoundHalfEven(value.real);
      // Both bounds are exact as doubles (at most 32 bits wide).
      if (rounded < static_cast<double>(lowest) || rounded > static_cast<double>(highest)) return DISP_E_OVERFLOW;
      *out = static_cast<std::int64_t>(rounded);
      return S_OK;
    }
  }
  return DISP_E_TYPEMISMATCH;
}

double ToReal(const Value& value) {
  switch (value.kind) {
    case Value::Kind::EmptyText: return 0;
    // True is -1, the value of VARIANT_TRUE.
    case Value::Kind::Boolean: return value.boolean ? -1.0 : 0.0;
    case Value::Kind::Integer: return static_cast<double>(value.integer);
    case Value::Kind::Real: return value.real;
  }
  return 0;
}

bool ToBoolean(const Value& value) {
  switch (value.kind) {
    case Value::Kind::EmptyText: return false;
    case Value::Kind::Boolean: return value.boolean;
    case Value::Kind::Integer: return value.integer != 0;
    case Value::Kind::Real: return value.real != 0;  // NaN counts as true
  }
  return false;
}

HRESULT ToText(const Value& value, BSTR* out) {
  // 64 bytes hold any int64 and the shortest form of any double.
  char buffer[64];
  const char* text = buffer;
  std::size_t length = 0;
  switch (value.kind) {
    // length stays 0, so an empty string is made.
    case Value::Kind::EmptyText: text = ""; break;
    case Value::Kind::Boolean:
      text = value.boolean ? "True" : "False";
      length = std::strlen(text);
      break;
    case Value::Kind::Integer:
      length = static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof buffer, value.integer).ptr - buffer);
      break;
    case Value::Kind::Real: {
      // A VT_R4 is formatted as a float, so 0.1f gives "0.1" and not the longer digits its double
      // widening would need.
      const auto result = value.single
                              ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value.real))
                              : std::to_chars(buffer, buffer + sizeof buffer, value.real);
      length = static_cast<std::size_t>(result.ptr - buffer);
      break;
    }
  }
  *out = BstrFromUtf8(text, length);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// On failure result keeps VT_EMPTY, since the tag is set only at the end, so the caller has
// nothing to free.
HRESULT ConvertValue(const VARIANT& src, VARTYPE vt, VARIANT* result) {
  Value value;
  HRESULT hr = ReadValue(src, &value);
  if (FAILED(hr)) return hr;

  std::int64_t integer = 0;
  switch (vt) {
    case VT_I1:
      hr = ToInteger(value, INT8_MIN, INT8_MAX, &integer);
      result->cVal = static_cast<char>(integer);
      break;
    case VT_I2:
      hr = ToInteger(value, INT16_MIN, INT16_MAX, &integer);
      result->iVal = static_cast<SHORT>(integer);
      break;
    case VT_I4:
      hr = ToInteger(value, INT32_MIN, INT32_MAX, &integer);
      result->lVal = static_cast<LONG>(integer);
      break;
    case VT_INT:
      hr = ToInteger(value, INT32_MIN, INT32_MAX, &integer);
      result->intVal = static_cast<int>(integer);
      break;
    case VT_UI1:
      // An unsigned target passes 0 as lowest, so ToInteger turns true into the type's maximum:
      // "True" to VT_UI2 gives 65535.
      hr = ToInteger(value, 0, UINT8_MAX, &integer);
      result->bVal = static_cast<BYTE>(integer);
      break;
    case VT_UI2:
      hr = ToInteger(value, 0, UINT16_MAX, &integer);
      result->uiVal = static_cast<USHORT>(integer);
      break;
    case VT_UI4:
      hr = ToInteger(value, 0, UINT32_MAX, &integer);
      result->ulVal = static_cast<ULONG>(integer);
      break;
    case VT_UINT:
      hr = ToInteger(value, 0, UINT32_MAX, &integer);
      result->uintVal = static_cast<UINT>(integer);
      break;
    case VT_R4: {
      const double real = ToReal(value);
      // The check runs on the double: 1e39 is refused, while infinity and NaN pass through as
      // themselves.
      if (std::isfinite(real) && std::fabs(real) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      result->fltVal = static_cast<float>(real);
      break;
    }
    case VT_R8: result->dblVal = ToReal(value); break;
    // Any nonzero number, and text such as "2" or "true", gives VARIANT_TRUE.
    case VT_BOOL: result->boolVal = ToBoolean(value) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_BSTR: hr = ToText(value, &result->bstrVal); break;
    default: return DISP_E_TYPEMISMATCH;
  }
  if (FAILED(hr)) return hr;
  result->vt = vt;
  return S_OK;
}

// The value a VT_BYREF variant points at, as a by-value variant that borrows
// (does not own) any string or interface.
HRESULT Dereference(const VARIANT& src, VARIANT* out) {
  // A null reference is refused before any read.
  if (src.byref == nullptr) return E_INVALIDARG;
  const VARTYPE base = src.vt & VT_TYPEMASK;
  // References to arrays are not followed.
  if ((src.vt & VT_ARRAY) != 0) return DISP_E_TYPEMISMATCH;
  if (base == VT_VARIANT) {
    *out = *static_cast<const VARIANT*>(src.byref);
    // One level only: a reference to a reference is not followed further.
    return Classify(out->vt) == TagKind::Value ? S_OK : DISP_E_TYPEMISMATCH;
  }
  SetEmpty(out);
  // out takes the base tag: VT_BYREF | VT_I2 yields a VT_I2 holding the SHORT pointed at.
  out->vt = base;
  const void* p = src.byref;
  switch (base) {
    case VT_I1: out->cVal = *static_cast<const char*>(p); break;
    case VT_I2: out->iVal = *static_cast<const SHORT*>(p); break;
    case VT_I4: out->lVal = *static_cast<const LONG*>(p); break;
    case VT_INT: out->intVal = *static_cast<const int*>(p); break;
    case VT_UI1: out->bVal = *static_cast<const BYTE*>(p); break;
    case VT_UI2: out->uiVal = *static_cast<const USHORT*>(p); break;
    case VT_UI4: out->ulVal = *static_cast<const ULONG*>(p); break;
    case VT_UINT: out->uintVal = *static_cast<const UINT*>(p); break;
    case VT_R4: out->fltVal = *static_cast<const float*>(p); break;
    case VT_R8: out->dblVal = *static_cast<const double*>(p); break;
    case VT_BOOL: out->boolVal = *static_cast<const VARIANT_BOOL*>(p); break;
    case VT_ERROR: out->scode = *static_cast<const SCODE*>(p); break;
    // The string and the interfaces below are copied as pointers with no allocation or AddRef, so
    // out must never be cleared.
    case VT_BSTR: out->bstrVal = *static_cast<BSTR const*>(p); break;
    case VT_UNKNOWN: out->punkVal = *static_cast<IUnknown* const*>(p); break;
    case VT_DISPATCH: out->pdispVal = *static_cast<IDispatch* const*>(p); break;
    default: return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Converts a by-value src into result (which starts VT_EMPTY and is owned by
// the caller).
HRESULT Convert(const VARIANT& src, VARTYPE vt, VARIANT* result) {
  // For a borrowed source, this copy is where the string is duplicated or the interface AddRef'd.
  if (src.vt == vt) return VariantCopy(result, &src);
  // Null and error values convert to nothing, and nothing converts to empty, null or error, except
  // through the same-tag copy above.
  if (src.vt == VT_NULL || src.vt == VT_ERROR || vt == VT_EMPTY || vt == VT_NULL || vt == VT_ERROR) {
    return DISP_E_TYPEMISMATCH;
  }
  if (IsInterfaceTag(vt) || IsInterfaceTag(src.vt)) {
    // Only between the two interface tags; no default-property lookup here.
    if (!IsInterfaceTag(vt) || !IsInterfaceTag(src.vt)) return DISP_E_TYPEMISMATCH;
    IUnknown* object = InterfaceOf(src);
    // A null interface becomes a null pointer under the other tag, with nothing to release.
    if (object == nullptr) {
      result->vt = vt;
      return S_OK;
    }
    void* converted = nullptr;
    // The reference QueryInterface hands out is the one result now owns, so no extra AddRef is
    // taken.
    if (FAILED(object->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &converted)) ||
        converted == nullptr) {
      return DISP_E_TYPEMISMATCH;
    }
    result->vt = vt;
    if (vt == VT_DISPATCH) {
      result->pdispVal = static_cast<IDispatch*>(converted);
    } else {
      result->punkVal = static_cast<IUnknown*>(converted);
    }
    return S_OK;
  }
  return ConvertValue(src, vt, result);
}

}  // namespace

void VariantInit(VARIANTARG* v) {
  if (v != nullptr) SetEmpty(v);
}

HRESULT VariantClear(VARIANTARG* v) {
  if (v == nullptr) return E_INVALIDARG;
  const TagKind kind = Classify(v->vt);
  if (kind == TagKind::Bad) return DISP_E_BADVARTYPE;
  // The array is destroyed first and the variant emptied only on success, so a locked array stays
  // attached.
  if (kind == TagKind::Array) {
    const HRESULT hr = SafeArrayDestroy(v->parray);
    if (FAILED(hr)) return hr;
    SetEmpty(v);
  } else if (kind == TagKind::Value && v->vt == VT_BSTR) {
    BSTR text = v->bstrVal;
    // The variant is emptied before the free, so it never names a freed string.
    SetEmpty(v);
    SysFreeString(text);
  } else if (kind == TagKind::Value && IsInterfaceTag(v->vt)) {
    IUnknown* object = InterfaceOf(*v);
    SetEmpty(v);
    if (object != nullptr) object->Release();
  } else {
    // References, scalars, VT_EMPTY and VT_NULL own nothing and are only emptied.
    SetEmpty(v);
  }
  return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  const TagKind kind = Classify(src->vt);
  if (kind == TagKind::Bad) return DISP_E_BADVARTYPE;
  // Copying onto itself does nothing, but only for a tag that passed Classify.
  if (dest == src) return S_OK;

  // Take our own share first: dest may hold the last reference to the very
  // object src points at, and clearing it would otherwise destroy it.
  VARIANT copy = *src;
  // copy starts as a bitwise image: a by-reference source keeps just its pointer, and scalars need
  // nothing more.
  if (kind == TagKind::Array) {
    const HRESULT hr = SafeArrayCopy(src->parray, &copy.parray);
    if (FAILED(hr)) return hr;
  } else if (kind == TagKind::Value && src->vt == VT_BSTR && src->bstrVal != nullptr) {
    // SysStringLen keeps embedded nulls, where SysAllocString would stop at the first; a null BSTR
    // skips this and stays null.
    copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
    if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
  } else if (kind == TagKind::Value && IsInterfaceTag(src->vt) && InterfaceOf(*src) != nullptr) {
    InterfaceOf(*src)->AddRef();
  }
  const HRESULT hr = VariantClear(dest);
  // When dest cannot be cleared, the share taken above is given back and dest keeps its value.
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* src, USHORT /*flags*/, VARTYPE vt) {
  if (dest == nullptr || src == nullptr) return E_INVALIDARG;
  const TagKind sourceKind = Classify(src->vt);
  const TagKind targetKind = Classify(vt);
  if (sourceKind == TagKind::Bad || targetKind == TagKind::Bad) return DISP_E_BADVARTYPE;
  // In place with the same tag there is nothing to do.
  if (dest == src && src->vt == vt) return S_OK;

  VARIANT result;
  VariantInit(&result);
  HRESULT hr = S_OK;
  if (src->vt == vt) {
    // Same tag, arrays and references included, means a plain copy; a by-reference source comes
    // out as the same reference.
    hr = VariantCopy(&result, src);
  } else if (targetKind != TagKind::Value || sourceKind == TagKind::Array) {
    hr = DISP_E_TYPEMISMATCH;
  } else if (sourceKind == TagKind::ByRef) {
    VARIANT borrowed;
    // borrowed is neither initialised nor cleared: Dereference fills it, and it owns nothing.
    hr = Dereference(*src, &borrowed);
    // Convert gives result data of its own: a borrowed VT_BSTR converted to VT_BSTR is duplicated.
    if (SUCCEEDED(hr)) hr = Convert(borrowed, vt, &result);
  } else {
    hr = Convert(*src, vt, &result);
  }
  if (FAILED(hr)) return hr;

  // Only now touch dest: when dest is src, the result no longer needs it.
  hr = VariantClear(dest);
  // A dest that cannot be cleared keeps its value, and the finished result is freed instead.
  if (FAILED(hr)) {
    VariantClear(&result);
    return hr;
  }
  *dest = result;
  return S_OK;
}
