// std::to_chars and std::from_chars never look at the locale.
#include "analysis/NumberText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

std::string NumberText(double v) {
  std::array<char, 32> buf{};  // the longest shortest form is 24 characters
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  return std::string(buf.data(), r.ptr);
}

std::string NumberText(double v, int significant) {
  // A double holds 17 significant digits at most; more only adds zeros.
  std::array<char, 32> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::general,
                               std::clamp(significant, 1, 17));
  return std::string(buf.data(), r.ptr);
}

namespace {

// A whole pasted page may stand where a number should: quote its start only,
// cut between characters of UTF-8.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 24;
  std::string quoted = "\"";
  if (text.size() <= kShown) return quoted.append(text).append("\"");
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return quoted.append(text.substr(0, cut)).append("\xE2\x80\xA6\"");  // U+2026 HORIZONTAL ELLIPSIS
}

}  // namespace

bool ParseNumber(std::string_view text, double* v, std::string* why) {
  std::string_view digits = text;
  // from_chars takes a minus but no plus; a plus before a second sign stays
  // and is refused below.
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
  double read = 0;
  const char* end = digits.data() + digits.size();
  const auto r = std::from_chars(digits.data(), end, read, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    *why = Quoted(text) + " is out of range";
    return false;
  }
  if (r.ec != std::errc() || r.ptr != end) {
    *why = Quoted(text) + " is not a number";
    return false;
  }
  if (!std::isfinite(read)) {  // from_chars reads "nan" and "inf"
    *why = Quoted(text) + " is not a finite number";
    return false;
  }
  *v = read;
  return true;
}
