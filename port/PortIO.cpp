/*
 * Installs and calls a port's traffic monitor under one lock, and reads a port's line speed by
 * searching its enumerated parameters for "Baud".
 */
#include "port/PortIO.h"

#include <strings.h>

void CPortIO::SetMonitor(void* user, PORTMONPROC monitor) {
  std::lock_guard guard(m_monitorLock);
  m_pMonitorUser = user;
  m_pfnMonitor = monitor;
}

void CPortIO::Monitor(int direction, const void* data, int count) {
  PORTMONPROC monitor;
  void* user;
  {
    std::lock_guard guard(m_monitorLock);
    monitor = m_pfnMonitor;
    user = m_pMonitorUser;
  }
  // Called outside the lock, so a monitor may itself call SetMonitor; the function and user value
  // are still from one installation.
  if (monitor) monitor(user, direction, data, count);
}

unsigned PortBaud(CPortIO& port) {
  VARIANT baud;
  VariantInit(&baud);
  const _PORTPARAM* param = nullptr;
  // A "Baud" parameter that cannot be read or is not VT_INT is passed over and the search goes on;
  // a nonpositive value gives 0.
  for (BOOL more = port.EnumParams(&param, TRUE); more; more = port.EnumParams(&param, FALSE)) {
    if (strcasecmp(param->name, "Baud") == 0 && port.GetParam(param->id, &baud) && baud.vt == VT_INT)
      return baud.intVal > 0 ? static_cast<unsigned>(baud.intVal) : 0;
  }
  return 0;
}
