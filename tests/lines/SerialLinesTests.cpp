// The list of serial lines against this machine's devices: no pty, no
// virtual console, no UART placeholder, only character devices, in order.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "lines/SerialLineRule.h"
#include "lines/SerialLines.h"

namespace {

// Matches on devicePath only, so a line known just by its by-id link is not found under that link.
bool Listed(const std::vector<SerialLineInfo>& lines, const std::string& path) {
  return std::any_of(lines.begin(), lines.end(), [&](const SerialLineInfo& line) { return line.devicePath == path; });
}

TEST(SerialLines, APtyIsNoLine) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  // The pty slave is a character device under /dev/pts, yet it must not be listed.
  EXPECT_FALSE(Listed(FindSerialLines(), name)) << name;
  ::close(slave);
  ::close(master);
}

TEST(SerialLines, EveryLineIsACharacterDeviceOfALineFamilyInOrder) {
  const auto lines = FindSerialLines();
  for (const auto& line : lines) {
    struct stat st {};
    // stat follows links, so for byIdPath below it compares the device reached through the link
    // with the listed device by st_rdev.
    ASSERT_EQ(::stat(line.devicePath.c_str(), &st), 0) << line.devicePath;
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << line.devicePath;
    EXPECT_TRUE(IsSerialLineName(std::filesystem::path(line.devicePath).filename().c_str())) << line.devicePath;
    if (!line.byIdPath.empty()) {
      struct stat link {};
      ASSERT_EQ(::stat(line.byIdPath.c_str(), &link), 0) << line.byIdPath;
      EXPECT_EQ(link.st_rdev, st.st_rdev) << line.byIdPath << " leads elsewhere than " << line.devicePath;
    }
  }
  // The list must be in ascending order of devicePath, as plain string comparison orders it.
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(),
                             [](const auto& a, const auto& b) { return a.devicePath < b.devicePath; }));
}

// A ttyS port is a line exactly when a driven device is behind it and the
// serial core knows its UART (type 0 is a placeholder with no hardware).
TEST(SerialLines, UartPortsAreListedOnlyWithAUartBehindThem) {
  namespace fs = std::filesystem;
  const auto lines = FindSerialLines();
  std::error_code error;
  // With the error_code overload, a missing /sys/class/tty gives no iterations instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator("/sys/class/tty", error)) {
    const std::string name = entry.path().filename();
    if (!name.starts_with("ttyS") || !IsSerialLineName(name.c_str())) continue;
    std::ifstream typeFile(entry.path() / "type");
    // Without a readable type file, type stays 0 and the port is expected to be left out, like a
    // placeholder.
    int type = 0;
    typeFile >> type;
    const bool driven = fs::exists(entry.path() / "device" / "driver");
    const std::string node = "/dev/" + name;
    // A port with no node in /dev is skipped, since there is nothing that could be listed.
    if (!fs::exists(node)) continue;
    EXPECT_EQ(Listed(lines, node), driven && type != 0)
        << node << " type " << type << (driven ? " driven" : " no driver");
  }
}

TEST(SerialLines, NamesOfLineFamilies) {
  struct Case {
    const char* name;
    bool line;
  };
  // A family name needs digits after it and nothing more: ttyS and ttyUSB0x fail. ttySAC0 is not a
  // ttyS port, and null counts as no name.
  const Case cases[] = {{"ttyUSB0", true}, {"ttyACM12", true}, {"ttyS0", true},   {"ttyS", false},
                        {"ttySAC0", false}, {"tty0", false},    {"console", false}, {"ttyUSB0x", false},
                        {"ptmx", false},    {"", false},        {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(IsSerialLineName(c.name), c.line) << (c.name ? c.name : "null");
}

TEST(SerialLines, DescriptionsForTheDropDown) {
  struct Case {
    SerialLineInfo line;
    const char* text;
  };
  // The by-id path is shown in place of the device path when present. Vendor and product ids go in
  // parentheses after the names. A line with nothing known is shown as its bare path, and the
  // serial driver on pnp reads as a built-in port.
  const Case cases[] = {
      {{"/dev/ttyUSB0", "/dev/serial/by-id/usb-Example_Bridge_A12345-if00-port0", "1234", "5678", "Example",
        "USB Bridge", "A12345", "bridge_serial", "usb"},
       "/dev/serial/by-id/usb-Example_Bridge_A12345-if00-port0 \u2014 Example USB Bridge (1234:5678)"},
      {{"/dev/ttyACM0", "", "2341", "0043", "", "", "", "cdc_acm", "usb"}, "/dev/ttyACM0 \u2014 (2341:0043)"},
      {{"/dev/ttyS0", "", "", "", "", "", "", "serial", "pnp"}, "/dev/ttyS0 \u2014 built-in serial port"},
      {{"/dev/ttyUSB3", "", "", "", "", "", "", "", ""}, "/dev/ttyUSB3"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeLine(c.line), c.text);
}

}  // namespace
