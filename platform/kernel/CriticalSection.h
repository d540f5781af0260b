#pragma once
// Critical sections: recursive locks for short sections of one process. They
// do not serve sent messages while they wait; hold them only briefly.
#include "platform/kernel/Types.h"

struct CRITICAL_SECTION {
  void* impl = nullptr;
};

void InitializeCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
