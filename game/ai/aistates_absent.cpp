// Services the AI car states call that other subsystems and AI modules do
// not provide yet: each answers from its subsystem's table (journaled,
// neutral answers: no stall distance, no caution lines, nothing started).
#include "Source/Common/absent/absent.h"
#include "game/ai/aiservices.h"
#include "game/audio/nsound.h"
#include "game/race/quickcaution.h"
#include "game/render/pitcrew.h"

namespace {
constexpr AbsentCallT kPresentationCalls[] = {
    {"PitActionBegin", ABSENT_FREE, "PitAction"},
    {"PitActionForceBegin", ABSENT_FREE, "PitAction"},
};
AbsentTableC g_presentation(8, "Race presentation", "game/render", kPresentationCalls);
}  // namespace

u8 PitActionBegin(s32) { return u8(g_presentation.Call("PitActionBegin")); }
u8 PitActionForceBegin(s32) { return u8(g_presentation.Call("PitActionForceBegin")); }
