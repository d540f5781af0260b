// The instrument as a pure state machine: exact bytes for every command,
// framing, bursts, the preset end and the accumulation arithmetic, on a clock
// the test moves by hand.
#include "sim/Instrument.h"
#include "sim/Protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using tessaly::sim::Instrument;
using tessaly::sim::InstrumentSettings;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;
namespace protocol = tessaly::sim::protocol;

// A fixed starting instant: every instrument here is built at kT0, and each later time is kT0 plus
// a duration, so the accumulation arithmetic is exact and does not depend on the real clock.
const Instrument::Clock::time_point kT0{std::chrono::seconds(1000)};

// Appends v as four little-endian bytes, low byte first; going through uint32_t makes negatives
// two's complement, so -1 becomes FF FF FF FF and 0x01020304 becomes 04 03 02 01.
void Put(Bytes& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

// A command record is eight bytes: the code, then the value, each as Put writes it.
Bytes Command(std::int32_t code, std::int32_t value = 0) {
  Bytes b;
  Put(b, code);
  Put(b, value);
  return b;
}

// Answers share the command layout, so an expected answer is built the same way.
Bytes Answer(std::int32_t code, std::int32_t value) { return Command(code, value); }

// Reads four bytes at offset as a little-endian int32, the inverse of Put: it starts from the
// highest byte (i = 3) and shifts each lower one in. bytes.at() throws if the record runs past the
// end.
std::int32_t Get(const Bytes& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes.at(offset + static_cast<std::size_t>(i));
  return static_cast<std::int32_t>(v);
}

Bytes Concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Commands arrive at kT0 unless a later instant is given, so no counting time passes between
// construction and a default send.
std::vector<Bytes> Send(Instrument& instrument, const Bytes& bytes, Instrument::Clock::time_point at = kT0) {
  return instrument.Receive(bytes, at);
}

// The block a Read should give for the counts as they stand at this call: the kDataBlock header,
// then every channel as a four-byte value.
Bytes ExpectedBlock(const Instrument& instrument) {
  Bytes block;
  Put(block, protocol::kDataBlock);
  for (std::int32_t c : instrument.Counts()) Put(block, c);
  return block;
}

// Each command answers with its own code (4 clear, 5 start, 6 stop, 10 query unless queryCode
// changes it), carrying the configured status or, for a query, the total; an unknown code gets no
// answer at all.
TEST(InstrumentTest, EachCommandGivesItsExactAnswer) {
  struct Case {
    const char* name;
    InstrumentSettings settings;
    Bytes command;
    std::vector<Bytes> expected;
  };
  InstrumentSettings defaults;
  InstrumentSettings statuses;
  statuses.startStatus = 3;
  statuses.stopStatus = -7;
  statuses.clearStatus = 123456;
  InstrumentSettings prefilled;
  prefilled.prefill = 1234;
  InstrumentSettings oddQuery = prefilled;
  oddQuery.queryCode = 42;

  const std::vector<Case> cases = {
      {"clear", defaults, Command(protocol::kClear), {Answer(4, 0)}},
      {"start", defaults, Command(protocol::kStart, 1000), {Answer(5, 0)}},
      {"stop while idle", defaults, Command(protocol::kStop), {Answer(6, 0)}},
      {"query, nothing counted", defaults, Command(protocol::kQuery), {Answer(10, 0)}},
      {"query after prefill", prefilled, Command(protocol::kQuery), {Answer(10, 1234)}},
      {"clear status", statuses, Command(protocol::kClear), {Answer(4, 123456)}},
      {"start status", statuses, Command(protocol::kStart, 0), {Answer(5, 3)}},
      {"stop status", statuses, Command(protocol::kStop), {Answer(6, -7)}},
      {"query with another code", oddQuery, Command(protocol::kQuery), {Answer(42, 1234)}},
      {"unknown command", prefilled, Command(77, 5), {}},
      {"negative unknown command", prefilled, Command(-1, 0), {}},
  };
  // A fresh instrument for each case, so no state carries from one case into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instrument instrument(c.settings, kT0);
    EXPECT_EQ(Send(instrument, c.command), c.expected);
  }
}

TEST(InstrumentTest, ReadSendsTheCountsAndTheyAddUpToTheTotal) {
  InstrumentSettings settings;
  settings.seed = 11;
  settings.prefill = 50000;
  Instrument instrument(settings, kT0);

  const auto out = Send(instrument, Command(protocol::kRead));
  ASSERT_EQ(out.size(), 1u);
  // A full block is a four-byte header plus 8192 channels of four bytes: 4 + 32768 = 32772 bytes.
  ASSERT_EQ(out[0].size(), 4u + 8192u * 4u);
  EXPECT_EQ(Get(out[0], 0), -1);
  std::int64_t sum = 0;
  for (std::size_t ch = 0; ch < 8192; ++ch) {
    const std::int32_t count = Get(out[0], 4 + 4 * ch);
    ASSERT_EQ(count, instrument.Counts()[ch]) << "channel " << ch;
    sum += count;
  }
  EXPECT_EQ(sum, 50000);
}

// With shortBlock the block is a four-byte header of -3 followed by one byte per channel for
// channels 0 to 127 only, each count clamped at 255.
TEST(InstrumentTest, ShortBlockClampsChannels0To127At255) {
  InstrumentSettings settings;
  settings.seed = 5;
  settings.prefill = 400000;  // enough for low channels above 255, higher ones below
  settings.shortBlock = true;
  Instrument instrument(settings, kT0);

  const auto out = Send(instrument, Command(protocol::kRead));
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 4u + 128u);
  EXPECT_EQ(Get(out[0], 0), -3);
  int clamped = 0;
  int exact = 0;
  for (std::size_t ch = 0; ch < 128; ++ch) {
    const std::int32_t count = instrument.Counts()[ch];
    EXPECT_EQ(out[0][4 + ch], std::min(count, 255)) << "channel " << ch;
    (count > 255 ? clamped : exact)++;
  }
  // Both sides of the clamp must have been exercised for the check to mean anything.
  EXPECT_GT(clamped, 0);
  EXPECT_GT(exact, 0);
}

TEST(InstrumentTest, ClearZeroesCountsAndTotal) {
  InstrumentSettings settings;
  settings.prefill = 9999;
  Instrument instrument(settings, kT0);

  EXPECT_EQ(Send(instrument, Command(protocol::kClear)), std::vector<Bytes>{Answer(4, 0)});
  EXPECT_EQ(Send(instrument, Command(protocol::kQuery)), std::vector<Bytes>{Answer(10, 0)});
  const auto block = Send(instrument, Command(protocol::kRead));
  ASSERT_EQ(block.size(), 1u);
  // Every byte after the four-byte header must be zero, so every channel was cleared.
  EXPECT_TRUE(std::all_of(block[0].begin() + 4, block[0].end(), [](std::uint8_t b) { return b == 0; }));
}

// The stream is five commands, 40 bytes; code 55 is unknown and silent, so only four answers come,
// and the second query sees the cleared total of 0.
TEST(InstrumentTest, CommandsAreFramedBy8BytesWhateverThePieces) {
  InstrumentSettings settings;
  settings.prefill = 77;
  const Bytes stream = Concat({Command(protocol::kQuery), Command(protocol::kClear), Command(55, 1),
                               Command(protocol::kQuery), Command(protocol::kStop)});
  const std::vector<Bytes> expected = {Answer(10, 77), Answer(4, 0), Answer(10, 0), Answer(6, 0)};

  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;  // sizes; the last piece takes the rest
  };
  // Piece sizes test the framing at its edges: 12 ends mid-command, and {7, 2, 6, 1} cuts at bytes
  // 7, 9, 15 and 16, one short of, one past, one short of and exactly on a command boundary.
  const std::vector<Case> cases = {
      {"all at once", {}},
      {"one byte at a time", std::vector<std::size_t>(stream.size() - 1, 1)},
      {"odd pieces", {3, 13, 1, 7, 9}},
      {"a command and a half, then the rest", {12}},
      {"splits just before and after a boundary", {7, 2, 6, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Instrument instrument(settings, kT0);
    std::vector<Bytes> got;
    std::size_t at = 0;
    for (std::size_t size : c.pieces) {
      auto part = instrument.Receive(std::span(stream.data() + at, size), kT0);
      got.insert(got.end(), part.begin(), part.end());
      at += size;
    }
    // Whatever the pieces did not cover goes in one last call, which may be empty when the pieces
    // already end at the stream's end.
    auto rest = instrument.Receive(std::span(stream.data() + at, stream.size() - at), kT0);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, expected);
  }
}

// With burst = 3 each response is sent three times as separate entries, never merged into one.
TEST(InstrumentTest, BurstRepeatsEveryResponseAsSeparateResponses) {
  InstrumentSettings settings;
  settings.burst = 3;
  settings.prefill = 10;
  Instrument instrument(settings, kT0);

  EXPECT_EQ(Send(instrument, Command(protocol::kQuery)), std::vector<Bytes>(3, Answer(10, 10)));
  const auto blocks = Send(instrument, Command(protocol::kRead));
  EXPECT_EQ(blocks, std::vector<Bytes>(3, ExpectedBlock(instrument)));
  // The preset end is a response too.
  const auto start = Send(instrument, Command(protocol::kStart, 10));
  // Prefill 10 already meets preset 10, so the Start ends the run at once: all three copies of the
  // start answer come before the three copies of the end answer.
  EXPECT_EQ(start, (std::vector<Bytes>{Answer(5, 0), Answer(5, 0), Answer(5, 0), Answer(7, 0), Answer(7, 0),
                                       Answer(7, 0)}));
}

// A preset of 0, as here, sets no end: the total keeps growing and Advance returns nothing.
TEST(InstrumentTest, AccumulatesAtTheRateExactlyOverUnevenSteps) {
  InstrumentSettings settings;
  settings.countsPerSecond = 100000;
  Instrument instrument(settings, kT0);
  Send(instrument, Command(protocol::kStart, 0));

  // 143 steps of 7 ms = 1.001 s: each step owes 700 counts exactly, while a
  // step of 3.33 ms owes a fraction that must be carried, not dropped.
  auto t = kT0;
  for (int i = 0; i < 143; ++i) {
    t += 7ms;
    EXPECT_TRUE(instrument.Advance(t).empty());
  }
  EXPECT_EQ(instrument.Total(), 100100);
  // Each 3.333333 ms step owes 333.3333 counts; only if the fraction is carried between steps do
  // 300 steps sum to 99999 rather than 300 * 333 = 99900.
  for (int i = 0; i < 300; ++i) {
    t += 3333333ns;
    instrument.Advance(t);
  }
  // 300 * 3.333333 ms = 0.9999999 s -> 99999.99 counts, 99999 whole.
  EXPECT_EQ(instrument.Total(), 100100 + 99999);
  // The channels must hold exactly the total: counts are placed one by one, none lost or invented.
  EXPECT_EQ(std::accumulate(instrument.Counts().begin(), instrument.Counts().end(), std::int64_t{0}), instrument.Total());

  // A command brings the total up to its own arrival.
  EXPECT_EQ(Send(instrument, Command(protocol::kQuery), t + 500ms), std::vector<Bytes>{Answer(10, 250099)});
}

// At the default rate, 100 ms gives 10000 counts, that is 100000 per second.
TEST(InstrumentTest, StopHaltsAccumulation) {
  Instrument instrument(InstrumentSettings{}, kT0);
  Send(instrument, Command(protocol::kStart, 0));
  Send(instrument, Command(protocol::kStop), kT0 + 100ms);
  const std::int32_t stopped = instrument.Total();
  EXPECT_EQ(stopped, 10000);
  EXPECT_TRUE(instrument.Advance(kT0 + 10s).empty());
  EXPECT_FALSE(instrument.Acquiring());
  EXPECT_EQ(Send(instrument, Command(protocol::kQuery), kT0 + 10s), std::vector<Bytes>{Answer(10, stopped)});
  // Starting again counts from the new start, not from the stop.
  Send(instrument, Command(protocol::kStart, 0), kT0 + 20s);
  instrument.Advance(kT0 + 20s + 10ms);
  EXPECT_EQ(instrument.Total(), stopped + 1000);
}

// A refused Start only answers: no counts, no end-of-preset answer.
TEST(InstrumentTest, RefusedStartDoesNotCount) {
  InstrumentSettings refusing;
  refusing.startStatus = 3;
  Instrument instrument(refusing, kT0);
  EXPECT_EQ(Send(instrument, Command(protocol::kStart, 1000)), std::vector<Bytes>{Answer(5, 3)});
  EXPECT_FALSE(instrument.Acquiring());
  // A refused start leaves the instrument idle, so ten seconds pass without counts or an end
  // answer.
  EXPECT_TRUE(instrument.Advance(kT0 + 10s).empty());
  EXPECT_EQ(Send(instrument, Command(protocol::kQuery), kT0 + 10s), std::vector<Bytes>{Answer(10, 0)});
}

// At 100000 per second a preset of 1000 is met after 10 ms: in the first case 5 ms and 9 ms fall
// short (500, 900) and 11 ms is step 2, where the total stops at 1000 rather than 1100.
TEST(InstrumentTest, PresetEndsTheRunOnceWithTheTotalExactlyThePreset) {
  struct Case {
    const char* name;
    std::int32_t prefill;
    std::int32_t preset;
    std::vector<std::chrono::nanoseconds> steps;  // Advance() instants after the start
    std::size_t endsAtStep;                         // index into steps; steps.size(): at the Start itself
  };
  const std::vector<Case> cases = {
      {"reached on a tick", 0, 1000, {5ms, 9ms, 11ms, 50ms, 1s}, 2},
      {"reached in one long gap", 0, 1000, {2s, 3s}, 0},
      {"exactly on a tick", 0, 1000, {4ms, 10ms, 20ms}, 1},
      {"prefill already past the preset", 5000, 1000, {10ms}, 1},
      {"preset of one count", 0, 1, {1ms, 2ms}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentSettings settings;
    settings.prefill = c.prefill;
    settings.countsPerSecond = 100000;
    Instrument instrument(settings, kT0);
    auto startAnswers = Send(instrument, Command(protocol::kStart, c.preset));
    int ends = 0;
    // When the prefill already meets the preset the end answer follows the start answer at once,
    // and no step may repeat it.
    const bool endsAtStart = c.prefill >= c.preset;
    if (endsAtStart) {
      EXPECT_EQ(startAnswers, (std::vector<Bytes>{Answer(5, 0), Answer(7, 0)}));
      ++ends;
    } else {
      EXPECT_EQ(startAnswers, std::vector<Bytes>{Answer(5, 0)});
    }
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const auto out = instrument.Advance(kT0 + c.steps[i]);
      if (!endsAtStart && i == c.endsAtStep) {
        EXPECT_EQ(out, std::vector<Bytes>{Answer(7, 0)}) << "step " << i;
        ++ends;
      } else {
        EXPECT_TRUE(out.empty()) << "step " << i;
      }
    }
    // Exactly one end answer per run, whichever way the preset was met.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(instrument.Acquiring());
    // The total stops exactly at the preset and never overshoots it; only a prefill larger than
    // the preset stays above it.
    EXPECT_EQ(instrument.Total(), std::max(c.preset, c.prefill));
  }
}

// The preset of 500 is met 5 ms after the start; the query at 1 s first brings the run up to its
// arrival, so the end answer comes before the query answer, and the next query sees no second end.
TEST(InstrumentTest, PresetReachedBeforeACommandIsAnnouncedBeforeItsAnswer) {
  Instrument instrument(InstrumentSettings{}, kT0);
  Send(instrument, Command(protocol::kStart, 500));
  EXPECT_EQ(Send(instrument, Command(protocol::kQuery), kT0 + 1s), (std::vector<Bytes>{Answer(7, 0), Answer(10, 500)}));
  EXPECT_EQ(Send(instrument, Command(protocol::kQuery), kT0 + 2s), std::vector<Bytes>{Answer(10, 500)});
}

// Given a negative preset the run goes on after a full second, 100000 counts in.
TEST(InstrumentTest, NegativePresetMeansNoLimit) {
  Instrument instrument(InstrumentSettings{}, kT0);
  Send(instrument, Command(protocol::kStart, -5));
  EXPECT_TRUE(instrument.Advance(kT0 + 1s).empty());
  EXPECT_TRUE(instrument.Acquiring());
  EXPECT_EQ(instrument.Total(), 100000);
}

// The total is held at 2147483647, the int32 maximum, so a run with no preset ends once memory is
// full; only 647 counts fit above the prefill, though an hour at this rate would owe vastly more.
TEST(InstrumentTest, FullMemoryEndsARunWithoutPreset) {
  InstrumentSettings settings;
  settings.countsPerSecond = 2147483647;
  settings.prefill = 2147483000;
  Instrument instrument(settings, kT0);
  Send(instrument, Command(protocol::kStart, 0));
  EXPECT_EQ(instrument.Advance(kT0 + 1h), std::vector<Bytes>{Answer(7, 0)});
  EXPECT_EQ(instrument.Total(), 2147483647);
  // The sum is taken in int64 so it cannot overflow; it must equal the capped total, proving no
  // channel took counts past the cap.
  EXPECT_EQ(std::accumulate(instrument.Counts().begin(), instrument.Counts().end(), std::int64_t{0}), 2147483647);
}

TEST(InstrumentTest, SeedMakesTheSpectrumReproducible) {
  // Each call builds a new instrument from the seed, so equal seeds must give equal channels and
  // different seeds different ones.
  auto run = [](std::uint32_t seed) {
    InstrumentSettings settings;
    settings.seed = seed;
    settings.prefill = 20000;  // drawn count by count past the split threshold
    Instrument instrument(settings, kT0);
    Send(instrument, Command(protocol::kStart, 0));
    for (int i = 1; i <= 10; ++i) instrument.Advance(kT0 + i * 50ms);  // small draws, one at a time
    return std::vector<std::int32_t>(instrument.Counts().begin(), instrument.Counts().end());
  };
  const auto a = run(7);
  EXPECT_EQ(a, run(7));
  EXPECT_NE(a, run(8));
}

TEST(InstrumentTest, SpectrumHasPeaksOnAFallingBackground) {
  InstrumentSettings settings;
  settings.seed = 21;
  settings.prefill = 20'000'000;
  Instrument instrument(settings, kT0);
  const auto counts = instrument.Counts();

  // Falling: the first quarter holds more than the last quarter.
  const auto sum = [&](std::size_t from, std::size_t to) {
    return std::accumulate(counts.begin() + static_cast<std::ptrdiff_t>(from),
                           counts.begin() + static_cast<std::ptrdiff_t>(to), std::int64_t{0});
  };
  // The background falls: channels 0 to 2047 must hold more than twice what channels 6144 to 8191
  // hold.
  EXPECT_GT(sum(0, 2048), 2 * sum(6144, 8192));
  // Peaks: some channel stands well above its neighbourhood 50 channels away.
  bool peak = false;
  // A peak here is a channel above 1000 counts and more than twice the larger of the channels 60
  // below and 60 above it; the bounds keep ch - 60 and ch + 60 inside the 8192 channels, and the
  // loop stops at the first peak.
  for (std::size_t ch = 100; ch + 100 < counts.size() && !peak; ++ch)
    peak = counts[ch] > 2 * std::max(counts[ch - 60], counts[ch + 60]) && counts[ch] > 1000;
  EXPECT_TRUE(peak);
}

}  // namespace
