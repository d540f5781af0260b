#pragma once
// The object layer's per-thread initialisation. Each CoInitialize is matched
// by one CoUninitialize; the thread counts as initialised while more calls to
// the first were made than to the second. Calls that need an initialised
// thread (the global interface table) fail on others.
#include "platform/kernel/Types.h"
#include "platform/ole/HResult.h"

// S_OK for the first call on a thread, S_FALSE for further ones.
HRESULT CoInitialize(LPVOID reserved);
// Undoes one CoInitialize; an extra call does nothing.
void CoUninitialize();

// Whether the calling thread is initialised now.
bool CoIsThreadInitialized();
