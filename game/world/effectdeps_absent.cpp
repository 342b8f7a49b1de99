// What the car effects and hanging parts ask of race presentation and the
// car renderer before they are built: skid-mark flags and the car's
// view matrix. Per-tick calls are listed but not journaled, as they would
// flood the journal.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/render/effects.h"

namespace {
constexpr AbsentCallT kRenderCalls[] = {
    {"GetTireSkiddingFlags", ABSENT_FREE, "Skid"},
};
AbsentTableC g_render(8, "Race presentation", "game/render", kRenderCalls);
}  // namespace

// No tyre lays a mark while the skid marks are absent.
u8 GetTireSkiddingFlags(s32, s32) { return 0; }
