// Race control is not built yet: what the race input handlers ask of it
// answers from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/race/quickcaution.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"QCSetButtonThrough", ABSENT_FREE, "QCInput"},
    {"QCCinematicStageInputHandler", ABSENT_FREE, "QCInput"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

void QCSetButtonThrough(u8) { g_absent.Call("QCSetButtonThrough"); }
void QCCinematicStageInputHandler(u32, u32, f32) { g_absent.Call("QCCinematicStageInputHandler"); }
