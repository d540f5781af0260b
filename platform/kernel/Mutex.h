#pragma once
// Recursive mutex objects: the owning thread may lock again and must release
// as often as it locked. Waiting for one goes through the common waits, so a
// window thread blocked on a mutex still serves messages sent to it.
#include "platform/kernel/Types.h"

HANDLE CreateMutex(BOOL initialOwner);
// FALSE with ERROR_ACCESS_DENIED when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE mutex);
