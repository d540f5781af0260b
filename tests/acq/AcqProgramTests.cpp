// tessaly-acq as the operator's scripts meet it: a separate process against
// the simulator over a real pty, its output read through pipes and its end
// waited for on a pidfd. Every wait is on a descriptor with a generous
// deadline, so a loaded machine only makes the tests slower.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/AcqProcess.h"
#include "acq/JsonCheck.h"
#include "spectrum/Spectrum.h"
#include "support/SimProcess.h"

namespace fs = std::filesystem;

namespace {

// The exit codes as the help text and the man page promise them.
constexpr int kDone = 0, kUsage = 2, kOpen = 3, kLineLost = 4, kStartError = 5, kStopError = 6, kClearError = 7, kUnknown = 8,
              kTimeout = 11, kStopped = 14, kInterrupted = 130;

bool AllOf(const std::string& text, std::size_t from, std::size_t count, const char* set) {
  return text.size() >= from + count && text.find_first_not_of(set, from) >= from + count;
}

// snapshot-NNNN-YYYYMMDDTHHMMSSZ.spe, and its NNNN.
bool SnapshotName(const std::string& name, int* index) {
  const char* digits = "0123456789";
  if (name.size() != 34 || name.rfind("snapshot-", 0) != 0 || !AllOf(name, 9, 4, digits) || name[13] != '-' ||
      !AllOf(name, 14, 8, digits) || name[22] != 'T' || !AllOf(name, 23, 6, digits) || name.substr(29) != "Z.spe")
    return false;
  *index = std::stoi(name.substr(9, 4));
  return true;
}

// A redrawn bar: a carriage return, 30 cells of '#' then '.', the counts.
bool HasProgressBar(const std::string& text) {
  for (std::size_t at = text.find("\r["); at != std::string::npos; at = text.find("\r[", at + 1)) {
    const std::size_t cells = at + 2, filled = text.find_first_not_of('#', cells);
    if (filled <= cells + 30 && AllOf(text, filled, cells + 30 - filled, ".") && text.compare(cells + 30, 2, "] ") == 0 &&
        AllOf(text, cells + 32, 1, "0123456789"))
      return true;
  }
  return false;
}

class AcqProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = fs::temp_directory_path().string() + "/tessaly-acq-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    m_dir = dir;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static Spectrum Load(const std::string& path) {
    Spectrum spectrum;
    std::string error;
    EXPECT_TRUE(LoadSpectrum(path, &spectrum, &error)) << error;
    return spectrum;
  }

  std::vector<std::string> Snapshots() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path("snaps"))) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string m_dir;
};

// A run to its preset in each format, chosen by extension or by --format;
// what is read back holds the preset exactly and the run's times. Every
// line of --json is one JSON object naming its event, from started to done.
TEST_F(AcqProgram, RunToPresetSavesEachFormatWithItsTotal) {
  struct Case {
    const char* file;
    std::vector<std::string> extra;
  };
  const Case cases[] = {
      {"run.spe", {}}, {"run.n42", {}}, {"run.csv", {}}, {"run.dat", {"--format", "n42"}}, {"noext", {}},
  };
  SimProcess sim({"--seed", "7", "--rate", "200000"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {"--port", sim.SlavePath(), "--clear", "--preset", "50000",
                                     "--out", Path(c.file), "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    AcqProcess acq(TESSALY_ACQ, args);
    ASSERT_EQ(acq.WaitForExit(), kDone) << acq.Stderr();
    const Spectrum spectrum = Load(Path(c.file));
    EXPECT_EQ(spectrum.counts.size(), 8192u);
    EXPECT_EQ(spectrum.Total(), 50000);
    if (std::string(c.file) != "run.csv") {  // CSV holds the counts only
      EXPECT_TRUE(spectrum.startTime.has_value());
      ASSERT_TRUE(spectrum.realTime.has_value());
      EXPECT_GT(*spectrum.realTime, 0.0);
    }
    const std::vector<std::string> lines = Lines(acq.Stdout());
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) {
      EXPECT_TRUE(IsJsonObject(line)) << line;
      EXPECT_NE(line.find("\"event\":"), std::string::npos) << line;
    }
    EXPECT_NE(lines.front().find("\"event\":\"started\""), std::string::npos);
    EXPECT_NE(lines.back().find("\"event\":\"done\""), std::string::npos);
    EXPECT_NE(lines.back().find("\"counts\":50000"), std::string::npos);
    EXPECT_TRUE(acq.Stderr().empty()) << acq.Stderr();
  }
  // Saved whole or not at all: no temporary file is left beside them.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir)) ++files;
  EXPECT_EQ(files, std::size(cases));
}

// A run of a few seconds at a low rate leaves numbered, timestamped
// snapshots, each a whole spectrum of what had been counted by then.
TEST_F(AcqProgram, SnapshotsAreTakenWhileCounting) {
  fs::create_directory(Path("snaps"));
  SimProcess sim({"--seed", "3", "--rate", "1000"});
  AcqProcess acq(TESSALY_ACQ, {"--port", sim.SlavePath(), "--clear", "--preset", "3500", "--out", Path("run.spe"), "--every", "1",
                  "--out-dir", Path("snaps"), "--json"});
  ASSERT_EQ(acq.WaitForExit(), kDone) << acq.Stderr();
  const std::vector<std::string> snaps = Snapshots();
  ASSERT_GE(snaps.size(), 2u);
  std::int64_t last = 0;
  for (std::size_t i = 0; i < snaps.size(); ++i) {
    const std::string file = fs::path(snaps[i]).filename().string();
    int index = 0;
    ASSERT_TRUE(SnapshotName(file, &index)) << file;
    EXPECT_EQ(index, static_cast<int>(i + 1));
    const std::int64_t total = Load(snaps[i]).Total();
    EXPECT_GE(total, last);
    EXPECT_LE(total, 3500);
    last = total;
    EXPECT_NE(acq.Stdout().find("\"file\":\"" + snaps[i] + "\""), std::string::npos) << file;
  }
  EXPECT_EQ(Load(Path("run.spe")).Total(), 3500);
}

// SIGINT while counting stops the instrument, reads and saves what was
// counted (the file says it was stopped) and ends with its own code.
TEST_F(AcqProgram, SignalStopsReadsAndSaves) {
  for (const int signo : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signo));
    SimProcess sim({"--seed", "5", "--rate", "1000"});
    const std::string out = Path(std::string("stopped-") + std::to_string(signo) + ".spe");
    AcqProcess acq(TESSALY_ACQ, {"--port", sim.SlavePath(), "--clear", "--preset", "0", "--out", out, "--json"});
    acq.WaitForLine("\"event\":\"started\"");
    ASSERT_EQ(kill(acq.Pid(), signo), 0);
    ASSERT_EQ(acq.WaitForExit(), kStopped) << acq.Stderr();
    const Spectrum spectrum = Load(out);
    EXPECT_NE(spectrum.title.find("stopped"), std::string::npos) << spectrum.title;
    EXPECT_NE(acq.Stdout().find("\"stopped\":true"), std::string::npos);
  }
}

// An instrument that refuses the Stop a signal sends: told as the dialog
// would box it, with its code, and nothing is saved.
TEST_F(AcqProgram, RefusedStopIsTold) {
  SimProcess sim({"--seed", "5", "--rate", "1000", "--stop-status", "-1"});
  AcqProcess acq(TESSALY_ACQ, {"--port", sim.SlavePath(), "--preset", "0", "--out", Path("run.spe"), "--json"});
  acq.WaitForLine("\"event\":\"started\"");
  ASSERT_EQ(kill(acq.Pid(), SIGINT), 0);
  EXPECT_EQ(acq.WaitForExit(), kStopError) << acq.Stderr();
  EXPECT_NE(acq.Stderr().find("tessaly-acq: Stop Error"), std::string::npos) << acq.Stderr();
  EXPECT_FALSE(fs::exists(Path("run.spe")));
}

// A second SIGINT while the first is being served ends the program at once:
// the simulator is frozen, so the Stop can never be answered meanwhile.
TEST_F(AcqProgram, SecondInterruptEndsAtOnceWithoutSaving) {
  SimProcess sim({"--seed", "5", "--rate", "1000"});
  AcqProcess acq(TESSALY_ACQ, {"--port", sim.SlavePath(), "--preset", "0", "--out", Path("never.spe"), "--json"});
  acq.WaitForLine("\"event\":\"started\"");
  ASSERT_EQ(kill(sim.Pid(), SIGSTOP), 0);
  ASSERT_EQ(kill(acq.Pid(), SIGINT), 0);
  acq.WaitForLine("\"event\":\"stopping\"");
  ASSERT_EQ(kill(acq.Pid(), SIGINT), 0);
  const int code = acq.WaitForExit();
  kill(sim.Pid(), SIGCONT);
  EXPECT_EQ(code, kInterrupted) << acq.Stderr();
  EXPECT_FALSE(fs::exists(Path("never.spe")));
  EXPECT_NE(acq.Stderr().find("nothing saved"), std::string::npos) << acq.Stderr();
}

// The instrument's line going away mid-run is told and ends the run with
// its code; the snapshot taken before stays on disk, whole.
TEST_F(AcqProgram, LostLineIsToldAndTheSnapshotStays) {
  fs::create_directory(Path("snaps"));
  SimProcess sim({"--seed", "9", "--rate", "1000"});
  AcqProcess acq(TESSALY_ACQ, {"--port", sim.SlavePath(), "--preset", "0", "--out", Path("run.spe"), "--every", "1", "--out-dir",
                  Path("snaps"), "--json"});
  acq.WaitForLine("\"event\":\"snapshot\"");
  ASSERT_EQ(kill(sim.Pid(), SIGKILL), 0);
  sim.WaitForExit();
  EXPECT_EQ(acq.WaitForExit(), kLineLost) << acq.Stderr();
  EXPECT_NE(acq.Stderr().find("Instrument connection lost"), std::string::npos) << acq.Stderr();
  EXPECT_FALSE(fs::exists(Path("run.spe")));
  const std::vector<std::string> snaps = Snapshots();
  ASSERT_GE(snaps.size(), 1u);
  EXPECT_EQ(Load(snaps.front()).counts.size(), 8192u);
  // The error event is JSON too, and carries the code the process ends with.
  const std::string error = acq.WaitForLine("\"event\":\"error\"");
  EXPECT_TRUE(IsJsonObject(error)) << error;
  EXPECT_NE(error.find("\"exit_code\":4"), std::string::npos) << error;
}

// How each kind of failure ends: the code, a clear line on stderr, and no
// spectrum file.
TEST_F(AcqProgram, FailuresEndWithTheirCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> sim;  // empty: no simulator
    std::vector<std::string> acq;  // the port and --out are added
    int code;
    const char* told;
  };
  const Case cases[] = {
      {"refused Start", {"--start-status", "1"}, {"--preset", "100"}, kStartError, "Start Error"},
      {"refused Clear", {"--clear-status", "2"}, {"--clear", "--preset", "100"}, kClearError, "Clear Error"},
      {"unknown answer to the query", {"--unknown-code", "42", "--rate", "10"}, {"--preset", "0", "--json"}, kUnknown,
       "Unknow command (code 42)"},
      {"End DAQ too late", {"--rate", "10"}, {"--preset", "1000000", "--timeout", "1"}, kTimeout, "End DAQ did not come"},
      {"no such line", {}, {"--preset", "100"}, kOpen, "cannot open the line"},
      {"a value that is not a count", {}, {"--preset", "-5"}, kUsage, "--preset"},
      {"an unknown format", {}, {"--format", "xml"}, kUsage, "--format"},
      {"snapshots with nowhere to go", {}, {"--every", "1"}, kUsage, "--out-dir"},
      {"an unknown option", {}, {"--fast"}, kUsage, "unknown option --fast"},
      {"a missing value", {}, {"--preset"}, kUsage, "--preset: a value is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<SimProcess> sim;
    std::string port = Path("no-such-line");
    if (!c.sim.empty()) {
      sim = std::make_unique<SimProcess>(c.sim);
      port = sim->SlavePath();
    }
    std::vector<std::string> args = {"--port", port, "--out", Path("out.spe")};
    args.insert(args.end(), c.acq.begin(), c.acq.end());
    AcqProcess acq(TESSALY_ACQ, args);
    EXPECT_EQ(acq.WaitForExit(), c.code) << acq.Stderr();
    EXPECT_NE(acq.Stderr().find(c.told), std::string::npos) << acq.Stderr();
    EXPECT_EQ(acq.Stderr().rfind("tessaly-acq: ", 0), 0u) << acq.Stderr();
    EXPECT_FALSE(fs::exists(Path("out.spe")));
  }
}

// On a terminal, a progress bar on stderr, redrawn in place from the
// instrument's counts; --quiet keeps the terminal silent.
TEST_F(AcqProgram, ProgressBarOnATerminalOnly) {
  SimProcess sim({"--seed", "2", "--rate", "1000"});
  {
    AcqProcess acq(TESSALY_ACQ, {"--port", sim.SlavePath(), "--clear", "--preset", "3500", "--out", Path("bar.spe")},
                   AcqProcess::ErrorOutput::Terminal);
    ASSERT_EQ(acq.WaitForExit(), kDone) << acq.Stderr();
    EXPECT_TRUE(HasProgressBar(acq.Stderr())) << acq.Stderr();
    EXPECT_NE(acq.Stderr().find("%"), std::string::npos) << acq.Stderr();
    EXPECT_NE(acq.Stderr().find("/s "), std::string::npos) << acq.Stderr();
    EXPECT_NE(acq.Stderr().find(" s left"), std::string::npos) << acq.Stderr();
    EXPECT_NE(acq.Stderr().find("saved 3500 counts to"), std::string::npos) << acq.Stderr();
    EXPECT_TRUE(acq.Stdout().empty());
  }
  AcqProcess quiet(TESSALY_ACQ,
                   {"--port", sim.SlavePath(), "--clear", "--preset", "2500", "--out", Path("quiet.spe"), "--quiet"},
                   AcqProcess::ErrorOutput::Terminal);
  ASSERT_EQ(quiet.WaitForExit(), kDone) << quiet.Stderr();
  EXPECT_TRUE(quiet.Stderr().empty()) << quiet.Stderr();
  EXPECT_TRUE(quiet.Stdout().empty());
  EXPECT_EQ(Load(Path("quiet.spe")).Total(), 2500);
}

// An answer that the line breaks off: this test plays the instrument on a
// pty of its own, acknowledges Start, sends half a header and then nothing
// until the program's second query; the pause is far beyond the quiet gap.
TEST_F(AcqProgram, BrokenAnswerIsToldAsIncomplete) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  char name[64];
  ASSERT_EQ(grantpt(master) | unlockpt(master) | ptsname_r(master, name, sizeof name), 0);
  // Held open so that the master never reads as hung up before the program opens the line.
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(slave, 0);
  AcqProcess acq(TESSALY_ACQ, {"--port", name, "--preset", "0", "--out", Path("run.spe"), "--json"});
  // The next command of the program, read whole with a generous deadline.
  auto command = [&]() {
    std::int32_t record[2] = {-1, -1};
    std::size_t got = 0;
    while (got < sizeof record) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, 60000) != 1) break;
      const ssize_t n = read(master, reinterpret_cast<char*>(record) + got, sizeof record - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    return record[0];
  };
  auto send = [&](const void* bytes, std::size_t size) {
    ASSERT_EQ(write(master, bytes, size), static_cast<ssize_t>(size));
  };
  ASSERT_EQ(command(), 1);  // Start
  const std::int32_t started[2] = {5, 0};
  send(started, sizeof started);
  send("\x0a\x00", 2);  // half the header of a query's answer
  ASSERT_EQ(command(), 9);
  ASSERT_EQ(command(), 9);
  const std::int32_t value[2] = {10, 0};
  send(value, sizeof value);
  EXPECT_EQ(acq.WaitForExit(), 9) << acq.Stderr();
  EXPECT_NE(acq.Stderr().find("Incomplete answer from the instrument"), std::string::npos) << acq.Stderr();
  close(slave);
  close(master);
}

// The help text and the man page list every exit code the program uses.
TEST_F(AcqProgram, HelpAndManPageListTheExitCodes) {
  AcqProcess acq(TESSALY_ACQ, {"--help"});
  ASSERT_EQ(acq.WaitForExit(), kDone);
  std::ifstream man(TESSALY_ACQ_MAN);
  std::stringstream page;
  page << man.rdbuf();
  for (const int code : {kDone, kUsage, kOpen, kLineLost, kStartError, kStopError, kClearError, kUnknown, 9, 10, kTimeout, 12,
                         13, kStopped, kInterrupted}) {
    bool listed = false;
    const std::string entry = std::to_string(code) + "  ";
    for (const std::string& line : Lines(acq.Stdout())) {
      const std::size_t at = line.find_first_not_of(' ');
      listed = listed || (at != std::string::npos && line.compare(at, entry.size(), entry) == 0);
    }
    EXPECT_TRUE(listed) << code;
    EXPECT_NE(page.str().find(".B " + std::to_string(code) + "\n"), std::string::npos) << code;
  }
}

}  // namespace
