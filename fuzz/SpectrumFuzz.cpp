// Fuzz target of the spectrum readers: arbitrary bytes go to each of the
// three readers (SPE, N42, CSV) and to the reader that tells the format by
// content. Checks that none crashes, that what one accepts is within the
// limits (1..kMaxSpectrumChannels counts, none negative), and that whatever
// is accepted can be written in each format and reads back to the same
// counts. Allocation is bounded by the limits; the sanitizer's
// -rss_limit_mb and -malloc_limit_mb catch any reader that is not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "spectrum/Spectrum.h"
#include "spectrum/SpectrumFormats.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "spectrum fuzz: %s\n", what);
  std::abort();
}

void Check(const Spectrum& read) {
  if (read.counts.empty() || read.counts.size() > kMaxSpectrumChannels) Fail("accepted a channel count out of range");
  for (std::int32_t c : read.counts)
    if (c < 0) Fail("accepted a negative count");
  for (SpectrumFormat f : {SpectrumFormat::Spe, SpectrumFormat::N42, SpectrumFormat::Csv}) {
    Spectrum again;
    std::string why;
    if (!ParseSpectrum(FormatSpectrum(read, f), std::nullopt, &again, &why)) Fail("what was read could not be read back");
    if (again.counts != read.counts) Fail("the counts changed on the way back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  using Reader = bool (*)(std::string_view, Spectrum*, std::string*);
  for (Reader reader : {Reader{spectrum_io::ReadSpe}, Reader{spectrum_io::ReadN42}, Reader{spectrum_io::ReadCsv}}) {
    Spectrum read;
    std::string why;
    if (reader(bytes, &read, &why)) Check(read);
    else if (why.empty()) Fail("refused without a reason");
  }
  Spectrum read;
  std::string why;
  if (ParseSpectrum(bytes, std::nullopt, &read, &why)) Check(read);
  else if (why.empty()) Fail("refused without a reason");
  return 0;
}
