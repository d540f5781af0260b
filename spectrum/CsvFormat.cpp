// A table of counts: written as a header "channel,counts" and one
// "channel,count" line a channel, channel 0 first, and nothing else (the
// measurement's other fields have no place in it). Read with or without a
// header, separated by commas, semicolons or tabs, of one column (counts)
// or two (channel, counts, numbered from 0 or 1), LF or CRLF, blank lines
// skipped.
#include <vector>

#include "spectrum/SpectrumFormats.h"

namespace spectrum_io {

std::string WriteCsv(const Spectrum& s) {
  std::string out = "channel,counts\n";
  out.reserve(out.size() + s.counts.size() * 8);
  for (std::size_t i = 0; i < s.counts.size(); ++i) {
    out += std::to_string(i);
    out += ',';
    out += std::to_string(s.counts[i]);
    out += '\n';
  }
  return out;
}

namespace {

// Up to four fields of a line (more than two say the line has too many);
// surrounding blanks and quotes are dropped, and so is an empty last field
// left by a separator at the end of the line.
std::vector<std::string_view> Fields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (fields.size() < 4) {
    const std::size_t end = line.find(separator, at);
    std::string_view f = Trim(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (f.size() >= 2 && f.front() == '"' && f.back() == '"') f = Trim(f.substr(1, f.size() - 2));
    fields.push_back(f);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  if (fields.size() > 1 && fields.size() < 4 && fields.back().empty()) fields.pop_back();
  return fields;
}

// A header is short printable text with a letter in every field.
bool IsHeader(const std::vector<std::string_view>& fields) {
  for (std::string_view f : fields) {
    if (f.empty() || f.size() > 64) return false;
    bool letter = false;
    for (char c : f) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7f) return false;
      if ((u | 0x20) >= 'a' && (u | 0x20) <= 'z') letter = true;
    }
    if (!letter) return false;
  }
  return true;
}

}  // namespace

bool ReadCsv(std::string_view text, Spectrum* spectrum, std::string* why) {
  Spectrum s;
  Lines lines(text);
  std::string_view line;
  char separator = 0;
  std::size_t columns = 0;
  std::int64_t base = 0;  // the number of the first channel
  bool first = true;
  bool afterHeader = false;
  const auto at = [&](const std::string& what) {
    *why = "line " + std::to_string(lines.Number()) + ": " + what;
    return false;
  };
  while (lines.Next(&line)) {
    if (Trim(line).empty()) continue;
    if (!separator) {
      separator = line.find(';') != std::string_view::npos ? ';' : line.find('\t') != std::string_view::npos ? '\t' : ',';
    }
    const std::vector<std::string_view> fields = Fields(line, separator);
    if (first) {
      first = false;
      if (fields.size() <= 2 && IsHeader(fields)) {
        afterHeader = true;
        continue;
      }
      std::int32_t probe = 0;
      // Whatever else the first line is, if it is not a count this is not a table of counts.
      if (fields.size() > 2 || ParseCount(fields.back(), &probe) == CountResult::NotNumber) {
        *why = kNotSpectrum;
        return false;
      }
    }
    if (fields.size() > 2) return at("more than two columns");
    if (columns == 0) columns = fields.size();
    if (fields.size() != columns) return at("expected " + std::to_string(columns) + (columns == 1 ? " column" : " columns"));
    if (s.counts.size() == kMaxSpectrumChannels) return at("the spectrum has more than 1048576 channels");
    if (columns == 2) {
      const auto channel = ParseInteger(fields[0]);
      if (s.counts.empty() && channel && (*channel == 0 || *channel == 1)) base = *channel;
      if (!channel || *channel != base + static_cast<std::int64_t>(s.counts.size()))
        return at("channel \"" + OneLine(fields[0].substr(0, 40)) + "\" is not " +
                  std::to_string(base + static_cast<std::int64_t>(s.counts.size())));
    }
    std::int32_t count = 0;
    const CountResult r = ParseCount(fields.back(), &count);
    // Text after a line of words is prose, not a table with a bad count.
    if (r == CountResult::NotNumber && afterHeader && s.counts.empty()) {
      *why = kNotSpectrum;
      return false;
    }
    if (r != CountResult::Ok) return at(CountProblem(fields.back(), r));
    s.counts.push_back(count);
  }
  if (s.counts.empty()) {
    *why = first ? kNotSpectrum : "the table holds no counts";
    return false;
  }
  *spectrum = std::move(s);
  return true;
}

}  // namespace spectrum_io
