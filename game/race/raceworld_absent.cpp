// Race world is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/world/track.h"
#include "game/world/car.h"
#include "game/race/collision.h"
#include "game/race/bodydamage.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/race/eventqueue.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CarOffsetInit", ABSENT_INIT, "CarOffset"},
    {"CarOffsetShutdown", ABSENT_SHUTDOWN, "CarOffset"},
    {"CarAnimInit", ABSENT_INIT, "CarAnim"},
    {"CarAnimShutdown", ABSENT_SHUTDOWN, "CarAnim"},
    {"FPInitFlyingParts", ABSENT_INIT, "FP"},
    {"FPDestroyFlyingParts", ABSENT_SHUTDOWN, "FP"},
    {"FPUpdateFlyingParts", ABSENT_FREE, "FP"},
    {"HandleRaceEventDebrisPart", ABSENT_FREE, "FP"},
    {"HandleRaceEventFlyingPart", ABSENT_FREE, "FP"},
    {"FP_NumFlyingParts", ABSENT_FREE, "FP"},
    {"FPGetCarFromFlyingPart", ABSENT_FREE, "FP"},
};
AbsentTableC g_absent(4, "Race world", "game/race", kCalls);
}  // namespace

void CarOffsetInit() { g_absent.Call("CarOffsetInit"); }
void CarOffsetShutdown() { g_absent.Call("CarOffsetShutdown"); }
void CarAnimInit() { g_absent.Call("CarAnimInit"); }
void CarAnimShutdown() { g_absent.Call("CarAnimShutdown"); }
void FPInitFlyingParts() { g_absent.Call("FPInitFlyingParts"); }
void FPDestroyFlyingParts() { g_absent.Call("FPDestroyFlyingParts"); }
void FPUpdateFlyingParts(f32) { g_absent.Call("FPUpdateFlyingParts"); }
void HandleRaceEventDebrisPart(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventDebrisPart"); }
void HandleRaceEventFlyingPart(_VeltraEvent_t*) { g_absent.Call("HandleRaceEventFlyingPart"); }
s32 FP_NumFlyingParts() { return s32(g_absent.Call("FP_NumFlyingParts")); }
Car_t* FPGetCarFromFlyingPart(s32) {
  g_absent.Call("FPGetCarFromFlyingPart");
  return nullptr;
}
