#include "acquisition/LiveReads.h"

#include <algorithm>

#include "acquisition/DaqProtocol.h"

void CLiveReads::Configure(bool enabled, Duration interval) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_enabled = enabled;
  m_interval = std::clamp(interval, kMinInterval, kMaxInterval);
}

bool CLiveReads::Enabled() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_enabled;
}

CLiveReads::Duration CLiveReads::Interval() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_interval;
}

void CLiveReads::SetLineSpeed(std::uint32_t baud) {
  // Ten bit times per byte (start, eight data bits, stop) for the header and the block.
  const double blockSeconds = baud ? (DAQ_BLOCK_BYTES + 8) * 10.0 / baud : 60.0;
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_answerLimit = Duration(static_cast<Duration::rep>(std::min(blockSeconds, 3600.0) * 2000) + 2000);
}

bool CLiveReads::Response(std::int32_t code, std::int32_t value, Clock::time_point now) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const bool was = m_counting;
  switch (code) {
    case DAQ_RSP_START:
      if (value != 0) break;  // refused: nothing counts
      m_counting = true;
      if (!m_outstanding) m_lastSent = now;
      break;
    case DAQ_RSP_STOP:
      if (value != -1) m_counting = false;  // -1 is a Stop the instrument refused
      break;
    case DAQ_RSP_END: m_counting = false; break;
    default: break;
  }
  return m_counting != was;
}

void CLiveReads::LineEnded() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_counting = false;
  m_outstanding = false;  // the answer cannot come on a line that has gone
}

bool CLiveReads::Counting() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_counting;
}

void CLiveReads::ReadSent(Clock::time_point now) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  NoteSentLocked(now);
}

void CLiveReads::AnswerArrived() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_outstanding = false;
}

std::optional<CLiveReads::Duration> CLiveReads::NextWake(Clock::time_point now) const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  const std::optional<Clock::time_point> at = DueAtLocked();
  if (!at) return std::nullopt;
  if (*at <= now) return Duration::zero();
  // Rounded up, so that a wake never comes a little early and finds nothing due.
  return std::chrono::ceil<Duration>(*at - now);
}

bool CLiveReads::DueLocked(Clock::time_point now) const {
  const std::optional<Clock::time_point> at = DueAtLocked();
  return at && now >= *at;
}

std::optional<CLiveReads::Clock::time_point> CLiveReads::DueAtLocked() const {
  if (!m_counting || !m_enabled) return std::nullopt;
  // Nothing sent yet: due at once.
  if (!m_lastSent) return Clock::time_point::min();
  return *m_lastSent + (m_outstanding ? m_answerLimit : m_interval);
}

void CLiveReads::NoteSentLocked(Clock::time_point now) {
  m_lastSent = now;
  m_outstanding = true;
}
