#pragma once
// Hot-plug of serial lines: a udev monitor on the tty devices that the
// caller waits on in its own event loop (the descriptor becomes readable when
// something happened), then asks whether the list of lines has changed.
// Listens to udev's events, which come after udev has named the device (its
// by-id link is there); where no udev daemon runs (containers, small systems)
// to the kernel's own events, which are all there is then.
// Not thread-safe: one thread owns a monitor.
struct udev;
struct udev_monitor;

class LineMonitor {
 public:
  LineMonitor();
  ~LineMonitor();
  LineMonitor(const LineMonitor&) = delete;
  LineMonitor& operator=(const LineMonitor&) = delete;

  // The descriptor to wait on for reading, or -1 when the monitor could not
  // be set up (then Failure() says why and TakeChanges() is always false).
  int Fd() const;
  const char* Failure() const { return m_failure; }

  // Reads every event queued now, without blocking, and says whether a
  // serial line (by SerialLineRule's rule) came, went or was renamed by udev;
  // when it did, FindSerialLines() tells the new list.
  bool TakeChanges();

 private:
  udev* m_udev = nullptr;
  udev_monitor* m_monitor = nullptr;
  const char* m_failure = nullptr;
};
