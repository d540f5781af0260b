#pragma once
// The clocks, middles and tails that every benchmark here reads its
// figures with.
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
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

// The value that `fraction` of a set of timings lies below (0 for none): 0.99
// for a tail, 0.5 for the middle.
inline double Percentile(std::vector<double> v, double fraction) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * fraction))];
}

// The middle of a set of timings (0 for none): what one slow round on a
// shared machine does not move.
inline double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

}  // namespace bench
