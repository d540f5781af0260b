/*
 * Keeps a per-thread nesting count of CoInitialize calls that CoUninitialize never takes below
 * zero.
 */
#include "platform/ole/ComInit.h"

namespace {
thread_local unsigned t_initCount = 0;
}  // namespace

HRESULT CoInitialize(LPVOID /*reserved*/) { return t_initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_initCount > 0) --t_initCount;
}

bool CoIsThreadInitialized() { return t_initCount > 0; }
