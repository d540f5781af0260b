#pragma once
// The serial lines present now, as the device manager knows them, for the
// operator's choice of line. Which devices count is SerialLineRule's rule.
#include <string>
#include <vector>

struct SerialLineInfo {
  std::string devicePath;  // /dev/ttyUSB0
  std::string byIdPath;    // /dev/serial/by-id/..., empty when there is none
  std::string vendorId, productId, vendor, product, serial, driver;
  std::string subsystemKind;  // "usb", "platform", "pnp"...
};

// Sorted by device path. Empty (never a failure) when libudev is unusable.
// Reads sysfs and udev's database; costs a few milliseconds, so call it when
// the list is shown or has changed, not in a loop.
std::vector<SerialLineInfo> FindSerialLines();

// The steadiest name to open the line by: its by-id path when it has one
// (it survives replugging into another socket), else its device path.
const std::string& LineOpenPath(const SerialLineInfo& line);

// One entry of a drop-down: the steadiest name of the line, then what it is,
// e.g. "/dev/serial/by-id/usb-Example_Bridge_A12345-if00-port0 — Example USB Bridge (1234:5678)".
std::string DescribeLine(const SerialLineInfo& line);

// What the line is, in a few words, without its path ("Example USB Bridge"),
// empty when nothing is known.
std::string LineProductText(const SerialLineInfo& line);
