// Renders timed sound-library lines on the host voice engine in the virtual
// clock into a WAV file: the audible path of banks and patches until the
// engine's sound facade plays them. One line a step, `#` comments:
//
//   MS bank NAME FILE [async]             register a bank file (relative to
//                                         the script's folder)
//   MS patch SOUND BANK INDEX [key K] [vel V] [vol V] [pan AZ]
//   MS stop SOUND | vol SOUND V | pitch SOUND MULT | pan SOUND AZIMUTH
//   MS stream NAME FILE [hold MS]         queue a stream file (sndstream) on
//                                         the stream NAME (made on first use)
//   MS sfade NAME V MS | stime NAME MULT | slow NAME HZ | shigh NAME HZ
//   MS saz NAME DEGREES | spurge NAME     stream controls
//   MS aems FILE                          load an event-module bank (aemsbank)
//   MS class NAME CLASS [WORD ...]        create a race class instance (by
//                                         its name) with member words
//   MS member NAME [WORD ...] | release NAME
//   MS end                                render up to this time
//
// Times are milliseconds from the start, in order; without an end line the
// render runs one second past the last line.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace sndrender {

struct Options {
  u32 channels = 2;  // output: 1, 2 or 4
};

// Renders the script to the WAV file at out; false with "line N: reason".
// Each line's outcome (a handle or an error code) goes to log when given.
bool Render(const std::string& script, const std::string& dir, const std::string& out, const Options& options,
            std::vector<std::string>* log, std::string* error);

}  // namespace sndrender
