// Interface holders in their three modes, on the attaching thread, on other
// threads with and without the object layer initialised, and when they go.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "graph/CountedUnknown.h"
#include "graph/GcExceptions.h"
#include "graph/GcGlobalInterfacePointer.h"
#include "graph/GcInterface.h"
#include "graph/ThrownMessage.h"
#include "platform/ole/ComInit.h"
#include "platform/ole/Dispatch.h"

namespace {

using GC::CGcInterface;
using GC::CGcOleException;

const std::string kWrongThread =
    "The application called an interface that was marshalled for a different thread.\n";
const std::string kNoCom = "Catastrophic failure.\nCOM is not initialized in this thread.";

// Runs work on a new thread, with the object layer initialised or not.
void OnOtherThread(bool com, const std::function<void()>& work) {
  std::thread([&] {
    if (com) CoInitialize(nullptr);
    work();
    if (com) CoUninitialize();
  }).join();
}

class InterfaceHolder : public ::testing::Test {
 protected:
  void SetUp() override { CoInitialize(nullptr); }
  void TearDown() override {
    CoUninitialize();
    EXPECT_EQ(object.refs, 1u) << "references left behind";
  }
  CountedUnknown object;
};

TEST_F(InterfaceHolder, EachModeOnTheAttachingThread) {
  struct Case {
    int mode;
    ULONG heldReferences;    // taken by the holder itself
    bool tableReference;     // the attaching thread gets a new reference
  };
  for (const Case& c : {Case{0, 1, false}, Case{1, 1, true}, Case{2, 2, false}}) {
    SCOPED_TRACE(c.mode);
    {
      CGcInterface holder(&object, IID_ITestHeld, c.mode, false);
      EXPECT_EQ(holder.GetMode(), c.mode);
      EXPECT_EQ(object.refs, 1 + c.heldReferences);
      bool mustRelease = !c.tableReference;
      IUnknown* p = holder.GetInterface(false, &mustRelease);
      EXPECT_EQ(p, &object);
      EXPECT_EQ(mustRelease, c.tableReference);
      if (mustRelease) p->Release();
      p = holder.GetInterface(true, &mustRelease);
      EXPECT_TRUE(mustRelease);
      p->Release();
      EXPECT_EQ(object.refs, 1 + c.heldReferences);
    }
    EXPECT_EQ(object.refs, 1u);
  }
}

TEST_F(InterfaceHolder, AdoptTakesOverTheCallersReference) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    object.AddRef();  // the reference the holder adopts
    {
      CGcInterface holder(&object, IID_ITestHeld, mode, true);
      EXPECT_EQ(object.refs, mode == 2 ? 3u : 2u);
    }
    EXPECT_EQ(object.refs, 1u);
  }
}

TEST_F(InterfaceHolder, OtherThreadsGetTheirOwnPointerOrAClearFailure) {
  struct Case {
    int mode;
    bool com;
    std::string failure;  // empty: a new reference from the table
  };
  const std::vector<Case> cases = {
      {0, true, kWrongThread}, {0, false, kWrongThread}, {1, true, ""},
      {1, false, kNoCom},      {2, true, ""},            {2, false, kNoCom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.com ? " with" : " without") << " COM");
    CGcInterface holder(&object, IID_ITestHeld, c.mode, false);
    const ULONG held = object.refs;
    OnOtherThread(c.com, [&] {
      if (c.failure.empty()) {
        bool mustRelease = false;
        IUnknown* p = holder.GetInterface(false, &mustRelease);
        EXPECT_EQ(p, &object);
        EXPECT_TRUE(mustRelease);
        EXPECT_EQ(object.refs, held + 1);
        p->Release();
      } else {
        EXPECT_EQ(ThrownMessage<CGcOleException>([&] { holder.GetInterface(false); }), c.failure);
      }
    });
    EXPECT_EQ(object.refs, held);
  }
}

TEST_F(InterfaceHolder, ANullPointerIsRefusedBeforeAnythingIsLetGo) {
  CGcInterface holder(&object, IID_ITestHeld, 2, false);
  EXPECT_EQ(ThrownMessage<CGcOleException>([&] { holder.Attach(nullptr, IID_ITestHeld, 2, false); }),
            "Invalid pointer.\n");
  EXPECT_EQ(holder.GetInterface(false), &object);  // still held
  holder.Detach();
  EXPECT_EQ(holder.GetInterface(false), nullptr);
  EXPECT_EQ(holder.GetMode(), 0);
  EXPECT_EQ(object.refs, 1u);
  // Reused after a detach: the table registration is made again.
  holder.Attach(&object, IID_ITestHeld, 1, false);
  EXPECT_EQ(holder.GetMode(), 1);
}

TEST_F(InterfaceHolder, AttachQueriedReportsInsteadOfRaising) {
  CGcInterface holder;
  EXCEPINFO error;
  // {00000000-0000-0000-0000-0000000000AB}: an id the object does not answer
  const IID missing = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0xAB}};
  EXPECT_FALSE(holder.AttachQueried(&object, missing, &error, 2));
  EXPECT_EQ(error.scode, E_NOINTERFACE);
  EXPECT_FALSE(holder.AttachQueried(nullptr, IID_ITestHeld, &error, 2));
  EXPECT_EQ(error.scode, E_POINTER);
  EXPECT_EQ(object.refs, 1u);

  // A table failure inside the attach comes back as its code, nothing held.
  OnOtherThread(false, [&] {
    CGcInterface elsewhere;
    EXPECT_FALSE(elsewhere.AttachQueried(&object, IID_ITestHeld, &error, 1));
    EXPECT_EQ(error.scode, E_UNEXPECTED);
  });
  EXPECT_EQ(object.refs, 1u);

  ASSERT_TRUE(holder.AttachQueried(&object, IID_ITestHeld, &error, 2));
  EXPECT_EQ(object.refs, 3u);  // the queried reference adopted: table and direct pointer
}

TEST_F(InterfaceHolder, AFailureInADestructorStaysInside) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Mode 0 let go on a foreign thread: the release is refused, silently.
  auto* direct = new CGcInterface(&object, IID_ITestHeld, 0, false);
  OnOtherThread(true, [&] { EXPECT_NO_THROW(delete direct); });
  EXPECT_EQ(object.refs, 2u);  // the reference could not be released there
  object.Release();

  // Mode 1 revoked on a thread without the object layer: refused, silently.
  auto* global = new GC::CGcGlobalInterfacePointer(&object, IID_ITestHeld, false);
  OnOtherThread(false, [&] { EXPECT_NO_THROW(delete global); });
  EXPECT_EQ(object.refs, 2u);
  object.Release();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(InterfaceHolder, CheckThreadBindsModeZeroToItsThread) {
  CGcInterface holder(&object, IID_ITestHeld, 0, false);
  EXPECT_NO_THROW(holder.CheckThread());
  OnOtherThread(true, [&] {
    EXPECT_EQ(ThrownMessage<CGcOleException>([&] { holder.CheckThread(); }), kWrongThread);
    EXPECT_EQ(ThrownMessage<CGcOleException>([&] { holder.Detach(); }), kWrongThread);
  });
}

}  // namespace
