// Cameras, replays and input is not built yet: what race logic asks of them
// answers from this table (every call journaled).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/input.h"
#include "game/race/racecamera.h"
#include "game/race/replay.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CamGamePlaceAt", ABSENT_FREE, "CamGame"},
    {"InputMgrGetPlayerFromChannel", ABSENT_FREE, "InputMgr"},
};
AbsentTableC g_absent(9, "Cameras, replays and input", "game/race", kCalls);
}  // namespace

void CamGamePlaceAt(CamMain_t*, const PtkStartPos_t*, f32, f32, f32) { g_absent.Call("CamGamePlaceAt"); }
s32 InputMgrGetPlayerFromChannel(s32 channel) { return s32(g_absent.Call("InputMgrGetPlayerFromChannel", u32(channel))); }
