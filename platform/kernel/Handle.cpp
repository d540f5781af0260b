#include "platform/kernel/Handle.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/LastError.h"

namespace kernel {
namespace {

// The read end of a pipe whose write end is closed: it reads as the end of
// the file, polls as hung up, and refuses writes. Made once, kept for good.
int DeadDescriptor() {
  static const int dead = [] {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    ::close(ends[1]);
    return ends[0];
  }();
  return dead;
}

class FileObject final : public KernelObject {
 public:
  explicit FileObject(int fd) : m_fd(fd) {}
  ~FileObject() override { ::close(m_fd); }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  int Fd() const { return m_fd; }

  // The device is closed at once, even while operations on other threads
  // still hold the descriptor: its number is pointed at a dead descriptor,
  // so that they end instead of reaching the device (or a file opened later
  // under the same number), and it is freed when the last of them has left.
  void OnClose() override {
    const int dead = DeadDescriptor();
    if (dead >= 0) ::dup3(dead, m_fd, O_CLOEXEC);
  }

 private:
  const int m_fd;
};

}  // namespace
}  // namespace kernel

BOOL CloseHandle(HANDLE h) {
  kernel::ObjectRef object = kernel::RemoveObject(h);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->OnClose();
  return TRUE;
}

HANDLE CreateFileHandle(int fd) {
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = kernel::InsertObject(std::make_shared<kernel::FileObject>(fd));
  return h ? h : INVALID_HANDLE_VALUE;
}

std::size_t OpenHandleCount() { return kernel::CountObjects(); }

CHandleFd::CHandleFd(HANDLE h) {
  auto file = kernel::LookupAs<kernel::FileObject>(h);
  if (file) {
    m_fd = file->Fd();
    m_hold = std::move(file);
  }
}
