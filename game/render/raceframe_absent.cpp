// What the race frame draws that is not built yet: cars, track passes,
// marks, shadows, objects, lights, effects, pit actions and the
// second-share services answer from this table (every call journaled,
// arguments as text, queries neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/light.h"
#include "game/render/pitcrew.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"PitActionIsActive", ABSENT_FREE, "PitAction"},
    {"PitActionDraw", ABSENT_FREE, "PitAction"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);

}  // namespace

u8 PitActionIsActive() { return u8(g_absent.Call("PitActionIsActive")); }
void PitActionDraw() { g_absent.Call("PitActionDraw"); }
