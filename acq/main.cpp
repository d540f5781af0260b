// tessaly-acq: one unattended run on the instrument, from the command line.
#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>

#include "acq/AcqOptions.h"
#include "acq/AcqReport.h"
#include "acq/AcqRun.h"
#include "acq/ExitCodes.h"

int main(int argc, char** argv) {
  const AcqCommandLine commandLine = ParseAcqOptions(argc, argv);
  switch (commandLine.outcome) {
    case AcqCommandLine::Outcome::kHelp: std::fputs(AcqUsage().c_str(), stdout); return kExitDone;
    case AcqCommandLine::Outcome::kError:
      std::fprintf(stderr, "tessaly-acq: %s\nTry tessaly-acq --help.\n", commandLine.error.c_str());
      return kExitUsage;
    case AcqCommandLine::Outcome::kRun: break;
  }
  const AcqOptions& options = commandLine.options;

  // Blocked before the port starts its threads, which inherit the mask: the
  // signals then reach only the descriptor the main loop waits on.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (signalFd < 0) {
    std::perror("tessaly-acq: signalfd");
    return kExitUsage;
  }
  std::signal(SIGPIPE, SIG_IGN);  // a reader of --json that goes away is no reason to lose the run

  const CAcqReport::Mode mode = options.json    ? CAcqReport::Mode::Json
                                : options.quiet ? CAcqReport::Mode::Quiet
                                                : CAcqReport::Mode::Plain;
  CAcqReport report(mode, isatty(STDERR_FILENO) == 1);
  try {
    CAcqRun run(options, report, signalFd);
    return run.Run();
  } catch (const std::exception& e) {
    report.Error(e.what(), kExitUsage);
    return kExitUsage;
  }
}
