#pragma once
// The application's profile: per-user settings by section and entry, kept
// in $XDG_CONFIG_HOME/Tessaly/tessaly.ini ($HOME/.config when that is unset,
// empty or relative). Read when first asked and cached; every write replaces
// the whole file atomically (a temporary file in the same folder, written,
// flushed to disk and renamed over it), so a reader never sees half a file
// and a failed write leaves the old one.
//
// The file is a small INI form of our own, one UTF-8 line each:
//   [section]
//   entry=value
// In section names, entries and values, '\' '=' '[' ']' and control bytes
// are written as \\ or \xHH, so any bytes round-trip. What cannot be read
// (bad escapes, lines without '=', a last line without its newline, bytes
// past the first MiB) is skipped: those entries fall back to defaults.
#include <map>
#include <optional>
#include <string>

namespace ui {

class Profile {
 public:
  explicit Profile(std::string path) : m_path(std::move(path)) {}
  static std::string DefaultPath();

  std::optional<std::string> Get(const std::string& section, const std::string& entry);
  // A null value removes the entry, a null entry the whole section. False
  // when the file could not be written; the cache then keeps the old state.
  bool Write(const std::string& section, const char* entry, const char* value);
  const std::string& Path() const { return m_path; }

 private:
  using Sections = std::map<std::string, std::map<std::string, std::string>>;
  void Load();
  bool Save(const Sections& sections) const;

  std::string m_path;
  bool m_loaded = false;
  Sections m_sections;
};

}  // namespace ui
