// The program's command line: a file to show, --help and --version, and
// nothing else taken silently.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

struct Parsed {
  CommandLine line;
  std::string out, err;
};

// Program name first and a null pointer last, laid out as main's argv. Each pointer refers into
// `arguments`, which outlives the call.
Parsed Parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "tessaly");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* outText = nullptr;
  char* errText = nullptr;
  std::size_t outSize = 0, errSize = 0;
  std::FILE* out = open_memstream(&outText, &outSize);
  std::FILE* err = open_memstream(&errText, &errSize);
  // The streams must be closed before reading, because fclose flushes them and sets outText,
  // errText and their sizes.
  Parsed parsed{ParseCommandLine(static_cast<int>(arguments.size()), argv.data(), out, err), {}, {}};
  std::fclose(out);
  std::fclose(err);
  parsed.out.assign(outText, outSize);
  parsed.err.assign(errText, errSize);
  std::free(outText);
  std::free(errText);
  return parsed;
}

TEST(CommandLine, TakesAFileHelpAndVersionAndRefusesTheRest) {
  using Action = CommandLine::Action;
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    int exitCode;
    // An empty piece is found in any text, so "" places no demand on that stream.
    std::string file, out, err;  // out and err: a piece the text must hold
  };
  const Case cases[] = {
      {{}, Action::Run, 0, "", "", ""},
      {{"run.spe"}, Action::Run, 0, "run.spe", "", ""},
      {{"--", "-odd name.spe"}, Action::Run, 0, "-odd name.spe", "", ""},
      {{"--help"}, Action::Exit, 0, "", "usage: tessaly [FILE]", ""},
      {{"-h", "run.spe"}, Action::Exit, 0, "", "usage:", ""},
      {{"--version"}, Action::Exit, 0, "", "tessaly 1.0.0.1", ""},
      {{"-V"}, Action::Exit, 0, "", "tessaly 1.0.0.1", ""},
      {{"--platform", "offscreen"}, Action::Exit, 2, "", "", "unknown option --platform"},
      {{"-x"}, Action::Exit, 2, "", "", "unknown option"},
      {{"--helpme"}, Action::Exit, 2, "", "", "unknown option"},
      {{"a.spe", "b.spe"}, Action::Exit, 2, "", "", "one file at a time"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.arguments) joined += " " + a;
    SCOPED_TRACE("tessaly" + joined);
    const Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.line.action, c.action);
    EXPECT_EQ(parsed.line.exitCode, c.exitCode);
    EXPECT_EQ(parsed.line.file, c.file);
    EXPECT_NE(parsed.out.find(c.out), std::string::npos) << parsed.out;
    EXPECT_NE(parsed.err.find(c.err), std::string::npos) << parsed.err;
    // Usage mistakes exit with 2 and must write nothing to standard output.
    if (c.exitCode == 2) {
      EXPECT_TRUE(parsed.out.empty()) << "mistakes go to the error stream";
    }
  }
}

}  // namespace
