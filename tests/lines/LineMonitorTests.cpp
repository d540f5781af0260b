// Hot-plug through the monitor's descriptor: quiet when nothing happens, and
// a device event wakes it, counted only when it concerns a serial line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "lines/LineMonitor.h"
#include "lines/SerialLines.h"

namespace {

constexpr int kGenerousMs = 30000;

TEST(SerialLinesMonitor, AnIdleMonitorReportsNothingAtOnce) {
  LineMonitor monitor;
  ASSERT_GE(monitor.Fd(), 0) << monitor.Failure();
  EXPECT_FALSE(monitor.TakeChanges());
  EXPECT_FALSE(monitor.TakeChanges());
}

// A synthetic event as udev's own "trigger" makes it: the kernel sends it for
// a device that stays. A virtual console's event wakes the descriptor too but
// is no change of lines; a UART port's counts when the rule keeps the port.
// One monitor, one event at a time: each wait ends with the event just sent.
TEST(SerialLinesMonitor, ASyntheticEventCountsOnlyForALine) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make the kernel send a device event";
  const auto lines = FindSerialLines();
  struct Case {
    std::string device;
    bool counts;
  };
  std::vector<Case> cases = {{"tty1", false}};
  if (std::filesystem::exists("/sys/class/tty/ttyS0"))
    cases.push_back({"ttyS0", std::any_of(lines.begin(), lines.end(),
                                          [](const SerialLineInfo& l) { return l.devicePath == "/dev/ttyS0"; })});
  LineMonitor monitor;
  ASSERT_GE(monitor.Fd(), 0) << monitor.Failure();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    const std::string uevent = "/sys/class/tty/" + c.device + "/uevent";
    const int fd = ::open(uevent.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) GTEST_SKIP() << uevent << ": " << std::strerror(errno);
    const bool sent = ::write(fd, "change", 6) == 6;
    const int err = errno;
    ::close(fd);
    if (!sent) GTEST_SKIP() << "the kernel refused the event for " << c.device << ": " << std::strerror(err);
    pollfd ready{monitor.Fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, kGenerousMs), 1) << "no event within " << kGenerousMs << " ms";
    EXPECT_EQ(monitor.TakeChanges(), c.counts);
  }
}

}  // namespace
