// How much the serial port costs over a plain termios-and-poll() reader.
// A feeder process writes into a pty master: data blocks (4 + 32768 bytes
// each, one write per block), then a burst of 8-byte responses (one write
// each), then single 8-byte responses carrying the time they were written,
// one at a time. Two readers take the same stream in turn: the port (its
// reader thread's WaitForData, then Read inside the receive handler) and a
// plain reader thread (poll(), then read()). The feeder runs in its own
// process so that the process CPU time here is the reader's alone.
//
//   build/release/bench/port_read_bench [blocks] [burst] [pings] [rounds]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchClock.h"
#include "platform/kernel/Kernel.h"
#include "port/PortIO_Com.h"

namespace {

using bench::NowNs;

constexpr std::size_t kBlockBytes = 4 + 32768;
constexpr std::size_t kSmallBytes = 8;

double CpuSeconds() { return bench::Seconds(CLOCK_PROCESS_CPUTIME_ID); }

void WriteAll(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      std::perror("write");
      std::_Exit(1);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

char ReadCommand(int fd) {
  char c = 0;
  while (::read(fd, &c, 1) < 0 && errno == EINTR) {
  }
  return c;
}

// The feeder: obeys one-letter commands from the parent on `control`.
[[noreturn]] void Feed(int master, int control, int blocks, int burst) {
  std::vector<char> block(kBlockBytes);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
  for (;;) {
    switch (ReadCommand(control)) {
      case 'D':
        for (int i = 0; i < blocks; ++i) WriteAll(master, block.data(), block.size());
        break;
      case 'S': {
        const char small[kSmallBytes] = {10, 0, 0, 0, 1, 2, 3, 4};
        for (int i = 0; i < burst; ++i) WriteAll(master, small, sizeof small);
        break;
      }
      case 'P': {
        const std::int64_t now = NowNs();
        WriteAll(master, &now, sizeof now);
        break;
      }
      default: std::_Exit(0);
    }
  }
}

// What both readers do with their bytes: count them, and in the ping phase
// stamp the arrival of each 8-byte message.
struct Sink {
  std::atomic<std::size_t> received{0};
  std::atomic<std::size_t> reads{0};
  std::size_t target = 0;
  HANDLE reached = CreateEvent(FALSE, FALSE);
  bool pinging = false;
  char partial[kSmallBytes] = {};
  std::size_t partialFill = 0;
  std::vector<double> latencyUs;

  void Take(const char* data, std::size_t n) {
    if (pinging) {
      for (std::size_t i = 0; i < n; ++i) {
        partial[partialFill++] = data[i];
        if (partialFill == kSmallBytes) {
          std::int64_t sent;
          std::memcpy(&sent, partial, sizeof sent);
          latencyUs.push_back(static_cast<double>(NowNs() - sent) / 1000.0);
          partialFill = 0;
        }
      }
    }
    reads.fetch_add(1, std::memory_order_relaxed);
    const std::size_t total = received.fetch_add(n) + n;
    if (total >= target && total - n < target) SetEvent(reached);
  }
  void Expect(std::size_t more) {
    target = received.load() + more;
    if (received.load() >= target) SetEvent(reached);
  }
};

struct Figures {
  double mbPerS = 0, bytesPerRead = 0, cpuMsPerMb = 0, cpuUsPerSmall = 0, latencyMedianUs = 0, latencyP99Us = 0;
};

int OpenRawSlave(const char* path) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

// Runs the three phases against one reader, started by `start` and ended by `stop`.
template <class Start, class Stop>
Figures Measure(const char* name, int blocks, int burst, int pings, Sink& sink, Start start, Stop stop) {
  int master = -1, slave = -1;
  char path[128];
  if (openpty(&master, &slave, path, nullptr, nullptr) != 0) std::exit(1);
  ::close(slave);
  int control[2];
  if (pipe(control) != 0) std::exit(1);
  const pid_t feeder = fork();
  if (feeder == 0) {
    ::close(control[1]);
    Feed(master, control[0], blocks, burst);
  }
  ::close(control[0]);
  ::close(master);
  start(path);

  Figures f;
  auto run = [&](char command, std::size_t bytes) {
    sink.Expect(bytes);
    const double cpu0 = CpuSeconds();
    const std::int64_t t0 = NowNs();
    WriteAll(control[1], &command, 1);
    if (WaitForSingleObject(sink.reached, 120000) != WAIT_OBJECT_0) {
      std::fprintf(stderr, "%s: stream stalled\n", name);
      std::exit(1);
    }
    return std::make_pair(CpuSeconds() - cpu0, static_cast<double>(NowNs() - t0) / 1e9);
  };
  const double mb = static_cast<double>(blocks) * kBlockBytes / 1e6;
  const std::size_t readsBefore = sink.reads.load();
  const auto [blockCpu, blockWall] = run('D', static_cast<std::size_t>(blocks) * kBlockBytes);
  f.bytesPerRead = static_cast<double>(blocks) * kBlockBytes / static_cast<double>(sink.reads.load() - readsBefore);
  f.mbPerS = mb / blockWall;
  f.cpuMsPerMb = blockCpu * 1000.0 / mb;
  const auto [smallCpu, smallWall] = run('S', static_cast<std::size_t>(burst) * kSmallBytes);
  (void)smallWall;
  f.cpuUsPerSmall = smallCpu * 1e6 / burst;
  sink.pinging = true;
  for (int i = 0; i < pings; ++i) run('P', kSmallBytes);
  sink.pinging = false;
  std::vector<double> lat = sink.latencyUs;
  std::sort(lat.begin(), lat.end());
  f.latencyMedianUs = lat[lat.size() / 2];
  f.latencyP99Us = lat[std::min(lat.size() - 1, lat.size() * 99 / 100)];

  stop();
  WriteAll(control[1], "q", 1);
  ::close(control[1]);
  waitpid(feeder, nullptr, 0);
  std::printf("%-6s %9.1f MB/s %6.0f B/read %9.3f ms CPU/MB %9.2f us CPU/response   wake median %7.1f us  p99 %7.1f us\n", name,
              f.mbPerS, f.bytesPerRead, f.cpuMsPerMb, f.cpuUsPerSmall, f.latencyMedianUs, f.latencyP99Us);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int burst = argc > 2 ? std::atoi(argv[2]) : 200000;
  const int pings = argc > 3 ? std::atoi(argv[3]) : 3000;
  std::printf("%d data blocks (%.1f MB), %d small responses, %d timed responses\n", blocks,
              blocks * static_cast<double>(kBlockBytes) / 1e6, burst, pings);

  // The two readers take turns over several rounds; the medians are
  // reported, since a 2-core machine's other work moves single figures a lot.
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
  std::vector<Figures> portRuns, plainRuns;
  for (int round = 0; round < rounds; ++round) {
    Sink portSink;
    CPortIO_Com port;
    portRuns.push_back(Measure(
        "port", blocks, burst, pings, portSink,
        [&](const char* path) {
          if (!port.Open(path) ||
              !port.SetRxHandler(
                  [](CPortIO* p, void* user) -> int {
                    static char buffer[65536];
                    const int n = p->Read(buffer, sizeof buffer);
                    static_cast<Sink*>(user)->Take(buffer, static_cast<std::size_t>(n));
                    return 0;
                  },
                  &portSink, nullptr, nullptr)) {
            std::fprintf(stderr, "port: cannot open %s (%u)\n", path, GetLastError());
            std::exit(1);
          }
        },
        [&] { port.Close(); }));

    Sink plainSink;
    int plainFd = -1;
    int stopPipe[2];
    if (pipe(stopPipe) != 0) return 1;
    std::thread plain;
    plainRuns.push_back(Measure(
        "plain", blocks, burst, pings, plainSink,
        [&](const char* path) {
          plainFd = OpenRawSlave(path);
          plain = std::thread([&] {
            static char buffer[65536];
            for (;;) {
              pollfd fds[2] = {{plainFd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
              if (::poll(fds, 2, -1) < 0) continue;
              if (fds[1].revents) return;
              const ssize_t n = ::read(plainFd, buffer, sizeof buffer);
              if (n > 0) plainSink.Take(buffer, static_cast<std::size_t>(n));
            }
          });
        },
        [&] {
          WriteAll(stopPipe[1], "x", 1);
          plain.join();
          ::close(plainFd);
          ::close(stopPipe[0]);
          ::close(stopPipe[1]);
        }));
  }
  auto median = [](std::vector<Figures> runs, double Figures::*field) {
    std::sort(runs.begin(), runs.end(), [&](const Figures& a, const Figures& b) { return a.*field < b.*field; });
    return runs[runs.size() / 2].*field;
  };
  Figures viaPort, viaPlain;
  for (double Figures::*field : {&Figures::mbPerS, &Figures::bytesPerRead, &Figures::cpuMsPerMb, &Figures::cpuUsPerSmall,
                                 &Figures::latencyMedianUs, &Figures::latencyP99Us}) {
    viaPort.*field = median(portRuns, field);
    viaPlain.*field = median(plainRuns, field);
  }
  std::printf("medians over %d rounds:\n", rounds);
  for (const auto& [name, f] : {std::pair{"port", viaPort}, std::pair{"plain", viaPlain}})
    std::printf("%-6s %9.1f MB/s %6.0f B/read %9.3f ms CPU/MB %9.2f us CPU/response   wake median %7.1f us  p99 %7.1f us\n", name,
                f.mbPerS, f.bytesPerRead, f.cpuMsPerMb, f.cpuUsPerSmall, f.latencyMedianUs, f.latencyP99Us);
  std::printf("ratio port/plain: CPU per MB %.2f, CPU per response %.2f; median wake latency %+.1f us, p99 %+.1f us\n",
              viaPort.cpuMsPerMb / viaPlain.cpuMsPerMb, viaPort.cpuUsPerSmall / viaPlain.cpuUsPerSmall,
              viaPort.latencyMedianUs - viaPlain.latencyMedianUs, viaPort.latencyP99Us - viaPlain.latencyP99Us);
  return 0;
}
