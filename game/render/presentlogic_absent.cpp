// Race presentation is not built yet: what race logic asks of it answers
// from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/render/anim.h"
#include "game/modes/racemodes.h"
#include "game/render/effects.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"PrologueStartLights", ABSENT_FREE, "StartLights"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

// The start lights: 0 red, 1 green.
void PrologueStartLights(u8 green) { g_absent.CallArg("PrologueStartLights", green ? "1" : "0"); }
