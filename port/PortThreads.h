#pragma once
// The process-wide registry through which every port thread is started and
// joined, so that a port can join a thread it knows only by its id.
#include "platform/kernel/Types.h"

struct _PTHREAD_T {
  HANDLE hThread;
  DWORD dwThreadId;
};

using PORTTHREADPROC = DWORD (*)(LPVOID port);

constexpr DWORD PORT_NO_THREAD = 0xFFFFFFFFu;

// Starts routine(port) at once and records it; PORT_NO_THREAD on failure.
DWORD StartPortThread(PORTTHREADPROC routine, LPVOID port);

// Waits without limit for the thread, stores its exit code, forgets it and
// closes its handle. An id that is not registered returns at once and leaves
// exitCode unwritten. Returns 0.
int JoinPortThread(DWORD threadId, DWORD* exitCode);

// Waits until event is signalled or the registered thread has ended (or is no
// longer registered): TRUE for the event, FALSE for the thread's end.
BOOL WaitEventOrPortThreadEnd(HANDLE event, DWORD threadId);

// Number of registered threads (for leak checks).
int PortThreadCount();
