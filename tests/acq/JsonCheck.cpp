/*
 * Checks by recursive descent that a text is a single JSON object, without building any value.
 * IsJsonObject makes a Checker over the text, asks it for one object, then allows only white space
 * up to the end. Object, Value, String and Number each consume what they recognise from the shared
 * position m_pos. Each returns false at the first character that does not fit, leaving the
 * position wherever it stopped.
 */
#include "acq/JsonCheck.h"

#include <cctype>
#include <cstring>

namespace {

class Checker {
 public:
  explicit Checker(std::string_view text) : m_text(text) {}

  bool Object() {
    Space();
    if (!Take('{')) return false;
    Space();
    if (Take('}')) return true;
    // Each pass takes a key string, a colon and a value; a comma loops back for another key, so a
    // trailing comma before the closing brace fails in String.
    do {
      Space();
      if (!String()) return false;
      Space();
      if (!Take(':') || !Value()) return false;
      Space();
    } while (Take(','));
    return Take('}');
  }
  bool AtEnd() {
    Space();
    return m_pos == m_text.size();
  }

 private:
  bool Value() {
    Space();
    if (m_pos >= m_text.size()) return false;
    switch (m_text[m_pos]) {
      case '{': return Object();
      case '[': {
        ++m_pos;
        Space();
        if (Take(']')) return true;
        do {
          if (!Value()) return false;
          Space();
        } while (Take(','));
        return Take(']');
      }
      case '"': return String();
      case 't': return Word("true");
      case 'f': return Word("false");
      case 'n': return Word("null");
      // Any other first character goes to Number, which fails unless a minus sign or a digit
      // begins it.
      default: return Number();
    }
  }
  bool String() {
    if (!Take('"')) return false;
    while (m_pos < m_text.size()) {
      const unsigned char c = static_cast<unsigned char>(m_text[m_pos++]);
      if (c == '"') return true;
      // Raw control characters below 0x20, tab included, end the string unaccepted.
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (m_pos >= m_text.size()) return false;
      const char e = m_text[m_pos++];
      if (e == 'u') {
        for (int i = 0; i < 4; ++i)
          if (m_pos >= m_text.size() || !std::isxdigit(static_cast<unsigned char>(m_text[m_pos++]))) return false;
      } else if (!std::strchr("\"\\/bfnrt", e)) {
        return false;
      }
    }
    return false;
  }
  bool Number() {
    Take('-');
    // A leading zero takes no more digits, so in 01 the 1 is left over and the enclosing Object
    // fails on it.
    if (Take('0')) {
    } else if (!Digits()) {
      return false;
    }
    if (Take('.') && !Digits()) return false;
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    return true;
  }
  bool Digits() {
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    return m_pos > start;
  }
  bool Word(std::string_view word) {
    // substr stops at the end of the text, so a cut-off word such as tru compares unequal and
    // fails.
    if (m_text.substr(m_pos, word.size()) != word) return false;
    m_pos += word.size();
    return true;
  }
  bool Take(char c) {
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }
  // strchr also matches the terminating NUL, so the last test keeps a NUL byte from passing as
  // white space.
  void Space() {
    while (m_pos < m_text.size() && std::strchr(" \t\r\n", m_text[m_pos]) && m_text[m_pos]) ++m_pos;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

}  // namespace

bool IsJsonObject(std::string_view text) {
  Checker checker(text);
  return checker.Object() && checker.AtEnd();
}
