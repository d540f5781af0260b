// The graph component's exceptions: their messages, how they are copied
// out, and the functions that turn failure codes into them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "graph/GcExceptions.h"
#include "graph/GcTrace.h"
#include "graph/ThrownMessage.h"
#include "graph/Version.h"
#include "platform/afx/OleDispatchException.h"
#include "platform/kernel/LastError.h"
#include "platform/ole/ErrorInfo.h"

namespace {

using namespace GC;

// Each case runs a throwing lambda through ThrownMessage and compares the caught exception's text;
// through ThrowOleException, the code's system text is followed by a newline and then the context,
// so an empty context leaves a trailing newline.
TEST(GcExceptions, MessagesOfTheFamily) {
  struct Case {
    std::string actual;
    std::string expected;
  };
  // The DWORD case uses the largest value, so it must print unsigned as 4294967295, not as -1.
  const std::vector<Case> cases = {
      {ThrownMessage<CGcException>([] { throw new CGcObjectNotInUsableStateException("CGcAxis"); }),
       "CGcAxis instance is in an unusable state."},
      {ThrownMessage<CGcException>([] { throw new CGcControlVersionException("6.0"); }),
       "The ActiveX control is an invalid version.\nExpected version: 6.0"},
      {ThrownMessage<CGcException>([] { throw new CGcControlVersionException("6.0", "5.99"); }),
       "The ActiveX control is an invalid version.\nExpected version: 6.0\nFound version: 5.99"},
      {ThrownMessage<CGcException>([] { throw new CGcExceptionT<DWORD>(4294967295u); }),
       "Exception generated: error code = 4294967295"},
      {ThrownMessage<CGcOleException>([] { ThrowOleException(E_POINTER, ""); }), "Invalid pointer.\n"},
      {ThrownMessage<CGcOleException>([] { ThrowOleException(RPC_E_WRONG_THREAD, "context"); }),
       "The application called an interface that was marshalled for a different thread.\ncontext"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(GcExceptions, SystemExceptionTakesTheLastErrorOnlyWhenAsked) {
  // Set before construction, because the 0xFFFFFFFF code asks the constructor to take the thread's
  // last error at that moment; any other code is kept as given.
  SetLastError(ERROR_ACCESS_DENIED);
  CGcSystemException fromLast(0xFFFFFFFFu, FALSE);
  EXPECT_EQ(fromLast.m_code, ERROR_ACCESS_DENIED);
  CGcSystemException given(ERROR_INVALID_HANDLE, FALSE);
  EXPECT_EQ(given.m_code, ERROR_INVALID_HANDLE);
  char text[256];
  // The message is the system's text for the code with a newline appended.
  ASSERT_TRUE(given.GetErrorMessage(text, sizeof text));
  EXPECT_EQ(std::string(text), std::string(SystemMessageText(ERROR_INVALID_HANDLE)) + "\n");

  // ThrowLastSystemError reads the last error when called, so it is set immediately before.
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(ThrownMessage<CGcSystemException>([] { ThrowLastSystemError(); }),
            std::string(SystemMessageText(ERROR_INVALID_WINDOW_HANDLE)) + "\n");
}

TEST(GcExceptions, MessageCopyIsCutSafelyAndStillReportsText) {
  CGcObjectNotInUsableStateException e("CGcPlötš", FALSE);  // multibyte characters in the way
  struct Case {
    UINT max;
    std::string expected;
  };
  // Room for max-1 bytes plus a terminator, with no multibyte character split: max 7 leaves 6
  // bytes, "CGcPl" is 5 and "ö" needs 2 more, so the copy stops at 5; max 8 fits both bytes of
  // "ö".
  for (const Case& c : {Case{1, ""}, Case{5, "CGcP"}, Case{7, "CGcPl"}, Case{8, "CGcPl\xC3\xB6"}}) {
    SCOPED_TRACE(c.max);
    char buffer[16];
    // Filled with 'x' so the comparison passes only if a terminator was written where the copy
    // ends.
    std::memset(buffer, 'x', sizeof buffer);
    // True even when max 1 leaves nothing copied: the result reports that the exception has text.
    EXPECT_TRUE(e.GetErrorMessage(buffer, c.max));
    EXPECT_EQ(std::string(buffer), c.expected);
  }
  // An exception with no text reports false but still empties the buffer.
  CGcException empty(FALSE);
  char buffer[4] = "abc";
  EXPECT_FALSE(empty.GetErrorMessage(buffer, sizeof buffer));
  EXPECT_EQ(std::string(buffer), "");
}

TEST(GcExceptions, CheckHResultCarriesTheCallersErrorDescription) {
  EXPECT_NO_THROW(CheckHResult(S_OK));
  // S_FALSE is a success code, so only failures throw.
  EXPECT_NO_THROW(CheckHResult(S_FALSE));

  ICreateErrorInfo* create = nullptr;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetDescription(u"Plot index 7 is out of range (1 to 1).");
  IErrorInfo* info = nullptr;
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  create->Release();
  // Puts a description on this thread as a failing call would; the thread's slot keeps its own
  // reference, so the local one is released.
  SetErrorInfo(0, info);
  info->Release();
  EXPECT_EQ(ThrownMessage<COleDispatchException>([] { CheckHResult(DISP_E_BADINDEX); }),
            "Plot index 7 is out of range (1 to 1).");
  // Taken by the first check: the next failure has no description.
  EXPECT_EQ(ThrownMessage<COleDispatchException>([] { CheckHResult(E_FAIL); }), "");
}

// Each dotted part is read as atol would: "6.0 beta" is 6.0, "beta" and "" are 0, "-6.0" is -6, "
// 7" is 7, and a fifth part is ignored.
TEST(GcVersion, ReadsAndOrdersAsAtolWould) {
  struct Case {
    const char* found;
    bool lowerThanSix;
  };
  const std::vector<Case> cases = {
      {"6.0", false},     {"6", false},        {"6.0.0.0", false}, {"6.0 beta", false}, {"8.5.1.302", false},
      {"5.99", true},     {"5.9.9.9", true},   {"", true},         {"beta", true},      {" 7", false},
      {"-6.0", true},     {"6.0.0.0.9", false}, {"99999999999.0", false},
  };
  const CVersion six("6.0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    EXPECT_EQ(CVersion(c.found) < six, c.lowerThanSix);
  }
  const CVersion v("8.5.1.302");
  EXPECT_EQ(v.m_major, 8);
  EXPECT_EQ(v.m_minor, 5);
  EXPECT_EQ(v.m_build, 1);
  EXPECT_EQ(v.m_revision, 302);
  // Missing parts count as 0, so "6" equals "6.0" and neither is below the other.
  EXPECT_FALSE(six < CVersion("6"));
  EXPECT_FALSE(CVersion("6") < six);
}

// Eight threads ask for the instance at once; a single distinct address shows the category is made
// only once.
TEST(GcTrace, ConcurrentFirstUseMakesOneCategory) {
  std::vector<std::thread> threads;
  std::vector<const void*> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&seen, i] { seen[i] = &CGcDefaultTraceCategory::Instance(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<const void*>(seen.begin(), seen.end()).size(), 1u);
  // The default category writes nothing; it only has to take what it is given.
  CGcDefaultTraceCategory::Instance().Output({"Interface", 67, "f", 0, 0}, "%s", "text");
}

}  // namespace
