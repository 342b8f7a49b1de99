// Race audio is not built yet: the sounds and speech race logic asks for
// answer from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"NSndPitAmbienceInit", ABSENT_FREE, "NSndPit"},
};
AbsentTableC g_absent(11, "Race audio", "game/audio", kCalls);
}  // namespace

void NSndPitAmbienceInit() { g_absent.Call("NSndPitAmbienceInit"); }
