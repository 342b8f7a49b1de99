// Services of other subsystems that the AI core calls and that are not built
// yet: each answers from its subsystem's table (journaled, neutral answers).
#include "Source/Common/absent/absent.h"
#include "game/modes/seasonmgr.h"
#include "game/world/bodydamage.h"
#include "game/render/pitcrew.h"
#include "game/world/careffects.h"

namespace {
constexpr AbsentCallT kPresentationCalls[] = {
    {"PitActionStopFakeEngineRev", ABSENT_FREE, "PitAction"},
};
AbsentTableC g_presentation(8, "Race presentation", "game/render", kPresentationCalls);
}  // namespace

void PitActionStopFakeEngineRev(Car_t*) { g_presentation.Call("PitActionStopFakeEngineRev"); }
