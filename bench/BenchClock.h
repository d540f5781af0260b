#pragma once
// The clocks and the middle value that every benchmark here reads its
// figures with.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bench {

// Any clock in seconds: CLOCK_MONOTONIC for time passed, the CPU-time clocks
// for the work of a thread or of the whole process.
inline double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The monotonic clock in whole nanoseconds, for short spans.
inline std::int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The middle of a set of timings (0 for none): what one slow round on a
// shared machine does not move.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace bench
