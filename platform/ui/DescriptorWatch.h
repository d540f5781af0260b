#pragma once
// A descriptor that a window's thread watches in its own event loop: when
// it becomes readable, the window gets `message` (wParam: the descriptor),
// as sockets tell a window of their events. Nothing polls; the kernel wakes
// the loop. Window thread only; the watch ends with the window or with
// UnwatchDescriptor.
#include "platform/ui/WinDefs.h"

BOOL WatchDescriptor(HWND hwnd, int fd, UINT message);
void UnwatchDescriptor(HWND hwnd, int fd);
