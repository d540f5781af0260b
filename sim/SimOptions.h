#pragma once
// Command line of tessaly-sim. Parsing is pure (no output, no exit) so that
// tests can check every refusal; main prints the message and exits 2.
#include "sim/Instrument.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tessaly::sim {

struct SimOptions {
  InstrumentSettings instrument;
  bool seedGiven = false;          // otherwise main picks a seed and logs it
  std::size_t chunkBytes = 0;      // 0: each response in one write()
  std::int32_t unsolicitedMs = 0;  // 0: no unsolicited blocks
  std::int32_t hangupAfter = 0;    // 0: never hang up
  std::string linkPath;            // empty: no symbolic link
  bool verbose = false;
};

struct SimCommandLine {
  enum class Outcome { kRun, kHelp, kError };
  Outcome outcome = Outcome::kRun;
  SimOptions options;
  std::string error;  // one line, set when outcome is kError
};

// args excludes the program name.
SimCommandLine ParseSimOptions(std::span<const std::string> args);

// The text --help prints.
std::string SimUsage();

}  // namespace tessaly::sim
