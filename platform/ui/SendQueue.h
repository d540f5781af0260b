#pragma once
// Calls that other threads make into a window thread, served in order by that
// thread: in its Qt event loop (nested modal loops included) and inside every
// wait it makes in the kernel layer, so that neither side of a synchronous
// send can block the other for ever.
#include <functional>

#include "platform/kernel/Types.h"
#include "platform/ui/WinDefs.h"

namespace ui {

// Makes the calling thread a window thread (once); needs a QApplication.
void BecomeWindowThread();

// Runs work on the given window thread and waits for its result. Returns
// `whenGone` if that thread has stopped serving (it has ended).
LRESULT CallOnThread(DWORD threadId, std::function<LRESULT()> work, LRESULT whenGone = 0);

// Serves every call queued for the calling thread now.
void ServePendingCalls();

}  // namespace ui
