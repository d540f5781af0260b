/*
 * Parses the stored graph text. ParseGraphConfig reads it line by line, SplitWords breaks each
 * line into words, and ReadItem applies one item to a local GraphConfig while two flags allow only
 * one caption and one font. Name uniqueness and the axis count are checked only after the last
 * line, and the caller's config is replaced only when every check has passed.
 */
#include "graphctl/GraphConfig.h"

#include <charconv>
#include <set>
#include <sstream>

// This text must itself meet the rules ParseGraphConfig checks, since a blank stored state is
// parsed from it.
const char* const kDefaultGraphState =
    "caption Graph1 hidden\n"
    "font Tahoma 8.25 400 0\n"
    "plot Plot-1\n"
    "axis XAxis horizontal linear \"\"\n"
    "axis YAxis-1 vertical linear \"\"\n"
    "template plot [Template]\n"
    "template annotation [Template]\n";

namespace {

// Splits a line into words; false for an unterminated quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words) {
  // A quote starts a word that ends at the next quote, so "" is an empty word; a quote inside an
  // unquoted word stays part of that word.
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
    } else if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      words->push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      words->push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

template <class Number>
bool ReadNumber(const std::string& word, Number* value) {
  const char* end = word.data() + word.size();
  const auto result = std::from_chars(word.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

bool ReadColor(const std::string& word, unsigned* color) {
  // The word must be exactly '#' and six hex digits: "#FF8000" gives 0xFF8000, and "#000000" gives
  // 0, the same as giving no colour.
  if (word.size() != 7 || word[0] != '#') return false;
  unsigned value = 0;
  const auto result = std::from_chars(word.data() + 1, word.data() + 7, value, 16);
  if (result.ec != std::errc() || result.ptr != word.data() + 7) return false;
  *color = value;
  return true;
}

// One line's item into config; the reason on failure.
std::string ReadItem(const std::vector<std::string>& w, GraphConfig& config, bool& haveCaption, bool& haveFont) {
  // w holds at least one word, since the caller skips lines without a non-blank character.
  const std::string& item = w[0];
  if (item == "caption") {
    if (haveCaption) return "a second caption";
    if (w.size() != 3 || (w[2] != "shown" && w[2] != "hidden")) return "expected: caption TEXT shown|hidden";
    config.caption = w[1];
    config.captionShown = w[2] == "shown";
    haveCaption = true;
  } else if (item == "font") {
    if (haveFont) return "a second font";
    double points = 0;
    int weight = 0, charset = 0;
    if (w.size() != 5 || w[1].empty() || !ReadNumber(w[2], &points) || !ReadNumber(w[3], &weight) ||
        !ReadNumber(w[4], &charset))
      return "expected: font FAMILY POINTS WEIGHT CHARSET";
    // The negated range test also rejects a NaN point size, which from_chars can read.
    if (!(points >= 1 && points <= 144) || weight < 1 || weight > 1000 || charset < 0 || charset > 255)
      return "font size, weight or character set out of range";
    config.fontFamily = w[1];
    config.fontPoints = points;
    config.fontWeight = weight;
    config.fontCharset = charset;
    haveFont = true;
  } else if (item == "plot") {
    GraphPlotConfig plot;
    if (w.size() < 2 || w.size() > 3 || w[1].empty()) return "expected: plot NAME [#RRGGBB]";
    if (w.size() == 3 && !ReadColor(w[2], &plot.color)) return "a plot colour is #RRGGBB";
    plot.name = w[1];
    config.plots.push_back(plot);
  } else if (item == "axis") {
    GraphAxisConfig axis;
    if (w.size() < 3 || w.size() > 5 || w[1].empty() || (w[2] != "horizontal" && w[2] != "vertical"))
      return "expected: axis NAME horizontal|vertical [linear|log] [CAPTION]";
    axis.name = w[1];
    axis.horizontal = w[2] == "horizontal";
    if (w.size() >= 4) {
      if (w[3] != "linear" && w[3] != "log") return "an axis scale is linear or log";
      axis.log = w[3] == "log";
    }
    // A caption needs the scale word before it, so it is always the fifth word.
    if (w.size() == 5) axis.caption = w[4];
    if (axis.log && axis.horizontal) return "a horizontal axis has no logarithmic scale";
    config.axes.push_back(axis);
  } else if (item == "template") {
    if (w.size() != 3 || (w[1] != "plot" && w[1] != "annotation")) return "expected: template plot|annotation NAME";
    (w[1] == "plot" ? config.plotTemplate : config.annotationTemplate) = w[2];
  } else {
    return "unknown item \"" + item + "\"";
  }
  // An empty reason means the item was taken.
  return {};
}

}  // namespace

bool ParseGraphConfig(const char* text, GraphConfig* config, std::string* error) {
  // Lines go into a local copy, so a failure leaves *config as it was.
  GraphConfig parsed;
  bool haveCaption = false, haveFont = false;
  std::istringstream lines(text ? text : "");
  std::string line;
  // number counts every line, skipped ones included, so the message points at the right line in
  // the text.
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const std::size_t start = line.find_first_not_of(" \t\r");
    // Only a '#' as the first non-blank character makes a comment; later on a line it belongs to a
    // word, as in a colour.
    if (start == std::string::npos || line[start] == '#') continue;
    std::vector<std::string> words;
    if (!SplitWords(line, &words)) return fail("unterminated quote");
    if (std::string why = ReadItem(words, parsed, haveCaption, haveFont); !why.empty()) return fail(why);
  }
  // These checks run after the loop, so their message carries the number of the last line read.
  std::set<std::string> plotNames, axisNames;
  for (const GraphPlotConfig& p : parsed.plots)
    if (!plotNames.insert(p.name).second) return fail("two plots named \"" + p.name + "\"");
  int horizontal = 0, vertical = 0;
  for (const GraphAxisConfig& a : parsed.axes) {
    if (!axisNames.insert(a.name).second) return fail("two axes named \"" + a.name + "\"");
    ++(a.horizontal ? horizontal : vertical);
  }
  // The default text passes, with XAxis as the horizontal axis and YAxis-1 as the vertical one.
  if (horizontal != 1 || vertical < 1) return fail("a graph needs one horizontal and at least one vertical axis");
  *config = std::move(parsed);
  return true;
}
