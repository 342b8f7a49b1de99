// What the black flag needs of modules not built yet answers from this table
// (every call journaled, queries neutral: no contact).
#include "Source/Common/absent/absent.h"
#include "game/race/blackflag_local.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"MsgBlackFlagSetInfo", ABSENT_FREE, "UI"},
};
AbsentTableC g_absent(5, "Race control (black-flag needs)", "game/race", kCalls);
}  // namespace

void MsgBlackFlagSetInfo(s32, s32) { g_absent.Call("MsgBlackFlagSetInfo"); }
