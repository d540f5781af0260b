// The running side of the serial port: its two threads, data waits, reads,
// writes, the reader's pause and resume, and Close.
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/Event.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Thread.h"
#include "platform/kernel/Wait.h"
#include "port/PortIO_Com.h"
#include "port/PortThreads.h"

namespace {

// Outcomes the event thread publishes in m_dwWaitResult.
constexpr DWORD kWaitSucceeded = 0;
constexpr DWORD kEventThreadFailed = 0xFFFFFFFFu;

constexpr short kLineGone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

bool CPortIO_Com::TakeLineErrors(int fd) {
  if (!m_lineErrors.available) return false;
  const SerialLineErrors now = serial_line::ReadErrorCounters(fd);
  if (!now.available || now.total == m_lineErrors.total) return false;
  m_lineErrors = now;
  return true;
}

BOOL CPortIO_Com::WaitDeviceOrStop(int fd, short events, short* revents) {
  const DWORD woke = WaitForObjectsOrFd(1, &m_hStopEvent, fd, events, revents, INFINITE);
  if (woke == WAIT_OBJECT_0 + 1) return TRUE;
  SetLastError(woke == WAIT_OBJECT_0 ? ERROR_OPERATION_ABORTED : ERROR_INVALID_HANDLE);
  return FALSE;
}

std::optional<DWORD> CPortIO_Com::DataWaitOutcome(int fd, short revents) {
  if (TakeLineErrors(fd)) return ERROR_INVALID_DATA;
  if (revents & kLineGone) return ERROR_DEVICE_NOT_CONNECTED;
  // In raw mode with VMIN 1 a terminal is readable only with a byte queued.
  if (revents & POLLIN) return kWaitSucceeded;
  return std::nullopt;
}

// The device wait: returns TRUE as soon as the input queue holds a byte.
// A line that has gone away (hung up) fails with ERROR_DEVICE_NOT_CONNECTED; a framing, parity or overrun error counted
// by the driver fails with ERROR_INVALID_DATA; the stop event with 995.
BOOL CPortIO_Com::WaitCommData() {
  CHandleFd device(m_hCom.load());
  const int fd = device.Fd();
  if (fd < 0) return FALSE;
  for (;;) {
    // poll() also pushes bytes still on their way into a terminal's input
    // queue, which a bare look at the queue's level would miss.
    short revents = 0;
    if (!WaitDeviceOrStop(fd, POLLIN, &revents)) return FALSE;
    if (const std::optional<DWORD> outcome = DataWaitOutcome(fd, revents)) {
      SetLastError(*outcome);
      return *outcome == kWaitSucceeded ? TRUE : FALSE;
    }
  }
}

DWORD CPortIO_Com::CommEventThreadProc(LPVOID param) {
  auto* port = static_cast<CPortIO_Com*>(param);
  const HANDLE handles[2] = {port->m_hArmEvent, port->m_hStopEvent};
  DWORD code = kEventThreadFailed;
  for (;;) {
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0) {
      code = woke == WAIT_OBJECT_0 + 1 ? ERROR_OPERATION_ABORTED : kEventThreadFailed;
      break;
    }
    if (port->WaitCommData()) {
      port->m_dwWaitResult = kWaitSucceeded;
    } else {
      const DWORD error = GetLastError();
      // A wait ended by the stop is the stop, not a line error.
      if (error == ERROR_OPERATION_ABORTED) {
        code = ERROR_OPERATION_ABORTED;
        break;
      }
      // A line that has gone away keeps its own code, so that a reader
      // without an error handler ends instead of retrying a dead line.
      port->m_dwWaitResult = error == ERROR_DEVICE_NOT_CONNECTED ? ERROR_DEVICE_NOT_CONNECTED : ERROR_INVALID_DATA;
    }
    SetEvent(port->m_hDataEvent);
  }
  port->m_dwWaitResult = code;
  SetEvent(port->m_hStopEvent);
  return code;
}

void CPortIO_Com::HandDataWaitOver() {
  m_dwDataWaiter = 0;
  m_bArmed = TRUE;
  SetEvent(m_hArmEvent);
}

BOOL CPortIO_Com::WaitDataHere(unsigned timeoutMs) {
  CHandleFd device(m_hCom.load());
  const int fd = device.Fd();
  const HANDLE wake[2] = {m_hStopEvent, m_hPauseReqEvent};
  for (;;) {
    short revents = 0;
    const DWORD woke = fd >= 0 ? WaitForObjectsOrFd(2, wake, fd, POLLIN, &revents, timeoutMs)
                               : WaitForMultipleObjects(2, wake, FALSE, timeoutMs);
    const DWORD waitError = GetLastError();

    CSingleLock lock(&m_mtxWait, TRUE);
    // A close and a new opening since the wait began have taken it away:
    // the wait belongs to the old opening, which the stop has ended.
    if (m_dwDataWaiter != GetCurrentThreadId()) {
      SetLastError(ERROR_OPERATION_ABORTED);
      return FALSE;
    }
    switch (woke) {
      case WAIT_OBJECT_0 + 2: {
        // The outcome is the one the event thread's wait would publish.
        const std::optional<DWORD> outcome = DataWaitOutcome(fd, revents);
        if (!outcome) continue;
        const DWORD result = *outcome;
        m_dwDataWaiter = 0;
        // A success or a line error is taken by this caller; a line that has
        // gone away stays published, so every later wait answers with it.
        m_bArmed = result == ERROR_DEVICE_NOT_CONNECTED ? TRUE : FALSE;
        m_dwWaitResult = result;
        SetEvent(m_hDataEvent);
        SetLastError(result);
        return result == kWaitSucceeded ? TRUE : FALSE;
      }
      case WAIT_OBJECT_0:
        m_dwDataWaiter = 0;
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
      // The caller leaves before the bytes came: the wait goes on without it.
      case WAIT_OBJECT_0 + 1:
        HandDataWaitOver();
        SetLastError(ERROR_OPERATION_ABORTED);
        return TRUE;
      case WAIT_TIMEOUT:
        HandDataWaitOver();
        SetLastError(ERROR_TIMEOUT);
        return FALSE;
      default:
        HandDataWaitOver();
        SetLastError(waitError);
        return FALSE;
    }
  }
}

BOOL CPortIO_Com::WaitForData(unsigned timeoutMs) {
  {
    CSingleLock lock(&m_mtxWait, TRUE);
    if (!m_bArmed && m_dwDataWaiter == 0 && m_dwEventThreadId != PORT_NO_THREAD) {
      // No data wait is running: this caller makes it itself, on the device.
      // Bytes arriving on a quiet line then wake this one thread, where the
      // event thread's wait would wake that thread twice (on the request and
      // on the data) and this one after it. Bytes already queued end the
      // wait at once, without a sleep.
      m_dwDataWaiter = GetCurrentThreadId();
      ResetEvent(m_hDataEvent);
      lock.Unlock();
      return WaitDataHere(timeoutMs);
    }
    if (!m_bArmed && m_dwDataWaiter == 0) {
      // A closed port: the request stays open until a stop ends the wait.
      m_bArmed = TRUE;
      ResetEvent(m_hDataEvent);
      SetEvent(m_hArmEvent);
    }
  }
  // Another thread holds the data wait, or the event thread runs it: its
  // outcome is published with the data event, as the event thread publishes it.
  const HANDLE handles[3] = {m_hDataEvent, m_hStopEvent, m_hPauseReqEvent};
  const DWORD woke = WaitForMultipleObjects(3, handles, FALSE, timeoutMs);
  const DWORD waitError = GetLastError();

  CSingleLock lock(&m_mtxWait, TRUE);
  switch (woke) {
    case WAIT_OBJECT_0: {
      const DWORD result = m_dwWaitResult;
      if (result == kWaitSucceeded || result == ERROR_INVALID_DATA) m_bArmed = FALSE;
      SetLastError(result);
      return result == kWaitSucceeded ? TRUE : FALSE;
    }
    case WAIT_OBJECT_0 + 1: SetLastError(ERROR_OPERATION_ABORTED); return FALSE;
    case WAIT_OBJECT_0 + 2: SetLastError(ERROR_OPERATION_ABORTED); return TRUE;
    case WAIT_TIMEOUT: SetLastError(ERROR_TIMEOUT); return FALSE;
    default: SetLastError(waitError); return FALSE;
  }
}

void CPortIO_Com::ParkReader(CSingleLock& rxLock) {
  ResetEvent(m_hPauseReqEvent);
  SetEvent(m_hPauseAckEvent);
  rxLock.Unlock();
  const HANDLE handles[2] = {m_hResumeEvent, m_hStopEvent};
  WaitForMultipleObjects(2, handles, FALSE, INFINITE);
  ResetEvent(m_hResumeEvent);
}

DWORD CPortIO_Com::RxThreadProc(LPVOID param) {
  auto* port = static_cast<CPortIO_Com*>(param);
  BOOL loop = TRUE;
  bool stalled = false;
  while (loop) {
    if (stalled) {
      // The error handler asked to go on after a failure that no byte can
      // mend (the line is gone): a data wait would fail again at once, so
      // the reader waits for the close, which ends it as a stop ends a data
      // wait, or parks for a pause.
      stalled = false;
      const HANDLE wake[2] = {port->m_hStopEvent, port->m_hPauseReqEvent};
      const DWORD woke = WaitForMultipleObjects(2, wake, FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0 + 1) {
        CSingleLock lock(&port->m_mtxRx, TRUE);
        port->ParkReader(lock);
        continue;
      }
      if (woke == WAIT_OBJECT_0) SetLastError(ERROR_OPERATION_ABORTED);
      loop = FALSE;
    } else {
      loop = port->WaitForData(INFINITE);
    }
    CSingleLock lock(&port->m_mtxRx, TRUE);
    const PORTRXPROC rx = port->m_pfnRx;
    void* const rxUser = port->m_pRxUser;
    const PORTERRPROC err = port->m_pfnErr;
    void* const errUser = port->m_pErrUser;

    if (loop && WaitForSingleObject(port->m_hPauseReqEvent, 0) == WAIT_OBJECT_0) {
      port->ParkReader(lock);
      continue;
    }
    if (!loop) {
      if (err) {
        const DWORD error = GetLastError();
        loop = err(port, error, errUser);
        if (!loop) break;
        // A line error passes with the bytes it spoiled; a stop the handler
        // chose to ignore is its own affair.
        stalled = error != ERROR_INVALID_DATA && error != ERROR_OPERATION_ABORTED;
        SetLastError(error);
      } else if (GetLastError() == ERROR_INVALID_DATA) {
        loop = TRUE;  // a line error: the handler takes what did arrive
      } else {
        break;
      }
    }
    if (rx)
      rx(port, rxUser);
    else
      loop = FALSE;
  }
  return GetLastError();
}

BOOL CPortIO_Com::SetRxHandler(PORTRXPROC handler, void* user, PORTERRPROC errorHandler, void* errorUser) {
  if (!IsOpen()) return m_dwRxThreadId != PORT_NO_THREAD ? TRUE : FALSE;
  CSingleLock lock(&m_mtxRx, TRUE);
  const bool hasReader = m_dwRxThreadId != PORT_NO_THREAD;
  if (handler == PORTRX_PAUSE) {
    if (!hasReader || m_nPauseCount > 0) {
      ++m_nPauseCount;
    } else {
      SetEvent(m_hPauseReqEvent);
      m_nPauseCount = 1;
      lock.Unlock();
      // A reader that has already ended by itself can never acknowledge:
      // its end counts as parked.
      if (WaitEventOrPortThreadEnd(m_hPauseAckEvent, m_dwRxThreadId))
        ResetEvent(m_hPauseAckEvent);
      else
        ResetEvent(m_hPauseReqEvent);
      lock.Lock();
    }
  } else if (handler == PORTRX_RESUME) {
    // Resumes beyond the pauses given are ignored: a negative count would
    // keep any later reader from starting.
    if (m_nPauseCount > 0 && --m_nPauseCount == 0 && hasReader) SetEvent(m_hResumeEvent);
  } else {
    m_pfnRx = handler;
    m_pRxUser = user;
    m_pfnErr = errorHandler;
    m_pErrUser = errorUser;
  }
  if (m_dwRxThreadId == PORT_NO_THREAD && m_pfnRx && m_nPauseCount == 0)
    m_dwRxThreadId = StartPortThread(RxThreadProc, this);
  lock.Unlock();
  return m_dwRxThreadId != PORT_NO_THREAD ? TRUE : FALSE;
}

DWORD CPortIO_Com::FailureOn(HANDLE device, DWORD error) const {
  return m_hCom.load() == device ? error : ERROR_OPERATION_ABORTED;
}

int CPortIO_Com::Read(void* buffer, unsigned size) {
  CSingleLock lock(&m_mtxRead, TRUE);
  const HANDLE handle = m_hCom.load();
  CHandleFd device(handle);
  const int fd = device.Fd();
  if (fd < 0) return 0;
  bool waited = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n > 0 || (n == 0 && size == 0)) {
      SetLastError(ERROR_SUCCESS);
      if (waited) Monitor(PORTMON_RX, buffer, static_cast<int>(n));
      return static_cast<int>(n);
    }
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      // End of file on a terminal, or EIO: the far side has gone away.
      SetLastError(FailureOn(handle, n == 0 ? ERROR_DEVICE_NOT_CONNECTED : ErrorFromErrno(errno)));
      return 0;
    }
    if (errno == EINTR) continue;
    // Nothing queued: wait for the first byte, or for the stop.
    short revents = 0;
    if (!WaitDeviceOrStop(fd, POLLIN, &revents)) return 0;
    waited = true;
  }
}

BOOL CPortIO_Com::ReadExact(void* buffer, unsigned size, unsigned timeoutMs) {
  if (m_hCom.load() == INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  unsigned total = 0;
  do {
    if (!WaitForData(timeoutMs)) return FALSE;
    const int n = Read(static_cast<char*>(buffer) + total, size - total);
    total += static_cast<unsigned>(n);
  } while (total < size);
  return TRUE;
}

BOOL CPortIO_Com::Write(const void* data, unsigned size) {
  CSingleLock lock(&m_mtxWrite, TRUE);
  const HANDLE handle = m_hCom.load();
  CHandleFd device(handle);
  const int fd = device.Fd();
  if (fd < 0) return FALSE;
  const char* bytes = static_cast<const char*>(data);
  unsigned total = 0;
  while (total < size) {
    const ssize_t n = ::write(fd, bytes + total, size - total);
    if (n > 0) {
      total += static_cast<unsigned>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      SetLastError(FailureOn(handle, ErrorFromErrno(errno)));
      return FALSE;
    }
    // The output queue is full: wait until it takes more. The stop is
    // watched too, so a line that never drains cannot hold a writer for ever.
    short revents = 0;
    if (!WaitDeviceOrStop(fd, POLLOUT, &revents)) return FALSE;
    if ((revents & kLineGone) && !(revents & POLLOUT)) {
      SetLastError(FailureOn(handle, ERROR_DEVICE_NOT_CONNECTED));
      return FALSE;
    }
  }
  SetLastError(ERROR_SUCCESS);
  Monitor(PORTMON_TX, data, static_cast<int>(size));
  return TRUE;
}

void CPortIO_Com::Close() {
  CSingleLock lock(&m_mtxClose, TRUE);
  SetEvent(m_hResumeEvent);
  SetEvent(m_hStopEvent);
  if (m_dwEventThreadId != PORT_NO_THREAD) {
    JoinPortThread(m_dwEventThreadId, nullptr);
    m_dwEventThreadId = PORT_NO_THREAD;
    CSingleLock waitLock(&m_mtxWait, TRUE);
    m_bArmed = FALSE;
    m_dwDataWaiter = 0;
  }
  // From inside the receive handler the reader cannot join itself: it ends
  // after the handler returns, and the next Close from elsewhere joins it.
  const DWORD reader = m_dwRxThreadId;
  if (reader != PORT_NO_THREAD && reader != GetCurrentThreadId()) {
    lock.Unlock();
    JoinPortThread(reader, nullptr);
    lock.Lock();
    m_dwRxThreadId = PORT_NO_THREAD;
  }
  const HANDLE device = m_hCom.load();
  if (device != INVALID_HANDLE_VALUE) {
    {
      CHandleFd fd(device);
      if (fd.Fd() >= 0) {
        serial_line::SetModemLines(fd.Fd(), false);
        // The line is put back as it was found while it is still held, so
        // that no other program sees it half restored.
        serial_line::PutBackSettings(fd.Fd(), m_lineFound);
        serial_line::Release(fd.Fd());
      }
    }
    m_lineFound = {};  // an opening that fails before taking them puts nothing back
    m_hCom = INVALID_HANDLE_VALUE;
    CloseHandle(device);
  }
}
