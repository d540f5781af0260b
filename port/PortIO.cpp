#include "port/PortIO.h"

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
  if (monitor) monitor(user, direction, data, count);
}
