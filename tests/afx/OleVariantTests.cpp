// COleVariant: the tags its constructors give, deep copies, conversions that
// throw COleException*, and handing values in and out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "afx/FrameworkExceptionAssert.h"
#include "ole/CountedObject.h"
#include "ole/DescribeVariant.h"
#include "platform/afx/OleException.h"
#include "platform/afx/OleVariant.h"

namespace {

// The COleException's code, or S_OK when none (or another exception) was thrown.
template <class Action>
SCODE OleFailureOf(Action action) {
  // Any other framework exception is deleted and reported as S_OK, the same as no throw, so a test
  // expecting a failure code fails instead of leaking the object.
  try {
    action();
  } catch (COleException* e) {
    const SCODE sc = e->m_sc;
    e->Delete();
    return sc;
  } catch (CException* e) {
    e->Delete();
  }
  return S_OK;
}

TEST(COleVariant, ConstructorsGiveTheExpectedTags) {
  // The optional tag decides the stored type. VT_BOOL turns any nonzero value (2, 1) into -1 and
  // zero into 0, VT_ERROR keeps the code unchanged, and a null string is described as an empty
  // BSTR.
  const std::vector<std::pair<COleVariant, const char*>> cases = {
      {COleVariant(), "EMPTY"},
      {COleVariant("com1"), "BSTR 'com1'"},
      {COleVariant(static_cast<LPCTSTR>(nullptr)), "BSTR ''"},
      {COleVariant(19200), "I4 19200"},
      {COleVariant(-5L), "I4 -5"},
      {COleVariant(8L, VT_INT), "INT 8"},
      {COleVariant(-3L, VT_I2), "I2 -3"},
      {COleVariant(2L, VT_BOOL), "BOOL -1"},
      {COleVariant(0L, VT_BOOL), "BOOL 0"},
      {COleVariant(0x80020005L, VT_ERROR), "ERROR 80020005"},
      {COleVariant(DISP_E_OVERFLOW, VT_ERROR), "ERROR 8002000A"},
      {COleVariant(static_cast<SHORT>(4)), "I2 4"},
      {COleVariant(static_cast<SHORT>(1), VT_BOOL), "BOOL -1"},
      {COleVariant(static_cast<BYTE>(200)), "UI1 200"},
      {COleVariant(1.5), "R8 1.5"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(DescribeVariant(value), expected);
  }

  // Each assignment replaces both the value and the tag: string, then I4, I2, UI1 and R8 in turn.
  COleVariant assigned;
  assigned = "text";
  EXPECT_EQ(DescribeVariant(assigned), "BSTR 'text'");  // the string before is freed
  assigned = 7L;
  EXPECT_EQ(DescribeVariant(assigned), "I4 7");
  assigned = static_cast<SHORT>(-2);
  EXPECT_EQ(DescribeVariant(assigned), "I2 -2");
  assigned = static_cast<BYTE>(1);
  EXPECT_EQ(DescribeVariant(assigned), "UI1 1");
  assigned = 0.25;
  EXPECT_EQ(DescribeVariant(assigned), "R8 0.25");
}

// Two different failures are checked. A tag that cannot take the argument's kind (a long as R8, a
// SHORT as I4) throws CInvalidArgException. A value merely too large for its tag (70000 in I2,
// 2^40 in a 32-bit LONG) throws COleException with DISP_E_OVERFLOW, and a failed assignment leaves
// the earlier string in place.
TEST(COleVariant, ValuesThatDoNotFitTheirTagAreRefused) {
  EXPECT_TRUE(ThrowsFrameworkException<CInvalidArgException>([] { COleVariant v(1L, VT_R8); }));
  EXPECT_TRUE(ThrowsFrameworkException<CInvalidArgException>([] { COleVariant v(static_cast<SHORT>(1), VT_I4); }));
  EXPECT_EQ(OleFailureOf([] { COleVariant v(70000L, VT_I2); }), DISP_E_OVERFLOW);
  EXPECT_EQ(OleFailureOf([] { COleVariant v(1L << 40); }), DISP_E_OVERFLOW);  // long is wider than LONG here
  COleVariant kept("kept");
  EXPECT_EQ(OleFailureOf([&] { kept = 1L << 40; }), DISP_E_OVERFLOW);
  EXPECT_EQ(DescribeVariant(kept), "BSTR 'kept'");
}

// "19200" parses to INT 19200. "E?" does not parse, so DISP_E_TYPEMISMATCH is thrown and the BSTR
// is kept. Given a source variant, the converted value lands in this object and the source stays
// as it was.
TEST(COleVariant, ChangeTypeConvertsOrThrowsAndKeepsTheValue) {
  COleVariant baud("19200");
  baud.ChangeType(VT_INT);
  EXPECT_EQ(DescribeVariant(baud), "INT 19200");

  COleVariant parity("E?");
  EXPECT_EQ(OleFailureOf([&] { parity.ChangeType(VT_INT); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(DescribeVariant(parity), "BSTR 'E?'");

  COleVariant text;
  text.ChangeType(VT_BSTR, &baud);  // from another variant
  EXPECT_EQ(DescribeVariant(text), "BSTR '19200'");
  EXPECT_EQ(DescribeVariant(baud), "INT 19200");
}

// The copy holds a different bstrVal pointer yet compares equal, so == goes by tag and content,
// and the same number under I4 and INT is unequal. For the object, the count expected after the
// scope is 1; each holder adds one, and leaving the scope releases both.
TEST(COleVariant, CopiesAreDeepAndObjectsCounted) {
  const COleVariant original("com1:19200");
  COleVariant copy(original);
  EXPECT_NE(copy.bstrVal, original.bstrVal);
  EXPECT_TRUE(copy == original);
  copy = copy;  // self-assignment keeps the value
  EXPECT_TRUE(copy == original);
  copy = COleVariant(5L);
  EXPECT_FALSE(copy == original);
  EXPECT_TRUE(copy == COleVariant(5L));
  EXPECT_FALSE(copy == COleVariant(5L, VT_INT));  // same number, other tag

  CountedObject object;
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_UNKNOWN;
  raw.punkVal = &object;
  {
    COleVariant holder(raw);
    EXPECT_EQ(object.refs, 2u);
    COleVariant second;
    second = holder;
    EXPECT_EQ(object.refs, 3u);
    EXPECT_TRUE(second == raw);
  }
  EXPECT_EQ(object.refs, 1u);
}

// Attach moves raw's contents in, drops the I4 3 held before, and sets raw to VT_EMPTY. Detach
// hands the VARIANT out and leaves the holder empty. The unchanged BSTR pointer on both steps
// shows that nothing was copied.
TEST(COleVariant, AttachAndDetachHandOverWithoutCopying) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = BstrFromUtf8("handed over");
  const BSTR text = raw.bstrVal;

  COleVariant holder(3L);
  holder.Attach(raw);
  EXPECT_EQ(raw.vt, VT_EMPTY);
  EXPECT_EQ(holder.bstrVal, text);

  VARIANT out = holder.Detach();
  EXPECT_EQ(holder.vt, VT_EMPTY);
  EXPECT_EQ(out.bstrVal, text);
  EXPECT_EQ(VariantClear(&out), S_OK);  // the caller owns it now; the sanitizer sees a double free otherwise
}

// Clear throws DISP_E_BADVARTYPE and leaves the tag as it was. The tag is then reset to VT_EMPTY
// so that the destructor does not meet the unknown tag again.
TEST(COleVariant, ClearOfAnUnknownTagThrows) {
  COleVariant broken;
  broken.vt = 99;
  EXPECT_EQ(OleFailureOf([&] { broken.Clear(); }), DISP_E_BADVARTYPE);
  EXPECT_EQ(broken.vt, 99);
  broken.vt = VT_EMPTY;
}

}  // namespace
