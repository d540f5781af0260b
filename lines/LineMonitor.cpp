#include "lines/LineMonitor.h"

#include <libudev.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "lines/SerialLineRule.h"

namespace {

// udev's daemon leaves its control socket here while it runs.
bool UdevDaemonRuns() { return ::access("/run/udev/control", F_OK) == 0; }

// A device that has gone cannot be asked about its UART: its name decides.
bool ConcernsLine(udev_device* device) {
  const char* action = udev_device_get_action(device);
  if (!action) return false;
  const std::string_view what(action);
  if (what == "remove") return IsSerialLineName(udev_device_get_sysname(device));
  if (what == "add" || what == "change" || what == "move") return IsSerialLineDevice(device);
  return false;  // bind, unbind: the tty's own add or remove follows
}

}  // namespace

LineMonitor::LineMonitor() {
  m_udev = udev_new();
  if (!m_udev) {
    m_failure = "libudev could not be started";
    return;
  }
  m_monitor = udev_monitor_new_from_netlink(m_udev, UdevDaemonRuns() ? "udev" : "kernel");
  if (!m_monitor) {
    m_failure = "the device events cannot be received (no netlink socket)";
    return;
  }
  if (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(m_monitor) < 0) {
    m_failure = "the device events cannot be received (the monitor was refused)";
    udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
  }
}

LineMonitor::~LineMonitor() {
  if (m_monitor) udev_monitor_unref(m_monitor);
  if (m_udev) udev_unref(m_udev);
}

int LineMonitor::Fd() const { return m_monitor ? udev_monitor_get_fd(m_monitor) : -1; }

bool LineMonitor::TakeChanges() {
  if (!m_monitor) return false;
  bool changed = false;
  // The socket is non-blocking: receiving ends with EAGAIN once the queue is
  // empty, so the descriptor is quiet afterwards. A full socket buffer
  // (ENOBUFS) lost events: the list must be read again. The cap only keeps a
  // storm of events from holding the caller; what is left stays readable.
  for (int events = 0; events < 4096; ++events) {
    errno = 0;
    udev_device* device = udev_monitor_receive_device(m_monitor);
    if (!device) {
      if (errno == ENOBUFS) {
        changed = true;
        continue;
      }
      if (errno == EINTR) continue;
      break;
    }
    changed = ConcernsLine(device) || changed;
    udev_device_unref(device);
  }
  return changed;
}
