// What the manoeuvres ask of subsystems that are not built yet: each entry
// answers from its owner's table (journaled, neutral answers). The owner
// deletes its entries when it lands.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/ai/aimneeds.h"
#include "game/ai/aibreakdown.h"
#include "game/ai/aipitdecision.h"
#include "game/ai/airespect.h"
#include "game/modes/scenario.h"
#include "game/modes/speedzone.h"

namespace {
constexpr AbsentCallT kPresentationCalls[] = {
    {"PitActionStartFakeEngineRev", ABSENT_FREE, "PitAction"},
};
AbsentTableC g_presentation(8, "Race presentation", "game/render", kPresentationCalls);
}  // namespace

void PitActionStartFakeEngineRev(Car_t*) { g_presentation.Call("PitActionStartFakeEngineRev"); }
