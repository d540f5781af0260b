/*
 * CString keeps its text in a byte string whose length must fit an int, so each operation that can
 * grow it checks the new length first and throws a memory exception past INT_MAX. Null C strings
 * read as empty through ViewOf. Comparisons work on unsigned bytes, and case folding changes ASCII
 * letters only. Substring calls clamp, while GetAt and negative counts throw. Format and
 * AppendFormat expand through FormatToStorage, and GetBuffer must be followed by ReleaseBuffer,
 * which recomputes the length.
 */
#include "platform/afx/String.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/afx/Exception.h"

namespace {

// Lengths are ints in this class's interface; a longer text cannot be described.
void CheckLength(std::size_t length) {
  // GetLength casts the size to int, so a longer text would wrap; 2147483647 bytes pass and
  // 2147483648 throw.
  if (length > static_cast<std::size_t>(INT_MAX)) AfxThrowMemoryException();
}

std::string_view ViewOf(LPCTSTR text) { return text == nullptr ? std::string_view() : std::string_view(text); }

// Only ASCII letters change; every byte of a multi-byte UTF-8 sequence is 0x80 or above and passes
// through.
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

int Sign(int value) { return (value > 0) - (value < 0); }

int CompareBytes(std::string_view a, std::string_view b) noexcept {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  // memcmp is skipped for an empty common prefix because the data() of an empty view may be null.
  // memcmp compares bytes as unsigned char, so bytes above 127 sort after ASCII.
  const int result = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (result != 0) return Sign(result);
  // With equal prefixes the shorter text sorts first, so "ab" comes before "abc".
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

CString::CString(LPCTSTR text) {
  const std::string_view view = ViewOf(text);
  CheckLength(view.size());
  m_text.assign(view.data(), view.size());
}

CString::CString(LPCTSTR text, int length) {
  // No INT_MAX check is needed here because length is already an int.
  if (length < 0 || (text == nullptr && length > 0)) AfxThrowInvalidArgException();
  if (length > 0) m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(TCHAR ch, int repeat) {
  if (repeat < 0) AfxThrowInvalidArgException();
  m_text.assign(static_cast<std::size_t>(repeat), ch);
}

CString& CString::operator=(LPCTSTR text) {
  const std::string_view view = ViewOf(text);
  CheckLength(view.size());
  // assign() copes with text pointing into this string.
  m_text.assign(view.data(), view.size());
  return *this;
}

CString& CString::operator=(TCHAR ch) {
  m_text.assign(1, ch);
  return *this;
}

TCHAR CString::GetAt(int index) const {
  if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
  return m_text[static_cast<std::size_t>(index)];
}

TCHAR* CString::GetBuffer(int minBufferLength) {
  if (minBufferLength < 0) AfxThrowInvalidArgException();
  // The buffer only grows: a smaller request keeps the text as it is, so the buffer always holds
  // the current text, and the added bytes are zeros.
  if (minBufferLength > GetLength()) m_text.resize(static_cast<std::size_t>(minBufferLength));
  return m_text.data();
}

void CString::ReleaseBuffer(int newLength) {
  // newLength cannot exceed the buffer's size, which after GetBuffer(n) is at least n.
  if (newLength < -1 || newLength > GetLength()) AfxThrowInvalidArgException();
  if (newLength == -1) {
    // The caller wrote a C string somewhere within the buffer it was given.
    const void* end = std::memchr(m_text.data(), '\0', m_text.size());
    // When no 0 was written, the whole buffer is kept: after GetBuffer(8) and 8 bytes written, the
    // length is 8.
    newLength = end == nullptr ? GetLength() : static_cast<int>(static_cast<const char*>(end) - m_text.data());
  }
  m_text.resize(static_cast<std::size_t>(newLength));
}

CString& CString::operator+=(const CString& text) {
  // Each size is at most INT_MAX, so their sum cannot overflow size_t and the check sees the true
  // length.
  CheckLength(m_text.size() + text.m_text.size());
  m_text.append(text.m_text);
  return *this;
}

CString& CString::operator+=(LPCTSTR text) {
  const std::string_view view = ViewOf(text);
  CheckLength(m_text.size() + view.size());
  m_text.append(view.data(), view.size());
  return *this;
}

CString& CString::operator+=(TCHAR ch) {
  CheckLength(m_text.size() + 1);
  m_text.push_back(ch);
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(const CString& a, LPCTSTR b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(LPCTSTR a, const CString& b) {
  // Converting a first makes a null a act as an empty text.
  CString result(a);
  result += b;
  return result;
}

CString operator+(const CString& a, TCHAR b) {
  CString result(a);
  result += b;
  return result;
}

CString operator+(TCHAR a, const CString& b) {
  CString result(a);
  result += b;
  return result;
}

int CString::Compare(LPCTSTR text) const noexcept { return CompareBytes(m_text, ViewOf(text)); }

int CString::Compare(const CString& text) const noexcept { return CompareBytes(m_text, text.m_text); }

int CString::CompareNoCase(LPCTSTR text) const noexcept {
  const std::string_view other = ViewOf(text);
  const std::size_t common = m_text.size() < other.size() ? m_text.size() : other.size();
  for (std::size_t i = 0; i < common; ++i) {
    // Both sides fold to lower case before the unsigned compare, so "B" against "a" compares 0x62
    // with 0x61 and returns 1, and "_" (0x5F) sorts before every letter.
    const auto a = static_cast<unsigned char>(FoldLower(m_text[i]));
    const auto b = static_cast<unsigned char>(FoldLower(other[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return m_text.size() < other.size() ? -1 : (m_text.size() > other.size() ? 1 : 0);
}

int CString::Find(TCHAR ch, int start) const noexcept {
  // start may equal GetLength, so an empty text can match at the end; a character never matches
  // there.
  if (start < 0 || start > GetLength()) return -1;
  const std::size_t found = m_text.find(ch, static_cast<std::size_t>(start));
  return found == Storage::npos ? -1 : static_cast<int>(found);
}

int CString::Find(LPCTSTR text, int start) const noexcept {
  if (text == nullptr || start < 0 || start > GetLength()) return -1;
  // std::string::find with an empty pattern returns start, which gives the empty-match rule.
  const std::size_t found = m_text.find(text, static_cast<std::size_t>(start));
  return found == Storage::npos ? -1 : static_cast<int>(found);
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  const int length = GetLength();
  // first is clamped before count is limited to what remains. For length 5, Mid(3, 10) gives 2
  // bytes from position 3, and Mid(7, 2) gives "".
  if (first < 0) first = 0;
  if (count < 0) count = 0;
  if (first > length) first = length;
  if (count > length - first) count = length - first;  // no overflow: both within 0..length
  return CString(m_text.data() + first, count);
}

CString CString::Right(int count) const {
  const int length = GetLength();
  if (count < 0) count = 0;
  if (count > length) count = length;
  // These are the last count bytes: for length 5, Right(2) starts at position 3.
  return CString(m_text.data() + (length - count), count);
}

CString& CString::MakeUpper() noexcept {
  for (char& c : m_text) c = FoldUpper(c);
  return *this;
}

CString& CString::MakeLower() noexcept {
  for (char& c : m_text) c = FoldLower(c);
  return *this;
}

CString& CString::Trim() {
  std::size_t first = 0;
  std::size_t last = m_text.size();
  while (first < last && IsWhiteSpace(m_text[first])) ++first;
  while (last > first && IsWhiteSpace(m_text[last - 1])) --last;
  // The tail is erased first so that first still indexes the unchanged text. An all-blank text
  // ends with first equal to last and becomes empty.
  m_text.erase(last);
  m_text.erase(0, first);
  return *this;
}

namespace {

// Expands format into a new storage; the caller's arguments stay untouched so
// that format may even point into the string being formatted.
template <class Storage>
Storage FormatToStorage(LPCTSTR format, va_list args) {
  if (format == nullptr) AfxThrowInvalidArgException();
  // vsnprintf consumes a va_list, so the measuring pass uses a copy and args stays usable for the
  // writing pass.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A negative length means the format could not be expanded.
  if (length < 0) AfxThrowInvalidArgException();
  Storage text(static_cast<std::size_t>(length), '\0');
  // vsnprintf writes the terminating 0 into the string's own terminator slot.
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  return text;
}

}  // namespace

void CString::Format(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  try {
    // Expanding into fresh storage and then assigning leaves m_text unchanged when expansion
    // throws.
    m_text = FormatToStorage<Storage>(format, args);
  } catch (...) {
    // va_end must pair with va_start on every path, including the one that throws.
    va_end(args);
    throw;
  }
  va_end(args);
}

void CString::AppendFormat(LPCTSTR format, ...) {
  va_list args;
  va_start(args, format);
  try {
    const Storage tail = FormatToStorage<Storage>(format, args);
    // The check runs before the append, so on failure the existing text stays as it was.
    CheckLength(m_text.size() + tail.size());
    m_text += tail;
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

CString CString::Tokenize(LPCTSTR delimiters, int& start) const {
  // start is length + 1 after a token that reached the end of the text, so that case also ends the
  // loop here.
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  const std::string_view text = m_text;
  const std::string_view set = ViewOf(delimiters);
  // Leading delimiters are skipped; with an empty set the token begins exactly at start.
  const std::size_t first = set.empty() ? static_cast<std::size_t>(start) : text.find_first_not_of(set, start);
  if (first == std::string_view::npos) {
    start = -1;
    return CString();
  }
  std::size_t end = set.empty() ? std::string_view::npos : text.find_first_of(set, first);
  if (end == std::string_view::npos) end = text.size();
  // This steps over the one delimiter that ended the token. For "a::b" with ":" from 0, the call
  // yields "a" and start 2. The next call skips the second ':' and yields "b" with start 5. The
  // call after that returns "" with start -1.
  start = static_cast<int>(end) + 1;
  return CString(text.data() + first, static_cast<int>(end - first));
}

BSTR CString::AllocSysString() const {
  BSTR result = BstrFromUtf8(m_text.data(), m_text.size());
  // A null result from the conversion is treated as an allocation failure.
  if (result == nullptr) AfxThrowMemoryException();
  return result;
}

CString CStringFromBstr(BSTR text) {
  const std::string utf8 = Utf8FromBstr(text);
  // The UTF-8 text can be longer in bytes than the BSTR is in characters, so its size is checked
  // against INT_MAX before the int cast.
  CheckLength(utf8.size());
  // With the length, so that embedded zeros survive.
  return CString(utf8.data(), static_cast<int>(utf8.size()));
}
