// Services of other subsystems that the manoeuvres call: the collision
// records' impulse subtotal and the obstacle list (aicollision.cpp,
// aiobstacle.cpp), the respect system's portraits and paybacks, the
// spotter's gainer call and the pull-away effects.
#pragma once
#include "game/ai/airespect.h"
#include "platform/types.h"
#include "game/audio/nsound.h"

struct Car_t;

void RespectPortraitRegisterNoBlock(Car_t* car, Car_t* other);
void RespectPortraitRegisterBlocking(Car_t* car, Car_t* other);
void RespectPortraitRegisterMoveAside(Car_t* car, Car_t* other);
f32 AICLGetImpulseSubTotal(const Car_t* player, const Car_t* other);
// The obstacle path written into a manoeuvre's data: no-path flag, target
// in/out, gap start and end, distance, kind.
struct AIOBPath_t {
  s32 bNoPath;
  f32 fInOut;
  f32 fGapStart, fGapEnd;
  f32 fDistance;
  s32 iKind;
};
u8 AIOBProcess(Car_t* car);
void AIOBFindPath(const Car_t* car, AIOBPath_t* path);
// The fake tire smoke and engine rev of a car pulling away from its stall.
void CarTurnOnFakeTireSmoke(Car_t* car);
void PitActionStartFakeEngineRev(Car_t* car);
// The speed-zone scenario's respect value: what the first computer car
// thinks of car 0 in a scenario of type 1.
f32 SZScenarioGetRespectValue();
