// BSTR layout and the UTF-8 conversions that carry the system's texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ole/Bstr.h"

namespace {

// The four bytes before the first character hold the byte length. memcpy reads them without
// assuming alignment of the pointer arithmetic.
std::uint32_t PrefixOf(BSTR text) {
  std::uint32_t prefix;
  std::memcpy(&prefix, reinterpret_cast<const char*>(text) - sizeof prefix, sizeof prefix);
  return prefix;
}

TEST(Bstr, CarriesItsByteLengthBeforeAndAZeroAfter) {
  const OLECHAR withZero[] = {u'a', 0, u'b'};
  // Three characters with a zero among them give a prefix of 6. text[3] is the terminator past the
  // counted length.
  BSTR text = SysAllocStringLen(withZero, 3);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(PrefixOf(text), 6u);
  EXPECT_EQ(SysStringLen(text), 3u);  // the embedded zero counts
  EXPECT_EQ(SysStringByteLen(text), 6u);
  EXPECT_EQ(text[1], 0);
  EXPECT_EQ(text[3], 0);
  SysFreeString(text);

  BSTR plain = SysAllocString(u"port");
  EXPECT_EQ(SysStringLen(plain), 4u);
  EXPECT_EQ(PrefixOf(plain), 8u);
  SysFreeString(plain);

  // A null source with a length gives that many characters, all zero.
  BSTR zeros = SysAllocStringLen(nullptr, 2);
  EXPECT_EQ(zeros[0], 0);
  EXPECT_EQ(zeros[1], 0);
  SysFreeString(zeros);
}

TEST(Bstr, NullIsTheEmptyString) {
  // SysAllocString returns null for null, while BstrFromUtf8 still returns a real empty string
  // whose prefix is 0.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  EXPECT_EQ(Utf8FromBstr(nullptr), "");
  BSTR empty = BstrFromUtf8(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  EXPECT_EQ(PrefixOf(empty), 0u);
  SysFreeString(empty);
}

TEST(Bstr, Utf8RoundTripsAcrossPlanes) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"com1:19200", u"com1:19200"},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},         // two-byte forms
      {"\xE2\x82\xAC 5", u"\u20AC 5"},                          // three bytes
      {"\xF0\x9D\x84\x9E!", std::u16string(u"\xD834\xDD1E!")},  // U+1D11E: a surrogate pair
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    BSTR text = BstrFromUtf8(c.utf8);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), c.utf16);
    // The prefix counts UTF-16 units times two. U+1D11E needs a surrogate pair, so that case has 3
    // units and a prefix of 6.
    EXPECT_EQ(PrefixOf(text), c.utf16.size() * 2);
    EXPECT_EQ(text[SysStringLen(text)], 0);
    EXPECT_EQ(Utf8FromBstr(text), c.utf8);
    SysFreeString(text);
  }
}

TEST(Bstr, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // A cut-short sequence yields one U+FFFD and leaves the next byte as its own character. Overlong
  // forms, encoded surrogates and values past U+10FFFF yield one U+FFFD per byte. The explicit
  // length keeps an embedded zero.
  const std::vector<Case> cases = {
      {"a\xC3", u"a\uFFFD"},                          // cut short at the end
      {"\xE2\x82" "A", u"\uFFFDA"},                    // cut short: the next character survives
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                  // overlong '/'
      {"\xED\xA0\x80x", u"\uFFFD\uFFFD\uFFFDx"},      // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    BSTR text = BstrFromUtf8(c.utf8.data(), c.utf8.size());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), c.utf16);
    SysFreeString(text);
  }

  // Each unpaired surrogate half becomes the three-byte UTF-8 form of U+FFFD, and the letters
  // around it survive.
  const OLECHAR lone[] = {u'x', 0xD800, u'y', 0xDC00};  // unpaired halves
  BSTR text = SysAllocStringLen(lone, 4);
  EXPECT_EQ(Utf8FromBstr(text), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
  SysFreeString(text);
}

}  // namespace
