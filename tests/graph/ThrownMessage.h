#pragma once
// The message of the framework exception an action throws, when it is of the
// expected class; otherwise a text that says what happened instead. The
// exception is deleted either way.
#include <string>

#include "platform/afx/Exception.h"

template <class Expected, class Action>
std::string ThrownMessage(Action action) {
  try {
    action();
  } catch (CException* e) {
    char text[1024];
    if (!e->GetErrorMessage(text, sizeof text)) text[0] = '\0';
    const bool expected = dynamic_cast<Expected*>(e) != nullptr;
    e->Delete();
    return expected ? std::string(text) : "<other exception: " + std::string(text) + ">";
  }
  return "<nothing thrown>";
}
