#include "platform/kernel/Handle.h"

#include <unistd.h>

#include "platform/kernel/KernelObject.h"
#include "platform/kernel/LastError.h"

namespace kernel {
namespace {

class FileObject final : public KernelObject {
 public:
  explicit FileObject(int fd) : m_fd(fd) {}
  ~FileObject() override { ::close(m_fd); }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  int Fd() const { return m_fd; }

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
