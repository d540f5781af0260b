#pragma once
// Runs tessaly-sim (the binary named by the environment variable TESSALY_SIM)
// for the length of a test and hands out the path of its line.
//
//   SimProcess sim({"--seed", "3", "--prefill", "1000"});
//   int fd = open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY);
//
// The constructor returns once the sim has printed its line, so the path (and a
// --link) exists. The destructor ends a sim still running.
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

class SimProcess {
public:
  // Throws std::runtime_error when the binary cannot be started or prints no
  // line within 10 s (the message says which, with the exit code if it died).
  explicit SimProcess(std::vector<std::string> args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  pid_t Pid() const { return pid_; }

  // Sends SIGTERM and reaps the process. Returns its exit code, or 128 + the
  // signal number if a signal killed it. After the first call it returns the
  // same result without signalling.
  int Terminate();

  // Waits for the process to end by itself (a hang-up, or a signal the test
  // sent). Returns the exit code as Terminate() does; throws std::runtime_error
  // if it is still running after the time-out.
  int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
  bool WaitForStdoutClosed(std::chrono::milliseconds timeout);
  int Reap();

  pid_t pid_ = -1;
  int stdout_ = -1;  // read end of the sim's standard output
  bool reaped_ = false;
  int exitCode_ = -1;
  std::string slavePath_;
};
