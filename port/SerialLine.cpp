// The termios side of the serial port, kept apart so the port's logic reads
// without terminal-interface details.
#include "port/SerialLine.h"

#include <asm/termbits.h>  // struct termios2 and BOTHER for rates outside the B* table
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/LastError.h"

namespace serial_line {

std::string DevicePathOf(const std::string& portName) {
  if (!portName.empty() && portName[0] == '/') return portName;
  if (portName.size() > 3 && std::tolower(static_cast<unsigned char>(portName[0])) == 'c' &&
      std::tolower(static_cast<unsigned char>(portName[1])) == 'o' &&
      std::tolower(static_cast<unsigned char>(portName[2])) == 'm') {
    bool digits = true;
    for (std::size_t i = 3; i < portName.size(); ++i) digits = digits && std::isdigit(static_cast<unsigned char>(portName[i]));
    if (digits && portName.size() <= 6) {
      const int number = std::atoi(portName.c_str() + 3);
      if (number >= 1) return "/dev/ttyS" + std::to_string(number - 1);
    }
  }
  return "/dev/" + portName;
}

namespace {

// The multiplexer that makes a new pty master at every open: never a line.
bool IsPtyMultiplexer(dev_t device) { return major(device) == 5 && minor(device) == 2; }

// A line is a terminal that is not the master side of a pty (a master has
// nothing behind it: what is written to it goes nowhere).
bool IsLine(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || IsPtyMultiplexer(st.st_rdev)) return false;
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return false;
  unsigned ptyNumber = 0;
  return ::ioctl(fd, TIOCGPTN, &ptyNumber) != 0;
}

}  // namespace

int Open(const std::string& path) {
  if (path.empty() || path.back() == '/') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return -1;
  }
  // Only character devices are opened at all: opening a fifo or the pty
  // multiplexer has effects of its own.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  if (!S_ISCHR(st.st_mode) || IsPtyMultiplexer(st.st_rdev)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // The line is held for exclusive use by another program.
    SetLastError(errno == EBUSY ? ERROR_SHARING_VIOLATION : ErrorFromErrno(errno));
    return -1;
  }
  // Checked before the lock, so that no lock is ever taken on what is not a line.
  if (!IsLine(fd)) {
    ::close(fd);
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
  }
  // One program at a time on a line: a second instance is refused instead of
  // stealing half of the instrument's answers. The lock keeps out other ports
  // (root included); the exclusive flag keeps out any other program's open().
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    SetLastError(err == EWOULDBLOCK ? ERROR_SHARING_VIOLATION : ErrorFromErrno(err));
    return -1;
  }
  ::ioctl(fd, TIOCEXCL);
  return fd;
}

void Release(int fd) {
  // On a pty the exclusive flag belongs to the line, not to the descriptor:
  // left set, it would keep everybody but root from opening the line again.
  ::ioctl(fd, TIOCNXCL);
  ::flock(fd, LOCK_UN);
}

namespace {

bool FramingFlags(const SerialLineSettings& s, tcflag_t* cflag) {
  tcflag_t c = *cflag & ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  switch (s.byteSize) {
    case 5: c |= CS5; break;
    case 6: c |= CS6; break;
    case 7: c |= CS7; break;
    case 8: c |= CS8; break;
    default: return false;
  }
  switch (s.parity) {
    case 0: break;
    case 1: c |= PARENB | PARODD; break;
    case 2: c |= PARENB; break;
    case 3: c |= PARENB | PARODD | CMSPAR; break;
    case 4: c |= PARENB | CMSPAR; break;
    default: return false;
  }
  switch (s.stopBits) {
    case 0: break;
    case 1:  // one and a half stop bits exist only with five data bits; the UART sends them for "two"
      if (s.byteSize != 5) return false;
      c |= CSTOPB;
      break;
    case 2: c |= CSTOPB; break;
    default: return false;
  }
  *cflag = c | CREAD | CLOCAL;
  return true;
}

bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

}  // namespace

bool TakeSettings(int fd, SerialLineFound* found) {
  static_assert(sizeof found->controlChars == sizeof termios2::c_cc);
  *found = {};
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return Fail(errno == ENOTTY || errno == EINVAL ? ERROR_NOT_SUPPORTED : ErrorFromErrno(errno));
  found->iflag = tio.c_iflag;
  found->oflag = tio.c_oflag;
  found->cflag = tio.c_cflag;
  found->lflag = tio.c_lflag;
  found->discipline = tio.c_line;
  std::memcpy(found->controlChars, tio.c_cc, sizeof tio.c_cc);
  found->inputRate = tio.c_ispeed;
  found->outputRate = tio.c_ospeed;
  found->taken = true;
  return true;
}

void PutBackSettings(int fd, const SerialLineFound& found) {
  if (!found.taken) return;
  termios2 tio{};
  tio.c_iflag = found.iflag;
  tio.c_oflag = found.oflag;
  tio.c_cflag = found.cflag;
  tio.c_lflag = found.lflag;
  tio.c_line = found.discipline;
  std::memcpy(tio.c_cc, found.controlChars, sizeof tio.c_cc);
  tio.c_ispeed = found.inputRate;
  tio.c_ospeed = found.outputRate;
  // TCSETS2 rather than TCSETSW2: a drain can wait for ever on a line that
  // no longer sends. A hung-up line refuses at once, which is fine.
  ::ioctl(fd, TCSETS2, &tio);
}

bool Configure(int fd, const SerialLineSettings& settings) {
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return Fail(errno == ENOTTY || errno == EINVAL ? ERROR_NOT_SUPPORTED : ErrorFromErrno(errno));
  // No UART runs faster than a few tens of megabaud; larger numbers are typing errors.
  if (settings.baud <= 0 || settings.baud > 50000000) return Fail(ERROR_INVALID_PARAMETER);
  tcflag_t cflag = tio.c_cflag;
  if (!FramingFlags(settings, &cflag)) return Fail(ERROR_INVALID_PARAMETER);
  // Raw: no line editing, no echo, no translation, no software flow control.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag = (cflag & ~static_cast<tcflag_t>(CBAUD)) | BOTHER;
  tio.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);  // input rate follows the output rate
  tio.c_ospeed = static_cast<speed_t>(settings.baud);
  tio.c_ispeed = static_cast<speed_t>(settings.baud);
  // With the descriptor non-blocking, VMIN 1 makes an empty queue read as
  // EAGAIN, so that a read of 0 bytes always means the line has hung up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (::ioctl(fd, TCSETS2, &tio) != 0) return Fail(errno == EINVAL ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno));
  return true;
}

bool SetParity(int fd, int parity) {
  termios2 tio{};
  if (::ioctl(fd, TCGETS2, &tio) != 0) return Fail(ErrorFromErrno(errno));
  SerialLineSettings s;
  s.parity = parity;
  s.byteSize = 8;
  switch (tio.c_cflag & CSIZE) {
    case CS5: s.byteSize = 5; break;
    case CS6: s.byteSize = 6; break;
    case CS7: s.byteSize = 7; break;
    default: break;
  }
  s.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 0;
  tcflag_t cflag = tio.c_cflag;
  if (!FramingFlags(s, &cflag)) return Fail(ERROR_INVALID_PARAMETER);
  tio.c_cflag = cflag;
  if (::ioctl(fd, TCSETS2, &tio) != 0) return Fail(ErrorFromErrno(errno));
  return true;
}

void FlushQueues(int fd) { ::ioctl(fd, TCFLSH, TCIOFLUSH); }

void SetModemLines(int fd, bool raised) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &lines);  // refused by ptys; that is fine
}

SerialLineErrors ReadErrorCounters(int fd) {
  serial_icounter_struct counters{};
  SerialLineErrors errors;
  if (::ioctl(fd, TIOCGICOUNT, &counters) != 0) return errors;
  errors.available = true;
  errors.total = static_cast<long>(counters.frame) + counters.overrun + counters.parity + counters.brk +
                 counters.buf_overrun;
  return errors;
}

}  // namespace serial_line
