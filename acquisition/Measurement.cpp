/*
 * Tracks a run's time from the instrument's responses. StartSent keeps the preset asked for, and
 * Response adopts it only when Start is acknowledged. Response also stamps the UTC start and the
 * steady start and end. BlockArrived turns these into a block's times. Every method takes the one
 * mutex, since responses and blocks come from different threads.
 */
#include "acquisition/Measurement.h"

#include "acquisition/DaqProtocol.h"

void CMeasurement::StartSent(std::int64_t preset) {
  std::lock_guard guard(m_lock);
  m_sentPreset = preset;
}

void CMeasurement::Response(std::int32_t code, std::int32_t value) {
  std::lock_guard guard(m_lock);
  const Steady::time_point now = Steady::now();
  switch (code) {
    case DAQ_RSP_START:
      if (value != 0) break;  // refused: nothing started
      m_start = std::time(nullptr);
      m_startedAt = now;
      m_endedAt.reset();
      m_counting = true;
      // A refused Start leaves the preset of the run before in place.
      m_preset = m_sentPreset;
      break;
    case DAQ_RSP_STOP:
      // A Stop while nothing counts keeps the end time already recorded.
      if (value == -1 || !m_counting) break;
      m_endedAt = now;
      m_counting = false;
      break;
    case DAQ_RSP_END:
      if (!m_counting) break;
      m_endedAt = now;
      m_counting = false;
      break;
    case DAQ_RSP_CLEAR:
      if (value != 0) break;
      if (m_counting) {  // the counts start again from nothing, and so does their time
        m_start = std::time(nullptr);
        m_startedAt = now;
      } else {
        m_start.reset();
        m_endedAt.reset();
        m_preset.reset();
      }
      break;
    default: break;
  }
}

CMeasurement::Times CMeasurement::BlockArrived() {
  std::lock_guard guard(m_lock);
  Times times;
  if (!m_start) return times;
  times.start = m_start;
  // While counting, real time runs to now: started at 0 s and read at 2.5 s gives 2.5. After End
  // at 10 s, a block read at 12 s still gives 10.
  const Steady::time_point end = m_endedAt.value_or(Steady::now());
  times.realTime = std::chrono::duration<double>(end - m_startedAt).count();
  times.preset = m_preset;
  return times;
}

void CMeasurement::Forget() {
  std::lock_guard guard(m_lock);
  m_sentPreset.reset();
  m_preset.reset();
  m_start.reset();
  m_endedAt.reset();
  m_counting = false;
}
