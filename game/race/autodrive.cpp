// The computer at the wheel of local players' cars.
#include "game/race/autodrive.h"

#include <atomic>

#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"

namespace {
// Set by the script on the interrupt dispatcher, read on the main thread.
std::atomic<u32> g_mask{0};
constexpr u32 kAllPlayers = 0xF;
}  // namespace

void RaceAutoDriveSet(s32 player) {
  if (player < 0)
    g_mask = kAllPlayers;
  else if (player < 4)
    g_mask |= 1u << player;
}

void RaceAutoDriveClear() { g_mask = 0; }

u32 RaceAutoDriveMask() { return g_mask.load(); }

bool RaceAutoDriveCar(const Car_t* car) {
  if (!car || car->iRemote != 0 || car->cPlayerIndex < 0 || car->cPlayerIndex >= 4) return false;
  return (g_mask.load() >> car->cPlayerIndex & 1u) != 0;
}

void RaceAutoDriveFrame() {
  const u32 mask = g_mask.load();
  if (!mask || !flowManager.IsGroupStarted(FG_RACE) || flowManager.GetActiveStage(FG_RACE) != FS_RACE_RACE) return;
  const s32 local = GameGetNumPlayersLocal();
  for (s32 p = 0; p < local && p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    Car_t* car = CarGetPlayerCar(p);
    if (!car || RMOGetCarState(car->iCarIndex) != AI_STATE_PLAYERCONTROL) continue;
    // Only who steers changes: the race-end hand-over's letterbox and
    // finish camera would take the player's view and HUD away.
    AICarResetLineSearch(car);
    AILineSetCarOnLine(car, 1, AISSelectFastLine(car));
    AIStateChange(car, AI_STATE_RACE);
  }
}
