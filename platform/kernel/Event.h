#pragma once
// Events: manual-reset (stays signalled until reset) and auto-reset (one
// satisfied wait resets it). Each is backed by an eventfd, so a wait on events
// and on a device descriptor is one poll().
#include "platform/kernel/Types.h"

HANDLE CreateEvent(BOOL manualReset, BOOL initialState);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
