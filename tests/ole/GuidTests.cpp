// Class ids in their braced text form.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ole/Guid.h"
#include "platform/ole/Unknown.h"

namespace {

// Parsing accepts lowercase hex while formatting writes uppercase, as the expected text shows;
// formatting then parsing gives back the same GUID.
TEST(Guid, TextRoundTripsInEitherCase) {
  GUID parsed{};
  ASSERT_EQ(GuidFromString("{00020400-0000-0000-c000-000000000046}", &parsed), S_OK);
  EXPECT_EQ(parsed, IID_IDispatch);
  EXPECT_FALSE(parsed == IID_IUnknown);

  const GUID sample = {0x0123ABCDu, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
  // The +1 leaves room for the terminator, since GUID_TEXT_LENGTH is the length of the
  // 38-character braced text.
  char text[GUID_TEXT_LENGTH + 1];
  GuidToString(sample, text);
  EXPECT_STREQ(text, "{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  GUID back{};
  ASSERT_EQ(GuidFromString(text, &back), S_OK);
  EXPECT_TRUE(IsEqualGUID(back, sample));
}

TEST(Guid, MalformedTextIsRefusedAndLeavesTheIdAlone) {
  const std::vector<const char*> bad = {
      nullptr,
      "",
      "{0123ABCD-4567-89EF-FEDC-BA987654321}",    // one digit short
      "{0123ABCD-4567-89EF-FEDC-BA98765432100}",  // one digit too many
      "0123ABCD-4567-89EF-FEDC-BA9876543210",     // no braces
      "{0123ABCD-4567-89EF-FEDCBA9876543210-}",   // dash moved
      "{0123ABCG-4567-89EF-FEDC-BA9876543210}",   // not hex
      "{0123ABCD-4567-89EF-FEDC-BA9876543210} ",  // trailing text
      "{0123ABCD-4567",                           // cut short
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text ? text : "(null)");
    // Each case starts from IID_IUnknown, so the check below shows that a refused parse wrote
    // nothing, not even a partial value.
    GUID guid = IID_IUnknown;
    EXPECT_EQ(GuidFromString(text, &guid), E_INVALIDARG);
    EXPECT_EQ(guid, IID_IUnknown);
  }
}

}  // namespace
