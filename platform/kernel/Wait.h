#pragma once
// Waiting for kernel objects, alone, together, or together with a file
// descriptor. Every wait is one poll() on eventfds and descriptors: no
// sleeping, no spinning.
#include "platform/kernel/Types.h"

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds);

// Waits until any of the objects is signalled (waitAll must be FALSE; waiting
// for all at once is refused with ERROR_INVALID_PARAMETER). When several are
// signalled, the lowest index wins.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// As WaitForMultipleObjects, and also ends when fd reports any of pollEvents
// (or an error or hang-up): the result is then WAIT_OBJECT_0 + count and
// *revents holds what poll() reported. The objects are looked at first.
DWORD WaitForObjectsOrFd(DWORD count, const HANDLE* handles, int fd, short pollEvents, short* revents,
                         DWORD milliseconds);

// A thread that owns windows installs a wait hook so that every wait it makes
// here also watches hookFd and, when it becomes readable, calls serve(context)
// and goes on waiting. That is how a window thread answers messages sent to it
// from other threads while it waits for them. Pass a null serve to remove it.
void SetThreadWaitHook(int hookFd, void (*serve)(void* context), void* context);
