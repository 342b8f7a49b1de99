// What the black flag, style points and draft sharing ask of other modules (speech, the AI's pit and
// contact bookkeeping).
#pragma once
#include "platform/types.h"
#include "game/race/gauges.h"
#include "game/audio/nsound.h"

struct Car_t;
// The black-flag screen's player and offence.
void MsgBlackFlagSetInfo(s32 player, s32 offense);
// Game-clock seconds of the last contact between two cars' drivers.
f32 AICLGetLastCollisionTime(const Car_t* a, const Car_t* b);
// Changes a's respect for b by change for a reason (2 drafting); the change
// actually applied (the rating stays 0..100).
s8 AIRPUpdateRating(Car_t* a, Car_t* b, s8 change, s32 reason);
// The speed-zone scenario's type (1 draft-sharing help), and the end of its
// share-draft hint.
s32 SZScenarioGetScenarioType();
void SZScenarioClearHack();
