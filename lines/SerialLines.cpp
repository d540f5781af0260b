/*
 * Lists serial lines through libudev. FindSerialLines enumerates the tty subsystem and keeps
 * devices that pass the name test and then the full rule. InfoOf turns each kept device into a
 * SerialLineInfo from udev properties and its parent chain, and the list is sorted by device path.
 * The formatting helpers below only read a SerialLineInfo.
 */
#include "lines/SerialLines.h"

#include <dirent.h>
#include <libudev.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "lines/SerialLineRule.h"

namespace {

constexpr std::string_view kByIdFolder = "/dev/serial/by-id/";

// One deleter with an overload per libudev type, so each unique_ptr calls the matching unref;
// parents got from a device are borrowed and never released here.
struct UdevFree {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};

// A missing udev value becomes an empty string, which the later tests treat as unknown.
std::string Text(const char* value) { return value ? std::string(value) : std::string(); }

// udev's own property first, the raw one (underscores for spaces) after it.
std::string NameProperty(udev_device* device, const char* fromDatabase, const char* raw) {
  std::string name = Text(udev_device_get_property_value(device, fromDatabase));
  if (name.empty()) {
    name = Text(udev_device_get_property_value(device, raw));
    // Every underscore is replaced, so "Example_Bridge" reads "Example Bridge".
    std::replace(name.begin(), name.end(), '_', ' ');
  }
  return name;
}

// The by-id link among udev's links for the device.
std::string ByIdFromDevlinks(const std::string& devlinks) {
  // DEVLINKS holds space-separated paths, and the first one under the by-id folder wins:
  // "/dev/serial/by-path/p /dev/serial/by-id/i" gives the second. A doubled or trailing space
  // yields an empty piece, which never matches.
  std::size_t start = 0;
  while (start < devlinks.size()) {
    std::size_t end = devlinks.find(' ', start);
    if (end == std::string::npos) end = devlinks.size();
    const std::string_view link(devlinks.data() + start, end - start);
    if (link.starts_with(kByIdFolder)) return std::string(link);
    start = end + 1;
  }
  return {};
}

// Without udev's database (no udev daemon, or a container) the links may still
// be there: the one in the by-id folder that leads to the same device.
std::string ByIdFromFolder(const std::string& devicePath) {
  struct stat device {};
  // An empty, missing or non-character path ends the search with no link.
  if (::stat(devicePath.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return {};
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(std::string(kByIdFolder).c_str()), ::closedir);
  if (!folder) return {};
  while (const dirent* entry = ::readdir(folder.get())) {
    if (entry->d_name[0] == '.') continue;
    const std::string link = std::string(kByIdFolder) + entry->d_name;
    struct stat target {};
    // stat follows the link, so the match is on the target's device number, not on the link's
    // name.
    if (::stat(link.c_str(), &target) == 0 && S_ISCHR(target.st_mode) && target.st_rdev == device.st_rdev) return link;
  }
  return {};
}

SerialLineInfo InfoOf(udev_device* tty) {
  SerialLineInfo info;
  info.devicePath = Text(udev_device_get_devnode(tty));
  info.byIdPath = ByIdFromDevlinks(Text(udev_device_get_property_value(tty, "DEVLINKS")));
  // The folder scan runs only when udev's links gave nothing.
  if (info.byIdPath.empty()) info.byIdPath = ByIdFromFolder(info.devicePath);
  info.vendorId = Text(udev_device_get_property_value(tty, "ID_VENDOR_ID"));
  info.productId = Text(udev_device_get_property_value(tty, "ID_MODEL_ID"));
  info.vendor = NameProperty(tty, "ID_VENDOR_FROM_DATABASE", "ID_VENDOR");
  info.product = NameProperty(tty, "ID_MODEL_FROM_DATABASE", "ID_MODEL");
  info.serial = Text(udev_device_get_property_value(tty, "ID_SERIAL_SHORT"));
  info.driver = Text(udev_device_get_property_value(tty, "ID_USB_DRIVER"));
  // A USB line's own parent is the adapter's port or interface; the bus
  // that matters to the operator is the one above the adapter's glue.
  for (udev_device* parent = LineDriverParent(tty); parent; parent = udev_device_get_parent(parent)) {
    const std::string subsystem = Text(udev_device_get_subsystem(parent));
    // Only when ID_USB_DRIVER was absent; the first ancestor with a bound driver supplies it.
    if (info.driver.empty()) info.driver = Text(udev_device_get_driver(parent));
    if (subsystem == "usb-serial") continue;
    info.subsystemKind = subsystem;
    break;
  }
  return info;
}

}  // namespace

std::vector<SerialLineInfo> FindSerialLines() {
  std::vector<SerialLineInfo> lines;
  std::unique_ptr<udev, UdevFree> context(udev_new());
  // A failed context or scan gives an empty list, the same as no lines.
  if (!context) return lines;
  std::unique_ptr<udev_enumerate, UdevFree> enumeration(udev_enumerate_new(context.get()));
  if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
      udev_enumerate_scan_devices(enumeration.get()) < 0)
    return lines;
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
    // The name is checked first: most tty devices are virtual consoles, and
    // the rule's further questions cost a look into sysfs each.
    const char* path = udev_list_entry_get_name(entry);
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    // Entry names are syspaths; the part after the last slash is the kernel name the rule tests.
    if (!slash || !IsSerialLineName(slash + 1)) continue;
    std::unique_ptr<udev_device, UdevFree> tty(udev_device_new_from_syspath(context.get(), path));
    if (!tty || !udev_device_get_devnode(tty.get()) || !IsSerialLineDevice(tty.get())) continue;
    lines.push_back(InfoOf(tty.get()));
  }
  // Plain string order, so /dev/ttyS10 sorts before /dev/ttyS2.
  std::sort(lines.begin(), lines.end(),
            [](const SerialLineInfo& a, const SerialLineInfo& b) { return a.devicePath < b.devicePath; });
  return lines;
}

std::string LineProductText(const SerialLineInfo& line) {
  std::string text = line.vendor;
  if (!line.product.empty()) text += (text.empty() ? "" : " ") + line.product;
  // The built-in label applies only when neither vendor nor product is known and the kind is pnp,
  // platform or acpi.
  if (text.empty() && (line.subsystemKind == "pnp" || line.subsystemKind == "platform" || line.subsystemKind == "acpi"))
    text = "built-in serial port";
  return text;
}

const std::string& LineOpenPath(const SerialLineInfo& line) {
  // The reference points into line and is valid only while line lives.
  return line.byIdPath.empty() ? line.devicePath : line.byIdPath;
}

std::string DescribeLine(const SerialLineInfo& line) {
  std::string text = LineOpenPath(line);
  const std::string product = LineProductText(line);
  if (!product.empty()) text += " \u2014 " + product;
  // Ids appear only when both are known: "path — A B (1234:5678)" with a product, "path —
  // (1234:5678)" without.
  if (!line.vendorId.empty() && !line.productId.empty()) {
    text += product.empty() ? " \u2014 " : " ";
    text += "(" + line.vendorId + ":" + line.productId + ")";
  }
  return text;
}
