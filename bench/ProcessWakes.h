#pragma once
// How often the threads of this process have slept and woken so far: the
// figure that tells whether a program at rest is really at rest.
#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

// Context switches of every thread of this process so far: each time a
// thread gave up the processor (it went to sleep) or, unless voluntaryOnly,
// had it taken. The voluntary ones alone are the wake-ups the program asked
// for; the others grow with whatever else the machine runs.
inline long long ContextSwitches(bool voluntaryOnly = false) {
  long long total = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          (!voluntaryOnly && line.rfind("nonvoluntary_ctxt_switches:", 0) == 0))
        total += std::atoll(line.substr(line.find(':') + 1).c_str());
  }
  closedir(tasks);
  return total;
}

}  // namespace bench
