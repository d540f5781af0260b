// Time to save and to open an 8192-channel spectrum in each format, in a
// temporary folder: the middle of many rounds, the formats taken in turn
// forwards and backwards so that none always goes first, and the counts
// checked after every load.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchClock.h"
#include "spectrum/Spectrum.h"

namespace {

// A plausible spectrum: a falling continuum, two peaks, the top channels
// empty, with a fixed pseudo-random scatter.
Spectrum Sample() {
  Spectrum s;
  s.counts.resize(8192);
  std::uint32_t state = 12345;
  for (int i = 0; i < 8192; ++i) {
    // This is a linear congruential step run once per channel from a fixed seed, so every run gets
    // the same scatter.
    state = state * 1664525u + 1013904223u;
    // The continuum is 4000 at channel 0 and about 1471 at channel 900 (4000/e). It is cut to 0
    // from channel 7000 up, which leaves the top channels empty.
    const double continuum = i < 7000 ? 4000.0 * std::exp(-i / 900.0) : 0;
    // These are Gaussian-shaped peaks. At channel 1812 the first one is 90000·e^-1, about 33109.
    const double peaks = 90000.0 * std::exp(-std::pow((i - 1800) / 12.0, 2)) + 30000.0 * std::exp(-std::pow((i - 3900) / 18.0, 2));
    // Taking the top 8 bits mod 16 gives 0 to 15. This is added only where the continuum is
    // nonzero, so the top channels stay empty.
    const double noise = continuum > 0 ? (state >> 24) % 16 : 0;
    s.counts[i] = static_cast<std::int32_t>(continuum + peaks + noise);
  }
  s.startTime = 1700000000;
  s.realTime = 600;
  s.preset = 0;
  s.title = "bench";
  s.port = "/dev/ttyUSB0";
  s.calibration = {-1.5, 0.366};
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's own writable buffer.
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/spectrum-bench-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const Spectrum spectrum = Sample();
  const SpectrumFormat formats[] = {SpectrumFormat::Spe, SpectrumFormat::N42, SpectrumFormat::Csv};
  const char* names[] = {"SPE", "N42", "CSV"};
  const char* files[] = {"/bench.spe", "/bench.n42", "/bench.csv"};
  std::vector<double> save[3], load[3];
  int status = 0;
  // A failure sets status, which stops the rounds loop. The inner break only leaves the formats
  // loop.
  for (int round = 0; round < rounds && status == 0; ++round) {
    for (int k = 0; k < 3; ++k) {
      // Even rounds run SPE, N42, CSV and odd rounds run CSV, N42, SPE. For example, in round 1,
      // k=0 gives f=2.
      const int f = round % 2 == 0 ? k : 2 - k;
      const std::string path = folder + files[f];
      std::string error;
      const std::int64_t t0 = bench::NowNs();
      if (!SaveSpectrum(path, spectrum, formats[f], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 1;
        break;
      }
      const std::int64_t t1 = bench::NowNs();
      Spectrum read;
      if (!LoadSpectrum(path, &read, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        status = 1;
        break;
      }
      const std::int64_t t2 = bench::NowNs();
      // The counts must match exactly. Only the counts are checked, not the other fields.
      if (read.counts != spectrum.counts) {
        std::fprintf(stderr, "%s: the counts read back differ\n", names[f]);
        status = 1;
        break;
      }
      // Nanoseconds are divided by 1e3, so save and load are recorded in microseconds.
      save[f].push_back(static_cast<double>(t1 - t0) / 1e3);
      load[f].push_back(static_cast<double>(t2 - t1) / 1e3);
    }
  }
  if (status == 0) {
    std::printf("8192 channels, %d rounds, median microseconds (save includes fsync of file and folder)\n", rounds);
    std::printf("%-6s %10s %10s %10s\n", "format", "bytes", "save", "open");
    for (int f = 0; f < 3; ++f) {
      struct stat st {};
      ::stat((folder + files[f]).c_str(), &st);
      std::printf("%-6s %10lld %10.1f %10.1f\n", names[f], static_cast<long long>(st.st_size), bench::Median(save[f]),
                  bench::Median(load[f]));
    }
  }
  std::error_code ignored;
  // With the error_code overload, a failed removal does not throw. Cleanup also runs after a
  // failed round.
  std::filesystem::remove_all(folder, ignored);
  return status;
}
