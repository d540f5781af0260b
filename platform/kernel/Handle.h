#pragma once
// Handles and the operations every kernel object shares.
#include <cstddef>
#include <memory>

#include "platform/kernel/Types.h"

// Releases the handle's slot; the object itself lives on while a wait or a
// transfer that started before still uses it. FALSE with ERROR_INVALID_HANDLE
// for a handle that is not open.
BOOL CloseHandle(HANDLE h);

// A device handle owns a file descriptor. Closing the handle closes the
// device at once; operations still using the descriptor on other threads
// then find a dead descriptor (end of file, hung up, writes refused) under
// the same number, which is freed when the last of them has ended. So closing
// a device on one thread never hands another thread's read a different file.
HANDLE CreateFileHandle(int fd);

// Number of open handles in the process (for leak checks in tests).
std::size_t OpenHandleCount();

// The descriptor of a device handle, kept open for as long as this object
// lives (one read, one write, one wait). Fd() is -1, with ERROR_INVALID_HANDLE
// as the last error, when the handle is not an open device handle.
class CHandleFd {
 public:
  explicit CHandleFd(HANDLE h);
  int Fd() const { return m_fd; }

 private:
  std::shared_ptr<void> m_hold;
  int m_fd = -1;
};
