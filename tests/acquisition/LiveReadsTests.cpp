// The live schedule on a clock of its own: when Reads go out, and when the
// window is woken at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "acquisition/DaqProtocol.h"
#include "acquisition/LiveReads.h"

namespace {

using std::chrono::milliseconds;
using Clock = CLiveReads::Clock;

// One step of a run: at `at` ms, something happens, and then a Read is or
// is not due, and the window is or is not to be woken after `wake` ms.
struct Step {
  // Milliseconds after t0, the clock's default time point; Play turns it into the `now` passed to
  // every call in the step.
  int at;
  // StartRefused and StopRefused send the same responses as Start and Stop but with a nonzero
  // status (3 and -1), so only the status tells them apart.
  enum What { Nothing, Start, StartRefused, Stop, StopRefused, End, Answer, ReadByHand, LineGone } what;
  bool sends;                 // the timer at this moment sends a Read
  // std::nullopt means NextWake must return no value at all, which is different from a wait of 0
  // ms.
  std::optional<int> wake;    // what NextWake says afterwards
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// Each scenario gets a fresh CLiveReads with a 1000 ms interval. Every step feeds its event first,
// then offers a send, then asks for the next wake, so a step's expectations see the state after
// its own event.
void Play(const Scenario& run) {
  SCOPED_TRACE(run.name);
  CLiveReads live;
  live.Configure(true, milliseconds(1000));
  live.SetLineSpeed(115200);  // an answer is given up after 2 * 2.845 s + 2 s
  // The value 7690 in the scenarios comes from this limit: 2 * 2845 ms + 2000 ms = 7690 ms after a
  // send.
  const Clock::time_point t0{};
  for (const Step& s : run.steps) {
    const Clock::time_point now = t0 + milliseconds(s.at);
    SCOPED_TRACE(testing::Message() << "at " << s.at << " ms");
    switch (s.what) {
      case Step::Start: live.Response(DAQ_RSP_START, 0, now); break;
      case Step::StartRefused: live.Response(DAQ_RSP_START, 3, now); break;
      case Step::Stop: live.Response(DAQ_RSP_STOP, 0, now); break;
      case Step::StopRefused: live.Response(DAQ_RSP_STOP, -1, now); break;
      case Step::End: live.Response(DAQ_RSP_END, 0, now); break;
      case Step::Answer: live.AnswerArrived(); break;
      case Step::ReadByHand: live.ReadSent(now); break;
      case Step::LineGone: live.LineEnded(); break;
      case Step::Nothing: break;
    }
    int sent = 0;
    // The comma operator counts the call and then returns true, so each Read offered here counts
    // as having gone out.
    live.SendIfDue(now, [&] { return ++sent, true; });
    EXPECT_EQ(sent == 1, s.sends);
    const std::optional<milliseconds> wake = live.NextWake(now);
    EXPECT_EQ(wake.has_value(), s.wake.has_value());
    // The count is compared only when both sides have a value, because a mismatch in presence has
    // already failed above.
    if (wake && s.wake) {
      EXPECT_EQ(wake->count(), *s.wake);
    }
  }
}

}  // namespace

// From the second run: Start at 0 gives a wake of 1000; at 999 the wake is 1; at 1000 a Read goes
// out and the wake becomes the 7690 answer limit; the answer at 1200 gives 800, so the next
// interval counts from the send at 1000, not from the answer.
TEST(LiveReads, ReadsGoOutOnlyWhileTheInstrumentCounts) {
  const std::vector<Scenario> runs = {
      {"nothing before the acknowledged Start",
       {{0, Step::Nothing, false, std::nullopt}, {5000, Step::StartRefused, false, std::nullopt}}},
      {"a Read an interval after Start, then one per answered interval",
       {{0, Step::Start, false, 1000},
        {999, Step::Nothing, false, 1},
        {1000, Step::Nothing, true, 7690},
        {1200, Step::Answer, false, 800},
        {2000, Step::Nothing, true, 7690}}},
      {"End DAQ stops the schedule, with or without an answer outstanding",
       {{0, Step::Start, false, 1000}, {1000, Step::Nothing, true, 7690}, {1500, Step::End, false, std::nullopt},
        {1600, Step::Answer, false, std::nullopt}, {9000, Step::Nothing, false, std::nullopt}}},
      {"an acknowledged Stop stops it; a refused one does not",
       {{0, Step::Start, false, 1000}, {500, Step::StopRefused, false, 500}, {600, Step::Stop, false, std::nullopt},
        {2000, Step::Nothing, false, std::nullopt}}},
      {"a lost line stops it",
       {{0, Step::Start, false, 1000}, {300, Step::LineGone, false, std::nullopt},
        {5000, Step::Nothing, false, std::nullopt}}},
  };
  for (const Scenario& r : runs) Play(r);
}

// A Read sent at 1000 is due again at 2000 but is held back while it is unanswered, and the wake
// counts down to 8690 instead. In the by-hand run, the answer at 1100 leaves 300 ms, that is 400 +
// 1000 - 1100, so the interval counts from the Read sent by hand.
TEST(LiveReads, ASlowLineStretchesTheIntervalInsteadOfQueueingReads) {
  const std::vector<Scenario> runs = {
      {"the answer takes 2.5 s: the next Read waits for it, then goes at once",
       {{0, Step::Start, false, 1000},
        {1000, Step::Nothing, true, 7690},
        {2000, Step::Nothing, false, 6690},
        {3000, Step::Nothing, false, 5690},
        {3500, Step::Answer, true, 7690}}},
      {"a Read by hand counts as the outstanding one",
       {{0, Step::Start, false, 1000}, {400, Step::ReadByHand, false, 7690}, {1000, Step::Nothing, false, 7090},
        {1100, Step::Answer, false, 300}, {1400, Step::Nothing, true, 7690}}},
      {"an answer that never comes is given up after the limit",
       {{0, Step::Start, false, 1000}, {1000, Step::Nothing, true, 7690}, {8689, Step::Nothing, false, 1},
        {8690, Step::Nothing, true, 7690}}},
  };
  for (const Scenario& r : runs) Play(r);
}

// With live reads switched off, an acknowledged Start still sets Counting, but nothing is ever due
// and there is nothing to wake for.
TEST(LiveReads, SwitchedOffOrOutOfRangeIntervals) {
  CLiveReads live;
  const Clock::time_point t0{};
  live.Configure(false, milliseconds(1000));
  live.Response(DAQ_RSP_START, 0, t0);
  EXPECT_FALSE(live.NextWake(t0 + milliseconds(5000)));
  EXPECT_FALSE(live.SendIfDue(t0 + milliseconds(5000), [] { return true; }));
  EXPECT_TRUE(live.Counting());

  // The interval is held between 200 and 60000 ms; zero and negative requests get the lower bound.
  for (auto [asked, kept] : std::vector<std::pair<int, int>>{{0, 200}, {-5, 200}, {199, 200}, {500, 500}, {60001, 60000}}) {
    live.Configure(true, milliseconds(asked));
    EXPECT_EQ(live.Interval().count(), kept) << asked;
  }
  // A Read that does not go out (the port refused it) is not outstanding.
  live.Configure(true, milliseconds(1000));
  EXPECT_FALSE(live.SendIfDue(t0 + milliseconds(1000), [] { return false; }));
  // A wake of 0 means the refused Read is due again at once, with no answer to wait for.
  EXPECT_EQ(live.NextWake(t0 + milliseconds(1000)), milliseconds(0));
}
