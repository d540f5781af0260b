// The framework's exceptions: thrown by pointer, freed by Delete() only when
// they auto-delete, and their message texts cut to the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/Exception.h"
#include "platform/afx/OleException.h"
#include "platform/ole/HResult.h"

namespace {

// Reports its destruction, so Delete() can be watched without leaking.
class Probe : public CException {
 public:
  // The flag lives outside the probe and only the destructor sets it, so the test can tell whether
  // Delete() destroyed the object; autoDelete goes straight to the CException base.
  Probe(bool* destroyed, BOOL autoDelete) : CException(autoDelete), m_destroyed(destroyed) {}
  ~Probe() override { *m_destroyed = true; }

 private:
  bool* m_destroyed;
};

// A heap probe built with autoDelete TRUE must be destroyed by Delete(). One built with FALSE must
// survive Delete() until a plain delete, which also keeps the run free of leaks.
TEST(CException, DeleteFreesOnlyAutoDeletingExceptions) {
  bool destroyed = false;
  (new Probe(&destroyed, TRUE))->Delete();
  EXPECT_TRUE(destroyed);

  destroyed = false;
  auto* kept = new Probe(&destroyed, FALSE);
  kept->Delete();
  EXPECT_FALSE(destroyed);
  delete kept;
  EXPECT_TRUE(destroyed);
}

TEST(CException, ThrowFunctionsThrowHeapObjectsByPointer) {
  try {
    AfxThrowInvalidArgException();
  } catch (CInvalidArgException* e) {
    EXPECT_TRUE(e->m_bAutoDelete);
    e->Delete();  // the leak check fails the run if this does not free it
  }
  try {
    AfxThrowUserException();
  } catch (CException* e) {
    EXPECT_NE(dynamic_cast<CUserException*>(e), nullptr);
    e->Delete();
  }
  try {
    AfxThrowOleException(DISP_E_TYPEMISMATCH);
  } catch (COleException* e) {
    EXPECT_EQ(e->m_sc, DISP_E_TYPEMISMATCH);
    e->Delete();
  }
}

// Both throws must hand over the same object. Calling Delete() twice on it shows that repeated
// Delete() is harmless while m_bAutoDelete is FALSE. Reading the message afterwards proves the
// object was not freed.
TEST(CException, OutOfMemoryIsOnePreallocatedObjectThatDeleteLeavesAlone) {
  CException* first = nullptr;
  CException* second = nullptr;
  try {
    AfxThrowMemoryException();
  } catch (CMemoryException* e) {
    first = e;
    e->Delete();
    e->Delete();
  }
  try {
    AfxThrowMemoryException();
  } catch (CException* e) {
    second = e;
    e->Delete();
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_FALSE(first->m_bAutoDelete);
  // 32 bytes are enough for the 14 characters of "Out of memory." plus the terminating zero.
  char text[32];
  EXPECT_TRUE(first->GetErrorMessage(text, sizeof text));  // still intact after Delete
  EXPECT_STREQ(text, "Out of memory.");
}

// Each case gives the buffer size in chars, including the terminator. "Encountered an improper
// argument." has 33 characters, so 34 fits it whole, 33 drops the period, 12 keeps the 11
// characters of "Encountered", 1 leaves only the terminator, and 0 writes nothing and returns
// FALSE.
TEST(CException, ErrorMessagesAreCutToTheBuffer) {
  struct Case {
    const char* name;
    const CException* exception;
    UINT maxChars;
    BOOL result;
    const char* text;  // null: buffer untouched
  };
  const CInvalidArgException invalid(FALSE);
  const CMemoryException memory(FALSE);
  const CUserException user(FALSE);
  const CSimpleException counter("Z\xC3\xA4hler", FALSE);  // the 2-byte character must not be cut in half
  const COleException ole(DISP_E_OVERFLOW, FALSE);
  // In the UTF-8 cases, 3 chars leave room for two bytes, which would split the 2-byte character
  // after its first byte, so only "Z" is kept. 4 chars leave room for "Z" and the whole character.
  const std::vector<Case> cases = {
      {"invalid, room", &invalid, 64, TRUE, "Encountered an improper argument."},
      {"invalid, exact", &invalid, 34, TRUE, "Encountered an improper argument."},
      {"invalid, one short", &invalid, 33, TRUE, "Encountered an improper argument"},
      {"invalid, 12", &invalid, 12, TRUE, "Encountered"},
      {"invalid, 1", &invalid, 1, TRUE, ""},
      {"invalid, 0", &invalid, 0, FALSE, nullptr},
      {"memory", &memory, 64, TRUE, "Out of memory."},
      {"user", &user, 64, FALSE, ""},
      {"utf-8, 3", &counter, 3, TRUE, "Z"},
      {"utf-8, 4", &counter, 4, TRUE, "Z\xC3\xA4"},
      {"ole", &ole, 64, TRUE, HResultMessageText(DISP_E_OVERFLOW)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[64];
    // Filling with '#' shows whether the buffer was touched at all in the size-0 case, and makes a
    // missing terminator run into the fill instead of into a lucky zero.
    std::memset(buffer, '#', sizeof buffer);
    // Starting the help id at 99 proves that GetErrorMessage writes 0 to it in every case, even
    // the size-0 case.
    UINT help = 99;
    EXPECT_EQ(c.exception->GetErrorMessage(buffer, c.maxChars, &help), c.result);
    EXPECT_EQ(help, 0u);
    if (c.text != nullptr) {
      EXPECT_STREQ(buffer, c.text);
    } else {
      EXPECT_EQ(buffer[0], '#');
    }
  }
}

}  // namespace
