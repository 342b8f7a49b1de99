// Race presentation is not built yet: what the race input handlers ask of
// it answers from this table (no celebration, no pit camera).
#include "Source/Common/absent/absent.h"
#include "game/render/celebration.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CelebrationIsAllowed", ABSENT_FREE, "CelebrationInput"},
    {"CelebrationEnabled", ABSENT_FREE, "CelebrationInput"},
    {"CelebrationGetPlayer", ABSENT_FREE, "CelebrationInput"},
    {"CelebrationSet", ABSENT_FREE, "CelebrationInput"},
    {"PitCameraPitInProgress", ABSENT_FREE, "PitCamera"},
    {"VictoryLaneInputHandler", ABSENT_FREE, "VictoryLaneInput"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

u8 bAdvanceToPostRace = 0;
u8 CelebrationIsAllowed() { return u8(g_absent.Call("CelebrationIsAllowed")); }
u8 CelebrationEnabled() { return u8(g_absent.Call("CelebrationEnabled")); }
s32 CelebrationGetPlayer() { return s32(g_absent.Call("CelebrationGetPlayer", u32(-2))); }
void CelebrationSet(u8 on) { g_absent.CallArg("CelebrationSet", on ? "1" : "0"); }
u8 PitCameraPitInProgress() { return u8(g_absent.Call("PitCameraPitInProgress")); }
void VictoryLaneInputHandler(u32, u32, f32) { g_absent.Call("VictoryLaneInputHandler"); }
