// The main dialog's side of a line that goes away under it: a USB adapter
// pulled out, the instrument switched off. The port reports the loss as
// ERROR_DEVICE_NOT_CONNECTED to the reader thread's error handler, or to a
// command's Write; whichever sees it first tells the operator, once per
// connection, and the port is closed as the Close button closes it. Open
// works again once the line is back.
#include "acquisition/Decoder.h"
#include "app/TessalyDlg.h"
#include "platform/kernel/LastError.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"

namespace {
constexpr const char* kLineLost = "Instrument connection lost";
}

// On the reader thread, under the port's receive-handler lock.
int CTessalyDlg::PortErrorCallback(CPortIO*, DWORD error, void* user) {
  switch (error) {
    case ERROR_DEVICE_NOT_CONNECTED:
      static_cast<CTessalyDlg*>(user)->LineLostOnReader();
      return 0;
    case ERROR_INVALID_DATA:
      return 1;  // a line error: the bytes that did arrive are taken, as ever
    default:
      return 0;  // a stop, or a wait that failed in itself: the reader ends quietly
  }
}

void CTessalyDlg::LineLostOnReader() {
  if (!ClaimLineLoss()) return;  // a command's Write has seen it and tells it
  m_live.LineEnded();
  PostMessage(WM_DAQ_LIVE, 1, 0);
  ResetDecoder(this);  // the response the line broke off will never be completed
  // The reader may close its own port; it is not joined here but ends when
  // this handler returns, and the next Close or Open joins it.
  m_port.Close();
  EnableCommands(FALSE);
  AfxMessageBox(kLineLost, MB_OK | MB_ICONHAND);
}

void CTessalyDlg::LineLostOnWrite() {
  if (!ClaimLineLoss()) return;  // the reader has seen it and tells it
  SwitchPort(nullptr);
  m_live.LineEnded();
  SetLineState(LineState::Lost);
  ArmTimers();
  ResetDecoder(this);  // after the reader has been joined: the decoder is its own
  EnableCommands(FALSE);
  AfxMessageBox(kLineLost, MB_OK | MB_ICONHAND);
}

// A close joins the port's reader thread, which may be asking this window
// for a box at that very moment (the line lost just as the operator presses
// Close or Open). The window thread cannot show it while it waits, and the
// reader would wait for the answer for ever: such boxes are answered at once.
BOOL CTessalyDlg::SwitchPort(const char* settings) {
  AfxEndMessageBoxes();
  BOOL result = TRUE;
  if (settings) {
    result = m_port.Open(settings);
    m_dwOpenError = result ? ERROR_SUCCESS : GetLastError();
  } else
    m_port.Close();
  AfxResumeMessageBoxes();
  return result;
}
