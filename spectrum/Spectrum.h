#pragma once
// A measured spectrum as Tessaly keeps it: the channel counts and what is
// known of the measurement. What the instrument does not report stays
// unknown (an empty optional) and is never written as if it were known.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Spectrum {
  std::vector<std::int32_t> counts;       // one per channel, channel 0 first
  std::optional<std::time_t> startTime;   // UTC; when the instrument acknowledged Start
  std::optional<double> realTime;         // seconds
  std::optional<double> liveTime;         // seconds; the instrument reports none
  std::optional<std::int64_t> preset;     // counts to collect; 0 for no limit
  std::string title;
  std::string port;                       // the settings text of the line it came from
  // Energy = c[0] + c[1] * channel + c[2] * channel^2 ...; empty when unknown.
  std::vector<double> calibration;

  // The sum of the counts.
  std::int64_t Total() const;
};

enum class SpectrumFormat { Spe, N42, Csv };

// The format a file name's extension names (.spe, .n42 or .xml, .csv or
// .txt, in any case); nullopt for any other.
std::optional<SpectrumFormat> FormatOfPath(const std::string& path);

// Saves without ever leaving a half-written file: the spectrum goes to a
// temporary file in the same folder, is flushed to disk and renamed over the
// target. On failure `error` says which file and why, any earlier file is
// untouched and no temporary file is left behind.
bool SaveSpectrum(const std::string& path, const Spectrum& spectrum, SpectrumFormat format, std::string* error);

// Reads a spectrum in any of the three formats, told by its content (the
// extension only breaks a tie). On failure `error` says which file and why,
// and `spectrum` is left as it was.
bool LoadSpectrum(const std::string& path, Spectrum* spectrum, std::string* error);

// What a file may be: LoadSpectrum refuses a larger file before reading it,
// and a spectrum of more channels (or of none) is neither read nor saved.
inline constexpr std::size_t kMaxSpectrumFileBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxSpectrumChannels = std::size_t{1} << 20;

// The bytes SaveSpectrum writes for the spectrum in the format. The spectrum
// must hold 1..kMaxSpectrumChannels counts, none negative.
std::string FormatSpectrum(const Spectrum& spectrum, SpectrumFormat format);

// Reads a spectrum from a file's bytes, as LoadSpectrum does once it has
// them: the format is told by the content, and `hint` (the extension's
// format) is used only when the content does not tell. On failure `why`
// says why (without a file name) and `spectrum` is left as it was.
bool ParseSpectrum(std::string_view bytes, std::optional<SpectrumFormat> hint, Spectrum* spectrum, std::string* why);
