#pragma once
// What the decoder needs of the dialog that owns the receive areas: the
// areas themselves, the point set and channel range that a block fills, the
// two sends to the window thread and the message boxes. The main dialog
// implements it; the decoder knows nothing else of it.
#include <cstdint>

#include "platform/kernel/Types.h"

class CXYPointSet;

class CDaqReceiver {
 public:
  virtual ~CDaqReceiver() = default;
  virtual std::int32_t* RespCodeArea() = 0;   // 4 bytes
  virtual std::int32_t* BlockArea() = 0;      // DAQ_CHANNELS entries
  virtual BYTE* ShortBlockArea() = 0;         // DAQ_SHORT_CHANNELS bytes
  virtual CXYPointSet& Points() = 0;
  virtual std::int32_t& RangeMin() = 0;
  virtual std::int32_t& RangeMax() = 0;
  // Sends WM_DAQ_DATA or WM_DAQ_VALUE to the dialog and waits for it. With
  // WM_DAQ_VALUE the value is the block area's first entry; the window
  // thread shows it.
  virtual void SendDaqMessage(UINT message) = 0;
  // The application's message box, OK only.
  virtual void ShowResponseBox(const char* text, UINT type) = 0;
  // Every complete response, before it is acted on: the code and the value
  // (the block's first entry; meaningless for blocks).
  virtual void NoteResponse(std::int32_t /*code*/, std::int32_t /*value*/) {}
};
