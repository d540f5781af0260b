#include "acquisition/Decoder.h"

#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>

#include "acquisition/DaqProtocol.h"
#include "acquisition/DaqReceiver.h"
#include "acquisition/XYPointSet.h"
#include "platform/ui/WinDefs.h"
#include "port/PortIO.h"

namespace {

enum class Area { RespCode, Block, ShortBlock };

// Where the next received byte goes: an area of the dialog and an offset in it.
struct Destination {
  Area area = Area::RespCode;
  unsigned offset = 0;
};

constexpr unsigned kQuietGapFloorMs = 1000;
constexpr unsigned kQuietGapCharacters = 128;
constexpr unsigned kBitsPerCharacter = 10;  // start, 8 data, stop: the common framing

// "Never": any first look at the clock finds the line quiet.
constexpr std::int64_t kLongAgo = INT64_MIN / 2;

std::int64_t MonotonicMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

DecoderClock s_clock = &MonotonicMilliseconds;

// The reader's place in the stream and what it has seen of the line's
// pauses. Touched by the reader thread only (and by resets while none runs).
int s_stage = 0;  // 0: header awaited, 1: payload awaited
unsigned s_need = DAQ_HEADER_BYTES;
Destination s_dest;
bool s_dropping = false;      // out of step: bytes are dropped until the line is quiet
bool s_unknownSeen = false;   // an unknown code since the line was last quiet
std::int64_t s_lastActive = kLongAgo;  // when the reader last took bytes or finished acting on them
unsigned s_quietGapMs = kQuietGapFloorMs;

// Shared with the window thread's preparations.
std::mutex s_lock;
bool s_busy = false;  // the reader may be writing or reading the receive areas
bool s_clearPending = false;
bool s_emptyRangePending = false;

BYTE* Address(CDaqReceiver* dialog, const Destination& dest) {
  switch (dest.area) {
    case Area::RespCode: return reinterpret_cast<BYTE*>(dialog->RespCodeArea()) + dest.offset;
    case Area::Block: return reinterpret_cast<BYTE*>(dialog->BlockArea()) + dest.offset;
    case Area::ShortBlock: return dialog->ShortBlockArea() + dest.offset;
  }
  return nullptr;
}

void SetRangeEmpty(CDaqReceiver* dialog) {
  dialog->RangeMin() = DAQ_RANGE_EMPTY_MIN;
  dialog->RangeMax() = DAQ_RANGE_EMPTY_MAX;
}

bool IsKnownResponse(std::int32_t code) {
  switch (code) {
    case DAQ_RSP_SHORT_BLOCK:
    case DAQ_RSP_DATA_BLOCK:
    case DAQ_RSP_CLEAR:
    case DAQ_RSP_START:
    case DAQ_RSP_STOP:
    case DAQ_RSP_END:
    case DAQ_RSP_QUERY: return true;
    default: return false;
  }
}

bool AtHeader() { return s_stage == 0 && s_need == DAQ_HEADER_BYTES; }

void RewindToHeader() {
  s_stage = 0;
  s_need = DAQ_HEADER_BYTES;
  s_dest = {};
}

// With s_lock held.
void CarryOutPending(CDaqReceiver* dialog) {
  if (s_clearPending && dialog) std::memset(dialog->BlockArea(), 0, DAQ_BLOCK_BYTES);
  if (s_emptyRangePending && dialog) SetRangeEmpty(dialog);
  s_clearPending = s_emptyRangePending = false;
}

// From here the reader may write the receive areas.
void BeginReceiving() {
  std::lock_guard guard(s_lock);
  s_busy = true;
}

// Back at a header with no incident running, the reader leaves the areas to
// the window thread and does what it asked for meanwhile.
void SettleIfIdle(CDaqReceiver* dialog) {
  if (!AtHeader() || s_dropping) return;
  std::lock_guard guard(s_lock);
  s_busy = false;
  CarryOutPending(dialog);
}

// The preparation now, or by the reader when it is done with the answer.
void Prepare(CDaqReceiver* dialog, bool& pending, void (*now)(CDaqReceiver*)) {
  std::lock_guard guard(s_lock);
  if (s_busy)
    pending = true;
  else
    now(dialog);
}

// Acts on a complete response. A healthy stream may carry one code the
// program does not know; a second one before the line has been quiet means
// the framing is lost, and what follows would be read as nonsense.
void ActOn(CDaqReceiver* dialog) {
  if (IsKnownResponse(*dialog->RespCodeArea())) {
    DispatchResponse(dialog);
  } else if (!s_unknownSeen) {
    s_unknownSeen = true;
    DispatchResponse(dialog);
  } else {
    s_dropping = true;
    dialog->ShowResponseBox(kOutOfStepText, MB_OK | MB_ICONHAND);
  }
}

}  // namespace

void ResetDecoder(CDaqReceiver* dialog) {
  RewindToHeader();
  s_dropping = false;
  s_unknownSeen = false;
  s_lastActive = kLongAgo;
  std::lock_guard guard(s_lock);
  s_busy = false;
  CarryOutPending(dialog);
}

unsigned QuietGapMilliseconds(unsigned baud) {
  if (baud == 0) return kQuietGapFloorMs;
  const unsigned long long ms = (1000ull * kQuietGapCharacters * kBitsPerCharacter + baud - 1) / baud;
  return ms < kQuietGapFloorMs ? kQuietGapFloorMs : static_cast<unsigned>(ms);
}

void SetDecoderLineSpeed(unsigned baud) { s_quietGapMs = QuietGapMilliseconds(baud); }

void SetDecoderClock(DecoderClock clock) { s_clock = clock ? clock : &MonotonicMilliseconds; }

void PrepareRead(CDaqReceiver* dialog) { Prepare(dialog, s_emptyRangePending, &SetRangeEmpty); }

void PrepareClear(CDaqReceiver* dialog) {
  Prepare(dialog, s_clearPending, [](CDaqReceiver* d) { std::memset(d->BlockArea(), 0, DAQ_BLOCK_BYTES); });
}

int ReceiveCallback(CPortIO* port, void* user) {
  auto* dialog = static_cast<CDaqReceiver*>(user);
  const std::int64_t now = s_clock();
  const bool quiet = now - s_lastActive > static_cast<std::int64_t>(s_quietGapMs);
  if (quiet) {
    s_unknownSeen = false;
    if (s_dropping) {
      s_dropping = false;  // the incident is over: what waits starts a header
      SettleIfIdle(dialog);
    } else if (!AtHeader()) {
      // The rest of this answer is not coming. What waits now is read as a
      // new header on the next call (the port calls again while bytes wait).
      RewindToHeader();
      SettleIfIdle(dialog);
      dialog->ShowResponseBox(kIncompleteAnswerText, MB_OK | MB_ICONHAND);
      s_lastActive = s_clock();  // the time the box was up was no pause of the line
      return 0;
    }
  }
  BeginReceiving();
  if (s_dropping) {
    // The block area takes the dropped bytes: the next block overwrites it
    // whole, and a short block clears it first.
    if (port->Read(dialog->BlockArea(), DAQ_BLOCK_BYTES) > 0) s_lastActive = now;
    return 0;
  }
  const int n = port->Read(Address(dialog, s_dest), s_need);
  if (n <= 0) {  // a short read is normal: keep our place
    SettleIfIdle(dialog);
    return 0;
  }
  s_lastActive = now;
  const unsigned got = static_cast<unsigned>(n) < s_need ? static_cast<unsigned>(n) : s_need;
  s_dest.offset += got;
  s_need -= got;
  if (s_need != 0) return 0;
  if (s_stage == 0) {
    s_stage = 1;
    // Every code has a payload; a scalar's lands in the block's first word.
    const std::int32_t code = *dialog->RespCodeArea();
    s_dest = {code == DAQ_RSP_SHORT_BLOCK ? Area::ShortBlock : Area::Block, 0};
    s_need = code == DAQ_RSP_SHORT_BLOCK ? DAQ_SHORT_BLOCK_BYTES
             : code == DAQ_RSP_DATA_BLOCK ? DAQ_BLOCK_BYTES
                                          : DAQ_VALUE_BYTES;
    return 0;
  }
  ActOn(dialog);
  RewindToHeader();
  s_lastActive = s_clock();  // boxes and sends take the operator's time, not the line's
  SettleIfIdle(dialog);
  return 0;
}

void DispatchResponse(CDaqReceiver* dialog) {
  std::int32_t* block = dialog->BlockArea();
  const std::int32_t value = block[0];
  dialog->NoteResponse(*dialog->RespCodeArea(), value);
  switch (*dialog->RespCodeArea()) {
    case DAQ_RSP_SHORT_BLOCK: {
      const BYTE* bytes = dialog->ShortBlockArea();
      std::memset(block, 0, DAQ_BLOCK_BYTES);
      for (int i = 0; i < DAQ_SHORT_CHANNELS; ++i) block[i] = bytes[i];
      SetRangeEmpty(dialog);
      PublishBlock(dialog);
      break;
    }
    case DAQ_RSP_DATA_BLOCK: PublishBlock(dialog); break;
    case DAQ_RSP_CLEAR:
      if (value != 0) dialog->ShowResponseBox("Clear Error", MB_OK | MB_ICONHAND);
      break;
    case DAQ_RSP_START:
      if (value != 0) dialog->ShowResponseBox("Start Error", MB_OK | MB_ICONHAND);
      break;
    case DAQ_RSP_STOP:
      if (value == -1) dialog->ShowResponseBox("Stop Error", MB_OK | MB_ICONHAND);
      break;
    case DAQ_RSP_END: dialog->ShowResponseBox("End DAQ", MB_OK | MB_ICONEXCLAMATION); break;
    // The window thread formats the value from the block's first word: the
    // value text is the dialog's and is written on that thread only.
    case DAQ_RSP_QUERY: dialog->SendDaqMessage(WM_DAQ_VALUE); break;
    default: dialog->ShowResponseBox("Unknow command", MB_OK | MB_ICONEXCLAMATION); break;
  }
}

void PublishBlock(CDaqReceiver* dialog) {
  const std::int32_t* block = dialog->BlockArea();
  CXYPointSet& points = dialog->Points();
  std::int32_t& rangeMin = dialog->RangeMin();
  std::int32_t& rangeMax = dialog->RangeMax();
  for (std::int32_t i = 0; i < DAQ_CHANNELS; ++i) {
    points.SetPoint(i, block[i]);
    if (block[i] != 0) {
      if (i < rangeMin) rangeMin = i;
      if (i > rangeMax) rangeMax = i;
    }
  }
  dialog->SendDaqMessage(WM_DAQ_DATA);
}
