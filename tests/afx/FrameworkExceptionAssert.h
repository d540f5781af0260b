#pragma once
// Asserts that an action throws the framework exception Expected* (caught as
// CException* and deleted, so a wrong type neither escapes nor leaks).
#include <gtest/gtest.h>

#include "platform/afx/Exception.h"

template <class Expected, class Action>
testing::AssertionResult ThrowsFrameworkException(Action action) {
  try {
    action();
  } catch (CException* e) {
    const bool expected = dynamic_cast<Expected*>(e) != nullptr;
    e->Delete();
    if (expected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "a different framework exception was thrown";
  }
  return testing::AssertionFailure() << "nothing was thrown";
}
