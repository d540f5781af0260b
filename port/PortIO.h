#pragma once
// The abstract byte-stream port through which the system talks to its
// instrument: parameters by number or name, opening from a settings text,
// transfers, data waits, a reader thread that calls a receive handler, and a
// traffic monitor. Failures are reported by result and the calling thread's
// last-error value; nothing here shows a message.
#include <cstdint>
#include <mutex>

#include "platform/kernel/Types.h"
#include "platform/ole/Variant.h"

class CPortIO;

// Receive handler: called on the port's reader thread each time received
// bytes are waiting; it takes them itself with Read. The result is ignored.
using PORTRXPROC = int (*)(CPortIO* port, void* user);
// Error handler: called on the reader thread when a data wait failed, with
// the wait's last-error value. Nonzero goes on (the receive handler is called
// next); 0 ends the reader. It must return 0 for ERROR_OPERATION_ABORTED.
using PORTERRPROC = int (*)(CPortIO* port, DWORD error, void* user);
// Monitor: direction 1 for bytes received, 0 for bytes sent.
using PORTMONPROC = void (*)(void* user, int direction, const void* data, int count);

// Handler values of SetRxHandler that pause and resume the reader instead.
inline PORTRXPROC const PORTRX_PAUSE = reinterpret_cast<PORTRXPROC>(static_cast<std::intptr_t>(-1));
inline PORTRXPROC const PORTRX_RESUME = reinterpret_cast<PORTRXPROC>(static_cast<std::intptr_t>(-2));

constexpr int PORTMON_RX = 1;
constexpr int PORTMON_TX = 0;

// A text that names one value of a parameter; a list ends with a null text.
struct _PARAMVALUE {
  const char* text;
  std::int32_t value;
};

// One parameter of a port class; a table ends with {null, 0, VT_NULL, null}.
struct _PORTPARAM {
  const char* name;        // matched without regard to case
  std::int32_t id;         // for GetParam and SetParam
  DWORD type;              // the one tag SetParamByName accepts
  const _PARAMVALUE* values;
};

class CPortIO {
 public:
  CPortIO() = default;
  virtual ~CPortIO() = default;
  CPortIO(const CPortIO&) = delete;
  CPortIO& operator=(const CPortIO&) = delete;

  virtual BOOL EnumParams(const _PORTPARAM** param, BOOL restart) = 0;
  virtual BOOL GetParam(int id, VARIANT* value) = 0;
  // Both setters take the value by value and clear it before they return.
  virtual BOOL SetParamByName(const char* name, VARIANT value) = 0;
  virtual BOOL SetParam(int id, VARIANT value) = 0;
  virtual BOOL Open(const char* settings) = 0;
  virtual BOOL OpenPort() = 0;
  virtual void Close() = 0;
  virtual int Read(void* buffer, unsigned size) = 0;
  virtual BOOL ReadExact(void* buffer, unsigned size, unsigned timeoutMs) = 0;
  virtual BOOL Write(const void* data, unsigned size) = 0;
  virtual BOOL WaitForData(unsigned timeoutMs) = 0;
  virtual BOOL SetRxHandler(PORTRXPROC handler, void* user, PORTERRPROC errorHandler, void* errorUser) = 0;
  virtual BOOL IsOpen() = 0;
  virtual HANDLE GetRxEvent() = 0;
  // The user value comes first. A null monitor switches monitoring off.
  virtual void SetMonitor(void* user, PORTMONPROC monitor);

 protected:
  // Calls the monitor, if one is installed, with a consistent pair of
  // function and user value even while another thread replaces them.
  void Monitor(int direction, const void* data, int count);

  PORTMONPROC m_pfnMonitor = nullptr;
  void* m_pMonitorUser = nullptr;

 private:
  std::mutex m_monitorLock;
};

// The speed of the port's line in bits per second, from its "Baud"
// parameter; 0 when the port has none.
unsigned PortBaud(CPortIO& port);
