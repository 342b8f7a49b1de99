// The quick cautions' needs of subsystems not built yet: they answer from
// this table (every call journaled, queries neutral).
#include "Source/Common/absent/absent.h"
#include "game/race/cautionneeds.h"

namespace {
constexpr AbsentCallT kPresentation[] = {
    {"PitActionForceTimeout", ABSENT_FREE, "PitAction"},
};
AbsentTableC g_presentation(8, "Race presentation", "game/render", kPresentation);
}  // namespace

void PitActionForceTimeout(s32) { g_presentation.Call("PitActionForceTimeout"); }
