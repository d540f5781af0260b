// The main of the tests that need widgets: one QApplication for the whole
// run (offscreen, as CMake sets it), then every test.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/ui/QtBridge.h"
#include "platform/ui/SendQueue.h"

#include <cstdlib>

int main(int argc, char** argv) {
  // Test discovery runs the binary without the test environment: without a
  // display, widgets are drawn offscreen.
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureRuntimeDirectory();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  ui::BecomeWindowThread();
  return RUN_ALL_TESTS();
}
