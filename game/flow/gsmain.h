// The program's outermost control: start-up, the per-frame main loop, the
// orderly stop of every flow group and the engine shutdown.
#pragma once
#include <cstdio>
#include <string>

#include "platform/axsink.h"
#include "platform/types.h"
#include "platform/vipresent.h"

// Exit flags of the main loop: leave the loop; after shutdown, return to the
// console's menu.
extern u8 bExitGame;
extern u8 bGoToMemoryManager;

// Ends the main loop after the current frame; goToMenu 1 resets into the
// console's menu after shutdown.
void QuitVeltra(unsigned char goToMenu);
// Marks the run as failed (the disc's data cannot race): it goes on, and
// ends with exit code 1 after its orderly shutdown.
void VeltraNoteFailure();

struct VeltraOptionsT {
  std::string disc;
  s64 frames = -1;  // stop after this many frames; -1 runs until asked to quit
  bool virtualClock = false;
  std::string script;
  std::string cardA;  // card image of slot A (--card-a)
  std::string cardB;  // card image of slot B (--card-b)
  bool help = false;  // --help or -h: print the help, run nothing
  PlatVideoOptions video;  // --dump DIR, --window
  PlatAudioOptions audio;  // --wav FILE
  u32 seed = 0;            // --seed N: added to every seed taken from the clock
  std::string results;     // --results FILE: each race's results as JSON
  bool marketing = false;  // --marketing: races are recorded for the capture mode
  bool verbose = false;    // --verbose: the start-up listing names every absent function
  // Called at the start of every frame, before the flow groups run (tests
  // drive stages the absent subsystems would move).
  void (*frameHook)(s64 frame) = nullptr;
};

// The usage line, and the help: the usage and a line for every option.
std::string VeltraUsage();
std::string VeltraHelp();

// Parses the command line. On a bad command line returns false with a message
// for the user in *error.
bool VeltraParseOptions(int argc, char** argv, const char* defaultDisc, VeltraOptionsT* out, std::string* error);

// Applies the options, runs start-up, the main loop and shutdown, logging to
// log. Returns the program's exit code: 0 after an orderly shutdown (also when
// the window's close asked for it), 1 when the disc's data cannot run the game
// or a race (VeltraNoteFailure), 130 or 143 after an orderly shutdown that
// SIGINT or SIGTERM asked for, 2 when an option cannot be honoured.
int VeltraRun(const VeltraOptionsT& options, std::FILE* log);
