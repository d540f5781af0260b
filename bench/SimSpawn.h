#pragma once
// The instrument simulator as a benchmark starts it: a process of its own
// whose first line of output is the path of its line.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct SpawnedSim {
  pid_t pid = -1;
  std::string path;  // the slave side of its pty; empty when it did not start
};

// `program` with `args` (without the program's own name).
inline SpawnedSim SpawnSim(const char* program, std::vector<const char*> args) {
  SpawnedSim sim;
  int out[2];
  if (pipe(out) != 0) return sim;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  args.insert(args.begin(), program);
  args.push_back(nullptr);
  const int failed = posix_spawn(&sim.pid, program, &actions, nullptr, const_cast<char**>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (failed) {
    ::close(out[0]);
    sim.pid = -1;
    return sim;
  }
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') sim.path += c;
  ::close(out[0]);
  return sim;
}

inline void EndSim(const SpawnedSim& sim) {
  if (sim.pid <= 0) return;
  ::kill(sim.pid, SIGTERM);
  int status = 0;
  ::waitpid(sim.pid, &status, 0);
}

}  // namespace bench
