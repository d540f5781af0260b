// ANSI N42.42 XML. Written in the 2011 layout; read in the 2011 layout and
// in the 2006 one, with or without namespaces (elements are matched by their
// local names). Times are UTC.
#include <cstdio>
#include <cstring>
#include <sstream>

#include <pugixml.hpp>

#include "spectrum/SpectrumFormats.h"

namespace spectrum_io {

namespace {

constexpr const char* kNamespace2011 = "http://physics.nist.gov/N42/2011/N42";

// Seconds in xs:duration form: "PT", then the number as FormatNumber prints it, then "S".
// ParseDuration reads this back through its 'S' case.
std::string Duration(double seconds) { return "PT" + FormatNumber(seconds) + "S"; }

// Always ends in "Z". ParseDateTime ignores a tail it does not know and takes the time as UTC, so
// a written start time reads back unchanged.
std::string DateTime(std::time_t time) {
  const CivilTime t = UtcFields(time);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(text.c_str());
}

// Drops any prefix up to the last colon, so "n42:Spectrum" and "Spectrum" both compare equal to
// "Spectrum". This lets files with or without namespaces be read alike.
std::string_view LocalName(const pugi::xml_node& node) {
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Returns the first element child with that local name, or an empty node. In pugixml an empty node
// gives empty names, values and children, so chained lookups such as Child(Child(c, ...), ...)
// need no checks in between.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == local) return c;
  return {};
}

// A missing element gives an empty view, which every parser below turns into nullopt or an empty
// result.
std::string_view Text(const pugi::xml_node& node) { return Trim(node.child_value()); }

// xs:duration in seconds: "PT12.5S", "P1DT2H", ...; nullopt for negative or
// calendar (month, year) durations.
std::optional<double> ParseDuration(std::string_view d) {
  // Example: "P1DT2H" gives 86400 for 1D; then 'T' switches to time units and 2H adds 7200, for
  // 93600. A leading '-' fails the "P" test, so negative durations are refused.
  d = Trim(d);
  if (!StartsWith(d, "P")) return std::nullopt;
  d.remove_prefix(1);
  double seconds = 0;
  bool time = false, any = false;
  while (!d.empty()) {
    if (d.front() == 'T') {
      time = true;
      d.remove_prefix(1);
      continue;
    }
    // The first unit letter ends the number. unit == 0 means a letter with no number before it, as
    // in "PTS".
    const std::size_t unit = d.find_first_of("YMWDHS");
    if (unit == std::string_view::npos || unit == 0) return std::nullopt;
    const auto v = ParseNumber(d.substr(0, unit));
    if (!v || *v < 0) return std::nullopt;
    // 'M' is months before the 'T' and minutes after it. Months, like 'Y', have no fixed length in
    // seconds and are refused.
    switch (d[unit]) {
      case 'D': if (time) return std::nullopt; seconds += *v * 86400; break;
      case 'W': if (time) return std::nullopt; seconds += *v * 604800; break;
      case 'H': if (!time) return std::nullopt; seconds += *v * 3600; break;
      case 'M': if (!time) return std::nullopt; seconds += *v * 60; break;
      case 'S': if (!time) return std::nullopt; seconds += *v; break;
      default: return std::nullopt;
    }
    any = true;
    d.remove_prefix(unit + 1);
  }
  // A bare "P" or "PT" names no amount and is refused rather than read as zero.
  if (!any) return std::nullopt;
  return seconds;
}

// xs:dateTime: "2024-05-01T12:30:00", maybe with fractions and a zone; a
// time without a zone is taken as UTC.
std::optional<std::time_t> ParseDateTime(std::string_view text) {
  const std::string s(Trim(text).substr(0, 64));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, used = 0;
  // %n stores how many characters the six fields used, so the fraction and zone can be read from
  // there on. Fewer than six fields is no time at all.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) < 6) return std::nullopt;
  const auto base = UtcTime(y, mo, d, h, mi, sec);
  if (!base) return std::nullopt;
  std::string_view rest = std::string_view(s).substr(static_cast<std::size_t>(used));
  // Fractional seconds are skipped, not rounded, since time_t holds whole seconds.
  if (StartsWith(rest, ".")) {
    rest.remove_prefix(1);
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') rest.remove_prefix(1);
  }
  int zh = 0, zm = 0;
  // A zone such as "-05:30" gives an offset of -19800; subtracting it adds 19800 to reach UTC.
  // "Z", or anything unreadable, leaves the time as it is.
  if ((StartsWith(rest, "+") || StartsWith(rest, "-")) && std::sscanf(std::string(rest.substr(1)).c_str(), "%2d:%2d", &zh, &zm) == 2) {
    const int offset = (zh * 3600 + zm * 60) * (rest.front() == '-' ? -1 : 1);
    return *base - offset;
  }
  return base;
}

// The counts of a ChannelData element, expanding counted zeroes ("0 n"
// stands for n empty channels).
bool ReadChannelData(const pugi::xml_node& data, bool countedZeroes, std::vector<std::int32_t>* counts, std::string* why) {
  // Tokens are split on blanks. With counted zeroes, "5 0 3 7" gives 5, 0, 0, 0, 7. Without them a
  // 0 is an ordinary count. index counts tokens, shown from 1 in messages.
  const std::string_view text = data.child_value();
  std::size_t at = 0, index = 0;
  bool zeroRun = false;
  const auto fail = [&](const std::string& what) {
    *why = "ChannelData value " + std::to_string(index + 1) + ": " + what;
    return false;
  };
  for (;;) {
    const std::size_t b = text.find_first_not_of(" \t\r\n", at);
    if (b == std::string_view::npos) break;
    std::size_t e = text.find_first_of(" \t\r\n", b);
    if (e == std::string_view::npos) e = text.size();
    const std::string_view token = text.substr(b, e - b);
    at = e;
    std::int32_t value = 0;
    const CountResult r = ParseCount(token, &value);
    if (r != CountResult::Ok) return fail(CountProblem(token, r));
    if (zeroRun) {
      // The run must be 1 up to the channels still free. The check subtracts from the limit, so
      // the size plus the run is never formed past it.
      if (value == 0 || static_cast<std::size_t>(value) > kMaxSpectrumChannels - counts->size())
        return fail("the run of " + std::to_string(value) + " empty channels is not 1 to the channels left");
      counts->resize(counts->size() + static_cast<std::size_t>(value), 0);
      zeroRun = false;
    } else if (countedZeroes && value == 0) {
      zeroRun = true;
    } else {
      if (counts->size() == kMaxSpectrumChannels) return fail("the spectrum has more than 1048576 channels");
      counts->push_back(value);
    }
    ++index;
  }
  // A final "0" with no length after it cannot be expanded.
  if (zeroRun) return fail("the run of empty channels has no length");
  if (counts->empty()) {
    *why = "the ChannelData holds no counts";
    return false;
  }
  return true;
}

// Reads at most 16 numbers; any that is not a number discards them all. Fewer than two, or a zero
// second coefficient, give an empty list, which means no energy calibration.
std::vector<double> Coefficients(std::string_view text) {
  std::vector<double> c;
  std::size_t at = 0;
  while (c.size() < 16) {
    const std::size_t b = text.find_first_not_of(" \t\r\n", at);
    if (b == std::string_view::npos) break;
    std::size_t e = text.find_first_of(" \t\r\n", b);
    if (e == std::string_view::npos) e = text.size();
    const auto v = ParseNumber(text.substr(b, e - b));
    if (!v) return {};
    c.push_back(*v);
    at = e;
  }
  return c.size() >= 2 && c[1] != 0 ? c : std::vector<double>{};
}

// Applies the remarks under `node`; true when one says the live time was
// not measured.
bool ApplyRemarks(const pugi::xml_node& node, Spectrum* s, bool* realNotMeasured) {
  // The real-time remark only sets the flag. Every other remark goes to ApplyRemark, whose true
  // result marks the live time as not measured.
  bool liveNotMeasured = false;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || LocalName(c) != "Remark") continue;
    if (Text(c) == kRealTimeRemark) *realNotMeasured = true;
    else if (ApplyRemark(Text(c), s)) liveNotMeasured = true;
  }
  return liveNotMeasured;
}

bool Read2011(const pugi::xml_node& root, Spectrum* s, std::string* why) {
  // A file may hold several measurements, and a measurement several spectra
  // (one a detector): the first foreground measurement is read, or the first
  // of any kind, and of it the first spectrum.
  pugi::xml_node measurement, spectrum;
  // Keeps the first measurement that has a spectrum until a foreground one appears, then stops.
  // With a background then a foreground measurement, the foreground one is read.
  for (pugi::xml_node m = root.first_child(); m; m = m.next_sibling()) {
    if (m.type() != pugi::node_element || LocalName(m) != "RadMeasurement") continue;
    pugi::xml_node sp;
    for (pugi::xml_node c = m.first_child(); c && !sp; c = c.next_sibling())
      if (c.type() == pugi::node_element && LocalName(c) == "Spectrum" && Child(c, "ChannelData")) sp = c;
    if (!sp) continue;
    const bool foreground = Text(Child(m, "MeasurementClassCode")) == "Foreground";
    if (!measurement || foreground) {
      measurement = m;
      spectrum = sp;
    }
    if (foreground) break;
  }
  if (!spectrum) {
    *why = "it holds no spectrum";
    return false;
  }
  const pugi::xml_node data = Child(spectrum, "ChannelData");
  // The compression attribute is "compressionCode" here; the older layout names it "Compression".
  if (!ReadChannelData(data, std::string_view(data.attribute("compressionCode").value()) == "CountedZeroes", &s->counts, why))
    return false;
  bool realNotMeasured = false;
  // Remarks are applied from the root, then the measurement, then the spectrum. The flags are
  // OR-ed, so a not-measured remark at any level suppresses that time.
  bool liveNotMeasured = ApplyRemarks(root, s, &realNotMeasured);
  liveNotMeasured |= ApplyRemarks(measurement, s, &realNotMeasured);
  liveNotMeasured |= ApplyRemarks(spectrum, s, &realNotMeasured);
  // A missing element yields empty text, so the time stays nullopt rather than failing the read.
  s->startTime = ParseDateTime(Text(Child(measurement, "StartDateTime")));
  if (!realNotMeasured) s->realTime = ParseDuration(Text(Child(measurement, "RealTimeDuration")));
  if (!liveNotMeasured) s->liveTime = ParseDuration(Text(Child(spectrum, "LiveTimeDuration")));
  // Only direct children of the root are searched, for the id the spectrum names. A spectrum
  // without a reference gets no calibration.
  const std::string_view reference = spectrum.attribute("energyCalibrationReference").value();
  for (pugi::xml_node c = root.first_child(); c && !reference.empty(); c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == "EnergyCalibration" && reference == c.attribute("id").value()) {
      s->calibration = Coefficients(Child(c, "CoefficientValues").child_value());
      break;
    }
  return true;
}

// The 2006 layout puts the spectrum at different depths for different
// instruments: the first Spectrum with ChannelData, in document order.
pugi::xml_node FirstSpectrum2006(const pugi::xml_node& root) {
  // Walks the tree in document order without recursion: it goes down to the first child, else
  // climbs to the nearest ancestor that has a next sibling. It stops on reaching the root again.
  pugi::xml_node n = root.first_child();
  while (n && n != root) {
    if (n.type() == pugi::node_element && LocalName(n) == "Spectrum" && Child(n, "ChannelData")) return n;
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && n != root && !n.next_sibling()) n = n.parent();
    if (n && n != root) n = n.next_sibling();
  }
  return {};
}

// The nearest of the element or its ancestors that has the child.
pugi::xml_node Nearest(pugi::xml_node node, const pugi::xml_node& root, std::string_view local) {
  // Starts at the spectrum itself and climbs, so a value beside the spectrum wins over one higher
  // up. It never looks above root.
  for (; node; node = node.parent()) {
    if (pugi::xml_node c = Child(node, local)) return c;
    if (node == root) break;
  }
  return {};
}

bool Read2006(const pugi::xml_node& root, Spectrum* s, std::string* why) {
  const pugi::xml_node spectrum = FirstSpectrum2006(root);
  if (!spectrum) {
    *why = "it holds no spectrum";
    return false;
  }
  const pugi::xml_node data = Child(spectrum, "ChannelData");
  if (!ReadChannelData(data, std::string_view(data.attribute("Compression").value()) == "CountedZeroes", &s->counts, why))
    return false;
  bool realNotMeasured = false;
  bool liveNotMeasured = false;
  // Remarks from the spectrum up to the root, innermost first.
  for (pugi::xml_node n = spectrum; n; n = n.parent()) {
    liveNotMeasured |= ApplyRemarks(n, s, &realNotMeasured);
    if (n == root) break;
  }
  s->startTime = ParseDateTime(Text(Nearest(spectrum, root, "StartTime")));
  if (!realNotMeasured) s->realTime = ParseDuration(Text(Nearest(spectrum, root, "RealTime")));
  if (!liveNotMeasured) s->liveTime = ParseDuration(Text(Nearest(spectrum, root, "LiveTime")));
  // The first Calibration child with Type "Energy", or with no Type, is used; other kinds are
  // skipped.
  for (pugi::xml_node c = spectrum.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || LocalName(c) != "Calibration") continue;
    const std::string_view type = c.attribute("Type").value();
    if (!type.empty() && type != "Energy") continue;
    s->calibration = Coefficients(Child(Child(c, "Equation"), "Coefficients").child_value());
    break;
  }
  return true;
}

}  // namespace

std::string WriteN42(const Spectrum& s) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("RadInstrumentData");
  root.append_attribute("xmlns") = kNamespace2011;
  AddText(root, "RadInstrumentDataCreatorName", "Tessaly");

  // The instrument does not say what it is: the required descriptions say
  // only what is known.
  pugi::xml_node instrument = root.append_child("RadInstrumentInformation");
  instrument.append_attribute("id") = "RadInstrumentInformation-1";
  AddText(instrument, "RadInstrumentManufacturerName", "Unknown");
  AddText(instrument, "RadInstrumentModelName", "Unknown");
  AddText(instrument, "RadInstrumentClassCode", "Other");
  pugi::xml_node version = instrument.append_child("RadInstrumentVersion");
  AddText(version, "RadInstrumentComponentName", "Software");
  AddText(version, "RadInstrumentComponentVersion", "Tessaly");

  pugi::xml_node detector = root.append_child("RadDetectorInformation");
  detector.append_attribute("id") = "RadDetectorInformation-1";
  AddText(detector, "RadDetectorCategoryCode", "Other");
  AddText(detector, "RadDetectorKindCode", "Other");

  // Written only with two or more coefficients, the least Coefficients accepts when reading.
  const bool calibrated = s.calibration.size() >= 2;
  if (calibrated) {
    pugi::xml_node calibration = root.append_child("EnergyCalibration");
    calibration.append_attribute("id") = "EnergyCalibration-1";
    std::string c;
    for (std::size_t i = 0; i < s.calibration.size(); ++i) {
      if (i) c += ' ';
      c += FormatNumber(s.calibration[i]);
    }
    AddText(calibration, "CoefficientValues", c);
  }

  pugi::xml_node measurement = root.append_child("RadMeasurement");
  measurement.append_attribute("id") = "RadMeasurement-1";
  // These remarks carry fields the layout has no element for.
  if (!s.title.empty()) AddText(measurement, "Remark", "Title: " + s.title);
  if (!s.port.empty()) AddText(measurement, "Remark", "Port: " + s.port);
  // A preset of 0 is written with "(no limit)" so a reader does not take it as a preset of zero
  // counts.
  if (s.preset) AddText(measurement, "Remark", "Preset: " + std::to_string(*s.preset) + (*s.preset == 0 ? " counts (no limit)" : " counts"));
  AddText(measurement, "Remark", "Total: " + std::to_string(s.Total()) + " counts");
  // The start and the real time are required; when they are not known the
  // start is left out and the real time written as 0, each with a remark.
  if (!s.startTime) AddText(measurement, "Remark", kStartTimeRemark);
  // When this remark is read back, the 0 written below as the real time is skipped, so the time
  // comes back as not known rather than as zero.
  if (!s.realTime) AddText(measurement, "Remark", kRealTimeRemark);
  AddText(measurement, "MeasurementClassCode", "Foreground");
  if (s.startTime) AddText(measurement, "StartDateTime", DateTime(*s.startTime));
  AddText(measurement, "RealTimeDuration", Duration(s.realTime ? *s.realTime : 0));

  pugi::xml_node spectrum = measurement.append_child("Spectrum");
  spectrum.append_attribute("id") = "Spectrum-1";
  spectrum.append_attribute("radDetectorInformationReference") = "RadDetectorInformation-1";
  if (calibrated) spectrum.append_attribute("energyCalibrationReference") = "EnergyCalibration-1";
  // The live time is optional here: left out when not measured.
  if (s.liveTime) AddText(spectrum, "LiveTimeDuration", Duration(*s.liveTime));

  // Counted-zeroes encoding: each run of zeros becomes "0 n" and each other count stands alone.
  // Example: 4, 0, 0, 0, 9 becomes "4 0 3 9". Even a single zero takes two tokens, "0 1".
  std::string data;
  data.reserve(s.counts.size() * 2 + 64);
  std::size_t written = 0;
  for (std::size_t i = 0; i < s.counts.size();) {
    std::size_t run = 0;
    while (i + run < s.counts.size() && s.counts[i + run] == 0) ++run;
    // A newline after every 16 items, where a "0 n" pair counts as one item. This keeps lines
    // short in large spectra.
    if (written && written % 16 == 0) data += '\n';
    else if (written) data += ' ';
    if (run) {
      data += "0 " + std::to_string(run);
      i += run;
    } else {
      data += std::to_string(s.counts[i]);
      ++i;
    }
    ++written;
  }
  pugi::xml_node channels = spectrum.append_child("ChannelData");
  channels.append_attribute("compressionCode") = "CountedZeroes";
  channels.text().set(data.c_str());

  std::ostringstream out;
  // Two-space indentation, UTF-8 output.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Everything is read into a local Spectrum, so on any failure *spectrum is left untouched and only
// *why is set.
bool ReadN42(std::string_view text, Spectrum* spectrum, std::string* why) {
  pugi::xml_document doc;
  // No DOCTYPE entities are expanded, so the document's size bounds the tree.
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) {
    *why = "it is not well-formed XML (" + std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset) + ")";
    return false;
  }
  const pugi::xml_node root = doc.document_element();
  Spectrum s;
  bool ok = false;
  // The root's local name picks the layout. Any other root means the text is not a spectrum file,
  // not a broken one.
  if (LocalName(root) == "RadInstrumentData") ok = Read2011(root, &s, why);
  else if (LocalName(root) == "N42InstrumentData") ok = Read2006(root, &s, why);
  else *why = kNotSpectrum;
  if (!ok) return false;
  *spectrum = std::move(s);
  return true;
}

}  // namespace spectrum_io
