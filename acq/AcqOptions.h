#pragma once
// The command line of tessaly-acq, read with getopt_long.
#include <cstdint>
#include <optional>
#include <string>

#include "spectrum/Spectrum.h"

struct AcqOptions {
  std::string port;  // the settings text, as the dialog's field takes it
  bool clear = false;
  std::int64_t preset = 0;  // 0: no limit
  std::string out;
  SpectrumFormat format = SpectrumFormat::Spe;
  double every = 0;  // seconds between snapshots; 0: none
  std::string outDir;
  double timeout = 0;  // seconds to wait for End DAQ; 0: for ever
  bool json = false;
  bool quiet = false;
};

struct AcqCommandLine {
  enum class Outcome { kRun, kHelp, kError } outcome = Outcome::kError;
  AcqOptions options;
  std::string error;
};

AcqCommandLine ParseAcqOptions(int argc, char** argv);
std::string AcqUsage();
