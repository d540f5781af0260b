#include "acquisition/Decoder.h"

#include <cstring>

#include "acquisition/DaqProtocol.h"
#include "acquisition/DaqReceiver.h"
#include "acquisition/XYPointSet.h"
#include "platform/afx/String.h"
#include "port/PortIO.h"

namespace {

enum class Area { RespCode, Block, ShortBlock };

// Where the next received byte goes: an area of the dialog and an offset in it.
struct Destination {
  Area area = Area::RespCode;
  unsigned offset = 0;
};

int s_stage = 0;  // 0: header awaited, 1: payload awaited
unsigned s_need = DAQ_HEADER_BYTES;
Destination s_dest;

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

}  // namespace

void ResetDecoder() {
  s_stage = 0;
  s_need = DAQ_HEADER_BYTES;
  s_dest = {};
}

int ReceiveCallback(CPortIO* port, void* user) {
  auto* dialog = static_cast<CDaqReceiver*>(user);
  const int n = port->Read(Address(dialog, s_dest), s_need);
  if (n <= 0) return 0;  // a short read is normal: keep our place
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
  DispatchResponse(dialog);
  ResetDecoder();
  return 0;
}

void DispatchResponse(CDaqReceiver* dialog) {
  std::int32_t* block = dialog->BlockArea();
  const std::int32_t value = block[0];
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
    case DAQ_RSP_QUERY:
      dialog->ValueText().Format("%d", static_cast<int>(value));
      dialog->SendDaqMessage(WM_DAQ_VALUE);
      break;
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
