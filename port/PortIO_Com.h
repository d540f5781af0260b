#pragma once
// The serial port: a CPortIO on a Linux terminal device. An open port runs
// two threads: the event thread performs data waits on the device when asked
// and publishes their outcome; the reader thread asks for data waits one
// after another and calls the receive handler after each. A caller of
// WaitForData that finds no data wait running makes it itself, on the device,
// so that bytes arriving on a quiet line wake that one thread only; the event
// thread takes the wait over whenever the caller leaves before it has ended
// (a time-out, a pause). Every wait of the port also watches the stop event,
// so Close ends them all at once.
#include <atomic>
#include <optional>

#include "platform/afx/String.h"
#include "platform/afx/SyncObjects.h"
#include "port/PortIO.h"
#include "port/SerialLine.h"

class CPortIO_Com : public CPortIO {
 public:
  CPortIO_Com();
  ~CPortIO_Com() override;

  BOOL EnumParams(const _PORTPARAM** param, BOOL restart) override;
  BOOL GetParam(int id, VARIANT* value) override;
  BOOL SetParamByName(const char* name, VARIANT value) override;
  BOOL SetParam(int id, VARIANT value) override;
  BOOL Open(const char* settings) override;
  BOOL OpenPort() override;
  void Close() override;
  int Read(void* buffer, unsigned size) override;
  BOOL ReadExact(void* buffer, unsigned size, unsigned timeoutMs) override;
  BOOL Write(const void* data, unsigned size) override;
  BOOL WaitForData(unsigned timeoutMs) override;
  BOOL SetRxHandler(PORTRXPROC handler, void* user, PORTERRPROC errorHandler, void* errorUser) override;
  BOOL IsOpen() override;
  HANDLE GetRxEvent() override;

  // The parameter table shared by every serial port.
  static const _PORTPARAM s_params[];

 private:
  static DWORD CommEventThreadProc(LPVOID port);
  static DWORD RxThreadProc(LPVOID port);
  // One data wait on the device; runs on the event thread only.
  BOOL WaitCommData();
  // WaitForData's own data wait on the device, made by the calling thread
  // while it holds the data wait (m_dwDataWaiter).
  BOOL WaitDataHere(unsigned timeoutMs);
  // Gives a data wait the caller is leaving unfinished to the event thread,
  // which goes on with it, so that the next WaitForData takes its outcome.
  // Under m_mtxWait.
  void HandDataWaitOver();
  BOOL SetParity(const VARIANT& value);
  // SetParam's work; FALSE for a value the parameter does not take.
  BOOL ApplyParam(int id, const VARIANT& value);
  // Waits until the device reports one of events (or a hang-up) or the stop
  // is set: FALSE with 995 for the stop, 6 when the wait itself failed.
  BOOL WaitDeviceOrStop(int fd, short events, short* revents);
  // Whether the driver has counted line errors since the last look (the
  // new count is then taken as seen). Only while no data wait is running
  // on the event thread, or on that thread.
  bool TakeLineErrors(int fd);
  // What the device's report on a data wait means, as the wait's outcome:
  // 0 for bytes queued, 13 for a line error, 1167 for a line that has gone
  // away; nothing when the report ends no wait. Takes line errors, so under
  // the same rule as TakeLineErrors.
  std::optional<DWORD> DataWaitOutcome(int fd, short revents);
  // The error of a transfer that failed on the device handle it began with:
  // a port closed meanwhile makes it an abort (the device it held was cut
  // off by the close), not a fault of the line.
  DWORD FailureOn(HANDLE device, DWORD error) const;
  // Answers a pause request on the reader thread and waits for the resume
  // or the stop; rxLock is released meanwhile.
  void ParkReader(CSingleLock& rxLock);

  std::atomic<HANDLE> m_hCom{INVALID_HANDLE_VALUE};
  HANDLE m_hStopEvent;
  HANDLE m_hResumeEvent;
  HANDLE m_hPauseReqEvent;
  HANDLE m_hPauseAckEvent;
  std::atomic<DWORD> m_dwRxThreadId;
  PORTRXPROC m_pfnRx = nullptr;
  void* m_pRxUser = nullptr;
  PORTERRPROC m_pfnErr = nullptr;
  void* m_pErrUser = nullptr;
  CMutex m_mtxRead;
  CMutex m_mtxWrite;
  CMutex m_mtxWait;
  CMutex m_mtxRx;
  CMutex m_mtxClose;
  CString m_strDevice;
  int m_nBaud = 9600;
  int m_nByteSize = 8;
  int m_nParity = 0;
  int m_nStopBits = 0;
  int m_nRxBuff = 4096;
  int m_nTxBuff = 4096;
  HANDLE m_hDataEvent;
  HANDLE m_hArmEvent;
  BOOL m_bArmed = FALSE;
  // The thread that makes the current data wait itself, 0 for none. Set and
  // cleared under m_mtxWait; never set together with m_bArmed.
  DWORD m_dwDataWaiter = 0;
  std::atomic<DWORD> m_dwEventThreadId;
  std::atomic<DWORD> m_dwWaitResult{0};
  int m_nPauseCount = 0;
  // Line-error count at the last data wait, for drivers that keep one.
  SerialLineErrors m_lineErrors;
  // The line's settings before the opening, which Close puts back.
  SerialLineFound m_lineFound;
};
