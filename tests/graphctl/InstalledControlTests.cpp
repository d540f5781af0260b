// Linking the installed control is all a program does to find it: nothing
// here registers it or names it beyond its class id.
#include <gtest/gtest.h>

#include "platform/ole/ClassRegistry.h"
#include "platform/ui/HostedControl.h"

namespace {

TEST(InstalledGraphControl, IsFoundByItsClassIdBeforeAnythingRegistersIt) {
  CLSID clsid;
  ASSERT_EQ(GuidFromString("{1172D86F-D82A-4254-A3B4-C2586196DC2D}", &clsid), S_OK);
  IHostedControl* control = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IHostedControl,
                             reinterpret_cast<void**>(&control)),
            S_OK);
  EXPECT_EQ(control->Release(), 0u);
}

}  // namespace
