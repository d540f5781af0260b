#pragma once
// Why a serial line would not open, in one line of plain words that says what
// to do. Split in two so that the wording can be checked with made-up facts
// and the gathering with real files.
#include <string>
#include <vector>

#include "lines/SerialLines.h"
#include "platform/kernel/Types.h"

// What the system says about a device path, as far as this user may see.
struct LineFacts {
  bool exists = false;
  bool isCharDevice = false;
  std::string resolvedPath;  // the path with its links followed (by-id -> /dev/ttyACM0)
  std::string ownerName;     // user and group that own the device node
  std::string groupName;
  unsigned mode = 0;         // permission bits
  bool inGroup = false;      // this process has the owning group
  std::string holderName;    // a process holding the device open (comm), if one is visible
  long holderPid = 0;
  bool modemManagerRuns = false;
  std::vector<SerialLineInfo> lines;  // the serial lines present
};

// The device path the port opens for a port field that may hold the whole
// settings text ("ttyUSB0:9600:8:N:1"): the name before the first ':',
// mapped as the port maps it.
std::string LineDevicePath(const std::string& portField);

// Looks at the device node, its owner and group, the processes that hold it
// (scanning /proc: costs a few milliseconds, only after a failure), whether
// ModemManager runs, and the lines present.
LineFacts GatherLineFacts(const std::string& devicePath);

// lastError is what the port's Open left (GetLastError right after it).
std::string WhyLineCannotOpen(const std::string& portName, DWORD lastError, const LineFacts& facts);
