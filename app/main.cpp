// tessaly: the program.
#include <cstdio>

#include "app/CommandLine.h"
#include "app/TessalyApp.h"

CTessalyApp theApp;

int main(int argc, char** argv) {
  // Read before the window system starts, so that --help works without a
  // display; the window system sees the program's name only.
  const CommandLine line = ParseCommandLine(argc, argv, stdout, stderr);
  if (line.action == CommandLine::Action::Exit) return line.exitCode;
  theApp.m_strFileToOpen = line.file;
  char* programOnly[] = {argv[0], nullptr};
  int one = 1;
  return AfxWinMain(one, programOnly);
}
