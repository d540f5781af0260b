/*
 * Turns argv into a CommandLine. getopt_long reads -h and -V, which print the usage or the version
 * to `out` and ask to exit with 0. Any other option prints to `err` and asks to exit with 2. At
 * most one remaining argument becomes the file to open.
 */
#include "app/CommandLine.h"

#include <getopt.h>

#include "app/Resource.h"

namespace {

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: tessaly [FILE]\n"
               "Drives the spectrum analyser over a serial line and plots its spectrum.\n"
               "FILE, a saved spectrum (IAEA SPE, N42 or CSV), is shown at start.\n"
               "\n"
               "  -h, --help     show this text and exit\n"
               "  -V, --version  show the version and exit\n");
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err) {
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  CommandLine line;
  opterr = 0;  // the messages are ours
  optind = 0;  // from the start, also when parsed again
  for (;;) {
    // The leading '+' stops option parsing at the first argument that is not an option, so an
    // option after FILE counts as a second file and is refused below.
    const int option = getopt_long(argc, argv, "+hV", kOptions, nullptr);
    if (option == -1) break;
    switch (option) {
      case 'h':
        Usage(out);
        return {CommandLine::Action::Exit, 0, {}};
      case 'V':
        std::fprintf(out, "tessaly %s\n", TESSALY_VERSION);
        return {CommandLine::Action::Exit, 0, {}};
      default:
        std::fprintf(err, "tessaly: unknown option %s\n", argv[optind - 1]);
        Usage(err);
        return {CommandLine::Action::Exit, 2, {}};
    }
  }
  // After the loop optind indexes the first argument that is not an option; more than one such
  // argument is refused with code 2.
  if (argc - optind > 1) {
    std::fprintf(err, "tessaly: one file at a time\n");
    Usage(err);
    return {CommandLine::Action::Exit, 2, {}};
  }
  if (optind < argc) line.file = argv[optind];
  return line;
}
