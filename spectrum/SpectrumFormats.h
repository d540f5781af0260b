#pragma once
// The per-format readers and writers behind Spectrum.h, and the small pieces
// of text handling they share. Readers take a file's bytes, fill a fresh
// Spectrum and on failure set `why` to a short reason without the file name.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "spectrum/Spectrum.h"

namespace spectrum_io {

std::string WriteSpe(const Spectrum& spectrum);
bool ReadSpe(std::string_view text, Spectrum* spectrum, std::string* why);

std::string WriteN42(const Spectrum& spectrum);
bool ReadN42(std::string_view text, Spectrum* spectrum, std::string* why);

std::string WriteCsv(const Spectrum& spectrum);
bool ReadCsv(std::string_view text, Spectrum* spectrum, std::string* why);

// Why a spectrum cannot be written (no channels, too many, a negative
// count); nullopt when it can.
std::optional<std::string> Unwritable(const Spectrum& spectrum);

// What every reader says of bytes it does not recognise at all.
inline constexpr const char* kNotSpectrum = "it is not a spectrum file this program reads";

// Remarks this program writes, and reads back from its own files.
inline constexpr const char* kLiveTimeRemark = "live time not measured; real time given";
inline constexpr const char* kRealTimeRemark = "real time not measured";
inline constexpr const char* kStartTimeRemark = "start time not recorded";

enum class CountResult { Ok, NotNumber, Negative, TooLarge, NotWhole };
// A channel count: a whole number 0..INT32_MAX, written as an integer or in
// floating-point form ("12", "12.0", "1.2E+01").
CountResult ParseCount(std::string_view token, std::int32_t* count);
// The reason for a count that is not one, e.g. `the count "-5" is negative`.
std::string CountProblem(std::string_view token, CountResult result);

std::optional<double> ParseNumber(std::string_view token);
std::optional<std::int64_t> ParseInteger(std::string_view token);
// The shortest text that reads back as the same double.
std::string FormatNumber(double value);

std::string_view Trim(std::string_view text);
bool StartsWith(std::string_view text, std::string_view prefix);
// Text on one line: line breaks and other control characters become spaces.
std::string OneLine(std::string_view text);

// UTC calendar fields <-> time_t, refusing impossible dates.
std::optional<std::time_t> UtcTime(int year, int month, int day, int hour, int minute, int second);
struct CivilTime { int year, month, day, hour, minute, second; };
CivilTime UtcFields(std::time_t time);

// The fields this program keeps in remarks ("Title: ", "Port: ", "Preset: ",
// the live-time remark): applied to `spectrum` when `remark` is one of them.
// Returns true when the remark says the live time was not measured.
bool ApplyRemark(std::string_view remark, Spectrum* spectrum);

// Splits text into lines (LF or CRLF), counting them from 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : m_text(text) {}
  bool Next(std::string_view* line) {
    if (m_at >= m_text.size()) return false;
    const std::size_t end = m_text.find('\n', m_at);
    std::string_view l = m_text.substr(m_at, end == std::string_view::npos ? std::string_view::npos : end - m_at);
    m_at = end == std::string_view::npos ? m_text.size() : end + 1;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    ++m_number;
    *line = l;
    return true;
  }
  // The next line without taking it.
  bool Peek(std::string_view* line) const {
    Lines copy = *this;
    return copy.Next(line);
  }
  std::size_t Number() const { return m_number; }

 private:
  std::string_view m_text;
  std::size_t m_at = 0;
  std::size_t m_number = 0;
};

}  // namespace spectrum_io
