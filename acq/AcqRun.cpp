/*
 * Drives one acquisition. Run opens the port, sizes the answer time-out and hooks the receiver
 * into the decoder, then hands over to Conversation. Conversation sends with Send and waits with
 * Await, and both waits loop over WaitOnce. WaitOnce polls the signal fd and the receiver's
 * eventfd, and passes queued events to Handle. Handle fills the awaited answer, marks End DAQ and
 * reports progress, or turns a box or lost line into an exit code via Fail. That code returns as
 * an Outcome, and each caller returns at once when one is set.
 */
#include "acq/AcqRun.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <ctime>

#include "acq/ExitCodes.h"
#include "acquisition/DaqProtocol.h"
#include "acquisition/Decoder.h"
#include "platform/kernel/LastError.h"

namespace {

// Used only for snapshot file names; the switch covers each format, and the last return is reached
// only for a value outside the enum.
const char* Extension(SpectrumFormat format) {
  switch (format) {
    case SpectrumFormat::Spe: return "spe";
    case SpectrumFormat::N42: return "n42";
    case SpectrumFormat::Csv: return "csv";
  }
  return "spe";
}

// Summed in 64 bits: two channels of 2,000,000,000 each already overflow a 32-bit total.
std::int64_t Total(const std::vector<std::int32_t>& counts) {
  std::int64_t total = 0;
  for (const std::int32_t c : counts) total += c;
  return total;
}

// The boxes the dialog would show for a broken conversation, as exit codes.
// Start, Stop and Clear refusals are told from their answers instead.
std::optional<int> ExitOfBox(const std::string& text) {
  // Exact text match against the box the decoder raised; any other box is ignored by Handle.
  if (text == "Unknow command") return kExitUnknownAnswer;
  if (text == kIncompleteAnswerText) return kExitIncompleteAnswer;
  if (text == kOutOfStepText) return kExitGarbled;
  return std::nullopt;
}

}  // namespace

CAcqRun::CAcqRun(const AcqOptions& options, CAcqReport& report, int signalFd)
    : m_options(options), m_report(report), m_signalFd(signalFd) {}

// Failing to open reports kExitOpen before any reader thread exists.
int CAcqRun::Run() {
  if (!m_port.Open(m_options.port.c_str())) {
    const DWORD error = GetLastError();
    m_report.Error("cannot open the line " + m_options.port + ": " + SystemMessageText(error), kExitOpen);
    return kExitOpen;
  }
  const unsigned baud = PortBaud(m_port);
  // A whole block at the line's speed, and time to spare for the instrument.
  const unsigned blockMs = baud ? static_cast<unsigned>((1000ull * (DAQ_BLOCK_BYTES + 8) * 10 + baud - 1) / baud) : 0;
  m_answerTime = std::chrono::milliseconds(10000 + blockMs);
  ResetDecoder(&m_receiver);
  SetDecoderLineSpeed(baud);
  // The receiver goes in twice: as the decoder's CDaqReceiver for data and as the user pointer
  // PortError casts back.
  m_port.SetRxHandler(&ReceiveCallback, static_cast<CDaqReceiver*>(&m_receiver), &CAcqReceiver::PortError, &m_receiver);
  const int code = Conversation();
  m_port.Close();  // joins the reader, which may still be in the decoder
  return code;
}

int CAcqRun::Conversation() {
  if (m_options.clear) {
    if (Outcome o = Send(DAQ_CMD_CLEAR); o) return *o;
    if (Outcome o = Await(DAQ_RSP_CLEAR); o) return *o;
    // A nonzero Clear answer is a refusal.
    if (m_answer != 0) return *Fail("Clear Error (status " + std::to_string(m_answer) + ")", kExitClearError);
  }
  m_measurement.StartSent(m_options.preset);
  if (Outcome o = Send(DAQ_CMD_START, static_cast<std::int32_t>(m_options.preset)); o) return *o;
  if (Outcome o = Await(DAQ_RSP_START); o) return *o;
  if (m_answer != 0) return *Fail("Start Error (status " + std::to_string(m_answer) + ")", kExitStartError);
  m_report.Started(std::time(nullptr), m_options.preset, m_options.port);

  const Clock::time_point started = Clock::now();
  // A zero --timeout leaves no give-up deadline; with no snapshots and no progress either,
  // WaitOnce blocks until an event or a signal.
  const Deadline giveUp = m_options.timeout > 0
                              ? Deadline(started + std::chrono::duration_cast<Clock::duration>(
                                                       std::chrono::duration<double>(m_options.timeout)))
                              : std::nullopt;
  const auto every = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_options.every));
  Deadline nextSnapshot = m_options.every > 0 ? Deadline(started + every) : std::nullopt;
  Deadline nextQuery = m_report.WantsProgress() ? Deadline(started + std::chrono::seconds(1)) : std::nullopt;
  m_lastQueryAt = started;

  while (!m_ended && !m_stopSignal) {
    Deadline next = giveUp;
    // The wait ends at the earliest of the give-up, snapshot and query deadlines.
    for (const Deadline& d : {nextSnapshot, nextQuery})
      if (d && (!next || *d < *next)) next = d;
    if (Outcome o = WaitOnce(next); o) return *o;
    if (m_ended || m_stopSignal) break;
    const Clock::time_point now = Clock::now();
    if (giveUp && now >= *giveUp) {
      // Send's own outcome is dropped here: the run ends with kExitTimeout whatever it gives.
      Send(DAQ_CMD_STOP);  // the run is abandoned: leave the instrument still
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", m_options.timeout);
      return *Fail(std::string("End DAQ did not come within ") + seconds + " s", kExitTimeout);
    }
    if (nextQuery && now >= *nextQuery) {
      if (Outcome o = Send(DAQ_CMD_QUERY); o) return *o;
      // Counted from the deadline, not from now: the ticks keep their pace.
      while (*nextQuery <= now) *nextQuery += std::chrono::seconds(1);
    }
    if (nextSnapshot && now >= *nextSnapshot) {
      if (Outcome o = TakeSnapshot(); o) return *o;
      // Measured after the save, since reading and saving take time: with --every 1 and a 1.5 s
      // save, missed ticks are skipped.
      const Clock::time_point after = Clock::now();
      while (*nextSnapshot <= after) *nextSnapshot += every;
    }
  }

  // The loop leaves either on End DAQ or on a signal, so no End DAQ means a signal stopped it.
  const bool stopped = !m_ended;
  if (stopped) {
    m_report.Stopping(m_stopSignal);
    if (Outcome o = Send(DAQ_CMD_STOP); o) return *o;
    if (Outcome o = Await(DAQ_RSP_STOP); o) return *o;
    // Only -1 counts as a Stop refusal, unlike Clear and Start.
    if (m_answer == -1) return *Fail("Stop Error", kExitStopError);
  }
  // The spectrum is read in both cases, so a stopped run still saves what was counted.
  if (Outcome o = Send(DAQ_CMD_READ); o) return *o;
  if (Outcome o = Await(DAQ_RSP_DATA_BLOCK); o) return *o;
  const std::string title = stopped ? std::string("Run stopped by ") + m_stopSignal + " before its preset"
                                    : std::string("Run to its preset");
  if (Outcome o = Save(m_options.out, *m_block, title); o) return *o;
  m_report.Done(m_options.out, Total(m_block->counts), m_block->times.realTime, stopped);
  return stopped ? kExitStopped : kExitDone;
}

// Reads a block and saves it as DIR/snapshot-NNNN-stamp.EXT; the counter is raised first, so the
// first file is 0001, and %04d widens past 9999.
CAcqRun::Outcome CAcqRun::TakeSnapshot() {
  if (Outcome o = Send(DAQ_CMD_READ); o) return o;
  if (Outcome o = Await(DAQ_RSP_DATA_BLOCK); o) return o;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
  char name[96];
  std::snprintf(name, sizeof name, "snapshot-%04d-%s.%s", ++m_snapshots, stamp, Extension(m_options.format));
  const std::string path = m_options.outDir + "/" + name;
  if (Outcome o = Save(path, *m_block, "Snapshot " + std::to_string(m_snapshots) + " while counting"); o) return o;
  m_report.Snapshot(m_snapshots, path, Total(m_block->counts));
  return std::nullopt;
}

// The SaveSpectrum error text becomes the message, with kExitSave.
CAcqRun::Outcome CAcqRun::Save(const std::string& path, const AcqEvent& block, const std::string& title) {
  Spectrum spectrum;
  spectrum.counts = block.counts;
  spectrum.startTime = block.times.start;
  spectrum.realTime = block.times.realTime;
  spectrum.preset = block.times.preset;
  spectrum.title = title;
  spectrum.port = m_options.port;
  std::string error;
  if (!SaveSpectrum(path, spectrum, m_options.format, &error)) return Fail(error, kExitSave);
  return std::nullopt;
}

// The command is written as the raw _DAQCMD struct; any write failure ends with kExitLineLost,
// only the message differs.
CAcqRun::Outcome CAcqRun::Send(std::int32_t code, std::int32_t value) {
  const _DAQCMD cmd{code, value};
  if (m_port.Write(&cmd, sizeof cmd)) return std::nullopt;
  const DWORD error = GetLastError();
  if (error == ERROR_DEVICE_NOT_CONNECTED) return Fail("Instrument connection lost", kExitLineLost);
  return Fail(std::string("cannot send to the instrument: ") + SystemMessageText(error), kExitLineLost);
}

CAcqRun::Outcome CAcqRun::Await(std::int32_t code) {
  m_awaited = code;
  m_gotAnswer = false;
  // Cleared so an answer or block from an earlier command cannot be taken as this one's.
  m_block.reset();
  // The deadline is fixed per command: other events arriving meanwhile do not extend it.
  const Clock::time_point deadline = Clock::now() + m_answerTime;
  while (!m_gotAnswer) {
    if (Clock::now() >= deadline) {
      m_awaited = 0;
      return Fail("no answer from the instrument within " + std::to_string(m_answerTime.count() / 1000) + " s",
                  kExitNoAnswer);
    }
    if (Outcome o = WaitOnce(deadline); o) return o;
  }
  m_awaited = 0;
  return std::nullopt;
}

CAcqRun::Outcome CAcqRun::WaitOnce(Deadline deadline) {
  int timeoutMs = -1;
  if (deadline) {
    // Rounded up so poll does not wake just short of the deadline and spin; a passed deadline
    // gives 0, a poll that does not block.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    timeoutMs = left <= 0 ? 0 : left > INT_MAX ? INT_MAX : static_cast<int>(left);
  }
  pollfd fds[2] = {{m_signalFd, POLLIN, 0}, {m_receiver.EventFd(), POLLIN, 0}};
  const int ready = poll(fds, 2, timeoutMs);
  if (ready < 0) return std::nullopt;  // EINTR: the caller looks at its deadlines and waits again
  if (fds[0].revents & POLLIN) {
    signalfd_siginfo info{};
    // A short read leaves the signal unrecorded.
    if (read(m_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      if (m_stopSignal) {
        // The operator insists: no Stop, no read, no file.
        static constexpr char kText[] = "tessaly-acq: interrupted, nothing saved\n";
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
        // _exit skips destructors, so the port is not closed by CAcqRun and nothing is written.
        _exit(kExitInterrupted);
      }
      // Any signal but SIGTERM is named SIGINT.
      m_stopSignal = info.ssi_signo == SIGTERM ? "SIGTERM" : "SIGINT";
    }
  }
  if (fds[1].revents & POLLIN) {
    // The whole batch is handled in order; the first event giving an exit code returns it and the
    // rest of the batch is dropped.
    for (const AcqEvent& event : m_receiver.Take())
      if (Outcome o = Handle(event); o) return o;
  }
  return std::nullopt;
}

CAcqRun::Outcome CAcqRun::Handle(const AcqEvent& event) {
  switch (event.kind) {
    case AcqEvent::Kind::LineLost: return Fail("Instrument connection lost", kExitLineLost);
    case AcqEvent::Kind::Box:
      if (const std::optional<int> code = ExitOfBox(event.text)) {
        std::string message = event.text;
        // Adds the code of the last response seen, which may be the one the decoder did not know.
        if (*code == kExitUnknownAnswer) message += " (code " + std::to_string(m_lastCode) + ")";
        return Fail(message, *code);
      }
      return std::nullopt;
    case AcqEvent::Kind::Block:
      // Only the block asked for: an unsolicited one is no answer.
      if (m_awaited == DAQ_RSP_DATA_BLOCK && !m_gotAnswer) {
        m_block = event;
        m_gotAnswer = true;
      }
      return std::nullopt;
    case AcqEvent::Kind::Response: break;
  }
  m_lastCode = event.code;
  if (event.code == DAQ_RSP_END) m_ended = true;
  if (event.code == DAQ_RSP_QUERY) {
    const Clock::time_point now = Clock::now();
    std::optional<double> rate;
    const double seconds = std::chrono::duration<double>(now - m_lastQueryAt).count();
    // From 1000 to 1600 counts in 2 s gives 300/s; the first query has no earlier count and so no
    // rate.
    if (m_lastCounts && seconds > 0) rate = static_cast<double>(event.value - *m_lastCounts) / seconds;
    m_lastCounts = event.value;
    m_lastQueryAt = now;
    m_report.Progress(event.value, m_options.preset, rate);
  }
  // While a block is awaited responses never count as the answer; otherwise only the first
  // response with the awaited code does.
  if (m_awaited != DAQ_RSP_DATA_BLOCK && event.code == m_awaited && !m_gotAnswer) {
    m_answer = event.value;
    m_gotAnswer = true;
  }
  return std::nullopt;
}

// Reports the error, then returns its code as a set Outcome so callers end.
CAcqRun::Outcome CAcqRun::Fail(const std::string& message, int exitCode) {
  m_report.Error(message, exitCode);
  return exitCode;
}
