#pragma once
// What the instrument tells of a run, in time: counting starts when it
// acknowledges Start and ends at "End DAQ" or an acknowledged Stop. A block
// read while counting goes on is a snapshot, whose real time ends when it
// arrives. The instrument reports no live time. Responses are noted on the
// port's reader thread; blocks are looked at on the window thread in the
// dialog, and on the reader thread as they arrive in tessaly-acq.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>

class CMeasurement {
 public:
  struct Times {
    std::optional<std::time_t> start;  // UTC
    std::optional<double> realTime;    // seconds
    std::optional<std::int64_t> preset;
  };

  // The preset of the run just asked for (window thread).
  void StartSent(std::int64_t preset);
  // A complete response from the instrument (reader thread).
  void Response(std::int32_t code, std::int32_t value);
  // The times of a block that has just arrived.
  Times BlockArrived();
  // No run is known any more (a new connection).
  void Forget();

 private:
  using Steady = std::chrono::steady_clock;
  std::mutex m_lock;
  std::optional<std::int64_t> m_sentPreset;
  std::optional<std::int64_t> m_preset;
  std::optional<std::time_t> m_start;
  Steady::time_point m_startedAt;
  std::optional<Steady::time_point> m_endedAt;
  bool m_counting = false;
};
