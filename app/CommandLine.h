#pragma once
// The program's command line: `tessaly [FILE]`, `tessaly --help`,
// `tessaly --version`. Nothing else is taken, and nothing silently.
#include <cstdio>
#include <string>

struct CommandLine {
  enum class Action { Run, Exit };
  Action action = Action::Run;
  int exitCode = 0;
  std::string file;  // a spectrum to open at start; empty for none
};

// Parses argv; --help and --version (and mistakes) print to the given
// streams and ask the program to exit with the code given.
CommandLine ParseCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err);
