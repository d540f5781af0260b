// Why a line will not open: the wording from stated facts, and the facts as
// gathered from real files, devices and processes.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lines/OpenFailure.h"
#include "platform/kernel/LastError.h"
#include "port/SerialLine.h"

namespace {

// In the cases below this suffix is added only when ModemManager runs and the line, or the path it
// resolves to, is a ttyACM one. It is not added for ttyUSB0.
const char kModemManagerNote[] =
    " ModemManager is running and may have taken the line: keep it away with a udev rule that sets "
    "ENV{ID_MM_DEVICE_IGNORE}=\"1\" for the adapter (see 70-tessaly-serial.rules).";

// Builds the facts of an existing character device with the given owner, group, mode and
// membership. Every other field keeps its default.
LineFacts Present(const char* owner, const char* group, unsigned mode, bool inGroup) {
  LineFacts facts;
  facts.exists = facts.isCharDevice = true;
  facts.ownerName = owner;
  facts.groupName = group;
  facts.mode = mode;
  facts.inGroup = inGroup;
  return facts;
}

// These cases show how ports map to paths. Settings after a colon are dropped, COM3 becomes
// /dev/ttyS2, and an empty name or one of colons only counts as no choice. A listed line with a
// manufacturer and product shows them in parentheses; one with only a path appears bare.
TEST(SerialLinesOpenFailure, WordingForEachReason) {
  LineFacts oneLine;
  oneLine.lines.push_back({"/dev/ttyUSB1", "", "1234", "5678", "Example", "USB Bridge", "", "bridge_serial", "usb"});
  oneLine.lines.push_back({"/dev/ttyUSB2"});
  LineFacts held = Present("root", "dialout", 0660, true);
  held.holderName = "serialterm";
  held.holderPid = 1234;
  LineFacts modemManager;
  modemManager.modemManagerRuns = true;
  // The copy keeps modemManagerRuns, and the resolved /dev/ttyACM0 makes the note apply even
  // though the port is named by its by-id link.
  LineFacts behindLink = modemManager;
  behindLink.resolvedPath = "/dev/ttyACM0";

  struct Case {
    std::string port;
    DWORD error;
    LineFacts facts;
    std::string text;
  };
  const Case cases[] = {
      {"ttyUSB0", ERROR_FILE_NOT_FOUND, oneLine,
       "There is no /dev/ttyUSB0. Serial lines here: /dev/ttyUSB1 (Example USB Bridge), /dev/ttyUSB2."},
      {"ttyUSB0:9600:8:N:1", ERROR_FILE_NOT_FOUND, {}, "There is no /dev/ttyUSB0. No serial line is connected."},
      {"COM3:9600", ERROR_PATH_NOT_FOUND, {}, "There is no /dev/ttyS2. No serial line is connected."},
      {"", ERROR_FILE_NOT_FOUND, {}, "No serial line was chosen. No serial line is connected."},
      {":::", ERROR_FILE_NOT_FOUND, {}, "No serial line was chosen. No serial line is connected."},
      {"ttyUSB0", ERROR_ACCESS_DENIED, Present("root", "dialout", 0660, false),
       "/dev/ttyUSB0 belongs to the group dialout, which you are not in: run  sudo usermod -aG dialout $USER  and log "
       "in again."},
      {"ttyUSB0", ERROR_ACCESS_DENIED, Present("root", "root", 0600, false),
       "/dev/ttyUSB0 is open to its owner root only (mode 0600): a udev rule must give it to a group such as dialout, "
       "which you then join."},
      {"ttyUSB0", ERROR_ACCESS_DENIED, Present("root", "uucp", 0660, true),
       "/dev/ttyUSB0 belongs to the group uucp, which you are in, yet it is refused to you: a security policy or an "
       "access list keeps it from you."},
      {"ttyUSB0", ERROR_SHARING_VIOLATION, held,
       "/dev/ttyUSB0 is in use by serialterm (process 1234). Close it there and try again."},
      {"ttyUSB0", ERROR_SHARING_VIOLATION, {},
       "/dev/ttyUSB0 is in use by another program. Close it there and try again."},
      {"ttyUSB0", ERROR_SHARING_VIOLATION, modemManager,
       "/dev/ttyUSB0 is in use by another program. Close it there and try again."},
      {"ttyACM0", ERROR_SHARING_VIOLATION, modemManager,
       std::string("/dev/ttyACM0 is in use by another program. Close it there and try again.") + kModemManagerNote},
      {"serial/by-id/usb-x", ERROR_DEVICE_NOT_CONNECTED, behindLink,
       std::string("/dev/serial/by-id/usb-x cannot be opened: The device is not connected.") + kModemManagerNote},
      {"/dev/null", ERROR_NOT_SUPPORTED, {}, "/dev/null is not a serial line."},
      {"ttyUSB0", ERROR_GEN_FAILURE, {},
       "/dev/ttyUSB0 cannot be opened: A device attached to the system is not functioning."},
  };
  // Each text is compared whole, and the port is printed to tell failing cases apart.
  for (const auto& c : cases) EXPECT_EQ(WhyLineCannotOpen(c.port, c.error, c.facts), c.text) << c.port;
}

// The port's own refusal, then the facts and the words from real things.
std::string WhyThePortRefuses(const std::string& port, DWORD expectedError) {
  const std::string path = LineDevicePath(port);
  const int fd = serial_line::Open(path);
  EXPECT_LT(fd, 0) << path << " opened";
  if (fd >= 0) ::close(fd);
  // The error is read right after Open, before GatherLineFacts runs, so the wording is built from
  // the error the port itself reported.
  const DWORD error = GetLastError();
  EXPECT_EQ(error, expectedError) << path;
  return WhyLineCannotOpen(port, error, GatherLineFacts(path));
}

TEST(SerialLinesOpenFailure, AMissingNameListsTheLinesThatAreThere) {
  // The :9600 settings must not appear in the path named in the text.
  const std::string text = WhyThePortRefuses("ttyUSB-not-plugged-in:9600", ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(text.starts_with("There is no /dev/ttyUSB-not-plugged-in. ")) << text;
  const auto lines = FindSerialLines();
  // With no lines the text must end with the no-line sentence. Otherwise every found line's path
  // must appear somewhere in it.
  if (lines.empty()) {
    EXPECT_TRUE(text.ends_with("No serial line is connected.")) << text;
  }
  for (const auto& line : lines) EXPECT_NE(text.find(line.devicePath), std::string::npos) << text;
}

TEST(SerialLinesOpenFailure, SomethingElseThanATerminalIsNoLine) {
  // /dev/null exists but is no terminal, so the port's open reports ERROR_NOT_SUPPORTED rather
  // than a missing file.
  EXPECT_EQ(WhyThePortRefuses("/dev/null", ERROR_NOT_SUPPORTED), "/dev/null is not a serial line.");
}

// A node of ours that only its owner may use: the facts name owner, group and
// mode as they are; the words then follow from the group's permissions.
TEST(SerialLinesOpenFailure, FactsOfANodeOnlyItsOwnerMayUse) {
  // mkstemp overwrites the XXXXXX in place, so path points into pathText's buffer and ends up
  // holding the real file name.
  std::string pathText = (std::filesystem::temp_directory_path() / "lines-node-XXXXXX").string();
  char* path = pathText.data();
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(::chmod(path, 0600), 0);
  // The facts are gathered before the file is removed. The file is a regular file this process
  // created, so the test expects no holder and a resolved path equal to the name.
  LineFacts facts = GatherLineFacts(path);
  std::filesystem::remove(path);
  EXPECT_TRUE(facts.exists);
  EXPECT_FALSE(facts.isCharDevice);
  EXPECT_EQ(facts.mode, 0600u);
  EXPECT_TRUE(facts.inGroup);
  EXPECT_EQ(facts.holderPid, 0);
  EXPECT_EQ(facts.resolvedPath, path);
  const std::string owner = facts.ownerName;
  EXPECT_FALSE(owner.empty());
  // Mode 0600 picks the owner-only wording even though the node is no character device.
  EXPECT_EQ(WhyLineCannotOpen(path, ERROR_ACCESS_DENIED, facts),
            std::string(path) + " is open to its owner " + owner +
                " only (mode 0600): a udev rule must give it to a group such as dialout, which you then join.");
  // Only the facts change, not the file: a 0660 dialout group the user is not in switches the text
  // to the usermod advice.
  facts.groupName = "dialout";
  facts.mode = 0660;
  facts.inGroup = false;
  EXPECT_EQ(WhyLineCannotOpen(path, ERROR_ACCESS_DENIED, facts),
            std::string(path) +
                " belongs to the group dialout, which you are not in: run  sudo usermod -aG dialout $USER  and log in "
                "again.");
}

// Run as a user without the serial group: the real device's group is named.
TEST(SerialLinesOpenFailure, AUartPortThisUserMayNotOpen) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may open every line";
  struct stat st {};
  if (::stat("/dev/ttyS0", &st) != 0) GTEST_SKIP() << "no /dev/ttyS0 here";
  if (::access("/dev/ttyS0", R_OK | W_OK) == 0) GTEST_SKIP() << "this user may open /dev/ttyS0";
  const LineFacts facts = GatherLineFacts("/dev/ttyS0");
  // COM1 maps to /dev/ttyS0, the node checked above.
  const std::string text = WhyThePortRefuses("COM1", ERROR_ACCESS_DENIED);
  // 060 is the group's read and write bits. When the group has both, the wording names the group
  // to join; otherwise the owner-only text is expected.
  if ((st.st_mode & 060) == 060) {
    const std::string& group = facts.groupName;
    EXPECT_EQ(text, "/dev/ttyS0 belongs to the group " + group + ", which you are not in: run  sudo usermod -aG " +
                        group + " $USER  and log in again.");
  } else {
    EXPECT_TRUE(text.starts_with("/dev/ttyS0 is open to its owner " + facts.ownerName + " only")) << text;
  }
}

// A child holds a pty's line as a port holds it (lock and exclusive use); the
// parent still has it open too, and the other process is the one named.
TEST(SerialLinesOpenFailure, ALineHeldByAnotherProcessNamesIt) {
  int master = -1, slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  const int held = serial_line::Open(name);
  ASSERT_GE(held, 0) << GetLastError();
  // The pipe keeps the child alive. Its read blocks until the parent closes the write end and read
  // returns 0; the loop only repeats on errors.
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds the inherited descriptor until the parent closes its end.
    ::close(release[1]);
    char byte;
    while (::read(release[0], &byte, 1) < 0) {
    }
    ::_exit(0);
  }
  ::close(release[0]);
  ::close(held);  // the child's copy holds the lock on its own now

  // The child still holds the pty slave, so opening the same name from the parent fails with
  // ERROR_SHARING_VIOLATION.
  const std::string text = WhyThePortRefuses(name, ERROR_SHARING_VIOLATION);
  // A forked child keeps the parent's command name, so the holder is expected under this process's
  // own name with the child's pid.
  std::ifstream comm("/proc/self/comm");
  std::string self;
  std::getline(comm, self);
  EXPECT_EQ(text, std::string(name) + " is in use by " + self + " (process " + std::to_string(child) +
                      "). Close it there and try again.");

  ::close(release[1]);
  // Closing the write end lets the child leave its read, and waitpid reaps it before the pty is
  // closed.
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  ::close(slave);
  ::close(master);
}

}  // namespace
