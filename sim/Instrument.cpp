#include "sim/Instrument.h"

#include "sim/Protocol.h"
#include "sim/Spectrum.h"

#include <algorithm>
#include <limits>

namespace tessaly::sim {

namespace {

// The counts and the total travel as int32: the memory is full there, and an
// acquisition without a preset ends as if that were its preset.
constexpr std::int64_t kMaxTotal = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
}

std::int32_t GetInt32(const std::uint8_t* bytes) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | bytes[i];
  return static_cast<std::int32_t>(bits);
}

const char* CommandName(std::int32_t code) {
  switch (code) {
    case protocol::kClear: return "Clear";
    case protocol::kStart: return "Start";
    case protocol::kStop: return "Stop";
    case protocol::kRead: return "Read";
    case protocol::kQuery: return "Query";
    default: return "unknown";
  }
}

}  // namespace

Instrument::Instrument(const InstrumentSettings& settings, Clock::time_point now)
    : settings_(settings), rng_(settings.seed), counts_(protocol::kChannels, 0), last_(now) {
  spectrum_ = std::make_unique<Spectrum>(Spectrum::Random(rng_, protocol::kChannels));
  const std::int64_t prefill = std::clamp<std::int64_t>(settings_.prefill, 0, kMaxTotal);
  spectrum_->Draw(prefill, rng_, counts_);
  total_ = prefill;
  settings_.burst = std::max(settings_.burst, 1);
}

Instrument::~Instrument() = default;

std::vector<Instrument::Response> Instrument::Receive(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  std::vector<Response> out;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::size_t used = 0;
  while (pending_.size() - used >= protocol::kCommandBytes) {
    const std::uint8_t* record = pending_.data() + used;
    Execute(GetInt32(record), GetInt32(record + 4), now, out);
    used += protocol::kCommandBytes;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  return out;
}

std::vector<Instrument::Response> Instrument::Advance(Clock::time_point now) {
  std::vector<Response> out;
  Accumulate(now, out);
  return out;
}

std::vector<Instrument::Response> Instrument::Unsolicited(Clock::time_point now) {
  std::vector<Response> out;
  Accumulate(now, out);
  Trace("unsolicited block");
  Emit(DataBlock(), out);
  return out;
}

void Instrument::Execute(std::int32_t code, std::int32_t value, Clock::time_point now, std::vector<Response>& out) {
  Trace(std::string("<- ") + CommandName(code) + " (" + std::to_string(code) + ", " + std::to_string(value) + ")");
  // Every command sees the counts as they are at its arrival, so a preset
  // reached in the meantime is announced before the command's own answer.
  Accumulate(now, out);
  switch (code) {
    case protocol::kClear:
      std::fill(counts_.begin(), counts_.end(), 0);
      total_ = 0;
      Emit(Answer(protocol::kCleared, settings_.clearStatus), out);
      break;
    case protocol::kStart:
      // An instrument that refuses to start changes nothing: it only answers.
      if (settings_.startStatus != 0) {
        Emit(Answer(protocol::kStarted, settings_.startStatus), out);
        break;
      }
      // A negative preset means no limit, as 0 does. The preset counts against
      // the total, so one already reached ends the run at once.
      limit_ = value > 0 ? value : kMaxTotal;
      if (!acquiring_) {
        acquiring_ = true;
        last_ = now;
        carryNanoCounts_ = 0;
      }
      Emit(Answer(protocol::kStarted, settings_.startStatus), out);
      Accumulate(now, out);
      break;
    case protocol::kStop:
      acquiring_ = false;
      Emit(Answer(protocol::kStopped, settings_.stopStatus), out);
      break;
    case protocol::kRead:
      Emit(DataBlock(), out);
      break;
    case protocol::kQuery:
      Emit(Answer(settings_.queryCode, Total()), out);
      break;
    default:
      break;  // an unknown command gets no answer
  }
}

void Instrument::Accumulate(Clock::time_point now, std::vector<Response>& out) {
  if (!acquiring_) return;
  if (now > last_) {
    // rate * elapsed, split into whole seconds and the rest so that neither
    // product can overflow however long the gap; the fraction of a count is
    // carried to the next call, so the total is exact over any steps.
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_).count();
    const std::int64_t rate = std::max<std::int32_t>(settings_.countsPerSecond, 0);
    // Past kMaxTotal seconds any positive rate fills the memory anyway.
    const std::int64_t seconds = std::min(elapsed / kNanosPerSecond, kMaxTotal);
    const std::int64_t rest = rate * (elapsed % kNanosPerSecond) + carryNanoCounts_;
    const std::int64_t due = std::min(seconds * rate + rest / kNanosPerSecond, kMaxTotal);
    carryNanoCounts_ = rest % kNanosPerSecond;
    last_ = now;
    const std::int64_t drawn = std::min(due, std::max<std::int64_t>(limit_ - total_, 0));
    spectrum_->Draw(drawn, rng_, counts_);
    total_ += drawn;
  }
  if (total_ >= limit_) {
    acquiring_ = false;
    Trace("preset reached at " + std::to_string(total_));
    Emit(Answer(protocol::kPresetReached, 0), out);
  }
}

void Instrument::Emit(Response response, std::vector<Response>& out) const {
  if (log_) {
    const std::int32_t code = GetInt32(response.data());
    std::string line = "-> ";
    line.append(std::to_string(code));
    if (code == protocol::kDataBlock || code == protocol::kShortBlock)
      line += " (" + std::to_string(response.size() - protocol::kCodeBytes) + " bytes, total " + std::to_string(total_) + ")";
    else
      line.append(" ").append(std::to_string(GetInt32(response.data() + protocol::kCodeBytes)));
    if (settings_.burst > 1) line.append(" x").append(std::to_string(settings_.burst));
    log_(line);
  }
  for (int i = 1; i < settings_.burst; ++i) out.push_back(response);
  out.push_back(std::move(response));
}

Instrument::Response Instrument::DataBlock() const {
  Response block;
  if (settings_.shortBlock) {
    block.reserve(protocol::kCodeBytes + protocol::kShortChannels);
    PutInt32(block, protocol::kShortBlock);
    for (int ch = 0; ch < protocol::kShortChannels; ++ch)
      block.push_back(static_cast<std::uint8_t>(std::min(counts_[static_cast<std::size_t>(ch)], 255)));
  } else {
    block.reserve(protocol::kCodeBytes + protocol::PayloadBytes(protocol::kDataBlock));
    PutInt32(block, protocol::kDataBlock);
    for (const std::int32_t count : counts_) PutInt32(block, count);
  }
  return block;
}

Instrument::Response Instrument::Answer(std::int32_t code, std::int32_t value) {
  Response answer;
  answer.reserve(8);
  PutInt32(answer, code);
  PutInt32(answer, value);
  return answer;
}

void Instrument::Trace(const std::string& line) const {
  if (log_) log_(line);
}

}  // namespace tessaly::sim
