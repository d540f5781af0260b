#pragma once
// The conversation with the instrument: the 8-byte command record every
// button sends, the command and response codes, the payload lengths of the
// responses, and the dialog's two private messages. Little-endian on the
// line, as the machine is.
#include <cstdint>

#include "platform/ui/WinDefs.h"

struct _DAQCMD {
  std::int32_t code;
  std::int32_t value;  // 0 for every command but Start
};
static_assert(sizeof(_DAQCMD) == 8, "a command record is 8 bytes on the line");

enum : std::int32_t {
  DAQ_CMD_CLEAR = 0,
  DAQ_CMD_START = 1,
  DAQ_CMD_STOP = 2,
  DAQ_CMD_READ = 3,
  DAQ_CMD_QUERY = 9,
};

enum : std::int32_t {
  DAQ_RSP_SHORT_BLOCK = -3,
  DAQ_RSP_DATA_BLOCK = -1,
  DAQ_RSP_CLEAR = 4,
  DAQ_RSP_START = 5,
  DAQ_RSP_STOP = 6,
  DAQ_RSP_END = 7,
  DAQ_RSP_QUERY = 10,
};

constexpr int DAQ_CHANNELS = 8192;       // entries of a data block
constexpr int DAQ_SHORT_CHANNELS = 128;  // byte-sized counts of a short block
constexpr unsigned DAQ_HEADER_BYTES = 4;
constexpr unsigned DAQ_VALUE_BYTES = 4;
constexpr unsigned DAQ_BLOCK_BYTES = DAQ_CHANNELS * 4;
constexpr unsigned DAQ_SHORT_BLOCK_BYTES = DAQ_SHORT_CHANNELS;

// Sent (never posted) by the reader thread to the dialog, wParam and lParam 0.
constexpr UINT WM_DAQ_DATA = WM_USER + 1;
constexpr UINT WM_DAQ_VALUE = WM_USER + 2;

// The channel range holds nothing.
constexpr std::int32_t DAQ_RANGE_EMPTY_MIN = DAQ_CHANNELS;
constexpr std::int32_t DAQ_RANGE_EMPTY_MAX = 0;
