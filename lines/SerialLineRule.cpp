/*
 * Decides which tty devices count as serial lines. A cheap name test checks the family prefix,
 * then that only digits follow. For ttyS names only, the device's ancestors must include one with
 * a bound driver, and the UART type, read from sysfs or else from TIOCGSERIAL, must not be the
 * placeholder type.
 */
#include "lines/SerialLineRule.h"

#include <fcntl.h>
#include <libudev.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

constexpr std::string_view kUartFamily = "ttyS";
constexpr std::string_view kFamilies[] = {"ttyUSB", "ttyACM", kUartFamily};

// Needs at least one digit and nothing else, so "ttyUSB" alone and "ttyS1a" are refused.
bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

constexpr int kTypeUnknown = -1;

// The UART type the serial core reports: 0 (PORT_UNKNOWN) for a placeholder,
// kTypeUnknown when nobody will tell us. Opening is the fallback only: it
// raises DTR and RTS on a real line, which a device on it may notice.
int UartType(udev_device* tty) {
  if (const char* type = udev_device_get_sysattr_value(tty, "type")) return std::atoi(type);
  const char* node = udev_device_get_devnode(tty);
  if (!node) return 0;
  const int fd = ::open(node, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // A refused open keeps the line as of unknown type; any other open failure returns 0, which
  // IsSerialLineDevice reads as a placeholder.
  if (fd < 0) return (errno == EACCES || errno == EPERM) ? kTypeUnknown : 0;
  serial_struct info{};
  const int result = ::ioctl(fd, TIOCGSERIAL, &info);
  ::close(fd);
  return result == 0 ? info.type : kTypeUnknown;
}

}  // namespace

bool IsSerialLineName(const char* sysname) {
  if (!sysname) return false;
  const std::string_view name(sysname);
  for (const std::string_view family : kFamilies)
    if (name.starts_with(family) && IsNumber(name.substr(family.size()))) return true;
  return false;
}

udev_device* LineDriverParent(udev_device* tty) {
  for (udev_device* parent = udev_device_get_parent(tty); parent; parent = udev_device_get_parent(parent)) {
    const char* subsystem = udev_device_get_subsystem(parent);
    // Consecutive serial-base levels are all passed over; the first other ancestor is returned
    // even when it has no driver.
    if (subsystem && std::string_view(subsystem) == "serial-base") continue;
    return parent;
  }
  return nullptr;
}

bool IsSerialLineDevice(udev_device* tty) {
  if (!tty) return false;
  const char* sysname = udev_device_get_sysname(tty);
  if (!IsSerialLineName(sysname)) return false;
  // ttyUSB and ttyACM names need nothing beyond the name test.
  if (!std::string_view(sysname).starts_with(kUartFamily)) return true;
  udev_device* parent = LineDriverParent(tty);
  if (!parent || !udev_device_get_driver(parent)) return false;
  return UartType(tty) != PORT_UNKNOWN;
}
