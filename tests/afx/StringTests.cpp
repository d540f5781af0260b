// CString as the system uses it: splitting settings texts, formatting
// numbers, case-blind names, clamped slicing, and the way to and from BSTRs.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "afx/FrameworkExceptionAssert.h"
#include "platform/afx/String.h"
#include "platform/afx/StringResources.h"

namespace {

// After each call, start is one past the character that ended the token, or length+1 at the end of
// the text. For example, "com1" ends at the ':' in position 4, giving 5, and "com15" gives 6.
// Leading delimiters are skipped by the next call, so "com1::8" yields "8" at 6 with start 8. In
// "a, b ,c", start 2 points at the space, which the next call skips.
TEST(CStringTokenize, SkipsEmptyFieldsAndEndsWithMinusOne) {
  struct Step {
    const char* token;
    int next;  // start after the call
  };
  struct Case {
    const char* text;
    const char* delimiters;
    std::vector<Step> steps;  // the last one returns "" and -1
  };
  const std::vector<Case> cases = {
      {"com15", ":", {{"com15", 6}, {"", -1}}},
      {"com1:19200:7:E:2:8192:1024",
       ":",
       {{"com1", 5}, {"19200", 11}, {"7", 13}, {"E", 15}, {"2", 17}, {"8192", 22}, {"1024", 27}, {"", -1}}},
      {"com1::8", ":", {{"com1", 5}, {"8", 8}, {"", -1}}},  // the 8 is the second token, not the third
      {":a::b:", ":", {{"a", 3}, {"b", 6}, {"", -1}}},
      {"", ":", {{"", -1}}},
      {":::", ":", {{"", -1}}},
      {"a, b ,c", ", ", {{"a", 2}, {"b", 5}, {"c", 8}, {"", -1}}},
      {"no delimiters", "", {{"no delimiters", 14}, {"", -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const CString text(c.text);
    int start = 0;
    for (const Step& step : c.steps) {
      const CString token = text.Tokenize(c.delimiters, start);
      EXPECT_STREQ(token, step.token);
      EXPECT_EQ(start, step.next);
    }
  }
  // For "com1" (length 4), any start that is negative or at 5 and beyond gives an empty token and
  // sets start to -1.
  for (int start : {-1, -100, 5, 6, 1000}) {
    SCOPED_TRACE(start);
    EXPECT_TRUE(CString("com1").Tokenize(":", start).IsEmpty());
    EXPECT_EQ(start, -1);
  }
}

// A width of 5 with %05d counts the sign, so -42 becomes "-0042". The 5000-character argument plus
// '.' gives 5001, showing there is no fixed buffer size.
TEST(CStringFormat, ExpandsPrintfStyleIntoAnyLength) {
  CString s;
  s.Format("%d", -19200);
  EXPECT_STREQ(s, "-19200");
  s.Format("%s:%d:%ld:%c", "com1", -1, -2147483647L - 1, 'E');
  EXPECT_STREQ(s, "com1:-1:-2147483648:E");
  s.AppendFormat(" [%05d]", -42);
  EXPECT_STREQ(s, "com1:-1:-2147483648:E [-0042]");

  const std::string longText(5000, 'x');
  s.Format("%s.", longText.c_str());
  EXPECT_EQ(s.GetLength(), 5001);
  // The argument may be the string itself: it is read before being replaced.
  s = "abc";
  s.Format("<%s>", s.GetString());
  EXPECT_STREQ(s, "<abc>");
  s.AppendFormat("%s", s.GetString());
  EXPECT_STREQ(s, "<abc><abc>");
}

TEST(CStringCompare, CaseBlindOnAsciiOnly) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // The codes involved: 'A' is 0x41, '[' is 0x5B and 'a' is 0x61. Folding to upper case would make
  // '[' greater than 'a'; folding to lower case keeps it smaller. The bytes 0x84 and 0xA4 stay
  // unfolded, so 0x84 sorts first.
  const std::vector<Case> cases = {
      {"COM1", "com1", 0},  {"Even", "EVEN", 0},   {"abc", "ABD", -1},        {"b", "A", 1},
      {"ab", "AB ", -1},    {"", "", 0},           {"a", "", 1},              {"", nullptr, 0},
      {"[", "a", -1},  // '[' sits between 'Z' and 'a': folding must go to lower case consistently
      {"\xC3\x84", "\xC3\xA4", -1},  // non-ASCII bytes are compared as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + (c.b ? c.b : "(null)"));
    const int result = CString(c.a).CompareNoCase(c.b);
    // Only the sign of the result is specified, so it is reduced to -1, 0 or 1 before comparing. A
    // null argument compares like "", and a text that is a prefix of the other ("ab" vs "AB ")
    // sorts first.
    EXPECT_EQ((result > 0) - (result < 0), c.sign);
  }
  EXPECT_LT(CString("a").Compare("b"), 0);
  EXPECT_GT(CString("\xC3\xA4").Compare("z"), 0);  // bytes compare unsigned
  EXPECT_TRUE(CString("com1") == "com1");
  EXPECT_TRUE("com1" == CString("com1"));
  EXPECT_TRUE(CString("com1") != CString("COM1"));
  EXPECT_TRUE(CString("a") < "b");
  EXPECT_TRUE("a" < CString("b"));
  EXPECT_FALSE(CString("a", 1) == CString("a\0b", 3));  // embedded zeros count
}

// Counts and positions are clamped to the 10 characters of "com1:19200". A negative start becomes
// 0 but keeps its count, so Mid(-2,4) is "com1". Mid(8,100) keeps the two remaining characters.
// Mid(1,INT_MAX) yields the nine characters after the first without start+count wrapping around.
TEST(CStringSlice, CountsAndPositionsClampToTheText) {
  const CString s("com1:19200");
  struct Case {
    const char* name;
    std::function<CString()> slice;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Left(4)", [&] { return s.Left(4); }, "com1"},
      {"Left(-1)", [&] { return s.Left(-1); }, ""},
      {"Left(100)", [&] { return s.Left(100); }, "com1:19200"},
      {"Mid(5)", [&] { return s.Mid(5); }, "19200"},
      {"Mid(-3)", [&] { return s.Mid(-3); }, "com1:19200"},
      {"Mid(100)", [&] { return s.Mid(100); }, ""},
      {"Mid(2,2)", [&] { return s.Mid(2, 2); }, "m1"},
      {"Mid(8,100)", [&] { return s.Mid(8, 100); }, "00"},
      {"Mid(3,-1)", [&] { return s.Mid(3, -1); }, ""},
      {"Mid(-2,4)", [&] { return s.Mid(-2, 4); }, "com1"},
      {"Mid(max,max)", [&] { return s.Mid(INT_MAX, INT_MAX); }, ""},
      {"Mid(1,max)", [&] { return s.Mid(1, INT_MAX); }, "om1:19200"},
      {"Right(5)", [&] { return s.Right(5); }, "19200"},
      {"Right(-1)", [&] { return s.Right(-1); }, ""},
      {"Right(100)", [&] { return s.Right(100); }, "com1:19200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.slice(), c.expected);
  }
}

// Unlike Mid, Find does not clamp a negative start; it answers -1. An empty pattern is found at
// the start itself (3). A start equal to the length (12), or past it, finds nothing.
TEST(CStringFind, FindsFromAStartAndAnswersMinusOneOtherwise) {
  const CString s("com1:19200:8");
  struct Case {
    const char* name;
    int found;
    int expected;
  };
  const std::vector<Case> cases = {
      {"':'", s.Find(':'), 4},          {"':' from 5", s.Find(':', 5), 10},   {"':' from 11", s.Find(':', 11), -1},
      {"\"192\"", s.Find("192"), 5},    {"\"x\"", s.Find("x"), -1},          {"\"\" from 3", s.Find("", 3), 3},
      {"'c' from -1", s.Find('c', -1), -1}, {"'8' from end", s.Find('8', 12), -1}, {"past end", s.Find("8", 13), -1},
      {"null", s.Find(static_cast<LPCTSTR>(nullptr)), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.found, c.expected);
  }
}

// Trim removes spaces, tabs and CR/LF from both ends. MakeUpper and MakeLower change only ASCII
// letters and leave the two non-ASCII bytes as they are. Each call edits s in place and returns it
// for the check.
TEST(CString, ConstructsAndEditsInPlace) {
  EXPECT_STREQ(CString('-', 3), "---");
  EXPECT_STREQ(CString("abcdef", 2), "ab");
  EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
  EXPECT_EQ(CString("a\0b", 3).GetLength(), 3);

  CString s(" \tCom1 \xC3\xA4\r\n");
  EXPECT_STREQ(s.Trim(), "Com1 \xC3\xA4");
  EXPECT_STREQ(s.MakeUpper(), "COM1 \xC3\xA4");
  EXPECT_STREQ(s.MakeLower(), "com1 \xC3\xA4");
  EXPECT_EQ(s.GetAt(1), 'o');
  EXPECT_EQ(s[0], 'c');

  // Concatenation accepts a CString, a C string or a single char on either side, and the result is
  // a new CString.
  CString joined = CString("com") + "1" + ':' + CString("19200");
  joined += "/";
  joined += 'x';
  EXPECT_STREQ(joined, "com1:19200/x");
  EXPECT_STREQ("<" + joined + ">", "<com1:19200/x>");
  joined.Empty();
  EXPECT_TRUE(joined.IsEmpty());

  // ReleaseBuffer() without a length takes the text up to the first zero, giving 5 for "hello".
  // With an explicit length it takes that many characters even though three were written, giving
  // "xy".
  CString buffer("ab");
  std::strcpy(buffer.GetBuffer(10), "hello");
  buffer.ReleaseBuffer();  // ends at the first 0
  EXPECT_STREQ(buffer, "hello");
  EXPECT_EQ(buffer.GetLength(), 5);
  std::memcpy(buffer.GetBuffer(3), "xyz", 3);
  buffer.ReleaseBuffer(2);
  EXPECT_STREQ(buffer, "xy");
  EXPECT_EQ(buffer.GetLength(), 2);
}

// Indexing at the length (3 for "abc") is already out of range, for GetAt and for [].
// ReleaseBuffer(5) after GetBuffer(4) asks for more than was reserved.
TEST(CString, BadArgumentsThrowTheFrameworkException) {
  const CString s("abc");
  const std::vector<std::pair<const char*, std::function<void()>>> actions = {
      {"GetAt(3)", [&] { s.GetAt(3); }},
      {"GetAt(-1)", [&] { s.GetAt(-1); }},
      {"[](3)", [&] { (void)s[3]; }},
      {"negative length", [] { CString("x", -1); }},
      {"null text with a length", [] { CString(nullptr, 2); }},
      {"negative repeat", [] { CString('x', -1); }},
      {"ReleaseBuffer past the end", [] {
         CString t("ab");
         t.GetBuffer(4);
         t.ReleaseBuffer(5);
       }},
  };
  for (const auto& [name, action] : actions) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ThrowsFrameworkException<CInvalidArgException>(action));
  }
}

// The ten characters are Z, ä, h, l, e, r, space, €, space and 𝄞. Only the last lies outside the
// 16-bit range, so it becomes two units and SysStringLen is 11. The two UTF-8 bytes of ä become
// the single unit at index 1. The BSTR belongs to the caller, who frees it with SysFreeString, and
// a null BSTR converts to an empty CString.
TEST(CString, CrossesToBstrAndBackWithNonAsciiText) {
  const CString text("Z\xC3\xA4hler \xE2\x82\xAC \xF0\x9D\x84\x9E");  // "Zähler € 𝄞"
  BSTR bstr = text.AllocSysString();
  ASSERT_NE(bstr, nullptr);
  EXPECT_EQ(SysStringLen(bstr), 11u);  // 10 characters, the last one a surrogate pair
  EXPECT_EQ(bstr[1], u'\u00E4');
  EXPECT_EQ(CStringFromBstr(bstr), text);
  SysFreeString(bstr);
  EXPECT_TRUE(CStringFromBstr(nullptr).IsEmpty());
}

}  // namespace

// LoadString of an id that was never registered returns FALSE and leaves the text unchanged. A
// registered id replaces it with the registered text.
TEST(CStringResource, LoadsRegisteredTextsAndLeavesTheTextForUnknownIds) {
  AfxRegisterStringResource(101, "&About Tessaly...");
  CString text("unchanged");
  EXPECT_FALSE(text.LoadString(4711));
  EXPECT_STREQ(text, "unchanged");
  EXPECT_TRUE(text.LoadString(101));
  EXPECT_STREQ(text, "&About Tessaly...");
}
