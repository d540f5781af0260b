#pragma once
// What tessaly-acq tells while it runs, in one of three manners: a progress
// bar on stderr when that is a terminal, one JSON object per line on stdout
// with --json, or nothing but errors with --quiet. Errors always reach
// stderr as a line of text.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

class CAcqReport {
 public:
  enum class Mode { Plain, Json, Quiet };
  CAcqReport(Mode mode, bool terminal);

  // Whether progress is worth a query to the instrument once a second.
  bool WantsProgress() const { return m_mode == Mode::Json || (m_mode == Mode::Plain && m_terminal); }

  void Started(std::time_t start, std::int64_t preset, const std::string& port);
  // counts: the total so far; rate: counts per second since the last query.
  void Progress(std::int64_t counts, std::int64_t preset, std::optional<double> rate);
  void Snapshot(int index, const std::string& path, std::int64_t counts);
  void Stopping(const char* signalName);
  void Done(const std::string& path, std::int64_t counts, std::optional<double> realTime, bool stopped);
  void Error(const std::string& message, int exitCode);

 private:
  void EndBar();
  void Line(const std::string& json);

  Mode m_mode;
  bool m_terminal;
  bool m_barShown = false;
};
