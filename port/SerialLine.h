#pragma once
// Everything the serial port needs of Linux's terminal interface, in one
// place: opening a device path, the raw line settings and the settings the
// line was found with, queue flushing, the modem lines, the input queue's
// fill level and the line-error counters.
// Functions return false with the last-error value set.
#include <string>

#include "platform/kernel/Types.h"

struct SerialLineSettings {
  int baud = 9600;
  int byteSize = 8;
  int parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int stopBits = 0;  // 0 one, 1 one and a half, 2 two
};

// Counts of framing, parity, overrun and break conditions as the driver keeps
// them. Ptys and some USB adapters keep none; then nothing is reported.
struct SerialLineErrors {
  bool available = false;
  long total = 0;
};

// A line's settings as the driver holds them, rate included: taken when the
// port opens the line and put back when it closes it, so that the line is
// left as it was found (a terminal opened by mistake keeps its line editing).
struct SerialLineFound {
  bool taken = false;
  unsigned iflag = 0, oflag = 0, cflag = 0, lflag = 0;
  unsigned char discipline = 0;
  unsigned char controlChars[19] = {};
  unsigned inputRate = 0, outputRate = 0;
};

namespace serial_line {

// The device path of a port name: an absolute path stands as it is; "comN"
// (any case, N >= 1) is /dev/ttyS(N-1); any other name, bare or relative, is
// /dev/ + name. The name's bytes are kept as they are.
std::string DevicePathOf(const std::string& portName);

// Opens a line for exclusive use, non-blocking, not as controlling tty.
// Returns the descriptor, or -1 (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_SHARING_VIOLATION when another program holds the line,
// ERROR_NOT_SUPPORTED for anything but a terminal that is not a pty master).
int Open(const std::string& path);

// Gives up the exclusive use taken by Open; called before the line is closed.
void Release(int fd);

// Takes the line's settings into found before anything changes them.
// ERROR_NOT_SUPPORTED for a descriptor that is no terminal.
bool TakeSettings(int fd, SerialLineFound* found);

// Puts taken settings back at once, without waiting for the output to drain:
// a line that has gone away must not hold up the close, and a line that
// refuses them is left as it is. Nothing is done unless settings were taken.
void PutBackSettings(int fd, const SerialLineFound& found);

// Raw line: the given framing, no flow control of any kind, receiver on,
// reads return at once with what is queued. ERROR_NOT_SUPPORTED for a
// descriptor that is no terminal, ERROR_INVALID_PARAMETER for settings the
// line cannot take.
bool Configure(int fd, const SerialLineSettings& settings);

// Parity only, applied at once to an open line.
bool SetParity(int fd, int parity);

void FlushQueues(int fd);

// Raises or drops DTR and RTS; devices without modem lines (ptys) are fine.
void SetModemLines(int fd, bool raised);

SerialLineErrors ReadErrorCounters(int fd);

}  // namespace serial_line
