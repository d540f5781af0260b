// The record, the choice of format by name and by content, and the text
// handling the formats share.
#include "spectrum/Spectrum.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "spectrum/SpectrumFormats.h"

// Summed in 64 bits: at most 2^20 counts of at most 2^31 - 1 each stay far below the int64 limit.
std::int64_t Spectrum::Total() const {
  std::int64_t total = 0;
  for (std::int32_t c : counts) total += c;
  return total;
}

std::optional<SpectrumFormat> FormatOfPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // Only a dot after the last '/' starts an extension, so "dir.d/file" has none. "a.SPE" matches
  // because the extension is lower-cased first.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "spe") return SpectrumFormat::Spe;
  if (ext == "n42" || ext == "xml") return SpectrumFormat::N42;
  if (ext == "csv" || ext == "txt") return SpectrumFormat::Csv;
  return std::nullopt;
}

std::string FormatSpectrum(const Spectrum& spectrum, SpectrumFormat format) {
  switch (format) {
    case SpectrumFormat::Spe: return spectrum_io::WriteSpe(spectrum);
    case SpectrumFormat::N42: return spectrum_io::WriteN42(spectrum);
    case SpectrumFormat::Csv: return spectrum_io::WriteCsv(spectrum);
  }
  // Reached only for a value outside the three enumerators, and gives empty bytes.
  return {};
}

bool ParseSpectrum(std::string_view bytes, std::optional<SpectrumFormat> hint, Spectrum* spectrum, std::string* why) {
  using namespace spectrum_io;
  // Checked here as well as in LoadSpectrum, because callers may pass bytes that did not come from
  // a file. why must point to a string.
  if (bytes.size() > kMaxSpectrumFileBytes) {
    *why = "it is larger than 64 MiB";
    return false;
  }
  std::string_view text = bytes;
  // Skips a UTF-8 byte order mark before looking at the first character.
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    *why = "it is empty";
    return false;
  }
  // The first character tells the three apart: XML opens with '<', SPE with
  // a '$' block name, and a table of counts with a number or a header word.
  const unsigned char c = static_cast<unsigned char>(text[first]);
  std::optional<SpectrumFormat> format;
  if (c == '<') format = SpectrumFormat::N42;
  else if (c == '$') format = SpectrumFormat::Spe;
  else if (std::isalnum(c) || c == '"' || c == '+' || c == '-' || c == '.') format = SpectrumFormat::Csv;
  else format = hint;
  if (!format) {
    *why = kNotSpectrum;
    return false;
  }
  // Parsed into a local, so *spectrum is left as it was when the reader fails.
  Spectrum read;
  std::string reason;
  bool ok = false;
  switch (*format) {
    case SpectrumFormat::Spe: ok = ReadSpe(text, &read, &reason); break;
    case SpectrumFormat::N42: ok = ReadN42(text, &read, &reason); break;
    case SpectrumFormat::Csv: ok = ReadCsv(text, &read, &reason); break;
  }
  if (!ok) {
    *why = reason;
    return false;
  }
  *spectrum = std::move(read);
  return true;
}

namespace spectrum_io {

// Gives the first reason in this order, or nullopt when the spectrum may be written. SaveSpectrum
// checks this before calling FormatSpectrum.
std::optional<std::string> Unwritable(const Spectrum& spectrum) {
  if (spectrum.counts.empty()) return std::string("the spectrum has no channels");
  if (spectrum.counts.size() > kMaxSpectrumChannels) return std::string("the spectrum has more than 1048576 channels");
  if (std::any_of(spectrum.counts.begin(), spectrum.counts.end(), [](std::int32_t v) { return v < 0; }))
    return std::string("the spectrum holds a negative count");
  return std::nullopt;
}

std::string_view Trim(std::string_view text) {
  // An all-whitespace or empty text gives an empty view. Unlike Tokens, this whitespace set
  // includes '\n'.
  const std::size_t b = text.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string_view::npos) return {};
  const std::size_t e = text.find_last_not_of(" \t\r\n\f\v");
  return text.substr(b, e - b + 1);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string OneLine(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return s;
}

std::optional<std::int64_t> ParseInteger(std::string_view token) {
  token = Trim(token);
  // from_chars does not accept a leading '+', so it is removed first. The whole token must be
  // consumed, so "12abc" fails, as does an out-of-range value.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  if (ec != std::errc() || end != token.data() + token.size() || token.empty()) return std::nullopt;
  return v;
}

std::optional<double> ParseNumber(std::string_view token) {
  token = Trim(token);
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  // from_chars accepts "inf" and "nan"; isfinite rejects them, and an out-of-range exponent fails
  // through ec.
  if (ec != std::errc() || end != token.data() + token.size() || token.empty() || !std::isfinite(v)) return std::nullopt;
  return v;
}

CountResult ParseCount(std::string_view token, std::int32_t* count) {
  std::string_view t = Trim(token);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  std::int64_t whole = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), whole);
  // When the integer reading takes the whole token, only overflow remains, and the sign tells
  // negative from too large. Otherwise the token is tried as a floating-point number: "12.0" and
  // "1e3" become 12 and 1000.
  if (!t.empty() && end == t.data() + t.size()) {
    if (ec == std::errc::result_out_of_range) return t.front() == '-' ? CountResult::Negative : CountResult::TooLarge;
    if (ec != std::errc()) return CountResult::NotNumber;
  } else {
    // Some programs write counts in floating-point form.
    const std::optional<double> v = ParseNumber(t);
    if (!v) return CountResult::NotNumber;
    // The sign is tested before wholeness, so "-1.5" is reported as negative.
    if (*v < 0) return CountResult::Negative;
    // The range is tested before the cast, so the conversion to int64 stays defined.
    if (*v > std::numeric_limits<std::int32_t>::max()) return CountResult::TooLarge;
    if (*v != std::floor(*v)) return CountResult::NotWhole;
    whole = static_cast<std::int64_t>(*v);
  }
  if (whole < 0) return CountResult::Negative;
  if (whole > std::numeric_limits<std::int32_t>::max()) return CountResult::TooLarge;
  *count = static_cast<std::int32_t>(whole);
  return CountResult::Ok;
}

std::string CountProblem(std::string_view token, CountResult result) {
  // Quote at most a little of what was found: the token may be a whole line.
  std::string shown = OneLine(Trim(token).substr(0, 40));
  const std::string quoted = "the count \"" + shown + "\"";
  switch (result) {
    case CountResult::Negative: return quoted + " is negative";
    case CountResult::TooLarge: return quoted + " is larger than 2147483647";
    case CountResult::NotWhole: return quoted + " is not a whole number";
    default: return quoted + " is not a number";
  }
}

std::string FormatNumber(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars without a format gives the shortest text that reads back as the same double; an error
  // gives "0".
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counting years from March puts the leap day at the end of the year. Eras are 400-year cycles
  // of 146097 days, and 719468 is the number of days from 0000-03-01 to 1970-01-01. For
  // 1970-01-01: y=1969, era=4, yoe=369, doy=306, doe=135080, so 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
}  // namespace

std::optional<std::time_t> UtcTime(int year, int month, int day, int hour, int minute, int second) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years 1900..9999 only. February may have 29 days here, and the leap-year test below rejects
  // the 29th in other years.
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return std::nullopt;
  // A second of 60 is accepted and simply runs into the next minute.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return std::nullopt;
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return static_cast<std::time_t>(days * 86400 + hour * 3600 + minute * 60 + second);
}

CivilTime UtcFields(std::time_t time) {
  std::tm tm{};
  // gmtime_r is POSIX; it fills the broken-down UTC fields without shared static storage.
  gmtime_r(&time, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Prefixes are case-sensitive, and any other remark, such as "Total:", is ignored. Returns true
// only for the live-time remark.
bool ApplyRemark(std::string_view remark, Spectrum* spectrum) {
  remark = Trim(remark);
  if (StartsWith(remark, "Title:")) {
    spectrum->title = std::string(Trim(remark.substr(6)));
  } else if (StartsWith(remark, "Port:")) {
    spectrum->port = std::string(Trim(remark.substr(5)));
  } else if (StartsWith(remark, "Preset:")) {
    std::string_view value = Trim(remark.substr(7));
    // Only the number before the first space is parsed: "250 counts" gives 250. A negative or
    // unreadable value leaves preset unchanged.
    value = value.substr(0, value.find(' '));
    if (const auto preset = ParseInteger(value); preset && *preset >= 0) spectrum->preset = *preset;
  } else if (remark == kLiveTimeRemark) {
    return true;
  }
  return false;
}

}  // namespace spectrum_io
