// The cost of a long run of tessaly-acq against the simulator, with a
// progress query once a second (--json): the CPU time it used and how often
// its threads woke up, from /proc, over the counting only.
//
//   acq_bench [SECONDS]     (20 by default)
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/AcqProcess.h"
#include "support/SimProcess.h"

namespace {

struct Usage {
  double cpuSeconds = 0;       // utime + stime, in clock ticks' steps
  double runSeconds = 0;       // every thread's time on a CPU, from schedstat, in nanoseconds' steps
  long long voluntary = 0;    // every thread: waits that ended by an event
  long long involuntary = 0;  // every thread: preemptions
};

Usage Read(pid_t pid) {
  Usage usage;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name, which may hold spaces: utime and stime are 14th and 15th.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  usage.cpuSeconds = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long ns = 0;
    if (schedstat >> ns) usage.runSeconds += static_cast<double>(ns) / 1e9;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) usage.voluntary += std::stoll(line.substr(24));
      if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) usage.involuntary += std::stoll(line.substr(27));
    }
  }
  return usage;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: acq_bench [SECONDS]\n");
    return 2;
  }
  setenv("TESSALY_SIM", TESSALY_SIM, 0);
  std::string dir = std::filesystem::temp_directory_path().string() + "/tessaly-acq-bench-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  int code = 0;
  {
    SimProcess sim({"--seed", "1", "--rate", "1000"});
    AcqProcess acq(TESSALY_ACQ, {"--port", sim.SlavePath(), "--preset", "0", "--out", dir + "/run.spe", "--json"});
    acq.WaitForLine("\"event\":\"started\"");
    const Usage before = Read(acq.Pid());
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    int progress = 0;
    // Each wait is for the program's next progress line.
    while (std::chrono::steady_clock::now() < end) {
      acq.WaitForLine("\"event\":\"progress\"");
      ++progress;
    }
    const Usage after = Read(acq.Pid());
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(acq.Pid(), SIGINT);
    code = acq.WaitForExit();
    const long long wakeups = after.voluntary - before.voluntary;
    std::printf("tessaly-acq, %.1f s counting at 1000 counts/s, progress once a second\n", elapsed);
    std::printf("  progress events        %d\n", progress);
    std::printf("  CPU time               %.3f s (%.3f %% of one core)\n", after.cpuSeconds - before.cpuSeconds,
                100.0 * (after.cpuSeconds - before.cpuSeconds) / elapsed);
    std::printf("  time on a CPU          %.3f ms (schedstat, all threads)\n",
                1000.0 * (after.runSeconds - before.runSeconds));
    std::printf("  wake-ups (voluntary)   %lld, %.2f per second, all threads\n", wakeups,
                static_cast<double>(wakeups) / elapsed);
    std::printf("  preemptions            %lld\n", after.involuntary - before.involuntary);
    std::printf("  exit code after SIGINT %d\n", code);
  }
  std::filesystem::remove_all(dir);
  return code == 14 ? 0 : 1;
}
