// Inner steps of the flying parts, for their tests.
#pragma once
#include "game/world/bodydamage.h"

// Launches a part of the car (types above 20 do nothing).
void _FPStartFlyingPart(Car_t* car, u32 type);
// One integration step of a part, with the flat-rest test.
void _UpdatePhysicsModel_Generic(FlyingPart_t* part, f32 dt);
