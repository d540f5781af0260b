#pragma once
// When the dialog asks the instrument for its counts on its own, so that the
// operator sees the spectrum grow while it counts. Reads go out only while
// the instrument counts: from its acknowledged Start until "End DAQ", an
// acknowledged Stop, or the line closing. At most one Read is outstanding:
// the next is due an interval after the last one went out, but never before
// its answer has arrived, so a slow line stretches the interval instead of
// queueing commands. An answer that never comes (a broken block) is given up
// after a time limit that the line's speed sets, and the schedule goes on.
//
// Responses are noted on the port's reader thread, everything else happens
// on the window thread. One lock covers both, and a due Read is sent while
// the lock is held, so no Read goes out once "End DAQ" has been received.
// The lock is recursive: a write that waits for a full output queue serves
// the reader's sends meanwhile, and a block handled there notes its answer
// on the same thread.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

class CLiveReads {
 public:
  using Clock = std::chrono::steady_clock;
  using Duration = std::chrono::milliseconds;

  static constexpr Duration kDefaultInterval{1000};
  static constexpr Duration kMinInterval{200};
  static constexpr Duration kMaxInterval{60000};

  // On or off, and the interval (clamped to kMinInterval..kMaxInterval).
  void Configure(bool enabled, Duration interval);
  bool Enabled() const;
  Duration Interval() const;
  // How long an answer may take before it is given up: a whole block at the
  // line's speed, twice over, and two seconds.
  void SetLineSpeed(std::uint32_t baud);

  // Reader thread: a complete response. True when counting began or ended,
  // so that the window re-arms its timer. The first Read of a run is due an
  // interval after its Start was acknowledged.
  bool Response(std::int32_t code, std::int32_t value, Clock::time_point now);
  // The line closed or was lost: nothing counts any more that we can see.
  void LineEnded();
  bool Counting() const;

  // A Read went out, by hand or by the schedule.
  void ReadSent(Clock::time_point now);
  // A block (or short block) arrived: the Read it answers is no longer outstanding.
  void AnswerArrived();

  // How long until the schedule needs the window again: until the next Read
  // is due, or until an outstanding answer is given up. Empty when nothing
  // counts or live update is off: then no timer runs.
  std::optional<Duration> NextWake(Clock::time_point now) const;

  // Sends a Read through `send` (a callable returning whether it went out)
  // when one is due at `now`, holding the lock meanwhile. True when sent.
  template <class Send>
  bool SendIfDue(Clock::time_point now, Send&& send) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!DueLocked(now)) return false;
    if (!send()) return false;
    NoteSentLocked(now);
    return true;
  }

 private:
  bool DueLocked(Clock::time_point now) const;
  // When the next Read is due, or the outstanding answer given up; empty
  // when nothing counts or live update is off.
  std::optional<Clock::time_point> DueAtLocked() const;
  void NoteSentLocked(Clock::time_point now);

  mutable std::recursive_mutex m_lock;
  bool m_enabled = true;
  Duration m_interval = kDefaultInterval;
  Duration m_answerLimit{4000};
  bool m_counting = false;
  bool m_outstanding = false;
  std::optional<Clock::time_point> m_lastSent;
};
