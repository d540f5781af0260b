/*
 * Renders run events in one of three modes. Json mode writes each event as one flushed object per
 * line on stdout. Plain mode writes to stderr: a bar redrawn in place when stderr is a terminal,
 * otherwise single lines. Quiet mode writes only errors. m_barShown records an open bar line so
 * that EndBar can finish it before other stderr text. UtcText and Number give times as UTC with a
 * trailing Z and numbers with three decimals.
 */
#include "acq/AcqReport.h"

#include <cstdio>

#include "acq/JsonText.h"

namespace {

// gmtime_r fills a local tm, so no shared static buffer is used.
std::string UtcText(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Fixed three decimals: 12.34567 becomes "12.346".
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

}  // namespace

CAcqReport::CAcqReport(Mode mode, bool terminal) : m_mode(mode), m_terminal(terminal) {}

void CAcqReport::Line(const std::string& json) {
  // A line at a time, flushed: a reader of the pipe sees each event as it happens.
  std::fputs(json.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The bar is redrawn with '\r' and never ends its line, so a newline is needed before other text
// or it would overwrite the bar.
void CAcqReport::EndBar() {
  if (!m_barShown) return;
  std::fputc('\n', stderr);
  m_barShown = false;
}

void CAcqReport::Started(std::time_t start, std::int64_t preset, const std::string& port) {
  if (m_mode == Mode::Json)
    Line("{\"event\":\"started\",\"time\":" + JsonString(UtcText(start)) + ",\"preset\":" + std::to_string(preset) +
         ",\"port\":" + JsonString(port) + "}");
  else if (m_mode == Mode::Plain)
    std::fprintf(stderr, "tessaly-acq: counting since %s, preset %lld\n", UtcText(start).c_str(),
                 static_cast<long long>(preset));
}

// With counts 250, preset 1000 and rate 50, percent is 25.0 and left is (1000 - 250) / 50 = 15 s.
// With preset 0 there is neither, and left also needs a positive rate.
void CAcqReport::Progress(std::int64_t counts, std::int64_t preset, std::optional<double> rate) {
  std::optional<double> percent, left;
  if (preset > 0) percent = 100.0 * static_cast<double>(counts) / static_cast<double>(preset);
  if (preset > 0 && rate && *rate > 0) left = static_cast<double>(preset - counts) / *rate;
  if (m_mode == Mode::Json) {
    std::string json = "{\"event\":\"progress\",\"counts\":" + std::to_string(counts);
    if (percent) json += ",\"percent\":" + Number(*percent);
    if (rate) json += ",\"rate\":" + Number(*rate);
    if (left) json += ",\"seconds_left\":" + Number(*left);
    Line(json + "}");
    return;
  }
  // Plain output to a non-terminal and Quiet mode skip the bar entirely.
  if (m_mode != Mode::Plain || !m_terminal) return;
  constexpr int kWidth = 30;
  // 25% of 30 is 7.5, truncated to 7 '#'. The clamp keeps a count past the preset, such as 110%,
  // within the width.
  const int filled = percent ? static_cast<int>(*percent * kWidth / 100.0) : 0;
  std::string bar(static_cast<std::size_t>(filled < 0 ? 0 : filled > kWidth ? kWidth : filled), '#');
  // With no preset the bar is all blanks, only holding its width.
  bar.resize(kWidth, percent ? '.' : ' ');
  // '\r' returns to the start of the same line so each call redraws over the last.
  std::fprintf(stderr, "\r[%s] %lld", bar.c_str(), static_cast<long long>(counts));
  if (percent) std::fprintf(stderr, " %5.1f%%", *percent);
  if (rate) std::fprintf(stderr, " %.0f/s", *rate);
  if (left) std::fprintf(stderr, " %.0f s left", *left);
  std::fputs("\x1b[K", stderr);  // what a longer line before left behind
  std::fflush(stderr);
  m_barShown = true;
}

// On a terminal a snapshot line would break the bar, so Plain mode tells snapshots only when
// stderr is not a terminal.
void CAcqReport::Snapshot(int index, const std::string& path, std::int64_t counts) {
  if (m_mode == Mode::Json)
    Line("{\"event\":\"snapshot\",\"index\":" + std::to_string(index) + ",\"file\":" + JsonString(path) +
         ",\"counts\":" + std::to_string(counts) + "}");
  else if (m_mode == Mode::Plain && !m_terminal)
    std::fprintf(stderr, "tessaly-acq: snapshot %s\n", path.c_str());
}

void CAcqReport::Stopping(const char* signalName) {
  if (m_mode == Mode::Json) {
    Line(std::string("{\"event\":\"stopping\",\"signal\":") + JsonString(signalName) + "}");
    return;
  }
  if (m_mode != Mode::Plain) return;
  EndBar();
  std::fprintf(stderr, "tessaly-acq: %s: stopping, saving what was counted\n", signalName);
}

void CAcqReport::Done(const std::string& path, std::int64_t counts, std::optional<double> realTime, bool stopped) {
  if (m_mode == Mode::Json) {
    std::string json = "{\"event\":\"done\",\"file\":" + JsonString(path) + ",\"counts\":" + std::to_string(counts);
    if (realTime) json += ",\"real_time\":" + Number(*realTime);
    Line(json + ",\"stopped\":" + (stopped ? "true" : "false") + "}");
    return;
  }
  if (m_mode != Mode::Plain) return;
  EndBar();
  std::fprintf(stderr, "tessaly-acq: %s %lld counts to %s\n", stopped ? "stopped, saved" : "saved",
               static_cast<long long>(counts), path.c_str());
}

// Unlike the other events, an error always gets a stderr line, in Quiet and Json modes too; Json
// also puts it on stdout with its exit code.
void CAcqReport::Error(const std::string& message, int exitCode) {
  if (m_mode == Mode::Json)
    Line("{\"event\":\"error\",\"message\":" + JsonString(message) + ",\"exit_code\":" + std::to_string(exitCode) + "}");
  EndBar();
  std::fprintf(stderr, "tessaly-acq: %s\n", message.c_str());
}
