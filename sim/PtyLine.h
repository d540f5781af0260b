#pragma once
// The instrument's end of the serial line: a pseudo-terminal master, plus one
// descriptor on the slave side held for the line's whole life. While that one is
// open, clients may open, close and reopen the slave path as often as they like
// and the master never sees a hang-up.
//
// Output goes through a queue of whole responses written as the pty accepts
// them, so a client that is slow to read never blocks the caller and never loses
// bytes. Errors throw std::system_error.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

namespace tessaly::sim {

class PtyLine {
public:
  // chunkBytes > 0: each response goes out in write() calls of at most that many
  // bytes; 0: one write per response (or what is left of it).
  explicit PtyLine(std::size_t chunkBytes);
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }
  bool IsOpen() const { return master_ >= 0; }

  // Reads what the client wrote; 0 when nothing is waiting.
  std::size_t Read(std::span<std::uint8_t> buffer);

  void Enqueue(std::vector<std::uint8_t> response);
  bool HasPending() const { return !queue_.empty(); }

  // Writes until the pty is full, the queue is empty, or maxResponses more
  // responses have been completed. Returns how many were completed.
  std::size_t Flush(std::size_t maxResponses);

  // Drops the line: the client's descriptors see a hang-up. Output still queued
  // here, and bytes the client has not read yet, are lost.
  void Close();

private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::size_t chunkBytes_ = 0;
  std::deque<std::vector<std::uint8_t>> queue_;
  std::size_t frontWritten_ = 0;  // bytes of queue_.front() already written
};

}  // namespace tessaly::sim
