// Race control is not built yet: what the race input handlers ask of it
// answers from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"PitManagerGetPlayerState", ABSENT_FREE, "PitInput"},
    {"ShareDraftBtnPressed", ABSENT_FREE, "ShareDraftInput"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

s32 PitManagerGetPlayerState(s32) { return s32(g_absent.Call("PitManagerGetPlayerState")); }
void ShareDraftBtnPressed(s32, s32) { g_absent.Call("ShareDraftBtnPressed"); }
