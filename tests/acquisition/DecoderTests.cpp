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
// Appended to a box text to match the receiver's "box <text> <type>" line; the leading space is
// the separator.
const std::string kStop = " 16";  // MB_ICONHAND
const std::string kNote = " 48";  // MB_ICONEXCLAMATION

// The decoder's clock, driven by the tests: the line's pauses are whatever a
// case says they are.
std::int64_t g_now = 0;
// Given to SetDecoderClock, so the time the decoder sees pass is whatever a test adds to g_now.
std::int64_t Now() { return g_now; }

class Decoder : public ::testing::Test {
 protected:
  // Starts the clock away from zero and fixes the line speed at 9600 Bd, which QuietGap shows
  // gives a 1000 ms gap. It also resets the decoder, so no stage carries over from an earlier
  // test.
  void SetUp() override {
    g_now = 1'000'000;
    SetDecoderClock(&Now);
    SetDecoderLineSpeed(9600);
    ResetDecoder();
  }
  // Resets the decoder and unhooks the test clock, so later tests do not see this fixture's state.
  void TearDown() override {
    ResetDecoder();
    SetDecoderClock(nullptr);
  }

  // Returns the whole log so far, including dispatches from earlier Feed calls on the same
  // receiver.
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

// Piece sizes cycle through `sizes`, and the last piece holds whatever is left: 10 bytes cut with
// {3, 5} give 3, 5, 2. A zero size would never advance `at`, and an empty `sizes` divides by zero.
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

// An unknown code still takes its 4-byte payload, so the DAQ_RSP_QUERY inside Scalar(8, ...) is
// not read as a header. A second unknown code in one burst gives the Garbled box, and nothing
// after it in that burst is dispatched, not even the well-formed query and block.
std::vector<Conversation> Conversations() {
  return {
      {"query", {Scalar(DAQ_RSP_QUERY, 1234)}, {"value 1234"}},
      {"block then value",
       {DataBlock({{100, 7}, {200, 3}}), Scalar(DAQ_RSP_QUERY, -7)},
       {"data 100 200 10", "value -7"}},
      {"an unknown code takes its payload", {Scalar(8, DAQ_RSP_QUERY), Scalar(DAQ_RSP_QUERY, 5)},
       {"box Unknow command" + kNote, "value 5"}},
      {"a second unknown code drops the rest of the burst",
       {Scalar(11, 0), Scalar(-4, -1), Scalar(DAQ_RSP_QUERY, 5), DataBlock({{1, 1}})},
       {"box Unknow command" + kNote, "box Garbled answers from the instrument" + kStop}},
      {"short block between statuses",
       {Scalar(DAQ_RSP_START, 1), ShortBlock({{3, 1}, {7, 200}}), Scalar(DAQ_RSP_END, 0)},
       {"box Start Error" + kStop, "data 3 7 201", "box End DAQ" + kNote}},
  };
}

// The log must be the same for every split: whole responses, single bytes, everything at once, a
// fixed odd pattern and 64 random sizes reused in turn. The generator is seeded once outside the
// loop, so each conversation gets its own sizes but every run repeats them.
TEST_F(Decoder, SameDispatchesWhateverTheCut) {
  std::mt19937 random(7);
  for (const Conversation& c : Conversations()) {
    const Bytes all = Join(c.responses);
    std::vector<std::size_t> randomSizes;
    // Adding 1 rules out a zero size, on which Cut would never advance.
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
      // The decoder keeps its stage and burst state between calls, so each cut starts from a
      // reset.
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

// Of two queued scalars, the first takes exactly two calls: one reads its 4-byte header and one
// its 4-byte payload. A largest ask of 4 shows that neither read reached into the second response.
TEST_F(Decoder, EachReadAsksOnlyForWhatTheStageStillNeeds) {
  m_port.Queue(Join({Scalar(DAQ_RSP_QUERY, 1), Scalar(DAQ_RSP_QUERY, 2)}));
  ReceiveCallback(&m_port, static_cast<CDaqReceiver*>(&m_rx));  // header
  EXPECT_TRUE(m_rx.m_log.empty());
  ReceiveCallback(&m_port, static_cast<CDaqReceiver*>(&m_rx));  // payload: dispatched
  EXPECT_EQ(m_rx.m_log, Log{"value 1"});
  EXPECT_FALSE(m_port.Empty()) << "the next response stays queued";
  EXPECT_EQ(m_port.m_nLargestAsk, 4u);
}

// Clear and Start report any nonzero status as an error, and Stop only -1. End always gives the
// notice whatever its value, and any other code outside the known ones is unknown.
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
    ResetDecoder();  // each case is a conversation of its own
    TestReceiver rx;
    m_port.Queue(Scalar(c.code, c.value));
    Drain(m_port, rx);
    EXPECT_EQ(rx.m_log, c.expected);
  }
}

// The block is prefilled with 55, so the zeros at 128 and 8191 show the short block clears every
// channel, not just its own. It also resets the range to the nonzero channels 3..7 and fills all
// DAQ_CHANNELS points.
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

// With no nonzero count the empty markers stay, min 8192 above max 0, and the sum is 0.
TEST_F(Decoder, AllZeroShortBlockLeavesTheRangeEmpty) {
  EXPECT_EQ(Feed({ShortBlock({})}), Log{"data 8192 0 0"});
}

// A fresh receiver starts with the empty markers, and each nonzero channel can only lower min or
// raise max.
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
  // From 90..150, channels 100 and 200 keep min at 90, since 100 is not below it, and raise max to
  // 200.
  rx.m_nRangeMin = 90;
  rx.m_nRangeMax = 150;
  m_port.Queue(DataBlock({{100, 1}, {200, 1}}));
  Drain(m_port, rx);
  EXPECT_EQ(rx.m_nRangeMin, 90);
  EXPECT_EQ(rx.m_nRangeMax, 200);
}

// Over a real line: Open flushes the line's queues, so the rest of an answer
// whose header came before Close can never come; the reset at Open makes
// the next bytes a header again.
TEST(DecoderOnALine, ResetAtOpenDropsAHalfReceivedAnswer) {
  // Not a fixture test, so it resets the decoder itself before using it.
  ResetDecoder();
  int master = -1, slave = -1;
  char path[128];
  ASSERT_EQ(openpty(&master, &slave, path, nullptr, nullptr), 0);
  TestReceiver rx;
  CPortIO_Com port;
  ASSERT_TRUE(port.Open(path));
  const Bytes block = DataBlock({{10, 3}});
  // Only the block's 4-byte header reaches the line, which leaves the decoder waiting for the
  // payload.
  ASSERT_EQ(::write(master, block.data(), 4), 4);
  ASSERT_TRUE(port.WaitForData(10000));
  ReceiveCallback(&port, static_cast<CDaqReceiver*>(&rx));
  ASSERT_TRUE(rx.m_log.empty());
  port.Close();
  ASSERT_TRUE(port.Open(path));
  // Without this reset, the query's 8 bytes would be taken as the block's missing payload instead
  // of a new header.
  ResetDecoder(&rx);
  const Bytes value = Scalar(DAQ_RSP_QUERY, -7);
  ASSERT_EQ(::write(master, value.data(), value.size()), static_cast<ssize_t>(value.size()));
  // Loops until the query is dispatched, because the pty may deliver it over more than one read.
  while (rx.m_log.empty()) {
    ASSERT_TRUE(port.WaitForData(10000));
    ReceiveCallback(&port, static_cast<CDaqReceiver*>(&rx));
  }
  EXPECT_EQ(rx.m_log, Log{"value -7"});
  port.Close();
  ::close(slave);
  ::close(master);
}

// The line's pauses: bytes that arrive after `pause` milliseconds of silence.
struct Arrival {
  std::int64_t pause;
  Bytes bytes;
};

Bytes Slice(const Bytes& all, std::size_t from, std::size_t to) {
  return Bytes(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(std::min(to, all.size())));
}

// Every arrival waits the same pause, and the last piece may be shorter than `piece`.
std::vector<Arrival> InPieces(const Bytes& all, std::size_t piece, std::int64_t pause) {
  std::vector<Arrival> arrivals;
  for (std::size_t at = 0; at < all.size(); at += piece) arrivals.push_back({pause, Slice(all, at, at + piece)});
  return arrivals;
}

// A fixed seed gives the same garbage on every run.
Bytes Garbage(std::size_t count) {
  std::mt19937 random(400);
  Bytes bytes(count);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// At 9600 Bd the gap is 1000 ms. A pause longer than that inside an unfinished response gives the
// Incomplete box, and the next bytes are read as a new header. A pause of exactly 1000 ms does not
// break the response.
TEST_F(Decoder, PausesOfTheLine) {
  const std::string incomplete = "box Incomplete answer from the instrument" + kStop;
  const std::string garbled = "box Garbled answers from the instrument" + kStop;
  const std::string unknown = "box Unknow command" + kNote;
  const Bytes block = DataBlock({{100, 7}, {200, 3}});
  const std::string blockData = "data 100 200 10";
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    Log expected;
  };
  // In the out-of-step case the 999 ms pause is below the gap, so the query is still dropped with
  // the burst. Only after the 1001 ms pause is the block decoded.
  const Case cases[] = {
      {"a block cut short, then a whole answer after the gap",
       {{0, Slice(block, 0, 1004)}, {1001, Scalar(DAQ_RSP_QUERY, 5)}},
       {incomplete, "value 5"}},
      {"a header cut short", {{0, Slice(block, 0, 2)}, {1001, block}}, {incomplete, blockData}},
      {"a pause as long as the gap is no break", {{0, Slice(block, 0, 1004)}, {1000, Slice(block, 1004, 40000)}},
       {blockData}},
      {"one-byte pieces with 30 ms pauses", InPieces(Join({Scalar(DAQ_RSP_QUERY, 9), block}), 1, 30),
       {"value 9", blockData}},
      {"unknown codes a gap apart are told each",
       {{0, Scalar(8, 0)}, {1001, Scalar(11, 0)}, {1001, Scalar(DAQ_RSP_QUERY, 1)}},
       {unknown, unknown, "value 1"}},
      {"a burst out of step is dropped until the line is quiet",
       {{0, Scalar(8, 0)}, {5, Scalar(11, 0)}, {5, block}, {999, Scalar(DAQ_RSP_QUERY, 2)}, {1001, block}},
       {unknown, garbled, blockData}},
      {"random bytes give at most two boxes", {{0, Garbage(400)}, {20, Garbage(400)}, {1001, block}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoder();
    TestReceiver rx;
    for (const Arrival& a : c.arrivals) {
      // The clock moves before the bytes are queued, so the decoder sees the pause as silence
      // ahead of this arrival.
      g_now += a.pause;
      m_port.Queue(a.bytes);
      Drain(m_port, rx);
    }
    if (c.expected.empty()) {  // garbage: what it says is its own, but it ends well
      ASSERT_FALSE(rx.m_log.empty());
      EXPECT_EQ(rx.m_log.back(), blockData);
      int boxes = 0;
      for (const std::string& line : rx.m_log) boxes += line.rfind("box ", 0) == 0;
      EXPECT_LE(boxes, 2);
    } else {
      EXPECT_EQ(rx.m_log, c.expected);
    }
  }
}

TEST(QuietGap, FollowsTheLineSpeedWithAFloorOfASecond) {
  // Each listed rate below 9600 gives 1,280,000 divided by the rate and rounded up, e.g. 1,280,000
  // / 1200 = 1066.7, so 1067. At 0 Bd and from 9600 Bd up, the value is the 1000 ms floor.
  const std::pair<unsigned, unsigned> cases[] = {
      {0, 1000}, {110, 11637}, {300, 4267}, {1200, 1067}, {9600, 1000}, {921600, 1000}, {4000000000u, 1000}};
  for (auto [baud, ms] : cases) EXPECT_EQ(QuietGapMilliseconds(baud), ms) << baud << " Bd";
}

// Read and Clear prepare the range and the block on the window thread; while
// the reader is receiving into them, the preparation waits for it.
TEST_F(Decoder, PreparationsWaitForTheAnswerBeingReceived) {
  const Bytes block = DataBlock({{100, 7}, {200, 3}});
  struct Case {
    const char* name;
    std::size_t receivedBefore;  // bytes of the block received when the button is pressed
    bool read;                   // Read, else Clear
    Log expected;
    std::int32_t minAfter, maxAfter, channel100After;
  };
  // A preparation made mid-block is applied after that block is dispatched, not before it. Clear
  // then zeroes channel 100 after its 7 arrived, and Read empties the range after the block had
  // widened 50..60 to 50..200.
  const Case cases[] = {
      {"Clear while idle", 0, false, {"data 50 200 10"}, 50, 200, 7},
      {"Clear in the middle of a block", 2000, false, {"data 50 200 10"}, 50, 200, 0},
      {"Read while idle", 0, true, {"data 100 200 10"}, 100, 200, 7},
      {"Read in the middle of a block", 2000, true, {"data 50 200 10"}, DAQ_RANGE_EMPTY_MIN, DAQ_RANGE_EMPTY_MAX, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDecoder();
    TestReceiver rx;
    rx.m_nRangeMin = 50;  // what earlier blocks left
    rx.m_nRangeMax = 60;
    // A receivedBefore of 0 queues nothing, because Queue skips empty chunks, so the button comes
    // before any byte. A value of 2000 stops inside the block.
    m_port.Queue(Slice(block, 0, c.receivedBefore));
    Drain(m_port, rx);
    if (c.read)
      PrepareRead(&rx);
    else
      PrepareClear(&rx);
    m_port.Queue(Slice(block, c.receivedBefore, block.size()));
    Drain(m_port, rx);
    EXPECT_EQ(rx.m_log, c.expected);
    EXPECT_EQ(rx.m_nRangeMin, c.minAfter);
    EXPECT_EQ(rx.m_nRangeMax, c.maxAfter);
    EXPECT_EQ(rx.m_block[100], c.channel100After);
  }
  // An answer dropped by a reset leaves its preparations to the reset.
  TestReceiver rx;
  rx.m_nRangeMin = 50;
  rx.m_block[1000] = 5;
  m_port.Queue(Slice(block, 0, 100));
  Drain(m_port, rx);
  PrepareRead(&rx);
  PrepareClear(&rx);
  // Both preparations are still waiting on the half-received block, so nothing has changed yet.
  EXPECT_EQ(rx.m_nRangeMin, 50);
  EXPECT_EQ(rx.m_block[1000], 5);
  // The reset drops the partial block and carries out the waiting preparations: the range is
  // emptied and the block zeroed.
  ResetDecoder(&rx);
  EXPECT_EQ(rx.m_nRangeMin, DAQ_RANGE_EMPTY_MIN);
  EXPECT_EQ(rx.m_block[1000], 0);
}

}  // namespace
}  // namespace acq_test
