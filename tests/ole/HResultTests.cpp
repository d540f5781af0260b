// HRESULT helpers and message texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/kernel/LastError.h"
#include "platform/ole/HResult.h"

namespace {

TEST(HResult, LastErrorCodesWrapIntoFacilitySeven) {
  struct Case {
    DWORD code;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {ERROR_SUCCESS, S_OK},
      {ERROR_ACCESS_DENIED, MakeHResult(0x80070005u)},
      {ERROR_INVALID_PARAMETER, E_INVALIDARG},
      {ERROR_OUTOFMEMORY, E_OUTOFMEMORY},
      {static_cast<DWORD>(E_FAIL), E_FAIL},  // already an HRESULT: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(HRESULT_FROM_WIN32(c.code), c.expected);
  }
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(DISP_E_TYPEMISMATCH));
  EXPECT_EQ(HRESULT_CODE(HRESULT_FROM_WIN32(ERROR_TIMEOUT)), ERROR_TIMEOUT);
}

TEST(HResult, EveryCodeHasAText) {
  // The layer's own codes read from its table; wrapped last-error codes read
  // as the kernel words them; anything else gets a generic text, never null.
  EXPECT_STREQ(HResultMessageText(DISP_E_TYPEMISMATCH), "Type mismatch.");
  EXPECT_STREQ(HResultMessageText(DISP_E_OVERFLOW), "Out of present range.");
  EXPECT_STREQ(HResultMessageText(E_INVALIDARG), SystemMessageText(ERROR_INVALID_PARAMETER));
  EXPECT_STREQ(HResultMessageText(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), SystemMessageText(ERROR_ACCESS_DENIED));
  const char* unknown = HResultMessageText(MakeHResult(0x8BAD0001u));
  ASSERT_NE(unknown, nullptr);
  EXPECT_GT(std::strlen(unknown), 0u);
  for (HRESULT hr : {E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, DISP_E_BADVARTYPE, DISP_E_EXCEPTION,
                     DISP_E_MEMBERNOTFOUND, DISP_E_BADINDEX, CO_E_NOTINITIALIZED, REGDB_E_CLASSNOTREG}) {
    SCOPED_TRACE(hr);
    EXPECT_STRNE(HResultMessageText(hr), unknown);
  }
}

}  // namespace
