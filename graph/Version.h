#pragma once
// A four-part version number read from text such as "6.0" or "8.5.1.302".
#include "platform/kernel/Types.h"

namespace GC {

class CVersion {
 public:
  // Up to four fields separated by '.', each read as atol reads (leading
  // blanks, a sign, digits; anything else gives 0). Missing fields are 0;
  // text after the fourth is ignored. Null reads as "".
  explicit CVersion(const char* text);

  // Compares major, minor, build, revision in turn, as signed numbers.
  bool operator<(const CVersion& other) const;

  LONG m_major = 0;
  LONG m_minor = 0;
  LONG m_build = 0;
  LONG m_revision = 0;
};

}  // namespace GC
