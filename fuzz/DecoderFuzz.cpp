// Fuzz target of the response decoder: arbitrary response bytes, cut into
// arbitrary chunks. Input: one byte n, then n bytes that give the chunk sizes
// (each byte + 1, used in turn), then the bytes of the line. Checks that
// every read the decoder asks for lies inside the receive area it is aimed
// at (the areas are separate allocations of their exact sizes, so the
// sanitizer sees any stray byte too), that the dispatches are the same as
// for the same bytes taken whole, and that after any bytes a quiet gap
// followed by a whole answer gives exactly that answer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "acquisition/DaqProtocol.h"
#include "acquisition/DaqReceiver.h"
#include "acquisition/Decoder.h"
#include "acquisition/XYPointSet.h"
#include "platform/afx/String.h"
#include "support/NullPort.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "decoder fuzz: %s\n", what);
  std::abort();
}

class Receiver final : public CDaqReceiver {
 public:
  std::int32_t* RespCodeArea() override { return m_code.get(); }
  std::int32_t* BlockArea() override { return m_block.get(); }
  BYTE* ShortBlockArea() override { return m_short.get(); }
  CXYPointSet& Points() override { return m_points; }
  std::int32_t& RangeMin() override { return m_min; }
  std::int32_t& RangeMax() override { return m_max; }
  void SendDaqMessage(UINT message) override {
    if (message == WM_DAQ_VALUE) {
      m_log += "value " + std::to_string(m_block[0]) + "\n";
      return;
    }
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < DAQ_CHANNELS; ++i) hash = (hash ^ static_cast<std::uint32_t>(m_block[i])) * 1099511628211ull;
    m_log += "data " + std::to_string(m_min) + " " + std::to_string(m_max) + " " + std::to_string(hash) + "\n";
  }
  void ShowResponseBox(const char* text, UINT type) override {
    m_log += "box " + std::string(text) + " " + std::to_string(type) + "\n";
  }

  // True when [buffer, buffer + size) lies inside one receive area.
  bool Inside(const void* buffer, unsigned size) const {
    const auto within = [&](const void* area, std::size_t bytes) {
      const auto* p = static_cast<const BYTE*>(buffer);
      const auto* a = static_cast<const BYTE*>(area);
      return p >= a && p + size <= a + bytes;
    };
    return within(m_code.get(), 4) || within(m_block.get(), DAQ_BLOCK_BYTES) ||
           within(m_short.get(), DAQ_SHORT_BLOCK_BYTES);
  }

  std::string m_log;

 private:
  std::unique_ptr<std::int32_t[]> m_code{new std::int32_t[1]()};
  std::unique_ptr<std::int32_t[]> m_block{new std::int32_t[DAQ_CHANNELS]()};
  std::unique_ptr<BYTE[]> m_short{new BYTE[DAQ_SHORT_CHANNELS]()};
  CXYPointSet m_points;
  std::int32_t m_min = DAQ_RANGE_EMPTY_MIN;
  std::int32_t m_max = DAQ_RANGE_EMPTY_MAX;
};

// A port whose reads deliver the chunks, at most one chunk per read.
class ChunkPort final : public CNullPort {
 public:
  ChunkPort(const Receiver& receiver, std::deque<std::vector<BYTE>> chunks)
      : m_receiver(receiver), m_chunks(std::move(chunks)) {}
  bool Empty() const { return m_chunks.empty(); }

  int Read(void* buffer, unsigned size) override {
    if (size == 0 || !m_receiver.Inside(buffer, size)) Fail("a read aimed outside the receive areas");
    if (m_chunks.empty()) return 0;
    const std::vector<BYTE>& front = m_chunks.front();
    const std::size_t left = front.size() - m_taken;
    const unsigned n = size < left ? size : static_cast<unsigned>(left);
    std::memcpy(buffer, front.data() + m_taken, n);
    m_taken += n;
    if (m_taken == front.size()) {
      m_chunks.pop_front();
      m_taken = 0;
    }
    return static_cast<int>(n);
  }

 private:
  const Receiver& m_receiver;
  std::deque<std::vector<BYTE>> m_chunks;
  std::size_t m_taken = 0;  // of the front chunk
};

// The decoder's clock: time stands still while a case's bytes arrive, so
// only the cut differs between two runs, and moves on when a case says so.
std::int64_t g_now = 0;
std::int64_t Now() { return g_now; }

struct Outcome {
  std::string log;       // what the line's bytes gave
  std::string afterGap;  // what a whole answer gave after a quiet gap
};

// Decodes the chunks; then the line falls quiet for longer than the gap, the
// operator presses Read, and `answer` arrives whole.
Outcome Decode(const std::deque<std::vector<BYTE>>& chunks, const std::vector<BYTE>& answer) {
  g_now = 0;
  SetDecoderClock(&Now);
  ResetDecoder();
  Receiver receiver;
  ChunkPort port(receiver, chunks);
  // As the port's reader: called while bytes are queued.
  while (!port.Empty()) ReceiveCallback(&port, static_cast<CDaqReceiver*>(&receiver));
  Outcome outcome{receiver.m_log, {}};
  if (!answer.empty()) {
    g_now += QuietGapMilliseconds(0) + 1;
    PrepareRead(&receiver);
    ChunkPort answerPort(receiver, {answer});
    while (!answerPort.Empty()) ReceiveCallback(&answerPort, static_cast<CDaqReceiver*>(&receiver));
    outcome.afterGap = receiver.m_log.substr(outcome.log.size());
  }
  ResetDecoder();
  SetDecoderClock(nullptr);
  return outcome;
}

// A data block with counts taken from the input, so that every case checks
// a block of its own.
std::vector<BYTE> WholeBlock(const std::uint8_t* seed, std::size_t length) {
  std::vector<std::int32_t> words(1 + DAQ_CHANNELS, 0);
  words[0] = DAQ_RSP_DATA_BLOCK;
  for (std::size_t i = 0; i < length && i < 64; ++i) words[1 + (i * 131) % DAQ_CHANNELS] = seed[i] + 1;
  std::vector<BYTE> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t sizeBytes = data[0] % 16;
  if (size < 1 + sizeBytes) return 0;
  const std::uint8_t* sizes = data + 1;
  const std::uint8_t* line = data + 1 + sizeBytes;
  const std::size_t length = size - 1 - sizeBytes;
  if (length == 0) return 0;

  std::deque<std::vector<BYTE>> whole{std::vector<BYTE>(line, line + length)};
  std::deque<std::vector<BYTE>> cut;
  for (std::size_t at = 0, i = 0; at < length; ++i) {
    const std::size_t n = sizeBytes ? std::min<std::size_t>(sizes[i % sizeBytes] + 1u, length - at) : 1;
    cut.emplace_back(line + at, line + at + n);
    at += n;
  }
  const std::vector<BYTE> answer = WholeBlock(line, length);
  const Outcome ofWhole = Decode(whole, answer);
  const Outcome ofCut = Decode(cut, answer);
  if (ofWhole.log != ofCut.log) Fail("the cut changed the dispatches");
  // Whatever the bytes before, a whole answer after a quiet gap is decoded
  // exactly as on a fresh line; at most the broken answer is told first.
  const std::string exact = Decode({answer}, {}).log;
  const std::string told = "box " + std::string(kIncompleteAnswerText) + " 16\n" + exact;
  for (const Outcome* o : {&ofWhole, &ofCut})
    if (o->afterGap != exact && o->afterGap != told) Fail("a whole answer after a quiet gap was not decoded exactly");
  return 0;
}
