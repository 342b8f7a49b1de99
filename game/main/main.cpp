// veltra: runs the game.
#include <cstdio>
#include <string>

#include "game/flow/gsmain.h"

#ifndef VELTRA_DEFAULT_DISC
#define VELTRA_DEFAULT_DISC "disc"
#endif

int main(int argc, char** argv) {
  VeltraOptionsT options;
  std::string error;
  if (!VeltraParseOptions(argc, argv, VELTRA_DEFAULT_DISC, &options, &error)) {
    std::fprintf(stderr, "veltra: %s\nusage: veltra [--disc DIR] [--frames N] [--virtual] [--script FILE] [--dump DIR] [--window]\n",
                 error.c_str());
    return 2;
  }
  return VeltraRun(options, stdout);
}
