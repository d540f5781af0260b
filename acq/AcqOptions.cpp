/*
 * Turns argv into an AcqCommandLine with getopt_long. Each value is checked as it is scanned:
 * ParseSeconds and ParsePreset check numbers, and FormatByName checks the format name. The first
 * bad word ends parsing with a kError outcome and a message. Once the scan is done, rules spanning
 * several options are checked, and the format is settled, from --format, else from the --out path,
 * else Spe. AcqUsage joins the help text to the shared exit-code table.
 */
#include "acq/AcqOptions.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "acq/ExitCodes.h"

namespace {

// Accepts only a whole string that strtod reads as a finite number above 0 and at most 1e7. So
// "2.5" passes, while "0", "-1", "5s", "" and "inf" fail, and *seconds is left untouched on
// failure. A zero --every or --timeout can therefore only come from leaving the option out.
bool ParseSeconds(const char* text, double* seconds) {
  char* end = nullptr;
  // strtod sets errno only on a range error, so it is cleared first; a value left over from an
  // earlier call would otherwise reject good input.
  errno = 0;
  const double value = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !std::isfinite(value) || value <= 0 || value > 1e7) return false;
  *seconds = value;
  return true;
}

// Base 10 only, whole string, from 0 to INT32_MAX. "2147483647" passes and "2147483648" or "12k"
// fail, leaving *preset untouched.
bool ParsePreset(const char* text, std::int64_t* preset) {
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  // The command record carries the preset as a signed 32-bit value.
  if (errno != 0 || end == text || *end != '\0' || value < 0 || value > INT32_MAX) return false;
  *preset = value;
  return true;
}

// Exact, case-sensitive match: "N42" or "SPE" gives nullopt and so an error.
std::optional<SpectrumFormat> FormatByName(const char* name) {
  if (std::strcmp(name, "spe") == 0) return SpectrumFormat::Spe;
  if (std::strcmp(name, "n42") == 0) return SpectrumFormat::N42;
  if (std::strcmp(name, "csv") == 0) return SpectrumFormat::Csv;
  return std::nullopt;
}

}  // namespace

AcqCommandLine ParseAcqOptions(int argc, char** argv) {
  static const option kLong[] = {
      {"port", required_argument, nullptr, 'p'},  {"clear", no_argument, nullptr, 'c'},
      {"preset", required_argument, nullptr, 'n'}, {"out", required_argument, nullptr, 'o'},
      {"format", required_argument, nullptr, 'f'}, {"every", required_argument, nullptr, 'e'},
      {"out-dir", required_argument, nullptr, 'd'}, {"timeout", required_argument, nullptr, 't'},
      {"json", no_argument, nullptr, 'j'},         {"quiet", no_argument, nullptr, 'q'},
      {"help", no_argument, nullptr, 'h'},         {nullptr, 0, nullptr, 0},
  };
  AcqCommandLine result;
  AcqOptions& o = result.options;
  std::optional<SpectrumFormat> format;
  // Marks the result as an error and returns a copy of it; options parsed so far stay in that copy
  // but the caller is meant to go by outcome.
  auto fail = [&](std::string why) {
    result.outcome = AcqCommandLine::Outcome::kError;
    result.error = std::move(why);
    return result;
  };
  // Starts the scan again at argv[1], whatever an earlier getopt call in this process left behind;
  // opterr = 0 keeps getopt from printing.
  optind = 1;
  opterr = 0;  // our own messages, on our own terms
  for (;;) {
    int index = 0;
    // The leading ':' makes getopt_long return ':' for an option lacking its value and '?' for an
    // unknown one, so the two cases below get different messages.
    const int c = getopt_long(argc, argv, ":p:cn:o:f:e:d:t:jqh", kLong, &index);
    if (c == -1) break;
    switch (c) {
      case 'p': o.port = optarg; break;
      case 'c': o.clear = true; break;
      case 'n':
        if (!ParsePreset(optarg, &o.preset)) return fail(std::string("--preset: not a count from 0 to 2147483647: ") + optarg);
        break;
      case 'o': o.out = optarg; break;
      case 'f':
        format = FormatByName(optarg);
        if (!format) return fail(std::string("--format: spe, n42 or csv, not ") + optarg);
        break;
      case 'e':
        if (!ParseSeconds(optarg, &o.every)) return fail(std::string("--every: not a number of seconds: ") + optarg);
        break;
      case 'd': o.outDir = optarg; break;
      case 't':
        if (!ParseSeconds(optarg, &o.timeout)) return fail(std::string("--timeout: not a number of seconds: ") + optarg);
        break;
      case 'j': o.json = true; break;
      case 'q': o.quiet = true; break;
      // --help wins at once: later options and the required --port and --out are not checked.
      case 'h': result.outcome = AcqCommandLine::Outcome::kHelp; return result;
      case ':': return fail(std::string(argv[optind - 1]) + ": a value is missing");
      default: return fail(std::string("unknown option ") + argv[optind - 1]);
    }
  }
  // After the scan, words from optind on are not options; any such word is rejected.
  if (optind < argc) return fail(std::string("unexpected argument ") + argv[optind]);
  if (o.port.empty()) return fail("--port is required");
  if (o.out.empty()) return fail("--out is required");
  // Both or neither: --every 60 without --out-dir fails, and so does --out-dir alone.
  if ((o.every > 0) != !o.outDir.empty()) return fail("--every and --out-dir go together");
  if (o.json && o.quiet) return fail("--json and --quiet exclude each other");
  // An explicit --format is kept even when the --out extension says otherwise.
  o.format = format ? *format : FormatOfPath(o.out).value_or(SpectrumFormat::Spe);
  result.outcome = AcqCommandLine::Outcome::kRun;
  return result;
}

// The exit-code table is appended so the help and the codes stay one text.
std::string AcqUsage() {
  return std::string(
             "Usage: tessaly-acq --port SETTINGS --out FILE [--clear] [--preset N]\n"
             "                   [--format spe|n42|csv] [--every SECONDS --out-dir DIR]\n"
             "                   [--timeout SECONDS] [--json | --quiet]\n"
             "\n"
             "Counts one run on the instrument and saves its spectrum.\n"
             "\n"
             "  --port SETTINGS    the line, as in the dialog: NAME[:BAUD[:BITS[:PARITY[:STOP]]]]\n"
             "  --clear            clear the counts before starting\n"
             "  --preset N         counts to collect; 0 (the default) for no limit\n"
             "  --out FILE         where the spectrum goes, written atomically\n"
             "  --format FMT       spe, n42 or csv; else told by FILE's extension; else spe\n"
             "  --every SECONDS    also save a snapshot this often while counting ...\n"
             "  --out-dir DIR      ... into DIR as snapshot-NNNN-YYYYMMDDTHHMMSSZ.EXT\n"
             "  --timeout SECONDS  give up when End DAQ has not come this long after Start\n"
             "  --json             one JSON object per line on stdout for each event\n"
             "  --quiet            print nothing but errors\n"
             "  --help             print this and exit\n"
             "\n"
             "SIGINT or SIGTERM stops the run, reads and saves what was counted; a second\n"
             "signal meanwhile ends the program at once without saving.\n"
             "\n") +
         kExitCodeTable;
}
