/*
 * Turns a failed open of a serial line into a sentence for the operator. GatherLineFacts collects
 * what the system shows about the device path: the lines present, whether ModemManager runs, and
 * the node's mode, owner and group. It also records whether this process is in that group and
 * which process holds the node open. WhyLineCannotOpen then picks the text by the error code and
 * those facts, and adds a ModemManager note for ACM lines.
 */
#include "lines/OpenFailure.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include "platform/kernel/LastError.h"
#include "port/SerialLine.h"

namespace {

using Folder = std::unique_ptr<DIR, int (*)(DIR*)>;

Folder OpenFolder(const std::string& path) { return Folder(::opendir(path.c_str()), ::closedir); }

bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The port skips empty fields, so ":ttyUSB0" names ttyUSB0 there as well.
std::string FirstField(const std::string& portField) {
  const std::size_t start = portField.find_first_not_of(':');
  if (start == std::string::npos) return {};
  // With no colon after the name, find gives npos and substr takes the rest. ":ttyUSB0" gives
  // "ttyUSB0"; "a:b" gives "a".
  return portField.substr(start, portField.find(':', start) - start);
}

// Empty when the process is gone or its comm file cannot be read.
std::string ProcessName(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/comm");
  std::string name;
  std::getline(file, name);
  return name;
}

// Compares each numeric /proc entry's comm with name. False also when /proc cannot be opened.
bool ProcessRuns(std::string_view name) {
  Folder proc = OpenFolder("/proc");
  if (!proc) return false;
  while (const dirent* entry = ::readdir(proc.get()))
    if (IsNumber(entry->d_name) && ProcessName(entry->d_name) == name) return true;
  return false;
}

// Character devices match by device number, so a descriptor opened through another node or link to
// the same line still counts. Other files match by device and inode.
bool SameFile(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode)) return S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The processes' descriptors that lead to the device, as far as this user may
// look into them (other users' are closed to all but root). Another process
// is named before this one: ours is rarely the one to close.
void FindHolder(const struct stat& device, LineFacts& facts) {
  Folder proc = OpenFolder("/proc");
  if (!proc) return;
  const std::string self = std::to_string(::getpid());
  while (const dirent* entry = ::readdir(proc.get())) {
    const std::string pid = entry->d_name;
    // This process is looked at only while no holder is known. Once it is found, the scan goes on,
    // and the first other holder ends it.
    if (!IsNumber(pid) || (facts.holderPid != 0 && pid == self)) continue;
    const std::string fdFolder = "/proc/" + pid + "/fd/";
    Folder fds = OpenFolder(fdFolder);
    if (!fds) continue;
    bool holds = false;
    while (const dirent* fd = ::readdir(fds.get())) {
      struct stat target {};
      // stat follows the fd link to the file it leads to. Links that cannot be followed are
      // skipped.
      if (IsNumber(fd->d_name) && ::stat((fdFolder + fd->d_name).c_str(), &target) == 0 && SameFile(device, target)) {
        holds = true;
        break;
      }
    }
    if (!holds) continue;
    facts.holderPid = std::atol(pid.c_str());
    facts.holderName = ProcessName(pid);
    if (pid != self) return;
  }
}

std::string UserName(uid_t uid) {
  // A fixed buffer. When the entry does not fit or does not exist, the number itself is given.
  std::string buffer(4096, '\0');
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::string buffer(16384, '\0');
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

// The effective group counts as well as the supplementary ones. getgroups with zero asks only for
// the count, and only the entries the second call returns are read.
bool ProcessHasGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Starts with a space because it is appended to a sentence. Each line is its path, followed by its
// product in brackets when known.
std::string LinesHere(const LineFacts& facts) {
  if (facts.lines.empty()) return " No serial line is connected.";
  std::string text = " Serial lines here: ";
  for (std::size_t i = 0; i < facts.lines.size(); ++i) {
    const std::string product = LineProductText(facts.lines[i]);
    text += (i ? ", " : "") + facts.lines[i].devicePath + (product.empty() ? "" : " (" + product + ")");
  }
  return text + ".";
}

std::string ModeText(unsigned mode) {
  char text[8];
  // Four octal digits of the permission bits: mode 0600 gives "0600".
  std::snprintf(text, sizeof text, "%04o", mode & 07777u);
  return text;
}

std::string AccessDenied(const std::string& path, const LineFacts& facts) {
  // Without stat's facts or a group name, there is nothing to add to the system message.
  if (!facts.exists || facts.groupName.empty())
    return path + " cannot be opened: " + SystemMessageText(ERROR_ACCESS_DENIED);
  // Group read and write (060) must both be set. So 0640 fails here and is reported as open to the
  // owner only.
  const bool groupMayUse = (facts.mode & 060u) == 060u;
  if (!groupMayUse)
    return path + " is open to its owner " + facts.ownerName + " only (mode " + ModeText(facts.mode) +
           "): a udev rule must give it to a group such as dialout, which you then join.";
  if (!facts.inGroup)
    return path + " belongs to the group " + facts.groupName + ", which you are not in: run  sudo usermod -aG " +
           facts.groupName + " $USER  and log in again.";
  return path + " belongs to the group " + facts.groupName +
         ", which you are in, yet it is refused to you: a security policy or an access list keeps it from you.";
}

std::string InUse(const std::string& path, const LineFacts& facts) {
  // A holder pid of zero means FindHolder found no holder this user may see.
  if (facts.holderPid == 0) return path + " is in use by another program. Close it there and try again.";
  return path + " is in use by " + (facts.holderName.empty() ? std::string("a program") : facts.holderName) +
         " (process " + std::to_string(facts.holderPid) + "). Close it there and try again.";
}

bool IsAcmLine(const std::string& path, const LineFacts& facts) {
  // Both the given path and the path its links resolve to are checked, so a by-id link to ttyACM0
  // counts.
  for (const std::string* candidate : {&path, &facts.resolvedPath}) {
    const std::size_t slash = candidate->rfind('/');
    if (slash != std::string::npos && std::string_view(*candidate).substr(slash + 1).starts_with("ttyACM")) return true;
  }
  return false;
}

}  // namespace

std::string LineDevicePath(const std::string& portField) {
  const std::string name = FirstField(portField);
  return name.empty() ? std::string() : serial_line::DevicePathOf(name);
}

LineFacts GatherLineFacts(const std::string& devicePath) {
  LineFacts facts;
  facts.lines = FindSerialLines();
  facts.modemManagerRuns = ProcessRuns("ModemManager");
  struct stat device {};
  // With no path, or a node stat cannot reach, only the lines and the ModemManager check are
  // known, and exists stays false.
  if (devicePath.empty() || ::stat(devicePath.c_str(), &device) != 0) return facts;
  facts.exists = true;
  facts.isCharDevice = S_ISCHR(device.st_mode);
  facts.mode = device.st_mode & 07777u;
  if (char* real = ::realpath(devicePath.c_str(), nullptr)) {
    facts.resolvedPath = real;
    std::free(real);
  }
  facts.ownerName = UserName(device.st_uid);
  facts.groupName = GroupName(device.st_gid);
  facts.inGroup = ProcessHasGroup(device.st_gid);
  FindHolder(device, facts);
  return facts;
}

// The device path is derived from the port name, so an empty or all-colon name gives the text that
// no line was chosen.
std::string WhyLineCannotOpen(const std::string& portName, DWORD lastError, const LineFacts& facts) {
  const std::string path = LineDevicePath(portName);
  std::string text;
  if (path.empty()) {
    text = "No serial line was chosen." + LinesHere(facts);
  } else {
    switch (lastError) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND: text = "There is no " + path + "." + LinesHere(facts); break;
      case ERROR_ACCESS_DENIED: text = AccessDenied(path, facts); break;
      case ERROR_SHARING_VIOLATION:
      case ERROR_BUSY: text = InUse(path, facts); break;
      case ERROR_NOT_SUPPORTED: text = path + " is not a serial line."; break;
      default: text = path + " cannot be opened: " + SystemMessageText(lastError); break;
    }
  }
  // ModemManager probes every ACM line it sees as a possible modem, holding
  // and writing to it for seconds after it appears.
  if (facts.modemManagerRuns && !path.empty() && IsAcmLine(path, facts))
    text += " ModemManager is running and may have taken the line: keep it away with a udev rule that sets "
            "ENV{ID_MM_DEVICE_IGNORE}=\"1\" for the adapter (see 70-tessaly-serial.rules).";
  return text;
}
