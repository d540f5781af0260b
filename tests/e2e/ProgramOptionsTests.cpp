// The program's options as a shell meets them: --help and --version answer
// without a display, and anything else is refused with exit code 2.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Outcome {
  int exitCode;
  std::string out;
};

// Runs tessaly with no display at all, its standard error joined to its output.
Outcome Tessaly(const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" TESSALY_PROGRAM "' " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  Outcome run{-1, {}};
  if (!pipe) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ProgramOptions, AnswerWithoutADisplayAndRefuseTheUnknown) {
  const struct {
    const char* arguments;
    int exitCode;
    const char* says;
  } cases[] = {
      {"--version", 0, "tessaly 1.0.0.1"},
      {"--help", 0, "usage: tessaly [FILE]"},
      {"--bogus", 2, "unknown option --bogus"},
      {"a.spe b.spe", 2, "one file at a time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome run = Tessaly(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
}

}  // namespace
