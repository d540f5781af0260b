/*
 * Registered texts live in one process-wide map guarded by a mutex, and registering an id again
 * replaces its earlier text. CString::LoadString reads through AfxFindStringResource.
 */
#include "platform/afx/StringResources.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/afx/String.h"

namespace {
struct Strings {
  std::mutex lock;
  std::map<UINT, std::string> texts;
};
Strings& TheStrings() {
  // The map is allocated and never destroyed, so lookups still work during static destruction at
  // exit.
  static auto* strings = new Strings;
  return *strings;
}
}  // namespace

void AfxRegisterStringResource(UINT id, const char* text) {
  Strings& s = TheStrings();
  std::lock_guard guard(s.lock);
  s.texts[id] = text ? text : "";
}

const char* AfxFindStringResource(UINT id) {
  Strings& s = TheStrings();
  std::lock_guard guard(s.lock);
  auto it = s.texts.find(id);
  return it == s.texts.end() ? nullptr : it->second.c_str();  // entries are never removed
}

BOOL CString::LoadString(UINT id) {
  const char* text = AfxFindStringResource(id);
  if (!text) return FALSE;
  *this = text;
  return TRUE;
}
