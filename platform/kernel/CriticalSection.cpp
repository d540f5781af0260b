/*
 * Each CRITICAL_SECTION points at a heap std::recursive_mutex that InitializeCriticalSection
 * creates and DeleteCriticalSection frees. The other calls need it initialised and not yet
 * deleted.
 */
#include "platform/kernel/CriticalSection.h"

#include <mutex>

namespace {
std::recursive_mutex* Impl(CRITICAL_SECTION* cs) { return static_cast<std::recursive_mutex*>(cs->impl); }
}  // namespace

void InitializeCriticalSection(CRITICAL_SECTION* cs) { cs->impl = new std::recursive_mutex; }
void EnterCriticalSection(CRITICAL_SECTION* cs) { Impl(cs)->lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return Impl(cs)->try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { Impl(cs)->unlock(); }

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  delete Impl(cs);
  cs->impl = nullptr;
}
