// Race control's quick cautions and in-race style points are not built yet:
// the race flow group's stage hook and reset answer from this table (every
// call journaled; the stages as the argument).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/quickcaution.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"StylePointsIGMgrC::Reset", ABSENT_FREE, "StylePointsIG"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

void StylePointsIGMgrC::Reset() { g_absent.Call("StylePointsIGMgrC::Reset"); }
