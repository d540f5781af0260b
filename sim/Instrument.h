#pragma once
// The instrument as a pure state machine: command bytes in, response bytes out.
// Time comes from the caller, so the same inputs at the same instants always
// give the same bytes; nothing here touches a descriptor or a clock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tessaly::sim {

class Spectrum;

struct InstrumentSettings {
  std::uint32_t seed = 1;
  std::int32_t countsPerSecond = 100000;
  std::int32_t prefill = 0;  // counts already accumulated when the instrument starts
  int burst = 1;             // every response goes out this many times
  std::int32_t startStatus = 0;
  std::int32_t stopStatus = 0;
  std::int32_t clearStatus = 0;
  std::int32_t queryCode = 10;  // code answering the query; never a block code
  bool shortBlock = false;      // Read answers with the 128-byte short block
};

class Instrument {
public:
  using Clock = std::chrono::steady_clock;
  using Response = std::vector<std::uint8_t>;
  using Log = std::function<void(const std::string&)>;

  // `now` is the instant of creation; prefill counts are drawn at once.
  Instrument(const InstrumentSettings& settings, Clock::time_point now);
  ~Instrument();
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  // Optional trace of commands and responses (for --verbose).
  void SetLog(Log log) { log_ = std::move(log); }

  // Bytes from the line, in any pieces: they are framed into 8-byte commands and
  // a partial command waits for the rest. Returns the responses, each burst copy
  // a response of its own, in the order they must go out.
  std::vector<Response> Receive(std::span<const std::uint8_t> bytes, Clock::time_point now);

  // Brings the accumulation up to `now`; returns the end-of-preset answer when
  // the preset is reached in that time.
  std::vector<Response> Advance(Clock::time_point now);

  // A data block as Read would answer it, sent without being asked.
  std::vector<Response> Unsolicited(Clock::time_point now);

  bool Acquiring() const { return acquiring_; }
  std::int32_t Total() const { return static_cast<std::int32_t>(total_); }
  std::span<const std::int32_t> Counts() const { return counts_; }

private:
  void Execute(std::int32_t code, std::int32_t value, Clock::time_point now, std::vector<Response>& out);
  void Accumulate(Clock::time_point now, std::vector<Response>& out);
  void Emit(Response response, std::vector<Response>& out) const;
  Response DataBlock() const;
  static Response Answer(std::int32_t code, std::int32_t value);
  void Trace(const std::string& line) const;

  InstrumentSettings settings_;
  std::mt19937 rng_;
  std::unique_ptr<Spectrum> spectrum_;
  std::vector<std::int32_t> counts_;
  std::int64_t total_ = 0;
  std::int64_t limit_ = 0;  // total at which the acquisition ends
  bool acquiring_ = false;
  Clock::time_point last_{};      // accumulation is complete up to here
  std::int64_t carryNanoCounts_ = 0;  // fraction of a count owed, in count-nanoseconds
  std::vector<std::uint8_t> pending_;  // start of a command not yet complete
  Log log_;
};

}  // namespace tessaly::sim
