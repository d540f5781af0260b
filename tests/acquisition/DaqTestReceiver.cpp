/*
 * Builds instrument responses byte for byte as they arrive on the line, and implements the test
 * receiver and the scripted port. Each response is a 4-byte code in host byte order followed by
 * its payload. The receiver turns each dispatch into a log line. Drain keeps calling the decoder's
 * receive handler while queued chunks remain.
 */
#include "DaqTestReceiver.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "acquisition/Decoder.h"

namespace acq_test {

Bytes Response(std::int32_t code, const Bytes& payload) {
  Bytes bytes(4);
  std::memcpy(bytes.data(), &code, 4);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Eight bytes in all: the code, then the value as the 4-byte payload.
Bytes Scalar(std::int32_t code, std::int32_t value) {
  Bytes payload(4);
  std::memcpy(payload.data(), &value, 4);
  return Response(code, payload);
}

Bytes DataBlock(const std::vector<std::pair<int, std::int32_t>>& counts) {
  std::vector<std::int32_t> block(DAQ_CHANNELS, 0);
  // Channels not listed stay zero; for example {{100, 7}, {200, 3}} gives a block whose counts sum
  // to 10.
  for (auto [channel, count] : counts) block[channel] = count;
  Bytes payload(DAQ_BLOCK_BYTES);
  std::memcpy(payload.data(), block.data(), DAQ_BLOCK_BYTES);
  return Response(DAQ_RSP_DATA_BLOCK, payload);
}

Bytes ShortBlock(const std::vector<std::pair<int, std::uint8_t>>& counts) {
  Bytes payload(DAQ_SHORT_BLOCK_BYTES, 0);
  // Each listed channel indexes the payload byte directly, and a count is one unsigned byte, so
  // 200 stays 200.
  for (auto [channel, count] : counts) payload[channel] = count;
  return Response(DAQ_RSP_SHORT_BLOCK, payload);
}

void TestReceiver::SendDaqMessage(UINT message) {
  if (message == WM_DAQ_VALUE) {
    m_log.push_back("value " + std::to_string(m_block[0]));
    return;
  }
  // Summed in 64 bits, so a block of large 32-bit counts cannot overflow the logged total.
  const long long sum = std::accumulate(m_block, m_block + DAQ_CHANNELS, 0LL);
  m_log.push_back("data " + std::to_string(m_nRangeMin) + " " + std::to_string(m_nRangeMax) + " " +
                  std::to_string(sum));
}

void TestReceiver::ShowResponseBox(const char* text, UINT type) {
  m_log.push_back("box " + std::string(text) + " " + std::to_string(type));
}

int ScriptedPort::Read(void* buffer, unsigned size) {
  // Records the largest size any read asked for, so tests can show the decoder never asks past
  // what its current stage needs.
  m_nLargestAsk = std::max(m_nLargestAsk, size);
  // Returns 0 once the script is used up.
  if (m_chunks.empty()) return 0;
  Bytes& front = m_chunks.front();
  // At most one chunk per read, and never more than asked; the rest of the chunk stays at the
  // front, so the test's chunking decides exactly where reads split.
  const unsigned n = std::min<unsigned>(size, static_cast<unsigned>(front.size()));
  std::memcpy(buffer, front.data(), n);
  front.erase(front.begin(), front.begin() + n);
  if (front.empty()) m_chunks.pop_front();
  return static_cast<int>(n);
}

void Drain(ScriptedPort& port, TestReceiver& receiver) {
  while (!port.Empty()) ReceiveCallback(&port, static_cast<CDaqReceiver*>(&receiver));
}

}  // namespace acq_test
