#pragma once
// The exit codes of tessaly-acq: one per way a run can end, so that a shell
// loop can tell a refused Start from a lost line without reading stderr.
// The --help text and tessaly-acq.1 list the same table.

enum AcqExit : int {
  kExitDone = 0,              // the preset was reached and the spectrum saved
  kExitUsage = 2,             // the command line is wrong
  kExitOpen = 3,              // the line could not be opened
  kExitLineLost = 4,          // the line went away during the run
  kExitStartError = 5,        // the instrument refused Start
  kExitStopError = 6,         // the instrument refused Stop
  kExitClearError = 7,        // the instrument refused Clear
  kExitUnknownAnswer = 8,     // an answer with a code the program does not know
  kExitIncompleteAnswer = 9,  // an answer broken off by the line
  kExitGarbled = 10,          // answers out of step with their framing
  kExitTimeout = 11,          // End DAQ did not come within --timeout
  kExitNoAnswer = 12,         // the instrument did not answer a command in time
  kExitSave = 13,             // a spectrum could not be saved
  kExitStopped = 14,          // stopped by SIGINT or SIGTERM; what was counted is saved
  kExitInterrupted = 130,     // a second signal: ended at once, nothing saved
};

// The table as --help prints it.
inline constexpr const char* kExitCodeTable =
    "Exit codes:\n"
    "   0  the preset was reached and the spectrum saved\n"
    "   2  wrong command line\n"
    "   3  the line could not be opened\n"
    "   4  the line was lost during the run (the last snapshot stays)\n"
    "   5  Start Error: the instrument refused Start\n"
    "   6  Stop Error: the instrument refused Stop\n"
    "   7  Clear Error: the instrument refused Clear\n"
    "   8  Unknow command: an answer of a code not known\n"
    "   9  Incomplete answer from the instrument\n"
    "  10  Garbled answers from the instrument\n"
    "  11  End DAQ did not come within --timeout\n"
    "  12  the instrument did not answer a command in time\n"
    "  13  a spectrum could not be saved\n"
    "  14  stopped by SIGINT or SIGTERM; what was counted is saved\n"
    " 130  a second SIGINT or SIGTERM: ended at once, nothing saved\n";
