#pragma once
// The decoder's receiver in tessaly-acq. The decoder calls it on the port's
// reader thread; each complete answer, block, box and line loss becomes an
// event in a queue, and an eventfd wakes the main thread, which waits on it
// with poll beside its signals and deadlines.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/DaqProtocol.h"
#include "acquisition/DaqReceiver.h"
#include "acquisition/Measurement.h"
#include "acquisition/XYPointSet.h"

class CPortIO;

struct AcqEvent {
  enum class Kind { Response, Block, Box, LineLost } kind;
  std::int32_t code = 0;   // Response: the code
  std::int32_t value = 0;  // Response: the value
  std::vector<std::int32_t> counts;  // Block
  CMeasurement::Times times;         // Block: the run's times as it arrived
  std::string text;                  // Box
};

class CAcqReceiver : public CDaqReceiver {
 public:
  explicit CAcqReceiver(CMeasurement& measurement);
  ~CAcqReceiver() override;
  CAcqReceiver(const CAcqReceiver&) = delete;
  CAcqReceiver& operator=(const CAcqReceiver&) = delete;

  // Readable while events wait; Take empties it.
  int EventFd() const { return m_eventFd; }
  std::vector<AcqEvent> Take();

  // The port's error handler; user is the receiver.
  static int PortError(CPortIO* port, DWORD error, void* user);
  // Queues a line loss seen by the main thread's Write.
  void LineLost();

  std::int32_t* RespCodeArea() override { return &m_respCode; }
  std::int32_t* BlockArea() override { return m_block; }
  BYTE* ShortBlockArea() override { return m_shortBlock; }
  CXYPointSet& Points() override { return m_points; }
  std::int32_t& RangeMin() override { return m_rangeMin; }
  std::int32_t& RangeMax() override { return m_rangeMax; }
  void SendDaqMessage(UINT message) override;
  void ShowResponseBox(const char* text, UINT type) override;
  void NoteResponse(std::int32_t code, std::int32_t value) override;

 private:
  void Push(AcqEvent event);

  CMeasurement& m_measurement;
  int m_eventFd = -1;
  std::mutex m_lock;
  std::deque<AcqEvent> m_queue;
  // The receive areas, written by the reader thread only.
  std::int32_t m_respCode = 0;
  std::int32_t m_block[DAQ_CHANNELS] = {};
  BYTE m_shortBlock[DAQ_SHORT_CHANNELS] = {};
  CXYPointSet m_points;
  std::int32_t m_rangeMin = DAQ_RANGE_EMPTY_MIN;
  std::int32_t m_rangeMax = DAQ_RANGE_EMPTY_MAX;
};
