// The driver's line-error counters, made up for one line: ptys keep none,
// and a real UART cannot be made to count a framing error on demand. The
// test program's own ioctl() stands in front of the C library's for that one
// request on that one line and passes every other call through.
#include <dlfcn.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdarg>

#include "port/PortFixtures.h"

namespace {

std::atomic<dev_t> g_line{0};
std::atomic<long> g_frameErrors{0};

using IoctlFn = int (*)(int, unsigned long, ...);

IoctlFn RealIoctl() {
  static const auto real = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
  return real;
}

bool IsFakedLine(int fd) {
  const dev_t line = g_line.load();
  struct stat st {};
  return line != 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == line;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (request == TIOCGICOUNT && arg && IsFakedLine(fd)) {
    auto* counters = static_cast<serial_icounter_struct*>(arg);
    *counters = {};
    counters->frame = static_cast<int>(g_frameErrors.load());
    return 0;
  }
  return RealIoctl()(fd, request, arg);
}

namespace port_test {

FakeLineErrors::FakeLineErrors(const std::string& linePath) {
  struct stat st {};
  if (::stat(linePath.c_str(), &st) != 0) throw std::runtime_error("stat " + linePath);
  g_frameErrors = 0;
  g_line = st.st_rdev;
}

FakeLineErrors::~FakeLineErrors() { g_line = 0; }

void FakeLineErrors::CountFramingError() { ++g_frameErrors; }

}  // namespace port_test
