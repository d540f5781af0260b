/*
 * Turns the simulator's command-line arguments into SimOptions through a table of option rules.
 * Each argument is split into a name and a value and matched against the table. Its value is
 * range-checked as a whole number unless it is the link path, and then stored by the rule's own
 * function. The first bad argument ends parsing with an error message, --help ends it with the
 * help outcome, and SimUsage holds the help text.
 */
#include "sim/SimOptions.h"

#include "sim/Protocol.h"

#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace tessaly::sim {

namespace {

// These are held as int64 so that the table's bounds and the parsed value compare in one type;
// --seed needs a maximum above the int32 range.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Only a bare number is accepted: from_chars must stop at the end, so '12x', ' 12' and '+12' fail,
// as do an empty text and any number too large for int64.
std::optional<std::int64_t> ParseWhole(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

struct OptionRule {
  std::string_view name;
  bool takesValue;
  // min and max bound the parsed value and mean nothing for flags or --link, which set both to 0.
  std::int64_t min;
  std::int64_t max;
  // Stores a value already checked against min..max; returns an error text or "".
  std::function<std::string(SimOptions&, std::int64_t, std::string_view)> apply;
};

const std::vector<OptionRule>& Rules() {
  using I32 = std::int32_t;
  // The table is built once, on the first call.
  static const std::vector<OptionRule> rules = {
      {"--seed", true, 0, std::numeric_limits<std::uint32_t>::max(),
       [](SimOptions& o, std::int64_t v, std::string_view) {
         o.instrument.seed = static_cast<std::uint32_t>(v);
         // seedGiven lets the caller tell an explicit seed apart from the settings' default seed.
         o.seedGiven = true;
         return std::string();
       }},
      {"--rate", true, 0, kInt32Max,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.instrument.countsPerSecond = static_cast<I32>(v); return std::string(); }},
      {"--prefill", true, 0, kInt32Max,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.instrument.prefill = static_cast<I32>(v); return std::string(); }},
      {"--chunk", true, 0, kInt32Max,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.chunkBytes = static_cast<std::size_t>(v); return std::string(); }},
      // Bounded: every copy of a 32 KiB block is queued at once.
      {"--burst", true, 1, 1000,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.instrument.burst = static_cast<int>(v); return std::string(); }},
      {"--start-status", true, kInt32Min, kInt32Max,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.instrument.startStatus = static_cast<I32>(v); return std::string(); }},
      {"--stop-status", true, kInt32Min, kInt32Max,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.instrument.stopStatus = static_cast<I32>(v); return std::string(); }},
      {"--clear-status", true, kInt32Min, kInt32Max,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.instrument.clearStatus = static_cast<I32>(v); return std::string(); }},
      // A block code here would announce a payload the answer does not carry.
      {"--unknown-code", true, kInt32Min, kInt32Max,
       [](SimOptions& o, std::int64_t v, std::string_view) {
         // The value is already within the int32 range here; only the two block codes are refused.
         if (v == protocol::kDataBlock || v == protocol::kShortBlock)
           return std::string("--unknown-code: ") + std::to_string(v) + " is a data block code and cannot answer the query";
         o.instrument.queryCode = static_cast<I32>(v);
         return std::string();
       }},
      {"--short-block", false, 0, 0,
       [](SimOptions& o, std::int64_t, std::string_view) { o.instrument.shortBlock = true; return std::string(); }},
      {"--unsolicited", true, 1, 3'600'000,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.unsolicitedMs = static_cast<I32>(v); return std::string(); }},
      {"--hangup-after", true, 1, kInt32Max,
       [](SimOptions& o, std::int64_t v, std::string_view) { o.hangupAfter = static_cast<I32>(v); return std::string(); }},
      {"--link", true, 0, 0,
       [](SimOptions& o, std::int64_t, std::string_view text) {
         // '--link=' reaches here with an empty text, and so does an empty next argument.
         if (text.empty()) return std::string("--link: the path is empty");
         o.linkPath = std::string(text);
         return std::string();
       }},
      {"--verbose", false, 0, 0,
       [](SimOptions& o, std::int64_t, std::string_view) { o.verbose = true; return std::string(); }},
  };
  return rules;
}

// --link is the only option whose value is text. Any new text option must be named here too, or
// its value would be parsed as a number.
bool IsNumeric(std::string_view name) { return name != "--link"; }

}  // namespace

SimCommandLine ParseSimOptions(std::span<const std::string> args) {
  SimCommandLine result;
  // Marks the error and returns a copy of the result, so every error path ends parsing at once.
  auto fail = [&result](std::string message) {
    result.outcome = SimCommandLine::Outcome::kError;
    result.error = std::move(message);
    return result;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Help wins only over the arguments that follow it: an error in an earlier argument has
    // already returned.
    if (arg == "--help" || arg == "-h") {
      result.outcome = SimCommandLine::Outcome::kHelp;
      return result;
    }
    // Both "--name value" and "--name=value".
    const std::size_t equals = arg.find('=');
    // The split is at the first '='. '--seed=5' gives the name '--seed' and the value '5', while
    // '--seed=' gives an empty value that the number check refuses.
    const std::string_view name = arg.substr(0, equals);
    std::optional<std::string_view> inlineValue;
    if (equals != std::string_view::npos) inlineValue = arg.substr(equals + 1);

    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : Rules())
      if (candidate.name == name) rule = &candidate;
    if (!rule) return fail("unknown option '" + std::string(arg) + "' (see --help)");

    std::string_view text;
    if (!rule->takesValue) {
      if (inlineValue) return fail(std::string(name) + " takes no value");
    } else if (inlineValue) {
      text = *inlineValue;
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so '--link --verbose' links to a path
      // named '--verbose'.
      text = args[++i];
    } else {
      return fail(std::string(name) + " needs a value");
    }

    // This stays 0 for flags and for --link.
    std::int64_t value = 0;
    if (rule->takesValue && IsNumeric(name)) {
      const auto parsed = ParseWhole(text);
      if (!parsed || *parsed < rule->min || *parsed > rule->max)
        return fail(std::string(name) + ": expected a whole number from " + std::to_string(rule->min) + " to " +
                    std::to_string(rule->max) + ", got '" + std::string(text) + "'");
      value = *parsed;
    }
    // apply can still refuse a value that is in range, as --unknown-code does with -1. A repeated
    // option simply overwrites the earlier value.
    if (std::string error = rule->apply(result.options, value, text); !error.empty()) return fail(std::move(error));
  }
  return result;
}

// Lists every option in Rules() plus --help, so a new rule needs its own line here.
std::string SimUsage() {
  return "usage: tessaly-sim [options]\n"
         "Plays the spectrum analyser on a pseudo-terminal until SIGINT, SIGTERM or SIGHUP.\n"
         "The first line of standard output is the path of the terminal's slave side.\n"
         "\n"
         "  --seed N            lay out the spectrum and draw counts reproducibly (default: random)\n"
         "  --rate N            counts per second while acquiring (default 100000)\n"
         "  --prefill N         counts already accumulated at start\n"
         "  --link PATH         symbolic link PATH to the slave side, removed at exit\n"
         "  --chunk N           write every response in pieces of at most N bytes (0: whole)\n"
         "  --burst N           send every response N times (1..1000, default 1)\n"
         "  --start-status V    status answered to Start (default 0)\n"
         "  --stop-status V     status answered to Stop (default 0)\n"
         "  --clear-status V    status answered to Clear (default 0)\n"
         "  --unknown-code C    answer the query with code C instead of 10 (not -1 or -3)\n"
         "  --short-block       answer Read with the 128-byte short block (-3)\n"
         "  --unsolicited MS    send a data block every MS milliseconds unasked\n"
         "  --hangup-after N    drop the line after N responses have been written, then exit;\n"
         "                      bytes the client has not read by then are lost, as with a pulled adapter\n"
         "  --verbose           log commands and responses to standard error\n"
         "  --help              show this text\n"
         "\n"
         "Exit codes: 0 ended by a signal or a hang-up, 1 could not set up the line, 2 bad options.\n";
}

}  // namespace tessaly::sim
