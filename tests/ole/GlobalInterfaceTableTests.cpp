// Per-thread initialisation and the global interface table: a pointer
// registered on one thread is fetched as a new reference on another, and
// nothing works on a thread that is not initialised.
#include <gtest/gtest.h>

#include <thread>

#include "ole/CountedObject.h"
#include "platform/ole/ClassRegistry.h"
#include "platform/ole/ComInit.h"
#include "platform/ole/GlobalInterfaceTable.h"

namespace {

// Creates the table object through CoCreateInstance; the caller owns the reference. EXPECT rather
// than ASSERT lets a failure return nullptr for the caller to check.
IGlobalInterfaceTable* Table() {
  IGlobalInterfaceTable* table = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                             reinterpret_cast<void**>(&table)),
            S_OK);
  return table;
}

// The first CoInitialize on a thread gives S_OK and repeats give S_FALSE. Each call needs its own
// CoUninitialize, so two inits need two uninits before the thread reads as uninitialised.
TEST(ComInit, CountedPerThread) {
  EXPECT_FALSE(CoIsThreadInitialized());
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  std::thread([] { EXPECT_FALSE(CoIsThreadInitialized()); }).join();
  CoUninitialize();
  EXPECT_TRUE(CoIsThreadInitialized());
  CoUninitialize();
  EXPECT_FALSE(CoIsThreadInitialized());
  CoUninitialize();  // one too many: harmless
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

TEST(GlobalInterfaceTable, RegisteredOnOneThreadFetchedOnAnother) {
  CoInitialize(nullptr);
  IGlobalInterfaceTable* table = Table();
  ASSERT_NE(table, nullptr);
  CountedObject object;
  DWORD cookie = 0;
  ASSERT_EQ(table->RegisterInterfaceInGlobal(&object, IID_IDispatch, &cookie), S_OK);
  // Registration took one reference, 1 to 2, which the table holds until revoke brings it back to
  // 1.
  EXPECT_EQ(object.refs, 2u);

  std::thread([&] {
    void* fetched = nullptr;
    // Before this thread calls CoInitialize, fetch and revoke are both refused with E_UNEXPECTED,
    // and the out pointer stays null.
    EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IDispatch, &fetched), E_UNEXPECTED);
    EXPECT_EQ(fetched, nullptr);
    EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_UNEXPECTED);
    CoInitialize(nullptr);
    ASSERT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IDispatch, &fetched), S_OK);
    EXPECT_EQ(fetched, static_cast<IDispatch*>(&object));
    // The fetch hands out a new reference, 2 to 3, released straight away.
    EXPECT_EQ(object.refs, 3u);
    static_cast<IDispatch*>(fetched)->Release();
    // The cookie was registered for IID_IDispatch, and asking for IID_IUnknown through it is
    // refused.
    EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IUnknown, &fetched), E_NOINTERFACE);
    CoUninitialize();
  }).join();

  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), S_OK);
  EXPECT_EQ(object.refs, 1u);
  void* fetched = nullptr;
  // Once revoked, the cookie is unknown, so a fetch or a second revoke gives E_INVALIDARG.
  EXPECT_EQ(table->GetInterfaceFromGlobal(cookie, IID_IDispatch, &fetched), E_INVALIDARG);
  EXPECT_EQ(table->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
  EXPECT_EQ(table->RegisterInterfaceInGlobal(nullptr, IID_IDispatch, &cookie), E_INVALIDARG);
  table->Release();
  CoUninitialize();
}

}  // namespace
