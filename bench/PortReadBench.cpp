// How much the serial port costs over a plain termios-and-poll() reader, at
// the paces real lines have as well as flat out. A feeder process writes into
// a pty master; two readers take the same streams in turn, the order turned
// every round: the port (its reader thread's WaitForData, then Read inside
// the receive handler) and a plain reader thread (poll(), then read()). The
// feeder runs in its own process, so the CPU time of this process is the
// reader's alone.
//
// Cases:
//   flat      data blocks (4 + 32768 bytes) written back to back
//   burst     8-byte responses, one write each, back to back
//   ping      single 8-byte responses, the next one after the last arrived
//   64B@115k  64-byte pieces at the byte rate of 115.2 kBd (a USB adapter's packets)
//   64B@921k  64-byte pieces at the byte rate of 921.6 kBd
//   gapped    whole data blocks, one write each, with quiet time between them
//
// Every byte received is checked against what was sent. Figures: CPU per MB
// (and per response for the burst), wake-ups of this process per piece the
// feeder wrote, and the wake latency from the feeder's write to the reader
// holding the piece's last byte (p50, p99). Medians over the rounds.
//
//   build/release/bench/port_read_bench [blocks] [burst] [pings] [rounds] [paced seconds] [cases]
//
// `cases` names the cases to run, separated by commas (all when left out).
//
// Targets: paced at 921.6 kBd, the port's CPU at most 1.3 times the plain
// reader's and its wake p50 at most 30 us above; flat out no worse than the
// plain reader.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchClock.h"
#include "bench/PacedLine.h"
#include "bench/ProcessWakes.h"
#include "platform/kernel/Kernel.h"
#include "port/PortIO_Com.h"

namespace {

using bench::NowNs;
using bench::WriteAll;

constexpr std::size_t kBlockBytes = 4 + 32768;
constexpr std::size_t kSmallBytes = 8;
constexpr std::size_t kPieceBytes = 64;
constexpr std::size_t kReadBytes = 65536;
constexpr std::size_t kMaxStamps = 1 << 20;

// The stream's content: byte o of a case is kPattern[o % kPeriod]. The period
// is prime, so it lines up with no piece or block size, and the table runs on
// past it, so any one read compares with a single memcmp.
constexpr std::size_t kPeriod = 4093;
struct Pattern {
  unsigned char bytes[kPeriod + kReadBytes];
  Pattern() {
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < kPeriod; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      bytes[i] = static_cast<unsigned char>(x);
    }
    for (std::size_t i = kPeriod; i < sizeof bytes; ++i) bytes[i] = bytes[i - kPeriod];
  }
  const unsigned char* At(std::size_t offset) const { return bytes + offset % kPeriod; }
};
const Pattern g_pattern;

// What the feeder tells the readers' side across the fork: when it wrote
// each stamped piece.
struct Stamps {
  std::atomic<std::int64_t> sentNs[kMaxStamps];
};

struct Command {
  char kind = 0;              // 'D' flat, 'S' burst, 'P' ping, 'L' paced, 'G' gapped, 'q' quit
  std::uint32_t count = 0;    // blocks, responses, or bytes for 'L'
  double bytesPerSecond = 0;  // 'L'
  std::uint32_t gapMs = 0;    // 'G'
};

double CpuSeconds() { return bench::Seconds(CLOCK_PROCESS_CPUTIME_ID); }

// The feeder: obeys commands from the parent on `control`. Every case's
// stream starts at offset 0 of the pattern, and piece k's write time is
// stamped before the write.
[[noreturn]] void Feed(int master, int control, Stamps* stamps) {
  for (;;) {
    Command c;
    if (::read(control, &c, sizeof c) != static_cast<ssize_t>(sizeof c) || c.kind == 'q') std::_Exit(0);
    std::size_t offset = 0;
    auto send = [&](std::size_t n, std::size_t stamp) {
      if (stamp < kMaxStamps) stamps->sentNs[stamp].store(NowNs(), std::memory_order_release);
      WriteAll(master, g_pattern.At(offset), n);
      offset += n;
    };
    switch (c.kind) {
      case 'D':
        for (std::uint32_t i = 0; i < c.count; ++i) send(kBlockBytes, kMaxStamps);
        break;
      case 'S':
        for (std::uint32_t i = 0; i < c.count; ++i) send(kSmallBytes, kMaxStamps);
        break;
      case 'P': send(kSmallBytes, 0); break;
      case 'L': {
        bench::LinePace pace(c.bytesPerSecond);
        for (std::size_t k = 0; offset < c.count; ++k) {
          const std::size_t n = std::min<std::size_t>(kPieceBytes, c.count - offset);
          pace.Next(n);
          send(n, k);
        }
        break;
      }
      case 'G': {
        bench::LinePace pace(static_cast<double>(kBlockBytes) * 1000.0 / c.gapMs);
        for (std::uint32_t k = 0; k < c.count; ++k) {
          pace.Next(kBlockBytes);
          send(kBlockBytes, k);
        }
        break;
      }
      default: std::_Exit(2);
    }
  }
}

// What both readers do with their bytes: check them against the pattern,
// count them, and note when the last byte of each stamped piece arrived.
struct Sink {
  std::atomic<std::size_t> received{0};
  std::atomic<std::size_t> reads{0};
  std::atomic<std::size_t> wrong{0};
  std::size_t target = 0;
  std::size_t stampEvery = 0;  // 0: this case is not stamped
  const Stamps* stamps = nullptr;
  HANDLE reached = CreateEvent(FALSE, FALSE);
  std::vector<double> latencyUs;

  ~Sink() { CloseHandle(reached); }

  void Take(const char* data, std::size_t n) {
    const std::size_t at = received.load(std::memory_order_relaxed);
    if (n > 0 && std::memcmp(data, g_pattern.At(at), n) != 0) wrong.fetch_add(1);
    if (stampEvery) {
      const std::int64_t now = NowNs();
      for (std::size_t end = (at / stampEvery + 1) * stampEvery; end <= at + n; end += stampEvery) {
        const std::size_t k = end / stampEvery - 1;
        if (k < kMaxStamps)
          latencyUs.push_back(static_cast<double>(now - stamps->sentNs[k].load(std::memory_order_acquire)) / 1000.0);
      }
    }
    reads.fetch_add(1, std::memory_order_relaxed);
    received.store(at + n);
    if (at + n >= target && at < target) SetEvent(reached);
  }
  // A new case, stamped every `stampedPiece` bytes or not at all.
  void Begin(std::size_t stampedPiece) {
    reads = 0;
    stampEvery = stampedPiece;
    latencyUs.clear();
  }
  // The next stream of the case: it starts at offset 0 of the pattern.
  void Expect(std::size_t bytes) {
    received = 0;
    target = bytes;
  }
};

struct Figures {
  double mbPerS = 0, bytesPerRead = 0, cpuMsPerMb = 0, cpuUsPerResponse = 0, wakesPerPiece = 0, p50Us = 0, p99Us = 0;
};

struct Case {
  const char* name;
  Command command;
  std::size_t bytes;        // what the reader must receive
  std::size_t pieces;       // the writes the feeder makes
  std::size_t stampEvery;   // bytes per stamped piece; 0 for none
  int repeat = 1;           // pings: one command per ping
};

// A reader under test: `start` opens it on a line, `stop` ends it.
struct Reader {
  const char* name;
  std::function<void(const char* path, Sink& sink)> start;
  std::function<void()> stop;
};

// Runs every case against one reader on a fresh pty and feeder.
std::vector<Figures> Measure(Reader& reader, const std::vector<Case>& cases) {
  int master = -1, slave = -1;
  char path[128];
  if (openpty(&master, &slave, path, nullptr, nullptr) != 0) std::exit(1);
  ::close(slave);
  int control[2];
  if (pipe(control) != 0) std::exit(1);
  auto* stamps = static_cast<Stamps*>(mmap(nullptr, sizeof(Stamps), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (stamps == MAP_FAILED) std::exit(1);
  const pid_t feeder = fork();
  if (feeder == 0) {
    ::close(control[1]);
    Feed(master, control[0], stamps);
  }
  ::close(control[0]);
  ::close(master);
  Sink sink;
  sink.stamps = stamps;
  reader.start(path, sink);

  std::vector<Figures> out;
  for (const Case& c : cases) {
    Figures f;
    sink.Begin(c.stampEvery);
    const double cpu0 = CpuSeconds();
    const long long switches0 = bench::ContextSwitches(true);
    const std::int64_t t0 = NowNs();
    for (int i = 0; i < c.repeat; ++i) {
      sink.Expect(c.bytes);
      WriteAll(control[1], &c.command, sizeof c.command);
      if (WaitForSingleObject(sink.reached, 120000) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "%s, %s: stream stalled at %zu of %zu bytes\n", reader.name, c.name, sink.received.load(),
                     sink.target);
        std::exit(1);
      }
    }
    const double cpu = CpuSeconds() - cpu0;
    // The main thread's own wait for the case's end wakes it once per command.
    const long long switches = bench::ContextSwitches(true) - switches0 - c.repeat;
    const double wall = static_cast<double>(NowNs() - t0) / 1e9;
    if (sink.wrong.load() != 0) {
      std::fprintf(stderr, "%s, %s: %zu reads held bytes that were not sent\n", reader.name, c.name, sink.wrong.load());
      std::exit(1);
    }
    const double mb = static_cast<double>(c.bytes) * c.repeat / 1e6;
    f.mbPerS = mb / wall;
    f.bytesPerRead = static_cast<double>(c.bytes) * c.repeat / static_cast<double>(std::max<std::size_t>(1, sink.reads.load()));
    f.cpuMsPerMb = cpu * 1000.0 / mb;
    f.cpuUsPerResponse = cpu * 1e6 / static_cast<double>(c.pieces * static_cast<std::size_t>(c.repeat));
    f.wakesPerPiece = static_cast<double>(std::max(0LL, switches)) / static_cast<double>(c.pieces * static_cast<std::size_t>(c.repeat));
    f.p50Us = bench::Percentile(sink.latencyUs, 0.50);
    f.p99Us = bench::Percentile(sink.latencyUs, 0.99);
    out.push_back(f);
  }
  reader.stop();
  const Command quit{'q'};
  WriteAll(control[1], &quit, sizeof quit);
  ::close(control[1]);
  waitpid(feeder, nullptr, 0);
  munmap(stamps, sizeof(Stamps));
  return out;
}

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

void PrintRow(const char* reader, const char* name, const Figures& f) {
  std::printf("  %-9s %-6s %8.1f MB/s %6.0f B/read %8.3f ms CPU/MB %7.2f us CPU/piece %5.2f wakes/piece  p50 %7.1f us  p99 %7.1f us\n",
              name, reader, f.mbPerS, f.bytesPerRead, f.cpuMsPerMb, f.cpuUsPerResponse, f.wakesPerPiece, f.p50Us, f.p99Us);
}

}  // namespace

int main(int argc, char** argv) {
  const int blocks = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int burst = argc > 2 ? std::atoi(argv[2]) : 200000;
  const int pings = argc > 3 ? std::atoi(argv[3]) : 2000;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
  const double pacedSeconds = argc > 5 ? std::atof(argv[5]) : 3.0;
  if (blocks < 1 || burst < 1 || pings < 1 || rounds < 1 || !(pacedSeconds > 0)) {
    std::fprintf(stderr, "usage: port_read_bench [blocks] [burst] [pings] [rounds] [paced seconds], all above 0\n");
    return 2;
  }
  auto pacedBytes = [&](double bytesPerSecond) { return static_cast<std::uint32_t>(bytesPerSecond * pacedSeconds); };
  const double slow = bench::ByteRate(115200), fast = bench::ByteRate(921600);
  const std::uint32_t gapped = std::max<std::uint32_t>(5, static_cast<std::uint32_t>(pacedSeconds * 10));
  auto pieces = [](std::size_t bytes) { return (bytes + kPieceBytes - 1) / kPieceBytes; };
  std::vector<Case> cases = {
      {"flat", {'D', static_cast<std::uint32_t>(blocks)}, blocks * kBlockBytes, static_cast<std::size_t>(blocks), 0},
      {"burst", {'S', static_cast<std::uint32_t>(burst)}, burst * kSmallBytes, static_cast<std::size_t>(burst), 0},
      {"ping", {'P', 1}, kSmallBytes, 1, kSmallBytes, pings},
      {"64B@115k", {'L', pacedBytes(slow), slow}, pacedBytes(slow), pieces(pacedBytes(slow)), kPieceBytes},
      {"64B@921k", {'L', pacedBytes(fast), fast}, pacedBytes(fast), pieces(pacedBytes(fast)), kPieceBytes},
      {"gapped", {'G', gapped, 0, 100}, gapped * kBlockBytes, gapped, kBlockBytes},
  };
  if (argc > 6) {
    const std::string wanted = std::string(",") + argv[6] + ",";
    std::erase_if(cases, [&](const Case& c) { return wanted.find(std::string(",") + c.name + ",") == std::string::npos; });
    if (cases.empty()) {
      std::fprintf(stderr, "no such case: %s\n", argv[6]);
      return 2;
    }
  }
  std::printf("flat: %d blocks (%.1f MB); burst: %d responses; ping: %d; paced: %.1f s each; gapped: %u blocks 100 ms apart\n",
              blocks, blocks * static_cast<double>(kBlockBytes) / 1e6, burst, pings, pacedSeconds, gapped);

  CPortIO_Com port;
  Reader viaPort{"port",
                 [&](const char* path, Sink& sink) {
                   if (!port.Open(path) ||
                       !port.SetRxHandler(
                           [](CPortIO* p, void* user) -> int {
                             static char buffer[kReadBytes];
                             const int n = p->Read(buffer, sizeof buffer);
                             static_cast<Sink*>(user)->Take(buffer, static_cast<std::size_t>(n));
                             return 0;
                           },
                           &sink, nullptr, nullptr)) {
                     std::fprintf(stderr, "port: cannot open %s (%u)\n", path, GetLastError());
                     std::exit(1);
                   }
                 },
                 [&] { port.Close(); }};

  int plainFd = -1;
  int stopPipe[2] = {-1, -1};
  std::thread plain;
  Reader viaPlain{"plain",
                  [&](const char* path, Sink& sink) {
                    plainFd = OpenRawSlave(path);
                    if (pipe(stopPipe) != 0) std::exit(1);
                    plain = std::thread([&sink, fd = plainFd, stop = stopPipe[0]] {
                      static char buffer[kReadBytes];
                      for (;;) {
                        pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
                        if (::poll(fds, 2, -1) < 0) continue;
                        if (fds[1].revents) return;
                        const ssize_t n = ::read(fd, buffer, sizeof buffer);
                        if (n > 0) sink.Take(buffer, static_cast<std::size_t>(n));
                      }
                    });
                  },
                  [&] {
                    WriteAll(stopPipe[1], "x", 1);
                    plain.join();
                    ::close(plainFd);
                    ::close(stopPipe[0]);
                    ::close(stopPipe[1]);
                  }};

  // The readers take turns, the first one changing every round; medians are
  // reported, since a 2-core machine's other work moves single figures a lot.
  std::vector<std::vector<Figures>> portRuns, plainRuns;
  for (int round = 0; round < rounds; ++round) {
    const bool portFirst = round % 2 == 0;
    std::printf("round %d (%s first)\n", round + 1, portFirst ? "port" : "plain");
    for (Reader* r : portFirst ? std::vector<Reader*>{&viaPort, &viaPlain} : std::vector<Reader*>{&viaPlain, &viaPort}) {
      const std::vector<Figures> figures = Measure(*r, cases);
      for (std::size_t i = 0; i < cases.size(); ++i) PrintRow(r->name, cases[i].name, figures[i]);
      (r == &viaPort ? portRuns : plainRuns).push_back(figures);
    }
  }
  auto median = [](const std::vector<std::vector<Figures>>& runs, std::size_t c, double Figures::*field) {
    std::vector<double> v;
    for (const auto& run : runs) v.push_back(run[c].*field);
    return bench::Median(v);
  };
  std::printf("medians over %d rounds:\n", rounds);
  for (std::size_t c = 0; c < cases.size(); ++c) {
    Figures p, q;
    for (double Figures::*field : {&Figures::mbPerS, &Figures::bytesPerRead, &Figures::cpuMsPerMb, &Figures::cpuUsPerResponse,
                                   &Figures::wakesPerPiece, &Figures::p50Us, &Figures::p99Us}) {
      p.*field = median(portRuns, c, field);
      q.*field = median(plainRuns, c, field);
    }
    // The two readers of one round ran back to back on the same machine: the
    // middle of the rounds' own ratios is the pairing that load moves least.
    std::vector<double> ratios, p50s;
    for (std::size_t r = 0; r < portRuns.size(); ++r) {
      ratios.push_back(portRuns[r][c].cpuMsPerMb / plainRuns[r][c].cpuMsPerMb);
      p50s.push_back(portRuns[r][c].p50Us - plainRuns[r][c].p50Us);
    }
    PrintRow("port", cases[c].name, p);
    PrintRow("plain", cases[c].name, q);
    std::printf("  %-9s port/plain CPU %.2f (rounds' own: median %.2f); wake p50 %+.1f us (rounds' own: %+.1f us), p99 %+.1f us\n",
                cases[c].name, p.cpuMsPerMb / q.cpuMsPerMb, bench::Median(ratios), p.p50Us - q.p50Us, bench::Median(p50s),
                p.p99Us - q.p99Us);
  }
  return 0;
}
