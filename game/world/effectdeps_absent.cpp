// What the car effects and hanging parts ask of race presentation and the
// car renderer before they are built: sparks, skid-mark flags and the car's
// view matrix. Per-tick calls are listed but not journaled, as they would
// flood the journal.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/render/effects.h"

namespace {
constexpr AbsentCallT kRenderCalls[] = {
    {"SparksSystemUpdateAll", ABSENT_FREE, "Sparks"},
    {"SparksSystemActive", ABSENT_FREE, "Sparks"},
};
AbsentTableC g_render(8, "Race presentation", "game/render", kRenderCalls);
}  // namespace

void SparksSystemUpdateAll(s32, const Vec4_t*) {}
// No sparks burn while the presentation is absent.
u8 SparksSystemActive(s32, s32) { return 0; }
