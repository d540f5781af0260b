// Command-line parsing: what each option sets, and a defined refusal for every
// kind of bad input (main turns a refusal into exit code 2).
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tessaly::sim::ParseSimOptions;
using tessaly::sim::SimCommandLine;
using tessaly::sim::SimOptions;
using Outcome = SimCommandLine::Outcome;

// Tests pass the options alone; a bare word such as "positional" is refused, so the list never
// starts with a program name.
SimCommandLine Parse(const std::vector<std::string>& args) { return ParseSimOptions(args); }

// An empty list must still run, and every optional behaviour defaults to zero, false or empty.
TEST(SimOptionsTest, DefaultsNeedNoOptions) {
  const auto parsed = Parse({});
  ASSERT_EQ(parsed.outcome, Outcome::kRun);
  const SimOptions& o = parsed.options;
  EXPECT_FALSE(o.seedGiven);
  // Only a lower bound is checked: any default of 10000 counts per second or more passes.
  EXPECT_GE(o.instrument.countsPerSecond, 10000);  // fast enough for tests
  EXPECT_EQ(o.instrument.prefill, 0);
  EXPECT_EQ(o.instrument.burst, 1);
  EXPECT_EQ(o.instrument.queryCode, 10);
  EXPECT_EQ(o.instrument.startStatus, 0);
  EXPECT_EQ(o.instrument.stopStatus, 0);
  EXPECT_EQ(o.instrument.clearStatus, 0);
  EXPECT_FALSE(o.instrument.shortBlock);
  EXPECT_EQ(o.chunkBytes, 0u);
  EXPECT_EQ(o.unsolicitedMs, 0);
  EXPECT_EQ(o.hangupAfter, 0);
  EXPECT_TRUE(o.linkPath.empty());
  EXPECT_FALSE(o.verbose);
}

// Each case pairs an argument list with a predicate over the parsed options. The cases probe the
// edges: seed at 4294967295 (the largest 32-bit unsigned value), prefill at 2147483647, start
// status at INT32_MIN, and negative codes and statuses. Both "--rate=250" and "--rate 250" are
// accepted.
TEST(SimOptionsTest, EachOptionSetsItsValue) {
  struct Case {
    std::vector<std::string> args;
    std::function<bool(const SimOptions&)> holds;
  };
  const std::vector<Case> cases = {
      {{"--seed", "4294967295"}, [](const SimOptions& o) { return o.seedGiven && o.instrument.seed == 4294967295u; }},
      {{"--rate=250"}, [](const SimOptions& o) { return o.instrument.countsPerSecond == 250; }},
      {{"--prefill", "2147483647"}, [](const SimOptions& o) { return o.instrument.prefill == 2147483647; }},
      {{"--chunk", "7"}, [](const SimOptions& o) { return o.chunkBytes == 7u; }},
      {{"--burst", "4"}, [](const SimOptions& o) { return o.instrument.burst == 4; }},
      {{"--start-status", "-2147483648"}, [](const SimOptions& o) { return o.instrument.startStatus == INT32_MIN; }},
      {{"--stop-status", "9"}, [](const SimOptions& o) { return o.instrument.stopStatus == 9; }},
      {{"--clear-status", "-1"}, [](const SimOptions& o) { return o.instrument.clearStatus == -1; }},
      {{"--unknown-code", "-2"}, [](const SimOptions& o) { return o.instrument.queryCode == -2; }},
      {{"--short-block"}, [](const SimOptions& o) { return o.instrument.shortBlock; }},
      {{"--unsolicited", "250"}, [](const SimOptions& o) { return o.unsolicitedMs == 250; }},
      {{"--hangup-after", "3"}, [](const SimOptions& o) { return o.hangupAfter == 3; }},
      {{"--link", "/tmp/x y"}, [](const SimOptions& o) { return o.linkPath == "/tmp/x y"; }},
      {{"--verbose", "--seed", "1", "--rate", "5"},
       [](const SimOptions& o) { return o.verbose && o.instrument.seed == 1 && o.instrument.countsPerSecond == 5; }},
  };
  // SCOPED_TRACE prints the argument list of whichever case fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto parsed = Parse(c.args);
    // On the first case that does not run, ASSERT leaves the whole test, so later cases go
    // unchecked; the parser's message is printed with it.
    ASSERT_EQ(parsed.outcome, Outcome::kRun) << parsed.error;
    EXPECT_TRUE(c.holds(parsed.options));
  }
}

// A refusal must name its culprit and fit on one line. A malformed value is named by itself
// ("abc", "12x"); an empty or out-of-range value is named by its option. "--unknown-code" accepts
// -2 but refuses -1 and -3. "--short-block" takes no "=value".
TEST(SimOptionsTest, BadInputIsRefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string mentions;  // the message names the culprit
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "--bogus"},
      {{"positional"}, "positional"},
      {{"--rate"}, "--rate"},
      {{"--rate", "abc"}, "abc"},
      {{"--rate", "12x"}, "12x"},
      {{"--rate", ""}, "--rate"},
      {{"--rate", "-1"}, "--rate"},
      {{"--seed", "4294967296"}, "--seed"},
      {{"--prefill", "2147483648"}, "--prefill"},
      {{"--chunk", "-3"}, "--chunk"},
      {{"--burst", "0"}, "--burst"},
      {{"--start-status", "2147483648"}, "--start-status"},
      {{"--unknown-code", "-1"}, "-1"},
      {{"--unknown-code", "-3"}, "-3"},
      {{"--unsolicited", "0"}, "--unsolicited"},
      {{"--hangup-after", "0"}, "--hangup-after"},
      {{"--link", ""}, "--link"},
      {{"--short-block=1"}, "--short-block"},
      {{"--seed", "1", "--rate", "fast"}, "fast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto parsed = Parse(c.args);
    // A list that parses stops the test here, before its message is checked.
    ASSERT_EQ(parsed.outcome, Outcome::kError);
    EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << parsed.error;
    // A newline anywhere in the message fails the case, even one at the end.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
  }
}

// Help wins even when it comes after valid options such as "--rate 5", and "-h" is its short form.
TEST(SimOptionsTest, HelpIsRecognisedAmongOtherOptions) {
  EXPECT_EQ(Parse({"--rate", "5", "--help"}).outcome, Outcome::kHelp);
  EXPECT_EQ(Parse({"-h"}).outcome, Outcome::kHelp);
}

}  // namespace
