// The JSON string escaper: every character a JSON text may not hold raw is
// escaped, and the result is a string a strict reader takes.
#include <gtest/gtest.h>

#include <string>

#include "acq/JsonCheck.h"
#include "acq/JsonText.h"

namespace {

struct Case {
  const char* name;
  std::string text;
  std::string json;
};

TEST(JsonString, EscapesWhatJsonForbidsRaw) {
  const Case cases[] = {
      {"plain", "run.spe", "\"run.spe\""},
      {"empty", "", "\"\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"short escapes", "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {"other controls", std::string("\x01\x1f\0", 3), "\"\\u0001\\u001f\\u0000\""},
      {"delete and UTF-8 pass through", "\x7f\xc3\xa9", "\"\x7f\xc3\xa9\""},
      {"slash needs nothing", "/dev/pts/3", "\"/dev/pts/3\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = JsonString(c.text);
    EXPECT_EQ(json, c.json);
    EXPECT_TRUE(IsJsonObject("{\"k\":" + json + "}"));
  }
}

TEST(JsonString, EveryByteGivesAStringAStrictReaderTakes) {
  for (int b = 0; b < 256; ++b) {
    const std::string text = std::string("x") + static_cast<char>(b) + "y";
    // Bytes above 0x7f alone are not UTF-8; the checker looks at the grammar only.
    EXPECT_TRUE(IsJsonObject("{\"k\":" + JsonString(text) + "}")) << "byte " << b;
  }
}

TEST(JsonCheck, RefusesWhatIsNotOneObject) {
  for (const char* text : {"", "{", "{\"a\":}", "{\"a\":1,}", "{\"a\":\"\t\"}", "[1]", "{\"a\":1} {}", "{a:1}",
                           "{\"a\":01}", "{\"a\":tru}"})
    EXPECT_FALSE(IsJsonObject(text)) << text;
  EXPECT_TRUE(IsJsonObject(R"( {"a": [1, -2.5e3, true, null, {"b": "\u00e9"}]} )"));
}

}  // namespace
