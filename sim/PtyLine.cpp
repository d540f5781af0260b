/*
 * Creates a pseudo-terminal whose master is read and written without blocking, while a raw-mode
 * slave descriptor stays open for the object's life. Read drains what the client wrote, Enqueue
 * and Flush send responses out in order and resume a half-written one on the next Flush, and Close
 * releases both descriptors and drops what is still queued.
 */
#include "sim/PtyLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace tessaly::sim {

namespace {

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

PtyLine::PtyLine(std::size_t chunkBytes) : chunkBytes_(chunkBytes) {
  try {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) ThrowErrno("posix_openpt");
    if (grantpt(master_) != 0) ThrowErrno("grantpt");
    if (unlockpt(master_) != 0) ThrowErrno("unlockpt");
    const char* name = ptsname(master_);
    if (!name) ThrowErrno("ptsname");
    slavePath_ = name;

    // O_NOCTTY: the line must never become our controlling terminal, or a
    // hang-up would signal us.
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) ThrowErrno("open slave");
    termios mode{};
    if (tcgetattr(slave_, &mode) != 0) ThrowErrno("tcgetattr");
    // Raw mode on the slave lets bytes pass both ways unchanged: no echo, no line editing and no
    // newline translation.
    cfmakeraw(&mode);
    if (tcsetattr(slave_, TCSANOW, &mode) != 0) ThrowErrno("tcsetattr");

    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) ThrowErrno("fcntl O_NONBLOCK");
  } catch (...) {
    // Whatever was opened so far is closed before rethrowing, because a constructor that throws
    // leaves no destructor to run.
    Close();
    throw;
  }
}

PtyLine::~PtyLine() { Close(); }

std::size_t PtyLine::Read(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t n = read(master_, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    // The master is non-blocking, so an empty master reads as EAGAIN, which is reported as 0
    // rather than as an error.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    ThrowErrno("read from pty master");
  }
}

void PtyLine::Enqueue(std::vector<std::uint8_t> response) {
  if (!response.empty()) queue_.push_back(std::move(response));
}

std::size_t PtyLine::Flush(std::size_t maxResponses) {
  std::size_t completed = 0;
  while (!queue_.empty() && completed < maxResponses) {
    const std::vector<std::uint8_t>& front = queue_.front();
    // Resumes after the bytes already written. With chunkBytes_ 100, a 32772-byte data block takes
    // at least 328 writes, spread over as many Flush calls as the pty needs.
    std::size_t piece = front.size() - frontWritten_;
    if (chunkBytes_ > 0) piece = std::min(piece, chunkBytes_);
    const ssize_t n = write(master_, front.data() + frontWritten_, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full pty ends this pass with the response partly written, and frontWritten_ keeps the
      // place.
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      ThrowErrno("write to pty master");
    }
    frontWritten_ += static_cast<std::size_t>(n);
    if (frontWritten_ == front.size()) {
      queue_.pop_front();
      frontWritten_ = 0;
      ++completed;
    }
  }
  return completed;
}

void PtyLine::Close() {
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  slave_ = master_ = -1;
  queue_.clear();
  frontWritten_ = 0;
}

}  // namespace tessaly::sim
