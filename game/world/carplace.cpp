// Starting positions: putting the same car records back into a defined
// place between the parts of a race weekend.
#include "game/race/track.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

void _CarSetStartingPosition(Car_t* car, s32 index, s32 type) {
  ptrack_car_pos_t pos{};
  if (!PtkGetInitPos(index, type, 0, &pos)) return;
  car->pTrackLoc->ground = pos.loc;
  PhysSetOrientationAndPosFromVectors(car->pPhysObj, &pos.vX, &pos.vY, &pos.vZ, &pos.vPosition);
}
