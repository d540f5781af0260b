/*
 * Reads the calibration text the operator types, and writes a calibration back as text. The text
 * is either channel–energy pairs, one per line, or two or three coefficients on one line. Both
 * parsers use ReadNumbers, which splits a line into numbers or gives the reason it can't. Each
 * caller frames that reason with a line number or context and ends it with a period.
 * ParseCalibration chains the coefficient reading with EnergyCalibration::FromCoefficients.
 */
#include "analysis/CalibrationText.h"

#include <cmath>

#include "analysis/NumberText.h"

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }
bool IsMark(char ch) { return ch == ',' || ch == ';'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The numbers of one line. Between two numbers stands blank space, or one
// comma or semicolon with blank space around it if any; a mark with no
// number on one side ("1,,2", ",1", "1,") is refused, not read as an empty
// field.
bool ReadNumbers(std::string_view line, std::vector<double>* numbers, std::string* why) {
  numbers->clear();
  std::string_view rest = Trim(line);
  while (!rest.empty()) {
    if (IsMark(rest.front())) {
      *why = numbers->empty() ? std::string("it starts with '") + rest.front() + "'"
                              : "there is no number between two separators";
      // A mark right after a consumed mark also lands here. For "1,,2" the rest after the first
      // comma starts with ',', so numbers is not empty and the message names the missing number.
      return false;
    }
    std::size_t end = 0;
    while (end < rest.size() && !IsBlank(rest[end]) && !IsMark(rest[end])) ++end;
    double v = 0;
    if (!ParseNumber(rest.substr(0, end), &v, why)) return false;
    numbers->push_back(v);
    rest = Trim(rest.substr(end));
    // Only one mark is consumed between numbers. "1 , 2" trims to ", 2", then to "2".
    if (!rest.empty() && IsMark(rest.front())) {
      rest = Trim(rest.substr(1));
      if (rest.empty()) {
        *why = "it ends with a separator";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool ParseCalibrationPairs(std::string_view text, std::vector<CalibrationPair>* pairs, std::string* why) {
  std::vector<CalibrationPair> read;
  std::vector<double> numbers;
  int number = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = Trim(text.substr(0, newline));
    // The last line needs no newline. A text ending in '\n' stops the loop without reading an
    // extra empty line.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    // Counted before the skip, so blank and '#' comment lines still advance the line number given
    // in messages.
    ++number;
    if (line.empty() || line.front() == '#') continue;
    std::string reason;
    if (!ReadNumbers(line, &numbers, &reason)) {
      *why = "Line " + std::to_string(number) + ": " + reason + ".";
      return false;
    }
    if (numbers.size() != 2) {
      *why = "Line " + std::to_string(number) + ": a pair is a channel and an energy, two numbers, not " +
             std::to_string(numbers.size()) + ".";
      return false;
    }
    read.push_back({numbers[0], numbers[1]});
  }
  *pairs = std::move(read);
  return true;
}

bool ParseCoefficients(std::string_view text, std::vector<double>* c, std::string* why) {
  std::vector<double> numbers;
  std::string reason;
  if (!ReadNumbers(text, &numbers, &reason)) {
    *why = "The coefficients cannot be read: " + reason + ".";
    return false;
  }
  if (numbers.size() != 2 && numbers.size() != 3) {
    *why = "Give two or three coefficients (offset, gain and an optional quadratic term), not " +
           std::to_string(numbers.size()) + ".";
    return false;
  }
  *c = std::move(numbers);
  return true;
}

std::string DescribeCalibration(const EnergyCalibration& c) {
  if (!c.IsSet()) return "No energy calibration";
  const std::vector<double>& k = c.Coefficients();
  // "+ 0.5 ch" or "- 0.5 ch", never "+ -0.5 ch".
  auto term = [](double v, const char* unit) {
    // signbit rather than v < 0, so a -0.0 also takes " - " and the number printed is never
    // negative.
    return (std::signbit(v) ? " - " : " + ") + NumberText(std::fabs(v), 6) + unit;
  };
  std::string text = "E = " + NumberText(k[0], 6) + term(k[1], " ch");
  // A zero quadratic term is left out of the description.
  if (k.size() > 2 && k[2] != 0) text += term(k[2], " ch\xC2\xB2");  // U+00B2 SUPERSCRIPT TWO
  return text;
}

std::string CoefficientText(double v) { return NumberText(v); }

std::string CoefficientsText(const std::vector<double>& c) {
  std::string text;
  // Single spaces between values, a separator ReadNumbers accepts.
  for (const double v : c) text.append(text.empty() ? "" : " ").append(CoefficientText(v));
  return text;
}

bool ParseCalibration(std::string_view text, int channels, EnergyCalibration* calibration, std::string* why) {
  std::vector<double> c;
  // FromCoefficients runs only when the text was read; `why` is set by whichever step fails.
  return ParseCoefficients(text, &c, why) && EnergyCalibration::FromCoefficients(c, channels, calibration, why);
}
