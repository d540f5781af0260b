// The serial port's parameters: the settings text, the table and its rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <optional>
#include <string>
#include <vector>

#include "platform/afx/Exception.h"
#include "platform/afx/OleException.h"
#include "platform/ole/Bstr.h"
#include "port/PortFixtures.h"

namespace {

using port_test::PtyPair;

// Fields follow parameter ids 1 to 7 in order; the defaulted == lets one EXPECT_EQ compare a whole
// table row.
struct Params {
  std::string name;
  int baud, byteSize, parity, stopBits, rxBuff, txBuff;
  bool operator==(const Params&) const = default;
};

VARIANT Text(const char* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = BstrFromUtf8(text);
  return v;
}

// VT_I4 puts the number in lVal, so a test can offer a value whose tag is not VT_INT.
VARIANT Integer(int n, VARTYPE vt = VT_INT) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  if (vt == VT_I4)
    v.lVal = n;
  else
    v.intVal = n;
  return v;
}

// Also checks the tag, since numeric parameters must come back as VT_INT.
int GetInt(CPortIO_Com& port, int id) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_TRUE(port.GetParam(id, &v));
  EXPECT_EQ(v.vt, VT_INT);
  return v.intVal;
}

// Starts from a BSTR variant and clears it after converting, so the returned text is a plain copy.
std::string GetText(CPortIO_Com& port, int id) {
  VARIANT v = Text("");
  EXPECT_TRUE(port.GetParam(id, &v));
  EXPECT_EQ(v.vt, VT_BSTR);
  std::string text = Utf8FromBstr(v.bstrVal);
  VariantClear(&v);
  return text;
}

// Ids 1 to 7 are name, baud, byte size, parity, stop bits, receive and transmit buffer sizes, the
// same order EnumParams reports.
Params Read(CPortIO_Com& port) {
  return {GetText(port, 1), GetInt(port, 2), GetInt(port, 3), GetInt(port, 4),
          GetInt(port, 5), GetInt(port, 6), GetInt(port, 7)};
}

// Every case starts from these, so that what a text leaves alone shows.
const Params kBefore{"before", 1200, 7, 2, 2, 100, 200};

void SetAll(CPortIO_Com& port, const Params& p) {
  ASSERT_TRUE(port.SetParam(1, Text(p.name.c_str())));
  ASSERT_TRUE(port.SetParam(2, Integer(p.baud)));
  ASSERT_TRUE(port.SetParam(3, Integer(p.byteSize)));
  ASSERT_TRUE(port.SetParam(4, Integer(p.parity)));
  ASSERT_TRUE(port.SetParam(5, Integer(p.stopBits)));
  ASSERT_TRUE(port.SetParam(6, Integer(p.rxBuff)));
  ASSERT_TRUE(port.SetParam(7, Integer(p.txBuff)));
}

TEST(PortSettingsText, FieldsApplyInOrderUntilOneIsRefused) {
  PtyPair pty;
  const std::string P = pty.SlavePath();
  struct Case {
    std::string text;
    bool opens;
    Params after;
  };
  // Fields after the name apply left to right until one is refused. Fields already applied stay,
  // and the rest keep kBefore. For ":19200:8:X:1", baud becomes 19200 and byte size 8, but X stops
  // parity, so parity and stop bits stay 2. Parity numbers are N 0, odd 1, even 2, mark 3, space
  // 4; stop texts 1, 1.5 and 2 become 0, 1 and 2. An eighth field is ignored.
  const std::vector<Case> cases = {
      {P, true, {P, 1200, 7, 2, 2, 100, 200}},
      {P + ":19200:7:E:2:8192:1024", true, {P, 19200, 7, 2, 2, 8192, 1024}},
      {P + ":9600:8:N:1:4096:4096:eighth", true, {P, 9600, 8, 0, 0, 4096, 4096}},
      {P + ":19200:8:X:1", false, {P, 19200, 8, 2, 2, 100, 200}},   // refused fourth field
      {P + "::300", true, {P, 300, 7, 2, 2, 100, 200}},             // empty field skipped: 300 is the baud
      {P + ":baud", false, {P, 0, 7, 2, 2, 100, 200}},              // no digits reads as 0, which no line takes
      {P + ":600x:6", true, {P, 600, 6, 2, 2, 100, 200}},           // the leading number counts
      {P + ":9600:5:N:1.5", true, {P, 9600, 5, 0, 1, 100, 200}},
      {P + ":9600:8:N:1.5", false, {P, 9600, 8, 0, 1, 100, 200}},   // 1.5 only exists with 5 data bits
      {P + ":9600:8:N:1.50", false, {P, 9600, 8, 0, 2, 100, 200}},  // not a stop-bits text
      {P + ":9600:8:n", true, {P, 9600, 8, 0, 2, 100, 200}},
      {P + ":9600:8:NONE", true, {P, 9600, 8, 0, 2, 100, 200}},
      {P + ":9600:8:Nothing:1", true, {P, 9600, 8, 0, 0, 100, 200}},
      {P + ":9600:8:odd", true, {P, 9600, 8, 1, 2, 100, 200}},
      {P + ":9600:8:mark", true, {P, 9600, 8, 3, 2, 100, 200}},
      {P + ":9600:8:Space:2", true, {P, 9600, 8, 4, 2, 100, 200}},
      {P + ":99999999999999", false, {P, 2147483647, 7, 2, 2, 100, 200}},  // clamped, then refused by the line
      {P + ":9600:9", false, {P, 9600, 9, 2, 2, 100, 200}},
      {"/nonexistent/tty:4800", false, {"/nonexistent/tty", 4800, 7, 2, 2, 100, 200}},
  };
  // Each case gets a fresh port, set to kBefore first, so fields the text leaves alone are visible
  // in the result.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CPortIO_Com port;
    SetAll(port, kBefore);
    EXPECT_EQ(port.Open(c.text.c_str()) != FALSE, c.opens);
    EXPECT_EQ(port.IsOpen() != FALSE, c.opens);
    EXPECT_EQ(Read(port), c.after);
  }
}

// A refused field leaves a reason, whatever the last error was before.
TEST(PortSettingsText, RefusedFieldsSayWhy) {
  // Each text has a field the parser refuses; the 1234 set before must be replaced by
  // ERROR_INVALID_PARAMETER.
  for (const char* text : {"com1:9600:8:X:1", "com1:9600:8:N:3", "com1:9600:8:1", "com1:9600:8:N:1.50"}) {
    SCOPED_TRACE(text);
    CPortIO_Com port;
    SetLastError(1234);
    EXPECT_FALSE(port.Open(text));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(port.IsOpen());
  }
  CPortIO_Com port;
  SetLastError(1234);
  // An empty parity text is refused, as is a parameter name the port does not know.
  EXPECT_FALSE(port.SetParam(4, Text("")));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(1234);
  EXPECT_FALSE(port.SetParamByName("Speed", Integer(1200)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Device names are bytes: one that is not UTF-8 reaches open() unchanged,
// and names that differ only in such bytes stay different lines.
TEST(PortSettingsText, NameBytesReachTheDeviceUnchanged) {
  PtyPair pty, other;
  char dirTemplate[] = "/tmp/tessaly-names-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  struct Case {
    std::string name;
    const PtyPair* target;
  };
  // The first two names differ only in a byte that is not UTF-8 and link to different ptys; the
  // third has no link, so opening it must fail with file-not-found.
  const std::vector<Case> cases = {{"x\xff", &pty}, {"x\xfe", &other}, {"x\xc0", nullptr}};
  for (const auto& c : cases) {
    if (c.target) {
      ASSERT_EQ(symlink(c.target->SlavePath().c_str(), (dir + "/" + c.name).c_str()), 0);
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    CPortIO_Com port;
    EXPECT_EQ(port.Open((dir + "/" + c.name).c_str()) != FALSE, c.target != nullptr);
    if (!c.target) {
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      continue;
    }
    ASSERT_TRUE(port.Write("n", 1));
    // Reading the byte on the linked pty's master shows that the name reached that line.
    EXPECT_EQ(c.target->Receive(1), "n");  // the line the name names, not another one
  }
  for (const auto& c : cases) unlink((dir + "/" + c.name).c_str());
  rmdir(dir.c_str());
}

// An empty settings text opens the device already named through parameter 1.
TEST(PortSettingsText, EmptyTextOpensWithCurrentParameters) {
  PtyPair pty;
  CPortIO_Com port;
  ASSERT_TRUE(port.SetParam(1, Text(pty.SlavePath().c_str())));
  EXPECT_TRUE(port.Open(""));
  EXPECT_TRUE(port.IsOpen());
}

TEST(PortParams, DefaultsAndDeviceName) {
  CPortIO_Com port;
  // A new port has no name, 9600 baud, 8 data bits, parity 0, stop bits 0 and 4096-byte buffers.
  EXPECT_EQ(Read(port), (Params{"", 9600, 8, 0, 0, 4096, 4096}));
  ASSERT_TRUE(port.SetParam(1, Text("com15")));
  EXPECT_EQ(GetText(port, 1), "com15");
  ASSERT_TRUE(port.SetParam(1, Integer(7)));  // anything that converts to text
  EXPECT_EQ(GetText(port, 1), "7");
}

TEST(PortParams, SetParamByNameMatchesNameWithoutCaseAndTagExactly) {
  CPortIO_Com port;
  struct Case {
    const char* name;
    VARIANT value;
    BOOL result;
    int baud;
  };
  // Names match without regard to case, but the value must carry exactly VT_INT. Every refused row
  // leaves the baud at the 19200 of the first row.
  const std::vector<Case> cases = {
      {"baud", Integer(19200), TRUE, 19200},
      {"BAUD", Integer(4800, VT_I4), FALSE, 19200},  // VT_I4 is not VT_INT
      {"Baud", Text("2400"), FALSE, 19200},
      {"Speed", Integer(1200), FALSE, 19200},
      {nullptr, Integer(1200), FALSE, 19200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(port.SetParamByName(c.name, c.value), c.result);
    EXPECT_EQ(GetInt(port, 2), c.baud);
  }
  // Parity alone accepts a name with a text value; "Even" becomes 2.
  EXPECT_TRUE(port.SetParamByName("parity", Text("Even")));
  EXPECT_EQ(GetInt(port, 4), 2);
}

TEST(PortParams, ParityAndStopBitsByTextAndByNumber) {
  CPortIO_Com port;
  // Empty and unknown parity texts are refused and leave parity at its default 0.
  EXPECT_FALSE(port.SetParam(4, Text("")));
  EXPECT_FALSE(port.SetParam(4, Text("X")));
  EXPECT_EQ(GetInt(port, 4), 0);
  EXPECT_TRUE(port.SetParam(4, Text("e")));
  EXPECT_EQ(GetText(port, 4), "Even");
  EXPECT_EQ(GetInt(port, 4), 2);
  EXPECT_TRUE(port.SetParam(4, Integer(7)));  // numbers are not range-checked until opening
  EXPECT_EQ(GetText(port, 4), "");            // no name for 7: the text value is left as it was
  // The text "1.5" is stored as the number 1 and read back as text unchanged.
  EXPECT_TRUE(port.SetParam(5, Text("1.5")));
  EXPECT_EQ(GetText(port, 5), "1.5");
  EXPECT_EQ(GetInt(port, 5), 1);
  EXPECT_TRUE(port.SetParam(5, Integer(2)));
  EXPECT_EQ(GetText(port, 5), "2");
  // Id 8 is taken by SetParam although GetParam refuses it; it sets the same parity, read back
  // through id 4.
  EXPECT_TRUE(port.SetParam(8, Text("Odd")));  // parity at once: here on a closed port
  EXPECT_EQ(GetInt(port, 4), 1);
}

TEST(PortParams, UnknownIdsAreRefusedAndLeaveTheValue) {
  CPortIO_Com port;
  // Ids outside 1 to 7 are refused, and the variant passed in is left as it was.
  for (int id : {0, 8, 9, -1}) {
    SCOPED_TRACE(id);
    VARIANT v = Integer(1234);
    EXPECT_FALSE(port.GetParam(id, &v));
    EXPECT_EQ(v.vt, VT_INT);
    EXPECT_EQ(v.intVal, 1234);
  }
  EXPECT_FALSE(port.SetParam(9, Text("leaks if not cleared")));  // asan would report the text
}

// The failed conversion arrives as a thrown COleException pointer, which the catcher must Delete;
// the baud stays at its 9600 default.
TEST(PortParams, UnconvertibleValueRaisesTheConversionFailure) {
  CPortIO_Com port;
  HRESULT raised = S_OK;
  try {
    port.SetParam(2, Text("fast"));
  } catch (COleException* e) {
    raised = e->m_sc;
    e->Delete();
  }
  EXPECT_EQ(raised, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(GetInt(port, 2), 9600);
}

// One cursor serves every port. TRUE restarts it at the first parameter, and FALSE steps it
// forward.
TEST(PortParams, EnumerationCursorIsSharedAndStopsAtTheEnd) {
  CPortIO_Com port, other;
  const _PORTPARAM* p = nullptr;
  std::vector<std::string> names;
  ASSERT_TRUE(port.EnumParams(&p, TRUE));
  names.push_back(p->name);
  while (other.EnumParams(&p, FALSE)) names.push_back(p->name);  // the same cursor, through another port
  EXPECT_EQ(names, (std::vector<std::string>{"ComName", "Baud", "ByteSize", "Parity", "Stop", "RxBuff", "TxBuff"}));
  p = nullptr;
  // Past the last parameter, the call fails and p stays null.
  EXPECT_FALSE(port.EnumParams(&p, FALSE));
  EXPECT_EQ(p, nullptr);
  ASSERT_TRUE(port.EnumParams(&p, TRUE));
  EXPECT_STREQ(p->name, "ComName");
  EXPECT_EQ(p->type, VT_BSTR);
}

TEST(PortParams, DevicePathsOfPortNames) {
  struct Case {
    const char* name;
    const char* path;
  };
  // comN with N of 1 or more maps to /dev/ttyS(N-1) whatever the case, so com15 becomes
  // /dev/ttyS14. com0 and comx are not mapped and only get /dev/ in front, like any other relative
  // name. Absolute paths are kept.
  const std::vector<Case> cases = {{"com15", "/dev/ttyS14"}, {"COM1", "/dev/ttyS0"},
                                   {"ttyUSB0", "/dev/ttyUSB0"}, {"/tmp/tessaly-line", "/tmp/tessaly-line"},
                                   {"com0", "/dev/com0"},       {"comx", "/dev/comx"},
                                   {"serial/by-id/x", "/dev/serial/by-id/x"}, {"pts/3", "/dev/pts/3"},
                                   {"/dev/serial/by-id/x", "/dev/serial/by-id/x"}};
  for (const auto& c : cases) EXPECT_EQ(serial_line::DevicePathOf(c.name), c.path) << c.name;
}

}  // namespace
