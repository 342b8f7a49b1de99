// Race control is not built yet: what the race input handlers ask of it
// answers from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/race/quickcaution.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"ShareDraftBtnPressed", ABSENT_FREE, "ShareDraftInput"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

void ShareDraftBtnPressed(s32, s32) { g_absent.Call("ShareDraftBtnPressed"); }
