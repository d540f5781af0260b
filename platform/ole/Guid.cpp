#include "platform/ole/Guid.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits that the caller has already checked.
std::uint32_t ReadHex(const char* text, int digits) {
  std::uint32_t result = 0;
  for (int i = 0; i < digits; ++i) result = (result << 4) | static_cast<std::uint32_t>(HexValue(text[i]));
  return result;
}

void WriteHex(std::uint32_t value, int digits, char* out) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kDigits[value & 0xFu];
    value >>= 4;
  }
}

}  // namespace

HRESULT GuidFromString(LPCSTR text, GUID* guid) {
  if (text == nullptr || guid == nullptr) return E_INVALIDARG;
  // Check the frame first so that a short text is never read past its end:
  // every position is tested in order and the loop stops at the first mismatch.
  static constexpr char kPattern[] = "{########-####-####-####-############}";
  for (std::size_t i = 0; i < GUID_TEXT_LENGTH; ++i) {
    const char expected = kPattern[i];
    if (text[i] == '\0') return E_INVALIDARG;
    if (expected == '#' ? HexValue(text[i]) < 0 : text[i] != expected) return E_INVALIDARG;
  }
  if (text[GUID_TEXT_LENGTH] != '\0') return E_INVALIDARG;

  GUID parsed{};
  parsed.Data1 = ReadHex(text + 1, 8);
  parsed.Data2 = static_cast<WORD>(ReadHex(text + 10, 4));
  parsed.Data3 = static_cast<WORD>(ReadHex(text + 15, 4));
  static constexpr int kByteOffsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) parsed.Data4[i] = static_cast<BYTE>(ReadHex(text + kByteOffsets[i], 2));
  *guid = parsed;
  return S_OK;
}

void GuidToString(REFGUID guid, char* buffer) {
  char* out = buffer;
  *out++ = '{';
  WriteHex(guid.Data1, 8, out);
  out += 8;
  *out++ = '-';
  WriteHex(guid.Data2, 4, out);
  out += 4;
  *out++ = '-';
  WriteHex(guid.Data3, 4, out);
  out += 4;
  *out++ = '-';
  for (int i = 0; i < 8; ++i) {
    if (i == 2) *out++ = '-';
    WriteHex(guid.Data4[i], 2, out);
    out += 2;
  }
  *out++ = '}';
  *out = '\0';
}
