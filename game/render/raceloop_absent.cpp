// Race presentation is not built yet: the effects the race flow group resets
// or steps answer from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/trackobj.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"TrackMap3PlayerDisplayMap", ABSENT_FREE, "TrackMap"},
    {"VictoryLaneCalcWinningDriver", ABSENT_FREE, "VictoryLane"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);

void CallFlag(const char* call, u8 on) { g_absent.CallArg(call, on ? "1" : "0"); }
}  // namespace

void TrackMap3PlayerDisplayMap(u8 on) { CallFlag("TrackMap3PlayerDisplayMap", on); }
void VictoryLaneCalcWinningDriver() { g_absent.Call("VictoryLaneCalcWinningDriver"); }
