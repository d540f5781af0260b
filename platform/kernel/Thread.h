#pragma once
// Threads. A thread handle becomes signalled when the thread has ended, so it
// is waited for like any other object; its exit code stays readable afterwards.
#include "platform/kernel/Types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID param);

constexpr DWORD STILL_ACTIVE = 259;

// Starts routine(param) at once. Returns the thread's handle and stores its
// id; null with the last-error value set when no thread could be started.
HANDLE CreateThread(LPTHREAD_START_ROUTINE routine, LPVOID param, DWORD* threadId);

// A process-unique id for the calling thread (never 0 and never 0xFFFFFFFF;
// ids are not reused while the process runs).
DWORD GetCurrentThreadId();

// The exit code, or STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
