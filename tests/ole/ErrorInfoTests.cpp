// Error information per thread: a failing callee leaves a description, the
// caller takes it once.
#include <gtest/gtest.h>

#include <thread>

#include "platform/ole/ErrorInfo.h"

namespace {

// Builds a record with the given description and the source "graph". The creator's reference is
// dropped, so the returned IErrorInfo carries one reference that the caller must release.
IErrorInfo* MakeRecord(const char* description) {
  ICreateErrorInfo* create = nullptr;
  EXPECT_EQ(CreateErrorInfo(&create), S_OK);
  // The BSTR is freed right after SetDescription, so the later reads depend on the record having
  // kept its own copy of the text.
  BSTR text = BstrFromUtf8(description);
  create->SetDescription(text);
  create->SetSource(u"graph");
  SysFreeString(text);
  IErrorInfo* record = nullptr;
  EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&record)), S_OK);
  create->Release();
  return record;
}

// GetDescription hands out a BSTR the caller owns; it is converted to UTF-8 and freed here.
std::string DescriptionOf(IErrorInfo* record) {
  BSTR text = nullptr;
  EXPECT_EQ(record->GetDescription(&text), S_OK);
  std::string result = Utf8FromBstr(text);
  SysFreeString(text);
  return result;
}

TEST(ErrorInfo, TakenOnceByTheThreadThatSetIt) {
  // The non-ASCII letter checks that the description survives the trip from UTF-8 to BSTR and back
  // unchanged.
  IErrorInfo* record = MakeRecord("Index out of range: ü");
  ASSERT_EQ(SetErrorInfo(0, record), S_OK);
  record->Release();  // the thread holds its own reference now

  // Another thread sees nothing of it.
  HRESULT elsewhere = S_OK;
  std::thread([&] {
    // Starting from a non-null dummy shows that GetErrorInfo writes nullptr when the thread has
    // nothing to give.
    IErrorInfo* none = reinterpret_cast<IErrorInfo*>(1);
    elsewhere = GetErrorInfo(0, &none);
    EXPECT_EQ(none, nullptr);
  }).join();
  EXPECT_EQ(elsewhere, S_FALSE);

  IErrorInfo* taken = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(DescriptionOf(taken), "Index out of range: ü");
  BSTR source = nullptr;
  taken->GetSource(&source);
  EXPECT_EQ(Utf8FromBstr(source), "graph");
  SysFreeString(source);
  BSTR help = nullptr;
  EXPECT_EQ(taken->GetHelpFile(&help), S_OK);  // never set: an empty text
  EXPECT_EQ(SysStringLen(help), 0u);
  SysFreeString(help);
  taken->Release();

  // Taking the record cleared it, so a second take gets S_FALSE and a null pointer.
  IErrorInfo* again = reinterpret_cast<IErrorInfo*>(1);
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);
  EXPECT_EQ(again, nullptr);
}

TEST(ErrorInfo, ANewRecordReplacesTheOldAndNullClears) {
  IErrorInfo* first = MakeRecord("first");
  IErrorInfo* second = MakeRecord("second");
  SetErrorInfo(0, first);
  first->Release();
  // Each SetErrorInfo keeps its own reference, which is why the local one is released at once;
  // setting second drops first unseen.
  SetErrorInfo(0, second);
  second->Release();
  IErrorInfo* taken = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &taken), S_OK);
  EXPECT_EQ(DescriptionOf(taken), "second");
  taken->Release();

  IErrorInfo* third = MakeRecord("third");
  SetErrorInfo(0, third);
  third->Release();
  // Setting null clears the pending record, so the next take finds nothing.
  EXPECT_EQ(SetErrorInfo(0, nullptr), S_OK);
  EXPECT_EQ(GetErrorInfo(0, &taken), S_FALSE);

  // The reserved first argument must be zero, and the out pointer must not be null.
  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, ARecordLeftOnAThreadGoesWithIt) {
  // Left set when its thread ends: released then, which asan would flag if not.
  std::thread([] {
    IErrorInfo* record = MakeRecord("left behind");
    SetErrorInfo(0, record);
    record->Release();
  }).join();
}

}  // namespace
