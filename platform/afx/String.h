#pragma once
// CString: the framework's text value, holding UTF-8 bytes. Positions and
// lengths count bytes (ints, as the system's code uses them); case functions
// fold ASCII only and leave other bytes alone. Bad positions clamp where the
// framework clamps (Left/Mid/Right, Find) and throw CInvalidArgException*
// where it refuses (GetAt, negative lengths). Out of memory throws
// CMemoryException*.
#include <string>

#include "platform/afx/FrameworkAllocator.h"
#include "platform/kernel/Types.h"
#include "platform/ole/Bstr.h"

class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString(LPCTSTR text);  // NOLINT: converts implicitly, as the system's code expects; null is ""
  // The first `length` bytes (embedded zeros kept); text may be null only for length 0.
  CString(LPCTSTR text, int length);
  explicit CString(TCHAR ch, int repeat = 1);
  ~CString() = default;

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCTSTR text);
  CString& operator=(TCHAR ch);

  int GetLength() const noexcept { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const noexcept { return m_text.empty(); }
  void Empty() noexcept { m_text.clear(); }

  TCHAR GetAt(int index) const;
  TCHAR operator[](int index) const { return GetAt(index); }

  // Always 0-terminated; valid until the string is next changed.
  operator LPCTSTR() const noexcept { return m_text.c_str(); }  // NOLINT: implicit on purpose
  LPCTSTR GetString() const noexcept { return m_text.c_str(); }

  // A writable buffer of at least minBufferLength bytes plus the terminating 0,
  // holding the current text. Call ReleaseBuffer before any other member:
  // with -1 the text ends at the first 0, else it is newLength bytes long.
  TCHAR* GetBuffer(int minBufferLength = 0);
  void ReleaseBuffer(int newLength = -1);

  CString& operator+=(const CString& text);
  CString& operator+=(LPCTSTR text);
  CString& operator+=(TCHAR ch);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCTSTR b);
  friend CString operator+(LPCTSTR a, const CString& b);
  friend CString operator+(const CString& a, TCHAR b);
  friend CString operator+(TCHAR a, const CString& b);

  // Byte-wise comparisons; a null LPCTSTR compares as "". != and the
  // reversed forms follow from these.
  friend bool operator==(const CString& a, const CString& b) noexcept { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, LPCTSTR b) noexcept { return a.Compare(b) == 0; }
  friend bool operator<(const CString& a, const CString& b) noexcept { return a.Compare(b) < 0; }
  friend bool operator<(const CString& a, LPCTSTR b) noexcept { return a.Compare(b) < 0; }
  friend bool operator<(LPCTSTR a, const CString& b) noexcept { return b.Compare(a) > 0; }

  // <0, 0 or >0 as this text sorts before, with or after the other (bytes as unsigned).
  int Compare(LPCTSTR text) const noexcept;
  int Compare(const CString& text) const noexcept;
  int CompareNoCase(LPCTSTR text) const noexcept;

  // Position of the first match at or after start; -1 when there is none or
  // start is outside 0..GetLength(). An empty text matches at start.
  int Find(TCHAR ch, int start = 0) const noexcept;
  int Find(LPCTSTR text, int start = 0) const noexcept;

  // Counts and positions clamp to the text; these never throw for range.
  CString Left(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Right(int count) const;

  CString& MakeUpper() noexcept;
  CString& MakeLower() noexcept;
  // Removes leading and trailing ASCII white space.
  CString& Trim();

  // printf-style; the arguments are checked against the format at compile time.
  // A format that cannot be expanded throws CInvalidArgException*.
  void Format(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(LPCTSTR format, ...) __attribute__((format(printf, 2, 3)));

  // The next token at or after start, fields separated by any byte of
  // delimiters. Delimiters before a token are skipped, so empty fields are
  // never returned; start moves just past the delimiter that ended the token
  // (or one past the end). When no token remains, or start is outside the
  // text, returns "" and sets start to -1. Loop until start is -1:
  //
  //   int pos = 0;
  //   for (CString t = s.Tokenize(":", pos); pos != -1; t = s.Tokenize(":", pos)) ...
  //
  // With no delimiters at all the rest of the text is one token.
  CString Tokenize(LPCTSTR delimiters, int& start) const;

  // A new BSTR with this text converted from UTF-8; the caller frees it.
  BSTR AllocSysString() const;

  // Takes the text of a string resource (see StringResources.h); FALSE and
  // an unchanged text when there is none with that id.
  BOOL LoadString(UINT id);

 private:
  using Storage = std::basic_string<char, std::char_traits<char>, FrameworkAllocator<char>>;
  Storage m_text;
};

// The text of a BSTR (null is "") as UTF-8.
CString CStringFromBstr(BSTR text);
