// Race audio is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSpeechInit", ABSENT_INIT, "Speech"},
    {"NSpeechShutdown", ABSENT_SHUTDOWN, "Speech"},
    {"NSpeechRaceInit", ABSENT_FREE, "Speech"},
    {"NSpeechStopPlaying", ABSENT_FREE, "Speech"},
    {"NSpeechPause", ABSENT_FREE, "Speech"},
    {"NSpeechResume", ABSENT_FREE, "Speech"},
    {"NSpeechPlayCrashOccurred", ABSENT_FREE, "Speech"},
    {"NSpeechPlayPaceCar", ABSENT_FREE, "Speech"},
    {"NSpeechSetVoices", ABSENT_FREE, "Speech"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSpeechInit() { g_absent.Call("NSpeechInit"); }
void NSpeechShutdown() { g_absent.Call("NSpeechShutdown"); }
void NSpeechRaceInit() { g_absent.Call("NSpeechRaceInit"); }
void NSpeechStopPlaying() { g_absent.Call("NSpeechStopPlaying"); }
void NSpeechPause() { g_absent.Call("NSpeechPause"); }
void NSpeechResume() { g_absent.Call("NSpeechResume"); }
void NSpeechPlayCrashOccurred(Car_t*, s32) { g_absent.Call("NSpeechPlayCrashOccurred"); }
void NSpeechPlayPaceCar(s32 line, s32 player) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d", int(line), int(player));
  g_absent.CallArg("NSpeechPlayPaceCar", arg);
}
void NSpeechSetVoices(u8 announcer, u8 spotter, u8 crew, u8 extra) {
  char arg[24];
  std::snprintf(arg, sizeof arg, "%d %d %d %d", int(announcer), int(spotter), int(crew), int(extra));
  g_absent.CallArg("NSpeechSetVoices", arg);
}
