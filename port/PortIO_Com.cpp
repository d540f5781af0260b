// The serial port's object, parameters, settings text and opening. Its
// threads and transfers are in PortIO_ComTransfers.cpp.
#include "port/PortIO_Com.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/afx/OleException.h"
#include "platform/kernel/Event.h"
#include "platform/kernel/Handle.h"
#include "platform/kernel/LastError.h"
#include "platform/ole/Bstr.h"
#include "port/PortThreads.h"

namespace {

const _PARAMVALUE kParityNames[] = {{"None", 0}, {"Odd", 1}, {"Even", 2}, {"Mark", 3}, {"Space", 4}, {nullptr, 0}};
const _PARAMVALUE kStopBitNames[] = {{"1", 0}, {"1.5", 1}, {"2", 2}, {nullptr, 0}};

// The prefix a device name carries in m_strDevice, kept so that the name the
// operator typed comes back unchanged from GetParam.
const char kDevicePrefix[] = "\\\\.\\";

// Clears a VARIANT that was handed over by value when the scope ends, however
// it ends: the port owns what it was given.
class ConsumedVariant {
 public:
  explicit ConsumedVariant(VARIANT& value) : m_value(value) {}
  ~ConsumedVariant() { VariantClear(&m_value); }
  ConsumedVariant(const ConsumedVariant&) = delete;
  ConsumedVariant& operator=(const ConsumedVariant&) = delete;

 private:
  VARIANT& m_value;
};

int IntegerOf(const VARIANT& value) {
  if (value.vt == VT_INT) return value.intVal;
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, &value, 0, VT_INT);
  if (FAILED(hr)) AfxThrowOleException(hr);
  return converted.intVal;
}

CString TextOf(const VARIANT& value) {
  if (value.vt == VT_BSTR) return CStringFromBstr(value.bstrVal);
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, &value, 0, VT_BSTR);
  if (FAILED(hr)) AfxThrowOleException(hr);
  CString text = CStringFromBstr(converted.bstrVal);
  VariantClear(&converted);
  return text;
}

void StoreText(VARIANT* value, const CString& text) {
  const HRESULT hr = VariantClear(value);
  if (FAILED(hr)) AfxThrowOleException(hr);
  value->vt = VT_BSTR;
  value->bstrVal = text.AllocSysString();
}

void StoreInteger(VARIANT* value, int n) {
  if (value->vt != VT_INT) {
    const HRESULT hr = VariantClear(value);
    if (FAILED(hr)) AfxThrowOleException(hr);
    value->vt = VT_INT;
  }
  value->intVal = n;
}

// The leading decimal number of a settings field, as atoi reads it, but
// clamped to the int range instead of overflowing.
int LeadingNumber(const char* text) {
  errno = 0;
  const long n = std::strtol(text, nullptr, 10);
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

// The part of a device path after its first ".\": the port name as typed.
CString PortNameOf(const CString& device) {
  const int at = device.Find(".\\");
  return at < 0 ? device : device.Mid(at + 2);
}

// The one enumeration cursor of the class, shared by every port object.
const _PORTPARAM* s_enumCursor = CPortIO_Com::s_params;

}  // namespace

const _PORTPARAM CPortIO_Com::s_params[] = {
    {"ComName", 1, VT_BSTR, nullptr},       {"Baud", 2, VT_INT, nullptr},
    {"ByteSize", 3, VT_INT, nullptr},       {"Parity", 4, VT_BSTR, kParityNames},
    {"Stop", 5, VT_BSTR, kStopBitNames},    {"RxBuff", 6, VT_INT, nullptr},
    {"TxBuff", 7, VT_INT, nullptr},         {nullptr, 0, VT_NULL, nullptr},
};

CPortIO_Com::CPortIO_Com()
    : m_hStopEvent(CreateEvent(TRUE, FALSE)),
      m_hResumeEvent(CreateEvent(TRUE, FALSE)),
      m_hPauseReqEvent(CreateEvent(TRUE, FALSE)),
      m_hPauseAckEvent(CreateEvent(TRUE, FALSE)),
      m_dwRxThreadId(PORT_NO_THREAD),
      m_hDataEvent(CreateEvent(TRUE, FALSE)),
      m_hArmEvent(CreateEvent(FALSE, FALSE)),
      m_dwEventThreadId(PORT_NO_THREAD) {}

CPortIO_Com::~CPortIO_Com() {
  Close();
  for (HANDLE h : {m_hPauseReqEvent, m_hPauseAckEvent, m_hStopEvent, m_hResumeEvent, m_hDataEvent, m_hArmEvent})
    CloseHandle(h);
}

BOOL CPortIO_Com::EnumParams(const _PORTPARAM** param, BOOL restart) {
  if (restart) s_enumCursor = s_params;
  if (!s_enumCursor->name) return FALSE;
  if (param) *param = s_enumCursor;
  ++s_enumCursor;
  return TRUE;
}

BOOL CPortIO_Com::GetParam(int id, VARIANT* value) {
  if (!value) return FALSE;
  switch (id) {
    case 1:
      StoreText(value, PortNameOf(m_strDevice));
      return TRUE;
    case 2: StoreInteger(value, m_nBaud); return TRUE;
    case 3: StoreInteger(value, m_nByteSize); return TRUE;
    case 6: StoreInteger(value, m_nRxBuff); return TRUE;
    case 7: StoreInteger(value, m_nTxBuff); return TRUE;
    case 4:
    case 5: {
      const int code = id == 4 ? m_nParity : m_nStopBits;
      if (value->vt != VT_BSTR) {
        StoreInteger(value, code);
        return TRUE;
      }
      for (const _PARAMVALUE* v = id == 4 ? kParityNames : kStopBitNames; v->text; ++v)
        if (v->value == code) StoreText(value, v->text);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL CPortIO_Com::SetParamByName(const char* name, VARIANT value) {
  ConsumedVariant given(value);
  BOOL result = FALSE;
  for (const _PORTPARAM* p = s_params; p->name; ++p) {
    if (!name || CString(p->name).CompareNoCase(name) != 0 || p->type != value.vt) continue;
    VARIANT copy;
    VariantInit(&copy);
    const HRESULT hr = VariantCopy(&copy, &value);
    if (FAILED(hr)) AfxThrowOleException(hr);
    result = SetParam(p->id, copy);
  }
  if (!result) SetLastError(ERROR_INVALID_PARAMETER);
  return result;
}

BOOL CPortIO_Com::SetParity(const VARIANT& value) {
  if (value.vt != VT_BSTR) {
    m_nParity = IntegerOf(value);
    return TRUE;
  }
  const CString text = CStringFromBstr(value.bstrVal);
  if (text.IsEmpty()) return FALSE;
  switch (text[0]) {
    case 'N': case 'n': m_nParity = 0; return TRUE;
    case 'O': case 'o': m_nParity = 1; return TRUE;
    case 'E': case 'e': m_nParity = 2; return TRUE;
    case 'M': case 'm': m_nParity = 3; return TRUE;
    case 'S': case 's': m_nParity = 4; return TRUE;
    default: return FALSE;
  }
}

BOOL CPortIO_Com::SetParam(int id, VARIANT value) {
  ConsumedVariant given(value);
  const BOOL result = ApplyParam(id, value);
  if (!result) SetLastError(ERROR_INVALID_PARAMETER);  // every refusal says why
  return result;
}

BOOL CPortIO_Com::ApplyParam(int id, const VARIANT& value) {
  switch (id) {
    case 1: m_strDevice = CString(kDevicePrefix) + TextOf(value); return TRUE;
    case 2: m_nBaud = IntegerOf(value); return TRUE;
    case 3: m_nByteSize = IntegerOf(value); return TRUE;
    case 4: return SetParity(value);
    case 5:
      if (value.vt != VT_BSTR) {
        m_nStopBits = IntegerOf(value);
        return TRUE;
      }
      for (const _PARAMVALUE* v = kStopBitNames; v->text; ++v) {
        if (CString(v->text).CompareNoCase(CStringFromBstr(value.bstrVal)) == 0) {
          m_nStopBits = v->value;
          return TRUE;
        }
      }
      return FALSE;
    case 6: m_nRxBuff = IntegerOf(value); return TRUE;
    case 7: m_nTxBuff = IntegerOf(value); return TRUE;
    case 8: {
      // Parity changed on the running line at once; the outcome on the
      // device is not reported, as with the other parameters until reopening.
      const BOOL result = SetParity(value);
      if (IsOpen()) {
        CHandleFd device(m_hCom.load());
        if (device.Fd() >= 0) serial_line::SetParity(device.Fd(), m_nParity);
      }
      return result;
    }
    default: return FALSE;
  }
}

BOOL CPortIO_Com::Open(const char* settings) {
  struct Field {
    const char* name;
    bool text;
  };
  static const Field kFields[] = {{"ComName", true}, {"Baud", false}, {"ByteSize", false}, {"Parity", true},
                                  {"Stop", true},    {"RxBuff", false}, {"TxBuff", false}};
  const CString text(settings ? settings : "");
  int position = 0;
  // Empty fields are skipped by the splitting, so "com1::8" sets the baud rate to 8.
  for (std::size_t field = 0;; ++field) {
    const CString token = text.Tokenize(":", position);
    if (token.IsEmpty()) break;
    if (field >= std::size(kFields)) continue;
    VARIANT value;
    VariantInit(&value);
    if (kFields[field].text) {
      value.vt = VT_BSTR;
      value.bstrVal = token.AllocSysString();
    } else {
      value.vt = VT_INT;
      value.intVal = LeadingNumber(token);
    }
    if (!SetParamByName(kFields[field].name, value)) return FALSE;
    // The device name goes to open() byte for byte: the text value's round
    // trip through UTF-16 would turn bytes that are not UTF-8 into U+FFFD.
    if (field == 0) m_strDevice = CString(kDevicePrefix) + token;
  }
  return OpenPort();
}

BOOL CPortIO_Com::OpenPort() {
  Close();
  ResetEvent(m_hStopEvent);
  ResetEvent(m_hResumeEvent);
  {
    CSingleLock lock(&m_mtxWait, TRUE);
    m_bArmed = FALSE;
    m_dwDataWaiter = 0;
  }
  const int fd = serial_line::Open(serial_line::DevicePathOf(static_cast<const char*>(PortNameOf(m_strDevice))));
  if (fd < 0) return FALSE;
  const HANDLE device = CreateFileHandle(fd);
  if (device == INVALID_HANDLE_VALUE) return FALSE;
  m_hCom = device;

  auto fail = [this](DWORD error) {
    Close();
    SetLastError(error);
    return FALSE;
  };
  // Linux sizes its queues itself; sizes that no driver could take are refused.
  if (m_nRxBuff < 0 || m_nTxBuff < 0) return fail(ERROR_INVALID_PARAMETER);
  // Taken before the line is changed in any way, and taken afresh at every
  // opening: another program may have set the line up since the last close.
  if (!serial_line::TakeSettings(fd, &m_lineFound)) return fail(GetLastError());
  const SerialLineSettings line{m_nBaud, m_nByteSize, m_nParity, m_nStopBits};
  if (!serial_line::Configure(fd, line)) return fail(GetLastError());
  serial_line::FlushQueues(fd);
  serial_line::SetModemLines(fd, true);
  m_lineErrors = serial_line::ReadErrorCounters(fd);

  // Without its event thread no data wait could ever end: that is a failed open.
  m_dwEventThreadId = StartPortThread(CommEventThreadProc, this);
  if (m_dwEventThreadId == PORT_NO_THREAD) return fail(GetLastError());
  return TRUE;
}

BOOL CPortIO_Com::IsOpen() {
  SetLastError(ERROR_SUCCESS);
  return m_hCom.load() != INVALID_HANDLE_VALUE ? TRUE : FALSE;
}

HANDLE CPortIO_Com::GetRxEvent() { return m_hDataEvent; }
