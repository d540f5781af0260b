#pragma once
// Wire format of the instrument: little-endian 32-bit signed integers.
// Commands are fixed 8-byte records; a response is a 4-byte code followed by a
// payload whose length the code alone decides.
#include <cstddef>
#include <cstdint>

namespace tessaly::sim::protocol {

inline constexpr std::size_t kCommandBytes = 8;  // {int32 code, int32 value}
inline constexpr std::size_t kCodeBytes = 4;
inline constexpr int kChannels = 8192;      // a data block holds them all
inline constexpr int kShortChannels = 128;  // a short block holds channels 0..127 as bytes

enum CommandCode : std::int32_t {
  kClear = 0,
  kStart = 1,  // value: preset total, 0 = no limit
  kStop = 2,
  kRead = 3,
  kQuery = 9,
};

enum ResponseCode : std::int32_t {
  kDataBlock = -1,   // 8192 int32 counts
  kShortBlock = -3,  // 128 unsigned bytes, counts clamped to 255
  kCleared = 4,
  kStarted = 5,
  kStopped = 6,
  kPresetReached = 7,
  kTotal = 10,
};

// Payload bytes that follow a response code.
constexpr std::size_t PayloadBytes(std::int32_t code) {
  if (code == kDataBlock) return kChannels * 4;
  if (code == kShortBlock) return kShortChannels;
  return 4;
}

}  // namespace tessaly::sim::protocol
