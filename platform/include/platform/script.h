// Scripted input: a timeline keyed by retrace, for tests and `veltra --script`.
//
//   # comment
//   120 reset down
//   125 reset up
//   30 pad 0 A down
//
// A line is <retrace> <device> <args...>; words are separated by blanks and
// '#' starts a comment. Devices register by name; each checks its arguments
// when the script loads, so a bad line is reported with its number, and
// applies them on the interrupt dispatcher at the start of the retrace, before
// the pre-retrace callback. Lines of the same retrace run in file order; a
// line whose retrace has passed runs at the next one.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

struct PlatScriptDevice {
  // Returns false and a message in *error when the words are not valid.
  bool (*check)(const std::vector<std::string>& args, std::string* error);
  // Carries a checked line out (interrupt context).
  void (*apply)(const std::vector<std::string>& args);
};

struct PlatScriptLine {
  u32 retrace;
  u32 lineNumber;
  std::string device;
  std::vector<std::string> args;
};

// Registers (or replaces) a device; "reset" (down | up) is built in.
void PlatScriptRegisterDevice(const char* name, const PlatScriptDevice& device);
// Parses a whole script against the registered devices. On failure returns
// false with "line N: ..." in *error and leaves *out empty.
bool PlatScriptParse(std::string_view text, std::vector<PlatScriptLine>* out, std::string* error);
// Parses and installs a script (replacing any other); false as for Parse.
bool PlatScriptLoad(std::string_view text, std::string* error);
bool PlatScriptLoadFile(const char* path, std::string* error);
// Whether a script file can be opened for reading, before it is read; false
// with the reason PlatScriptLoadFile would give.
bool PlatScriptCheckFile(const char* path, std::string* error);
void PlatScriptClear();
// Runs the installed lines due at this retrace (called by the video interface).
void PlatScriptRunRetrace(u32 retrace);
// Lines not yet run.
u32 PlatScriptPending();
// The script line number of the line being applied (inside a device's
// apply); 0 outside.
u32 PlatScriptCurrentLine();
