// The IAEA SPE text format: blocks named "$NAME:" at the start of a line,
// each followed by its lines. Times are written in UTC.
#include <cstdio>

#include "spectrum/SpectrumFormats.h"

namespace spectrum_io {

namespace {

// A text line inside a block: one line, and never taken for a block name.
std::string TextLine(std::string_view text) {
  std::string line = OneLine(text);
  // IsBlockName checks only the first character, so one leading space is enough to keep a '$' line
  // as text. A title "$DATA: x" is written as " $DATA: x", and ReadSpe's Trim removes the space
  // again when it reads the title.
  if (!line.empty() && line.front() == '$') line = " " + line;
  return line;
}

// Joins the numbers with single spaces in FormatNumber's shortest round-trip form, so {0, 0.5}
// becomes "0 0.5", which NumbersOf reads back exactly.
std::string Coefficients(const std::vector<double>& c) {
  std::string s;
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (i) s += ' ';
    s += FormatNumber(c[i]);
  }
  return s;
}

// Tests the raw line, not a trimmed one, so " $X" is a text line while "$X" starts a block.
bool IsBlockName(std::string_view line) { return !line.empty() && line.front() == '$'; }

// The lines of the current block up to the next block name.
bool NextInBlock(Lines& lines, std::string_view* line) {
  std::string_view next;
  // Peek leaves the next block's name unread, so ReadSpe's outer loop sees it and dispatches it.
  if (!lines.Peek(&next) || IsBlockName(next)) return false;
  return lines.Next(line);
}

std::vector<std::string_view> Tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  // Splits on spaces, tabs and the like but not on '\n', and keeps at most 64 tokens; anything
  // after the 64th is ignored.
  while (tokens.size() < 64) {
    const std::size_t b = line.find_first_not_of(" \t\f\v\r", at);
    if (b == std::string_view::npos) break;
    const std::size_t e = line.find_first_of(" \t\f\v\r", b);
    tokens.push_back(line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
    if (e == std::string_view::npos) break;
    at = e;
  }
  return tokens;
}

std::vector<double> NumbersOf(std::string_view line) {
  std::vector<double> numbers;
  // Stops at the first token that is not a finite number, so "1.5 0.3 keV" gives {1.5, 0.3}, and a
  // line that starts with a word gives nothing.
  for (std::string_view t : Tokens(line)) {
    const auto v = ParseNumber(t);
    if (!v) break;  // a unit such as "keV" ends the coefficients
    numbers.push_back(*v);
  }
  return numbers;
}

// "mm/dd/yyyy hh:mm:ss"; some programs write "yyyy/mm/dd" or '-' or '.'.
std::optional<std::time_t> ParseDate(std::string_view line) {
  // Only the first 64 characters of the trimmed line are scanned.
  const std::string s(Trim(line).substr(0, 64));
  int a = 0, b = 0, c = 0, h = 0, m = 0, sec = 0;
  char s1 = 0, s2 = 0;
  const int n = std::sscanf(s.c_str(), "%d%c%d%c%d %d:%d:%d", &a, &s1, &b, &s2, &c, &h, &m, &sec);
  // sscanf's count decides the case: fewer than 5 fields means no whole date. The two separators
  // must be the same character, one of '/', '-' or '.'.
  if (n < 5 || s1 != s2 || (s1 != '/' && s1 != '-' && s1 != '.')) return std::nullopt;
  // A date without a complete time is taken as midnight, not as a partial time.
  if (n < 8) h = m = sec = 0;
  // A first field above 999 can only be a year, so the order is year, month, day; otherwise it is
  // month, day, year. UtcTime rejects any impossible result.
  if (a > 999) return UtcTime(a, b, c, h, m, sec);
  return UtcTime(c, a, b, h, m, sec);
}

}  // namespace

// Expects at least one count, as Unwritable demands before SaveSpectrum calls here. Blocks are
// written in the order SPEC_ID, SPEC_REM, DATE_MEA, MEAS_TIM, DATA, ENER_FIT, MCA_CAL.
std::string WriteSpe(const Spectrum& s) {
  std::string out;
  out.reserve(s.counts.size() * 4 + 512);
  out += "$SPEC_ID:\n" + TextLine(s.title) + "\n";
  out += "$SPEC_REM:\n";
  // Port and Preset are written in the forms ApplyRemark reads back. For Preset, only the number
  // before the first space is parsed, so the " counts" text does not get in the way.
  if (!s.port.empty()) out += TextLine("Port: " + s.port) + "\n";
  if (s.preset) out += "Preset: " + std::to_string(*s.preset) + (*s.preset == 0 ? " counts (no limit)\n" : " counts\n");
  // The total is for people reading the file; ReadSpe does not read it back.
  out += "Total: " + std::to_string(s.Total()) + " counts\n";
  if (s.startTime) out += "Times are UTC.\n";
  // $MEAS_TIM: holds two numbers, live then real: a missing one is filled
  // with the other or 0, and a remark says which.
  if (!s.liveTime && s.realTime) out += std::string(kLiveTimeRemark) + "\n";
  // ReadSpe finds this exact remark and drops the 0 it would otherwise read as the real time.
  if (s.liveTime && !s.realTime) out += std::string(kRealTimeRemark) + "\n";
  if (s.startTime) {
    const CivilTime t = UtcFields(*s.startTime);
    char date[64];
    // Written month first. With a year of at least 1900, ParseDate's first field is then at most
    // 12, so it takes the month-first branch.
    std::snprintf(date, sizeof date, "%02d/%02d/%04d %02d:%02d:%02d\n", t.month, t.day, t.year, t.hour, t.minute, t.second);
    out += "$DATE_MEA:\n";
    out += date;
  }
  if (s.realTime || s.liveTime) {
    const double real = s.realTime ? *s.realTime : 0;
    // For example, realTime 120 alone gives "120 120" with the live remark, and liveTime 100 alone
    // gives "100 0" with the real-time remark.
    const double live = s.liveTime ? *s.liveTime : real;
    out += "$MEAS_TIM:\n" + FormatNumber(live) + " " + FormatNumber(real) + "\n";
  }
  // The range always starts at channel 0, so 1024 counts give "0 1023", followed by one count per
  // line.
  out += "$DATA:\n0 " + std::to_string(s.counts.size() - 1) + "\n";
  for (std::int32_t c : s.counts) {
    out += std::to_string(c);
    out += '\n';
  }
  // At least an offset and a slope are needed. Both calibration blocks are written; ReadSpe
  // prefers $MCA_CAL:, whose first line is the number of coefficients.
  if (s.calibration.size() >= 2) {
    out += "$ENER_FIT:\n" + Coefficients(s.calibration) + "\n";
    out += "$MCA_CAL:\n" + std::to_string(s.calibration.size()) + "\n" + Coefficients(s.calibration) + " keV\n";
  }
  return out;
}

// The result is built in a local Spectrum and copied into *spectrum only on success. why must
// point to a string, because every failure writes it.
bool ReadSpe(std::string_view text, Spectrum* spectrum, std::string* why) {
  Spectrum s;
  Lines lines(text);
  std::string_view line;
  bool haveData = false, liveNotMeasured = false, realNotMeasured = false;
  std::optional<double> live;
  std::vector<double> enerFit, mcaCal;
  // Prefixes an error with the number of the line where it was found, and returns false so each
  // failure can be a single return statement.
  const auto at = [&](std::size_t number, const std::string& what) {
    *why = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (lines.Next(&line)) {
    const std::string_view trimmed = Trim(line);
    if (!IsBlockName(line)) {
      // Only blank lines may stand before the first block.
      if (!trimmed.empty() && lines.Number() == 1) break;
      continue;
    }
    // The name runs up to and including the first ':'. Without a ':', find gives npos, npos + 1 is
    // 0, and the empty name sends the block to the skipping branch.
    const std::string_view name = trimmed.substr(0, trimmed.find(':') + 1);
    std::string_view body;
    if (name == "$SPEC_ID:") {
      std::string title;
      // Non-blank lines are trimmed and joined with single spaces. A later "Title:" remark in
      // $SPEC_REM: replaces this title.
      while (NextInBlock(lines, &body))
        if (!Trim(body).empty()) {
          if (!title.empty()) title += ' ';
          title += Trim(body);
        }
      s.title = title;
    } else if (name == "$SPEC_REM:") {
      while (NextInBlock(lines, &body)) {
        // ApplyRemark sets title, port or preset, and returns true only for the live-time remark.
        // Both flags are applied only after every block has been read, so block order does not
        // matter.
        if (Trim(body) == kRealTimeRemark) realNotMeasured = true;
        else if (ApplyRemark(body, &s)) liveNotMeasured = true;
      }
    } else if (name == "$DATE_MEA:") {
      // Only the first line counts; an unreadable date leaves startTime unknown instead of failing
      // the read.
      if (NextInBlock(lines, &body)) s.startTime = ParseDate(body);
    } else if (name == "$MEAS_TIM:") {
      if (NextInBlock(lines, &body)) {
        const std::vector<double> t = NumbersOf(body);
        // Negative times are ignored. The live time is held aside until the end, because a
        // $SPEC_REM: remark may say it was not measured.
        if (!t.empty() && t[0] >= 0) live = t[0];
        if (t.size() >= 2 && t[1] >= 0) s.realTime = t[1];
      }
    } else if (name == "$ENER_FIT:") {
      if (NextInBlock(lines, &body)) enerFit = NumbersOf(body);
    } else if (name == "$MCA_CAL:") {
      // The number of coefficients, then the coefficients and maybe a unit.
      if (NextInBlock(lines, &body) && NextInBlock(lines, &body)) mcaCal = NumbersOf(body);
    } else if (name == "$DATA:" && !haveData) {
      if (!NextInBlock(lines, &body)) return at(lines.Number(), "$DATA: has no channel range");
      const std::vector<std::string_view> range = Tokens(body);
      // The line must hold exactly two integers.
      const auto first = range.size() == 2 ? ParseInteger(range[0]) : std::nullopt;
      const auto last = range.size() == 2 ? ParseInteger(range[1]) : std::nullopt;
      if (!first || !last || *first < 0 || *last < *first)
        return at(lines.Number(), "the channel range \"" + OneLine(Trim(body).substr(0, 40)) + "\" is not two channels");
      // Keeps the last channel below kMaxSpectrumChannels, so the counts never exceed that many.
      if (*last >= static_cast<std::int64_t>(kMaxSpectrumChannels))
        return at(lines.Number(), "the spectrum has more than 1048576 channels");
      // Channels below the first are empty.
      s.counts.assign(static_cast<std::size_t>(*first), 0);
      const std::size_t want = static_cast<std::size_t>(*last) + 1;
      s.counts.reserve(want);
      // Usually one count a line; several on a line are read too.
      while (NextInBlock(lines, &body)) {
        std::size_t pos = 0;
        for (;;) {
          const std::size_t b = body.find_first_not_of(" \t\f\v\r", pos);
          if (b == std::string_view::npos) break;
          std::size_t e = body.find_first_of(" \t\f\v\r", b);
          if (e == std::string_view::npos) e = body.size();
          const std::string_view token = body.substr(b, e - b);
          // Checked before the token is parsed, so a surplus count is reported even when it is a
          // valid number.
          if (s.counts.size() == want)
            return at(lines.Number(), "more counts than the channel range " + std::to_string(*first) + " to " +
                                          std::to_string(*last) + " holds");
          std::int32_t count = 0;
          const CountResult r = ParseCount(token, &count);
          if (r != CountResult::Ok) return at(lines.Number(), CountProblem(token, r));
          s.counts.push_back(count);
          pos = e;
        }
      }
      // The message counts from the first channel: for "100 1123" with 1000 values read, it says
      // 1000 of 1024.
      if (s.counts.size() != want)
        return at(lines.Number(), "the file ends after " + std::to_string(s.counts.size() - static_cast<std::size_t>(*first)) +
                                      " of " + std::to_string(want - static_cast<std::size_t>(*first)) + " counts");
      haveData = true;
    } else {
      // $ROI:, $PRESETS:, $ENER_DATA: and the rest say nothing we keep.
      while (NextInBlock(lines, &body)) {
      }
    }
  }
  if (!haveData) {
    *why = kNotSpectrum;
    return false;
  }
  // A live time is kept only if no remark said it was not measured.
  if (live && !liveNotMeasured) s.liveTime = live;
  if (realNotMeasured) s.realTime.reset();
  // An all-zero slope is how some programs write "not calibrated".
  const std::vector<double>& cal = mcaCal.size() >= 2 ? mcaCal : enerFit;
  if (cal.size() >= 2 && cal[1] != 0) s.calibration = cal;
  *spectrum = std::move(s);
  return true;
}

}  // namespace spectrum_io
