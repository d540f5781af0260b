#pragma once
// One run of tessaly-acq: opens the line, clears and starts the instrument,
// follows the count until End DAQ (taking snapshots and progress on the
// way), reads the spectrum and saves it. The main thread waits with one
// poll on the signal descriptor and the receiver's event descriptor, its
// time-out taken from the nearest deadline; nothing sleeps and nothing polls.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acq/AcqOptions.h"
#include "acq/AcqReceiver.h"
#include "acq/AcqReport.h"
#include "acquisition/Measurement.h"
#include "port/PortIO_Com.h"

class CAcqRun {
 public:
  // signalFd: a signalfd for SIGINT and SIGTERM, which the caller has
  // blocked in every thread (before the port starts its own).
  CAcqRun(const AcqOptions& options, CAcqReport& report, int signalFd);
  // Returns the exit code.
  int Run();

 private:
  using Clock = std::chrono::steady_clock;
  using Deadline = std::optional<Clock::time_point>;

  // What a wait came to: an exit code to end with, or nothing to go on.
  using Outcome = std::optional<int>;

  int Conversation();
  Outcome Send(std::int32_t code, std::int32_t value = 0);
  // Waits for the answer `code` (a data block for DAQ_RSP_DATA_BLOCK),
  // handling what else comes meanwhile. The answer lands in m_answer or m_block.
  Outcome Await(std::int32_t code);
  // One wait until the deadline; the events that came are handled. An exit
  // code when one of them ends the run.
  Outcome WaitOnce(Deadline deadline);
  Outcome Handle(const AcqEvent& event);
  Outcome Fail(const std::string& message, int exitCode);
  Outcome Save(const std::string& path, const AcqEvent& block, const std::string& title);
  Outcome TakeSnapshot();

  const AcqOptions& m_options;
  CAcqReport& m_report;
  int m_signalFd;
  CMeasurement m_measurement;
  CAcqReceiver m_receiver{m_measurement};
  CPortIO_Com m_port;
  std::chrono::milliseconds m_answerTime{0};

  // What the waits have seen.
  std::int32_t m_awaited = 0;
  bool m_gotAnswer = false;
  std::int32_t m_answer = 0;
  std::optional<AcqEvent> m_block;
  std::int32_t m_lastCode = 0;
  bool m_ended = false;  // End DAQ came
  const char* m_stopSignal = nullptr;
  int m_snapshots = 0;
  std::optional<std::int64_t> m_lastCounts;
  Clock::time_point m_lastQueryAt;
};
