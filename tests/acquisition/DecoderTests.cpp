// The decoder reassembles responses from any cut of the byte stream and the
// dispatcher acts on each as the instrument's protocol says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <random>

#include "DaqTestReceiver.h"
#include "acquisition/Decoder.h"
#include "port/PortIO_Com.h"

namespace acq_test {
namespace {

using Log = std::vector<std::string>;
const std::string kStop = " 16";  // MB_ICONHAND
const std::string kNote = " 48";  // MB_ICONEXCLAMATION

class Decoder : public ::testing::Test {
 protected:
  void SetUp() override { ResetDecoder(); }
  void TearDown() override { ResetDecoder(); }

  Log Feed(const std::vector<Bytes>& chunks) {
    for (const Bytes& chunk : chunks) m_port.Queue(chunk);
    Drain(m_port, m_rx);
    return m_rx.m_log;
  }

  ScriptedPort m_port;
  TestReceiver m_rx;
};

Bytes Join(const std::vector<Bytes>& responses) {
  Bytes all;
  for (const Bytes& r : responses) all.insert(all.end(), r.begin(), r.end());
  return all;
}

std::vector<Bytes> Cut(const Bytes& all, const std::vector<std::size_t>& sizes) {
  std::vector<Bytes> chunks;
  std::size_t at = 0;
  for (std::size_t i = 0; at < all.size(); ++i) {
    const std::size_t n = std::min(sizes[i % sizes.size()], all.size() - at);
    chunks.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + n));
    at += n;
  }
  return chunks;
}

struct Conversation {
  const char* name;
  std::vector<Bytes> responses;
  Log expected;
};

std::vector<Conversation> Conversations() {
  return {
      {"query", {Scalar(DAQ_RSP_QUERY, 1234)}, {"value 1234"}},
      {"block then value",
       {DataBlock({{100, 7}, {200, 3}}), Scalar(DAQ_RSP_QUERY, -7)},
       {"data 100 200 10", "value -7"}},
      {"unknown codes take their payload",
       {Scalar(8, DAQ_RSP_QUERY), Scalar(11, 0), Scalar(-4, -1), Scalar(DAQ_RSP_QUERY, 5)},
       {"box Unknow command" + kNote, "box Unknow command" + kNote, "box Unknow command" + kNote, "value 5"}},
      {"short block between statuses",
       {Scalar(DAQ_RSP_START, 1), ShortBlock({{3, 1}, {7, 200}}), Scalar(DAQ_RSP_END, 0)},
       {"box Start Error" + kStop, "data 3 7 201", "box End DAQ" + kNote}},
  };
}

TEST_F(Decoder, SameDispatchesWhateverTheCut) {
  std::mt19937 random(7);
  for (const Conversation& c : Conversations()) {
    const Bytes all = Join(c.responses);
    std::vector<std::size_t> randomSizes;
    for (int i = 0; i < 64; ++i) randomSizes.push_back(1 + random() % 700);
    const std::vector<std::pair<const char*, std::vector<Bytes>>> cuts = {
        {"whole responses", c.responses},
        {"one byte per read", Cut(all, {1})},
        {"all queued together", {all}},
        {"odd pieces", Cut(all, {3, 5, 2, 4093})},
        {"random pieces", Cut(all, randomSizes)},
    };
    for (const auto& [cutName, chunks] : cuts) {
      SCOPED_TRACE(std::string(c.name) + ", " + cutName);
      ResetDecoder();
      TestReceiver rx;
      ScriptedPort port;
      for (const Bytes& chunk : chunks) port.Queue(chunk);
      Drain(port, rx);
      EXPECT_EQ(rx.m_log, c.expected);
      // One read never asks past the response it is in.
      EXPECT_LE(port.m_nLargestAsk, DAQ_BLOCK_BYTES);
    }
  }
}

TEST_F(Decoder, EachReadAsksOnlyForWhatTheStageStillNeeds) {
  m_port.Queue(Join({Scalar(DAQ_RSP_QUERY, 1), Scalar(DAQ_RSP_QUERY, 2)}));
  ReceiveCallback(&m_port, static_cast<CDaqReceiver*>(&m_rx));  // header
  EXPECT_TRUE(m_rx.m_log.empty());
  ReceiveCallback(&m_port, static_cast<CDaqReceiver*>(&m_rx));  // payload: dispatched
  EXPECT_EQ(m_rx.m_log, Log{"value 1"});
  EXPECT_FALSE(m_port.Empty()) << "the next response stays queued";
  EXPECT_EQ(m_port.m_nLargestAsk, 4u);
}

TEST_F(Decoder, StatusRules) {
  struct Case {
    std::int32_t code, value;
    Log expected;
  };
  const Case cases[] = {
      {DAQ_RSP_CLEAR, 0, {}},
      {DAQ_RSP_CLEAR, -1, {"box Clear Error" + kStop}},
      {DAQ_RSP_CLEAR, 1, {"box Clear Error" + kStop}},
      {DAQ_RSP_START, 0, {}},
      {DAQ_RSP_START, -1, {"box Start Error" + kStop}},
      {DAQ_RSP_START, 1, {"box Start Error" + kStop}},
      {DAQ_RSP_STOP, 0, {}},
      {DAQ_RSP_STOP, 1, {}},
      {DAQ_RSP_STOP, -2, {}},
      {DAQ_RSP_STOP, -1, {"box Stop Error" + kStop}},
      {DAQ_RSP_END, 0, {"box End DAQ" + kNote}},
      {DAQ_RSP_END, 99, {"box End DAQ" + kNote}},
      {DAQ_RSP_QUERY, -7, {"value -7"}},
      {DAQ_RSP_QUERY, INT32_MIN, {"value -2147483648"}},
      {-2, 0, {"box Unknow command" + kNote}},
      {0, 0, {"box Unknow command" + kNote}},
      {9, 0, {"box Unknow command" + kNote}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code) + " value " + std::to_string(c.value));
    TestReceiver rx;
    m_port.Queue(Scalar(c.code, c.value));
    Drain(m_port, rx);
    EXPECT_EQ(rx.m_log, c.expected);
  }
}

TEST_F(Decoder, ShortBlockTakesBytesUnsignedAndClearsTheRest) {
  std::fill(std::begin(m_rx.m_block), std::end(m_rx.m_block), 55);
  m_rx.m_nRangeMin = 0;  // a -3 empties the range first
  m_rx.m_nRangeMax = 8191;
  EXPECT_EQ(Feed({ShortBlock({{3, 200}, {7, 1}})}), Log{"data 3 7 201"});
  EXPECT_EQ(m_rx.m_block[3], 200);
  EXPECT_EQ(m_rx.m_block[7], 1);
  EXPECT_EQ(m_rx.m_block[128], 0);
  EXPECT_EQ(m_rx.m_block[8191], 0);
  ASSERT_EQ(m_rx.m_points.GetSize(), DAQ_CHANNELS);
  EXPECT_EQ(m_rx.m_points.GetAt(3).y, 200);
}

TEST_F(Decoder, AllZeroShortBlockLeavesTheRangeEmpty) {
  EXPECT_EQ(Feed({ShortBlock({})}), Log{"data 8192 0 0"});
}

TEST_F(Decoder, DataBlockExtendsTheRangeWithoutResettingIt) {
  struct Case {
    std::vector<std::pair<int, std::int32_t>> counts;
    std::int32_t min, max;
  };
  const Case cases[] = {
      {{{100, 1}, {200, 1}}, 100, 200},
      {{{0, 1}}, 0, 0},
      {{{8191, 1}}, 8191, 8191},
      {{{5, -3}}, 5, 5},  // signed counts: nonzero is what counts
      {{}, 8192, 0},
  };
  for (const Case& c : cases) {
    TestReceiver rx;
    m_port.Queue(DataBlock(c.counts));
    Drain(m_port, rx);
    EXPECT_EQ(rx.m_nRangeMin, c.min);
    EXPECT_EQ(rx.m_nRangeMax, c.max);
  }
  // Without Read in between, the range stays as the last refresh left it.
  TestReceiver rx;
  rx.m_nRangeMin = 90;
  rx.m_nRangeMax = 150;
  m_port.Queue(DataBlock({{100, 1}, {200, 1}}));
  Drain(m_port, rx);
  EXPECT_EQ(rx.m_nRangeMin, 90);
  EXPECT_EQ(rx.m_nRangeMax, 200);
}

// Over a real line: a header received before Close is completed by the
// payload received after the next Open.
TEST(DecoderOnALine, PendingHeaderSurvivesCloseAndOpen) {
  ResetDecoder();
  int master = -1, slave = -1;
  char path[128];
  ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
  TestReceiver rx;
  CPortIO_Com port;
  ASSERT_TRUE(port.Open(path));
  const Bytes response = Scalar(DAQ_RSP_QUERY, -7);
  ASSERT_EQ(::write(master, response.data(), 4), 4);
  ASSERT_TRUE(port.WaitForData(10000));
  ReceiveCallback(&port, static_cast<CDaqReceiver*>(&rx));
  ASSERT_TRUE(rx.m_log.empty());
  port.Close();
  ASSERT_TRUE(port.Open(path));
  ASSERT_EQ(::write(master, response.data() + 4, 4), 4);
  ASSERT_TRUE(port.WaitForData(10000));
  ReceiveCallback(&port, static_cast<CDaqReceiver*>(&rx));
  EXPECT_EQ(rx.m_log, Log{"value -7"});
  port.Close();
  ::close(slave);
  ::close(master);
}

}  // namespace
}  // namespace acq_test
