/*
 * Keeps per-user settings as sections of entries in one text file. Get and Write call Load on
 * first use; Load reads the file once into the nested map m_sections, which then serves every
 * lookup. Write changes a copy of that map, and Save writes the copy out as a whole new file
 * beside the old one, syncs it and renames it over the old one. Only after that does the copy
 * become the cache. Escape and Unescape are inverses for every string Escape produces.
 */
#include "platform/ui/Profile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ui {
namespace {

// Load stops reading at this many bytes; a line cut off there has no newline, so it is skipped
// like any other unfinished last line.
constexpr std::size_t kMaxRead = 1 << 20;  // a settings file is small; more is damage

// A backslash is doubled; control bytes, DEL, '=', '[' and ']' become \x and two uppercase hex
// digits, so '=' (0x3D) is written as "\x3D". Other bytes, 0x80 and up included, pass unchanged,
// so an escaped entry name never holds the '=' that Load splits lines on.
std::string Escape(const std::string& text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F || c == '=' || c == '[' || c == ']') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Gives -1 for anything that is not a hex digit; either case is accepted, although Escape writes
// uppercase.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Fails on a backslash followed by anything but a backslash or "x" and two hex digits; Load then
// skips the whole line. For example, "a\x3Db" gives "a=b".
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '\\') {
      out->push_back('\\');
      ++i;
      continue;
    }
    // For the three bytes "\x4" at i = 0, i + 3 = 3 is not below the size, so the escape is
    // incomplete and rejected.
    if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
    const int high = HexDigit(text[i + 2]), low = HexDigit(text[i + 3]);
    if (high < 0 || low < 0) return false;
    out->push_back(static_cast<char>(high * 16 + low));
    i += 3;
  }
  return true;
}

// Makes the folders of a path that are missing, private to the user.
bool MakeFolders(const std::string& folder) {
  // The search starts at 1, so a leading '/' yields no empty prefix: for "/a/b" it makes "/a" and
  // then "/a/b". A folder that already exists is fine, and the 0700 mode applies only to folders
  // made here.
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// write may take fewer bytes than asked, so this loops until all are written; EINTR retries, while
// an error or a zero-byte write gives false.
bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// XDG_CONFIG_HOME counts only when it starts with '/'. Otherwise the base is HOME plus "/.config",
// or "/tmp/.config" when HOME is unset or empty.
std::string Profile::DefaultPath() {
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] ? home : "/tmp") + "/.config";
  }
  return base + "/Tessaly/tessaly.ini";
}

void Profile::Load() {
  // The flag is set first, so a missing or unreadable file counts as loaded and empty, and later
  // calls do not try again.
  m_loaded = true;
  m_sections.clear();
  const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  std::vector<char> buffer(64 * 1024);
  while (text.size() < kMaxRead) {
    // Each read asks for at most the room left below kMaxRead, so the text never grows past it.
    const ssize_t n = ::read(fd, buffer.data(), std::min(buffer.size(), kMaxRead - text.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::string section;
  // Lines before any header, or under a header whose name fails to unescape, are skipped until a
  // good header is read.
  bool sectionRead = false;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);  // a last line without '\n' is cut short: skipped
    // A header fills the whole line; "[]" names the empty section.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sectionRead = Unescape(line.substr(1, line.size() - 2), &section);
      continue;
    }
    const auto equals = line.find('=');
    std::string entry, value;
    if (!sectionRead || equals == std::string::npos || !Unescape(line.substr(0, equals), &entry) ||
        !Unescape(line.substr(equals + 1), &value))
      continue;
    // When an entry appears twice in a section, the later line wins.
    m_sections[section][entry] = value;
  }
}

std::optional<std::string> Profile::Get(const std::string& section, const std::string& entry) {
  if (!m_loaded) Load();
  auto s = m_sections.find(section);
  if (s == m_sections.end()) return std::nullopt;
  auto e = s->second.find(entry);
  if (e == s->second.end()) return std::nullopt;
  return e->second;
}

bool Profile::Write(const std::string& section, const char* entry, const char* value) {
  if (!m_loaded) Load();
  // The change is made on a copy, so m_sections stays as it was if Save fails.
  Sections next = m_sections;
  if (!entry)
    next.erase(section);
  else if (!value)
    next[section].erase(entry);
  else
    next[section][entry] = value;
  if (!Save(next)) return false;
  m_sections = std::move(next);
  return true;
}

// A section with no entries is not written, so removing its last entry drops the section on the
// next load.
bool Profile::Save(const Sections& sections) const {
  const auto slash = m_path.rfind('/');
  const std::string folder = slash == std::string::npos || slash == 0 ? "/" : m_path.substr(0, slash);
  if (!MakeFolders(folder)) return false;
  std::string text;
  for (const auto& [name, entries] : sections) {
    if (entries.empty()) continue;
    // Appended piece by piece: GCC 12 at -O3 warns falsely about "literal" + string.
    text.append("[").append(Escape(name)).append("]\n");
    for (const auto& [entry, value] : entries) text.append(Escape(entry)).append("=").append(Escape(value)).append("\n");
  }
  // mkostemp replaces the six X's in the string itself. Because the temporary file is in the
  // target's folder, the rename replaces the old file in one step.
  std::string temporary = m_path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The mode is set before any settings are written, and fsync puts the contents on disk before
  // the name points at them.
  bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
  // close runs even after an earlier failure, and its own failure also counts.
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), m_path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace ui
