#pragma once
// The CPU time the whole test process has used so far, every thread
// included: what a thread that spins instead of waiting drives up.
#include <time.h>

inline double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
