// Pit actions: the enable switch and the pit-lane ambience of the per-frame
// update, which need none of the crew's animation.
#include "game/ai/aicore.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/render/pitaction_local.h"
#include "game/render/pitcrew.h"
#include "game/world/car.h"

u8 _bPAEnabled = 0;

void PitActionEnable(u8 bEnable) { _bPAEnabled = bEnable ? 1 : 0; }

void _PitActionUpdateAmbience() {
  if (!_bPAEnabled || GameGetNumPlayersLocal() != 1) return;
  const Car_t* car = CarGetPlayerCar(0);
  if (car && RMOGetCarState(car->iCarIndex) == AI_STATE_PITWAIT) NSndPitAmbience();
}
