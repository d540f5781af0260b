#pragma once
// Runs tessaly-acq (the binary at `binary`) as a separate process,
// with its stdout on a pipe and its stderr on a pipe or, when asked, on a
// pseudo-terminal (as an operator's terminal is), and waits on them and on its pidfd
// with deadlines.
//
//   AcqProcess acq(TESSALY_ACQ, {"--port", sim.SlavePath(), "--out", path, "--json"});
//   acq.WaitForLine("\"started\"");
//   kill(acq.Pid(), SIGINT);
//   EXPECT_EQ(acq.WaitForExit(), 14);
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class AcqProcess {
 public:
  enum class ErrorOutput { Pipe, Terminal };
  AcqProcess(const std::string& binary, const std::vector<std::string>& args, ErrorOutput err = ErrorOutput::Pipe);
  ~AcqProcess();
  AcqProcess(const AcqProcess&) = delete;
  AcqProcess& operator=(const AcqProcess&) = delete;

  pid_t Pid() const { return m_pid; }
  // Reads until a line of stdout contains `text` and returns that line;
  // throws std::runtime_error when the time-out passes or stdout ends first.
  std::string WaitForLine(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Reads both pipes to their end and reaps the process: its exit code, or
  // 128 + the signal that killed it. Throws when it outlives the time-out.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(60));

  const std::string& Stdout() const { return m_out; }
  const std::string& Stderr() const { return m_err; }

 private:
  // One poll of the pipes (and the pidfd) until the deadline; false when
  // the deadline passed with nothing ready.
  bool PumpOnce(std::chrono::steady_clock::time_point deadline);

  pid_t m_pid = -1;
  int m_pidFd = -1;
  int m_outFd = -1;
  int m_errFd = -1;
  bool m_exited = false;
  int m_exitCode = -1;
  std::string m_out;
  std::string m_err;
  std::size_t m_scanned = 0;  // stdout up to here has been searched by WaitForLine
};
