// Race presentation is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/audio/nsound.h"
#include "game/render/anim.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/env.h"
#include "game/render/pitcrew.h"
#include "game/render/skyobj.h"
#include "game/render/trackobj.h"
#include "game/render/trackshadow.h"
#include "game/race/eventqueue.h"
#include "game/world/track.h"

namespace {
// The strings match those the functions below pass to Call, so rename both together.
// VictoryLaneInit and VictoryLaneShutdown form the one init and shutdown pair, under the same
// group name.
constexpr AbsentCallT kCalls[] = {
    {"VictoryLaneAnimInit", ABSENT_FREE, "AnimIntf"},
    {"AutographAnimInit", ABSENT_FREE, "AnimIntf"},
    {"AutographShouldOfferGame", ABSENT_FREE, "AnimIntf"},
    {"VictoryLaneInit", ABSENT_INIT, "VictoryLane"},
    {"VictoryLaneShutdown", ABSENT_SHUTDOWN, "VictoryLane"},
    {"VictoryLaneCanPlay", ABSENT_FREE, "VictoryLane"},
    {"VictoryLaneGetWinningCar", ABSENT_FREE, "VictoryLane"},
    {"VictoryLaneGetDriverData", ABSENT_FREE, "VictoryLane"},
    {"VLAnimProcess", ABSENT_FREE, "VictoryLane"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

void VictoryLaneAnimInit() { g_absent.Call("VictoryLaneAnimInit"); }
void AutographAnimInit() { g_absent.Call("AutographAnimInit"); }
// The result is cut to its low byte: 1 stays 1, but 256 would come back as 0.
u8 AutographShouldOfferGame() { return u8(g_absent.Call("AutographShouldOfferGame", u32(0))); }
void VictoryLaneInit() { g_absent.Call("VictoryLaneInit"); }
void VictoryLaneShutdown() { g_absent.Call("VictoryLaneShutdown"); }
u8 VictoryLaneCanPlay() { return u8(g_absent.Call("VictoryLaneCanPlay", u32(0))); }
// Call's result is ignored and the answer is always null, so callers must cope with having no
// winning car.
Car_t* VictoryLaneGetWinningCar() {
  g_absent.Call("VictoryLaneGetWinningCar");
  return nullptr;
}
// The keys answer -2 and -1 (no row) unless a test scripts them.
void VictoryLaneGetDriverData(s32* player, s32* driverId) {
  g_absent.Call("VictoryLaneGetDriverData");
  // Shared by both lookups, but read only after a lookup reports an answer; otherwise the fixed
  // default is used.
  u32 v = 0;
  // A null pointer skips its own lookup only. The cast lets an unsigned answer carry a negative
  // number: 0xFFFFFFFF becomes -1.
  if (player) *player = AbsentGetAnswer("VictoryLaneGetDriverData.player", &v) ? s32(v) : -2;
  if (driverId) *driverId = AbsentGetAnswer("VictoryLaneGetDriverData.driver", &v) ? s32(v) : -1;
}
// The float is dropped, so it never reaches the journal.
void VLAnimProcess(f32) { g_absent.Call("VLAnimProcess"); }
