#pragma once
// Messages posted to windows (PostMessage, declared with the other window
// functions in Window.h): queued in the window thread's Qt event queue and
// delivered from its event loop, nested modal loops included, through the
// window's procedure, in the order they were posted. The poster never waits.
#include <cstddef>

namespace ui {

// How many posted messages a window thread may have waiting. Past that the
// thread is not taking them, and piling up more would only eat memory:
// PostMessage refuses with ERROR_NOT_ENOUGH_QUOTA until the queue drains.
constexpr std::size_t kPostedMessageQuota = 10000;

// Lets the calling window thread receive posted messages (once). Windows are
// made only on threads that called it; CreateRecord does.
void ReceivePostedMessages();

}  // namespace ui
