// VARIANT ownership and VariantChangeType, as the port's parameter code uses
// them: settings texts to VT_INT, numbers back to text, failures that leave
// the destination alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ole/CountedObject.h"
#include "ole/DescribeVariant.h"
#include "platform/ole/Bstr.h"
#include "platform/ole/Variant.h"

namespace {

// Holds the value for one source variant: vt picks whether number or text is used, and Make casts
// number to the tag's type.
struct Source {
  VARTYPE vt;
  double number;  // the value for numeric tags (cast to the tag's type)
  const char* text = nullptr;  // the value for VT_BSTR
};

// Builds a variant that owns its value, so every result must be cleared. A VT_BSTR gets a new
// BSTR, and VT_BOOL turns any nonzero number into VARIANT_TRUE. Tags without a case, such as
// VT_EMPTY, VT_NULL or unknown ones, carry only the tag.
VARIANT Make(const Source& s) {
  VARIANT v;
  VariantInit(&v);
  v.vt = s.vt;
  switch (s.vt) {
    case VT_BSTR: v.bstrVal = BstrFromUtf8(s.text); break;
    case VT_I2: v.iVal = static_cast<SHORT>(s.number); break;
    case VT_I4: v.lVal = static_cast<LONG>(s.number); break;
    case VT_INT: v.intVal = static_cast<int>(s.number); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(s.number); break;
    case VT_R4: v.fltVal = static_cast<float>(s.number); break;
    case VT_R8: v.dblVal = s.number; break;
    case VT_BOOL: v.boolVal = s.number != 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: break;
  }
  return v;
}

std::string Describe(const VARIANT& v) { return DescribeVariant(v); }

TEST(VariantChangeType, ConvertsAsTheCallersExpect) {
  struct Case {
    Source src;
    VARTYPE target;
    HRESULT hr;
    const char* result;  // for failures: the destination must still read "I4 12345"
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Text goes to an integer through a real, so "1.5e3" gives 1500 and "2.5" gives 2 by round half
  // to even. The rounded value must fit: 2147483647.4 fits, but 2147483647.5 rounds up to
  // 2147483648 and overflows, and NaN counts as overflow too. VARIANT_TRUE is -1, so it reads 255
  // as an unsigned byte. The VT_R4 0.1 prints as "0.1", not as the digits of the widened double.
  const std::vector<Case> cases = {
      // Settings texts to numbers: the whole text, spaces around it allowed.
      {{VT_BSTR, 0, "19200"}, VT_INT, S_OK, "INT 19200"},
      {{VT_BSTR, 0, " 42\t"}, VT_I4, S_OK, "I4 42"},
      {{VT_BSTR, 0, "-7"}, VT_I2, S_OK, "I2 -7"},
      {{VT_BSTR, 0, "+8"}, VT_UI1, S_OK, "UI1 8"},
      {{VT_BSTR, 0, "1.5e3"}, VT_I4, S_OK, "I4 1500"},
      {{VT_BSTR, 0, "2.5"}, VT_I4, S_OK, "I4 2"},
      {{VT_BSTR, 0, "0.25"}, VT_R8, S_OK, "R8 0.25"},
      {{VT_BSTR, 0, "true"}, VT_BOOL, S_OK, "BOOL -1"},
      {{VT_BSTR, 0, "0"}, VT_BOOL, S_OK, "BOOL 0"},
      {{VT_BSTR, 0, "abc"}, VT_INT, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_BSTR, 0, "12abc"}, VT_INT, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_BSTR, 0, "1 2"}, VT_INT, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_BSTR, 0, ""}, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_BSTR, 0, "  "}, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_BSTR, 0, "1e"}, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_BSTR, 0, "inf"}, VT_R8, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_BSTR, 0, "70000"}, VT_I2, DISP_E_OVERFLOW, nullptr},
      {{VT_BSTR, 0, "256"}, VT_UI1, DISP_E_OVERFLOW, nullptr},
      {{VT_BSTR, 0, "2147483648"}, VT_INT, DISP_E_OVERFLOW, nullptr},
      {{VT_BSTR, 0, "1e400"}, VT_R8, DISP_E_OVERFLOW, nullptr},
      // Reals to integers round half to even.
      {{VT_R8, 3.5}, VT_I4, S_OK, "I4 4"},
      {{VT_R8, 2.5}, VT_I4, S_OK, "I4 2"},
      {{VT_R8, -2.5}, VT_INT, S_OK, "INT -2"},
      {{VT_R8, -3.5}, VT_I2, S_OK, "I2 -4"},
      {{VT_R8, 2.6}, VT_UI1, S_OK, "UI1 3"},
      {{VT_R4, 0.5}, VT_I4, S_OK, "I4 0"},
      {{VT_R8, 2147483647.4}, VT_I4, S_OK, "I4 2147483647"},
      {{VT_R8, 2147483647.5}, VT_I4, DISP_E_OVERFLOW, nullptr},
      {{VT_R8, 3e9}, VT_INT, DISP_E_OVERFLOW, nullptr},
      {{VT_R8, nan}, VT_I4, DISP_E_OVERFLOW, nullptr},
      {{VT_R8, -1}, VT_UI1, DISP_E_OVERFLOW, nullptr},
      {{VT_R8, 1e300}, VT_R4, DISP_E_OVERFLOW, nullptr},
      // Between integer widths.
      {{VT_I4, 19200}, VT_INT, S_OK, "INT 19200"},
      {{VT_INT, -5}, VT_I4, S_OK, "I4 -5"},
      {{VT_I4, 70000}, VT_I2, DISP_E_OVERFLOW, nullptr},
      {{VT_I2, -1}, VT_UI1, DISP_E_OVERFLOW, nullptr},
      {{VT_UI1, 200}, VT_I2, S_OK, "I2 200"},
      // Numbers and booleans to text.
      {{VT_INT, 7}, VT_BSTR, S_OK, "BSTR '7'"},
      {{VT_I4, -19200}, VT_BSTR, S_OK, "BSTR '-19200'"},
      {{VT_R8, 1.5}, VT_BSTR, S_OK, "BSTR '1.5'"},
      {{VT_R8, 0.1}, VT_BSTR, S_OK, "BSTR '0.1'"},
      {{VT_R4, 0.1}, VT_BSTR, S_OK, "BSTR '0.1'"},
      {{VT_R8, 8192}, VT_BSTR, S_OK, "BSTR '8192'"},
      {{VT_BOOL, 1}, VT_BSTR, S_OK, "BSTR 'True'"},
      {{VT_BOOL, 0}, VT_BSTR, S_OK, "BSTR 'False'"},
      // Booleans, empty and null.
      {{VT_I4, 2}, VT_BOOL, S_OK, "BOOL -1"},
      {{VT_R8, 0}, VT_BOOL, S_OK, "BOOL 0"},
      {{VT_BOOL, 1}, VT_I4, S_OK, "I4 -1"},
      {{VT_BOOL, 1}, VT_UI1, S_OK, "UI1 255"},
      {{VT_EMPTY, 0}, VT_INT, S_OK, "INT 0"},
      {{VT_EMPTY, 0}, VT_BSTR, S_OK, "BSTR ''"},
      {{VT_NULL, 0}, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_I4, 1}, VT_UNKNOWN, DISP_E_TYPEMISMATCH, nullptr},
      {{VT_I4, 1}, 99, DISP_E_BADVARTYPE, nullptr},
      {{99, 0}, VT_I4, DISP_E_BADVARTYPE, nullptr},
  };
  for (const auto& c : cases) {
    VARIANT src = Make(c.src);
    SCOPED_TRACE(Describe(src) + " to tag " + std::to_string(c.target));
    VARIANT dest;
    VariantInit(&dest);
    // A filled destination makes any write on failure show, and its later VariantClear has nothing
    // to free.
    dest.vt = VT_I4;
    dest.lVal = 12345;
    EXPECT_EQ(VariantChangeType(&dest, &src, 0, c.target), c.hr);
    EXPECT_EQ(Describe(dest), c.result != nullptr ? c.result : "I4 12345");
    // A freshly built twin is compared with the source afterwards, which shows the conversion
    // neither changed nor freed it.
    VARIANT fresh = Make(c.src);
    EXPECT_EQ(Describe(src), Describe(fresh)) << "the source must not change";
    VariantClear(&fresh);
    VariantClear(&src);
    VariantClear(&dest);
  }
}

TEST(VariantChangeType, InPlaceReplacesTheTextOnlyOnSuccess) {
  VARIANT v = Make({VT_BSTR, 0, "abc"});
  // Source and destination are the same variant, so on failure the BSTR must not have been freed
  // before the parse failed.
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_INT), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Describe(v), "BSTR 'abc'");  // still owned and readable

  VariantClear(&v);
  v = Make({VT_BSTR, 0, "19200"});
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_INT), S_OK);  // the text is freed: the leak check sees it
  EXPECT_EQ(Describe(v), "INT 19200");
  // The number turns back into the same text, now as a new BSTR owned by v.
  EXPECT_EQ(VariantChangeType(&v, &v, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(v), "BSTR '19200'");
  VariantClear(&v);
}

TEST(VariantChangeType, FollowsReferencesAndAsksObjectsForInterfaces) {
  LONG baud = 9600;
  VARIANT byRef;
  VariantInit(&byRef);
  // The by-reference variant points at the caller's LONG. Conversion reads through the pointer,
  // and the result is a new BSTR owned by text.
  byRef.vt = VT_BYREF | VT_I4;
  byRef.byref = &baud;
  VARIANT text;
  VariantInit(&text);
  ASSERT_EQ(VariantChangeType(&text, &byRef, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Describe(text), "BSTR '9600'");

  VARIANT toVariant;
  VariantInit(&toVariant);
  // A reference to a variant is followed to the BSTR inside text, which is then parsed as I2.
  toVariant.vt = VT_BYREF | VT_VARIANT;
  toVariant.byref = &text;
  VARIANT number;
  VariantInit(&number);
  ASSERT_EQ(VariantChangeType(&number, &toVariant, 0, VT_I2), S_OK);
  EXPECT_EQ(Describe(number), "I2 9600");
  VariantClear(&text);

  CountedObject object;
  VARIANT dispatch;
  VariantInit(&dispatch);
  dispatch.vt = VT_DISPATCH;
  dispatch.pdispVal = &object;
  // This is the reference that dispatch holds, 1 to 2; the conversion adds one more for the
  // IUnknown it returns, making 3.
  object.AddRef();
  VARIANT unknown;
  VariantInit(&unknown);
  ASSERT_EQ(VariantChangeType(&unknown, &dispatch, 0, VT_UNKNOWN), S_OK);
  EXPECT_EQ(unknown.punkVal, static_cast<IUnknown*>(&object));
  EXPECT_EQ(object.refs, 3u);
  // An object converts only to an interface tag, so asking for I4 is a type mismatch.
  EXPECT_EQ(VariantChangeType(&number, &dispatch, 0, VT_I4), DISP_E_TYPEMISMATCH);
  VariantClear(&unknown);
  VariantClear(&dispatch);
  // Clearing both variants gives back the two references they took, leaving only the object's own.
  EXPECT_EQ(object.refs, 1u);
}

TEST(VariantOwnership, ClearFreesTheStringAndReleasesAfterEmptying) {
  VARIANT text = Make({VT_BSTR, 0, "owned"});
  EXPECT_EQ(VariantClear(&text), S_OK);  // a leak here fails the sanitizer run
  EXPECT_EQ(text.vt, VT_EMPTY);

  CountedObject object;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = &object;
  object.AddRef();
  // VariantClear must set VT_EMPTY before it calls Release, so that code running inside Release
  // sees an emptied variant.
  object.watched = &v;
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(object.tagSeenOnRelease, VT_EMPTY);  // a reentrant Release finds nothing left to free
  EXPECT_EQ(v.vt, VT_EMPTY);

  // A reference owns nothing: clearing it leaves the string to its owner.
  BSTR owner = BstrFromUtf8("mine");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_BSTR;
  ref.byref = &owner;
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(Utf8FromBstr(owner), "mine");
  SysFreeString(owner);

  // A null variant pointer is refused rather than dereferenced.
  EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantOwnership, UnknownTagsAreRefusedAndLeftAlone) {
  // For each refused tag, nothing changes: the tag and the stored 77 stay. A copy from such a
  // source leaves the destination VT_EMPTY.
  for (VARTYPE tag : {VARTYPE{14}, VARTYPE{99}, VARTYPE(VT_ARRAY | VT_BSTR), VARTYPE(VT_BYREF | VT_EMPTY), VARTYPE{0x8003}}) {
    SCOPED_TRACE(tag);
    VARIANT v;
    VariantInit(&v);
    v.vt = tag;
    v.lVal = 77;
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    EXPECT_EQ(v.vt, tag);
    EXPECT_EQ(v.lVal, 77);
    VARIANT copy;
    VariantInit(&copy);
    EXPECT_EQ(VariantCopy(&copy, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(copy.vt, VT_EMPTY);
  }
}

TEST(VariantOwnership, CopyDuplicatesStringsAndSharesObjects) {
  VARIANT src = Make({VT_BSTR, 0, "com1:19200"});
  VARIANT dest = Make({VT_BSTR, 0, "old"});
  ASSERT_EQ(VariantCopy(&dest, &src), S_OK);  // the old text is freed first
  // The destination gets a new BSTR, not the source's pointer, which is why it stays valid after
  // src is cleared.
  EXPECT_NE(dest.bstrVal, src.bstrVal);
  EXPECT_EQ(Describe(dest), "BSTR 'com1:19200'");
  VariantClear(&src);
  EXPECT_EQ(Describe(dest), "BSTR 'com1:19200'");  // still valid on its own

  CountedObject object;
  VARIANT shared;
  VariantInit(&shared);
  shared.vt = VT_UNKNOWN;
  shared.punkVal = &object;
  object.AddRef();
  ASSERT_EQ(VariantCopy(&dest, &shared), S_OK);
  // Before the copy the count is 2: the object's own reference and shared's. The copy frees dest's
  // old string and adds one for dest, making 3.
  EXPECT_EQ(object.refs, 3u);
  ASSERT_EQ(VariantCopy(&dest, &shared), S_OK);  // replacing a reference by the same one
  // The copy adds one reference and releasing dest's old value drops one, so the count stays 3.
  EXPECT_EQ(object.refs, 3u);
  VariantClear(&dest);
  VariantClear(&shared);
  // Clearing dest and shared drops both added references, leaving only the object's own.
  EXPECT_EQ(object.refs, 1u);
}

}  // namespace
