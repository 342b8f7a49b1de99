// Race presentation is not built yet: the victory-lane scene and the track's
// stretchable objects answer from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/render/trackobj.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"VictoryLaneProcess", ABSENT_FREE, "VictoryLane"},
    {"VictoryLaneEndCreditsProcess", ABSENT_FREE, "VictoryLane"},
    {"VictoryLaneCleanup", ABSENT_FREE, "VictoryLane"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);

void CallStage(const char* call, s32 stage) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(stage));
  g_absent.CallArg(call, text);
}
}  // namespace

void VictoryLaneProcess(s32 stage) { CallStage("VictoryLaneProcess", stage); }
void VictoryLaneEndCreditsProcess(s32 stage) { CallStage("VictoryLaneEndCreditsProcess", stage); }
void VictoryLaneCleanup() { g_absent.Call("VictoryLaneCleanup"); }
