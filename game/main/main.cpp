// veltra: runs the game.
#include <cstdio>
#include <string>

#include "game/flow/gsmain.h"

#ifndef VELTRA_DEFAULT_DISC
#define VELTRA_DEFAULT_DISC "disc"
#endif

// Parses the command line and hands the options to VeltraRun, whose result becomes the exit code;
// a rejected command line prints the error and the usage to stderr and exits with 2.
int main(int argc, char** argv) {
  VeltraOptionsT options;
  std::string error;
  if (!VeltraParseOptions(argc, argv, VELTRA_DEFAULT_DISC, &options, &error)) {
    std::fprintf(stderr, "veltra: %s\n%s(veltra --help lists every option)\n", error.c_str(), VeltraUsage().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(VeltraHelp().c_str(), stdout);
    return 0;
  }
  return VeltraRun(options, stdout);
}
