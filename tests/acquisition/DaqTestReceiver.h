#pragma once
// What the acquisition tests share: a receiver with the dialog's receive
// areas that logs each dispatch as a line of text, and a port whose reads
// deliver a script of byte chunks, one chunk or less per read, so that a
// test chooses exactly how a response is cut up.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "acquisition/DaqProtocol.h"
#include "acquisition/DaqReceiver.h"
#include "acquisition/XYPointSet.h"
#include "platform/afx/String.h"
#include "support/NullPort.h"

namespace acq_test {

using Bytes = std::vector<std::uint8_t>;

// A response as it arrives on the line.
Bytes Response(std::int32_t code, const Bytes& payload);
Bytes Scalar(std::int32_t code, std::int32_t value);
Bytes DataBlock(const std::vector<std::pair<int, std::int32_t>>& counts);
Bytes ShortBlock(const std::vector<std::pair<int, std::uint8_t>>& counts);

class TestReceiver : public CDaqReceiver {
 public:
  std::int32_t* RespCodeArea() override { return &m_nRespCode; }
  std::int32_t* BlockArea() override { return m_block; }
  BYTE* ShortBlockArea() override { return m_shortBlock; }
  CXYPointSet& Points() override { return m_points; }
  std::int32_t& RangeMin() override { return m_nRangeMin; }
  std::int32_t& RangeMax() override { return m_nRangeMax; }
  // Logs "data <min> <max> <sum of counts>" or "value <the block's first entry>".
  void SendDaqMessage(UINT message) override;
  // Logs "box <text> <type>".
  void ShowResponseBox(const char* text, UINT type) override;

  std::int32_t m_nRespCode = 0;
  std::int32_t m_block[DAQ_CHANNELS] = {};
  BYTE m_shortBlock[DAQ_SHORT_CHANNELS] = {};
  CXYPointSet m_points;
  std::int32_t m_nRangeMin = DAQ_RANGE_EMPTY_MIN;
  std::int32_t m_nRangeMax = DAQ_RANGE_EMPTY_MAX;
  std::vector<std::string> m_log;
};

class ScriptedPort : public CNullPort {
 public:
  void Queue(const Bytes& chunk) {
    if (!chunk.empty()) m_chunks.push_back(chunk);
  }
  bool Empty() const { return m_chunks.empty(); }
  unsigned m_nLargestAsk = 0;

  int Read(void* buffer, unsigned size) override;

 private:
  std::deque<Bytes> m_chunks;
};

// Calls the receive handler as the port's reader does, while bytes are queued.
void Drain(ScriptedPort& port, TestReceiver& receiver);

}  // namespace acq_test
