/*
 * Reads dotted version text into four signed fields and orders versions field by field, major
 * first.
 */
#include "graph/Version.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

namespace GC {

namespace {

// atol without its undefined overflow: a value beyond 32 bits is clamped.
LONG ReadField(const std::string& field) {
  // strtoll reads like atol and saturates on overflow, so "99999999999" clamps to INT_MAX;
  // trailing text such as "3rc" reads as 3.
  const long long value = std::strtoll(field.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<LONG>(value);
}

}  // namespace

CVersion::CVersion(const char* text) {
  LONG* parts[4] = {&m_major, &m_minor, &m_build, &m_revision};
  const char* p = text != nullptr ? text : "";
  for (LONG* part : parts) {
    const char* dot = std::strchr(p, '.');
    *part = ReadField(dot != nullptr ? std::string(p, static_cast<std::size_t>(dot - p)) : std::string(p));
    if (dot == nullptr) break;
    p = dot + 1;
  }
}

bool CVersion::operator<(const CVersion& other) const {
  return std::tie(m_major, m_minor, m_build, m_revision) <
         std::tie(other.m_major, other.m_minor, other.m_build, other.m_revision);
}

}  // namespace GC
