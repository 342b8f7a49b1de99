// The sound families the race sound manager calls that are not built yet
// answer from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsndgame.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSpeechUpdate", ABSENT_FREE, "NSpeech"},
    {"NSpeechShouldDuck", ABSENT_FREE, "NSpeech"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSpeechUpdate() { g_absent.Call("NSpeechUpdate"); }
u8 NSpeechShouldDuck() { return u8(g_absent.Call("NSpeechShouldDuck")); }
