#pragma once
// A port for tests that drive a receive handler by hand: every operation
// fails at once, and a test derives from it to give Read its bytes.
#include "port/PortIO.h"

class CNullPort : public CPortIO {
 public:
  int Read(void*, unsigned) override { return 0; }
  BOOL EnumParams(const _PORTPARAM**, BOOL) override { return FALSE; }
  BOOL GetParam(int, VARIANT*) override { return FALSE; }
  BOOL SetParamByName(const char*, VARIANT) override { return FALSE; }
  BOOL SetParam(int, VARIANT) override { return FALSE; }
  BOOL Open(const char*) override { return FALSE; }
  BOOL OpenPort() override { return FALSE; }
  void Close() override {}
  BOOL ReadExact(void*, unsigned, unsigned) override { return FALSE; }
  BOOL Write(const void*, unsigned) override { return FALSE; }
  BOOL WaitForData(unsigned) override { return FALSE; }
  BOOL SetRxHandler(PORTRXPROC, void*, PORTERRPROC, void*) override { return FALSE; }
  BOOL IsOpen() override { return FALSE; }
  HANDLE GetRxEvent() override { return nullptr; }
};
