#include "platform/ole/Bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

using LengthPrefix = std::uint32_t;

// Largest character count whose byte length still fits the prefix.
constexpr UINT kMaxLength = 0x7FFFFFFEu;

char* PrefixOf(BSTR text) { return reinterpret_cast<char*>(text) - sizeof(LengthPrefix); }

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[*pos] and advances *pos past it. A
// malformed sequence gives one U+FFFD for its longest valid start (at least
// one byte), as Unicode recommends, so the next character is never swallowed.
char32_t DecodeUtf8(const unsigned char* text, std::size_t length, std::size_t* pos) {
  const unsigned char lead = text[*pos];
  ++*pos;
  if (lead < 0x80) return lead;
  int trailing = 0;
  char32_t cp = 0;
  // The second byte's range excludes overlong forms, surrogates and values
  // past U+10FFFF; later bytes are plain continuation bytes.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1, cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2, cp = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3, cp = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;  // continuation byte, overlong lead C0/C1, or F5..FF
  }
  for (int i = 0; i < trailing; ++i) {
    if (*pos >= length || text[*pos] < low || text[*pos] > high) return kReplacement;
    cp = (cp << 6) | (text[*pos] & 0x3Fu);
    ++*pos;
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  if (length > kMaxLength) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxLength) return nullptr;
  const std::size_t bytes = std::size_t{length} * sizeof(OLECHAR);
  // malloc's alignment covers the prefix and the 2-byte characters behind it.
  char* block = static_cast<char*>(std::malloc(sizeof(LengthPrefix) + bytes + sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const auto prefix = static_cast<LengthPrefix>(bytes);
  std::memcpy(block, &prefix, sizeof prefix);
  BSTR result = reinterpret_cast<BSTR>(block + sizeof(LengthPrefix));
  if (text != nullptr) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = 0;
  return result;
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  LengthPrefix prefix;
  std::memcpy(&prefix, PrefixOf(text), sizeof prefix);
  return prefix;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(PrefixOf(text));
}

BSTR BstrFromUtf8(const char* text) { return BstrFromUtf8(text, text == nullptr ? 0 : std::strlen(text)); }

BSTR BstrFromUtf8(const char* text, std::size_t length) {
  if (text == nullptr) length = 0;
  // A UTF-16 text never has more units than its UTF-8 form has bytes.
  if (length > kMaxLength) return nullptr;
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (result == nullptr) return nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  UINT units = 0;
  for (std::size_t pos = 0; pos < length;) {
    const char32_t cp = DecodeUtf8(bytes, length, &pos);
    if (cp >= 0x10000) {
      result[units++] = static_cast<OLECHAR>(0xD800 + ((cp - 0x10000) >> 10));
      result[units++] = static_cast<OLECHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      result[units++] = static_cast<OLECHAR>(cp);
    }
  }
  if (units == length) return result;
  // Shorter than the bytes: copy into an exact fit so that the prefix is right.
  BSTR exact = SysAllocStringLen(result, units);
  SysFreeString(result);
  return exact;
}

std::string Utf8FromBstr(BSTR text) {
  const UINT length = SysStringLen(text);
  std::string out;
  out.reserve(length);
  for (UINT i = 0; i < length; ++i) {
    const char32_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00), &out);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(kReplacement, &out);
    } else {
      AppendUtf8(unit, &out);
    }
  }
  return out;
}
