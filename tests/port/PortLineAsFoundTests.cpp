// A line is handed back as the port found it: whatever the port ran it at
// while open, the close puts back the settings the line had before, so that
// a terminal opened by mistake keeps its line editing, its echo and its rate.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/CallInWait.h"
#include "port/PortFixtures.h"
#include "port/PortThreads.h"

namespace {

using namespace port_test;

// The fields in which two settings differ, each with both values; empty when
// they are the same.
std::string Differences(const termios& want, const termios& got) {
  std::string out;
  auto field = [&](const std::string& name, unsigned long a, unsigned long b) {
    if (a == b) return;
    char text[96];
    std::snprintf(text, sizeof text, "%s 0%lo became 0%lo; ", name.c_str(), a, b);
    out += text;
  };
  field("c_iflag", want.c_iflag, got.c_iflag);
  field("c_oflag", want.c_oflag, got.c_oflag);
  field("c_cflag", want.c_cflag, got.c_cflag);
  field("c_lflag", want.c_lflag, got.c_lflag);
  field("c_line", want.c_line, got.c_line);
  for (int i = 0; i < NCCS; ++i) field("c_cc[" + std::to_string(i) + "]", want.c_cc[i], got.c_cc[i]);
  field("input rate", cfgetispeed(&want), cfgetispeed(&got));
  field("output rate", cfgetospeed(&want), cfgetospeed(&got));
  return out;
}

// A pty whose slave another program holds too (a terminal's own shell, as it
// were), in cooked mode at 1200 baud with control characters of its own.
class LineAsFound : public ::testing::Test {
 protected:
  void SetUp() override {
    m_holder = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(m_holder, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(m_holder, &t), 0);
    t.c_iflag = BRKINT | ICRNL | IXON | IMAXBEL;
    t.c_oflag = OPOST | ONLCR;
    t.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CLOCAL)) | HUPCL;  // a pty keeps its framing at 8N1
    t.c_cc[VMIN] = 5;
    t.c_cc[VTIME] = 9;
    t.c_cc[VINTR] = 0x07;
    t.c_cc[VEOF] = 0x1A;
    ASSERT_EQ(cfsetispeed(&t, B1200), 0);
    ASSERT_EQ(cfsetospeed(&t, B1200), 0);
    ASSERT_EQ(tcsetattr(m_holder, TCSANOW, &t), 0);
    found = Now();
    // What the driver kept is what must come back; it has to be the state
    // set above, or the test would show nothing.
    ASSERT_EQ(Differences(t, found), "");
  }
  void TearDown() override {
    if (m_holder >= 0) close(m_holder);
  }

  termios Now() const {
    termios t{};
    EXPECT_EQ(tcgetattr(m_holder, &t), 0);
    return t;
  }
  static bool IsRaw(const termios& t) {
    return (t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (t.c_oflag & OPOST) == 0 &&
           (t.c_iflag & (ICRNL | IXON)) == 0 && t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0;
  }

  PtyPair pty;
  termios found{};

 private:
  int m_holder = -1;
};

TEST_F(LineAsFound, RawWhileOpenAndAsFoundAfterTheClose) {
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  const termios open = Now();
  EXPECT_TRUE(IsRaw(open)) << Differences(found, open);
  EXPECT_NE(cfgetospeed(&open), cfgetospeed(&found));
  // A second port is refused the line, and leaves it as the first one runs it.
  CPortIO_Com second;
  EXPECT_FALSE(OpenOn(second, pty.SlavePath()));
  EXPECT_EQ(Differences(open, Now()), "");
  second.Close();
  EXPECT_EQ(Differences(open, Now()), "");

  port.Close();
  EXPECT_EQ(Differences(found, Now()), "");
}

// Every way an opening ends puts the line back, and each opening takes the
// settings afresh: a reopening must not take the raw line it left as found.
TEST_F(LineAsFound, ComesBackAfterEveryOpening) {
  const std::string P = pty.SlavePath();
  struct Case {
    const char* name;
    std::vector<std::string> openings;  // one after another, without a Close between
    bool opens;
  };
  const std::vector<Case> cases = {
      {"9600 8N1", {P + ":9600:8:N:1"}, true},
      {"other framing and rate", {P + ":19200:7:E:2"}, true},
      {"reopened while open", {P + ":300", P + ":115200:8:O", P}, true},
      {"framing the line refuses", {P + ":9600:9"}, false},
  };
  CPortIO_Com port;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "round " << round << ": " << c.name);
      for (const std::string& text : c.openings) {
        ASSERT_EQ(port.Open(text.c_str()) != FALSE, c.opens);
        if (c.opens) {
          EXPECT_TRUE(IsRaw(Now()));
        }
      }
      port.Close();
      EXPECT_EQ(Differences(found, Now()), "");
    }
  }
  {
    CPortIO_Com destroyedOpen;
    ASSERT_TRUE(OpenOn(destroyedOpen, P));
  }
  EXPECT_EQ(Differences(found, Now()), "");
}

// The far side gone (an adapter pulled out, with bytes still going to it):
// the settings cannot be put back, and Close must neither wait for the line
// nor fail because of it.
TEST_F(LineAsFound, CloseAfterTheLineHasGoneReturnsAtOnce) {
  Collector collector;
  CPortIO_Com port;
  ASSERT_TRUE(OpenOn(port, pty.SlavePath()));
  ASSERT_TRUE(port.SetRxHandler(&Collector::Handler, &collector, nullptr, nullptr));
  const std::string unread(2048, 'u');
  ASSERT_TRUE(port.Write(unread.data(), static_cast<unsigned>(unread.size())));
  pty.CloseMaster();
  kernel_test::CallInWait closing(
      [&] {
        port.Close();
        return DWORD{0};
      },
      [] {});
  ASSERT_TRUE(closing.Ended());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(PortThreadCount(), 0);

  PtyPair replacement;  // plugged in again
  ASSERT_TRUE(OpenOn(port, replacement.SlavePath()));
  replacement.Send("back");
  char buffer[8] = {};
  ASSERT_TRUE(port.ReadExact(buffer, 4, kGuardMs));
  EXPECT_STREQ(buffer, "back");
}

}  // namespace
