/*
 * Renders a VARIANT as one string: the tag's name, then its value. Reals get enough digits to tell
 * any two values apart, and any unlisted tag falls back to its number.
 */
#pragma once
// A variant as "TAG value" text, so tests compare tag and value in one string.
#include <cstdio>
#include <string>

#include "platform/ole/Bstr.h"
#include "platform/ole/Variant.h"

inline std::string DescribeVariant(const VARIANT& v) {
  char number[64];
  switch (v.vt) {
    case VT_EMPTY: return "EMPTY";
    case VT_NULL: return "NULL";
    case VT_I2: return "I2 " + std::to_string(v.iVal);
    case VT_I4: return "I4 " + std::to_string(v.lVal);
    case VT_INT: return "INT " + std::to_string(v.intVal);
    case VT_UI1: return "UI1 " + std::to_string(v.bVal);
    case VT_BOOL: return "BOOL " + std::to_string(v.boolVal);
    // An SCODE prints as eight uppercase hex digits. A failure code therefore reads as the full
    // 32-bit value rather than as a negative decimal.
    case VT_ERROR: std::snprintf(number, sizeof number, "ERROR %08X", static_cast<unsigned>(v.scode)); return number;
    // The %.9g for floats and %.17g for doubles are enough digits to tell any two distinct values
    // apart. The float is widened first because printf takes no float.
    case VT_R4: std::snprintf(number, sizeof number, "R4 %.9g", static_cast<double>(v.fltVal)); return number;
    case VT_R8: std::snprintf(number, sizeof number, "R8 %.17g", v.dblVal); return number;
    case VT_BSTR: return "BSTR '" + Utf8FromBstr(v.bstrVal) + "'";
    // Arrays, references and any other tag print as "tag" plus the number. An unexpected tag still
    // fails a comparison readably.
    default: return "tag " + std::to_string(v.vt);
  }
}
