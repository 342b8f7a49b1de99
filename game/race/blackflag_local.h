// What the black flag asks of modules that are not built yet (speech, the
// AI's pit and contact bookkeeping, online messages, the pause screen).
#pragma once
#include "platform/types.h"

struct Car_t;
// The spoken black-flag warning of a kind (1 backwards, 6 stopped, 8 slow).
void NSpeechPlayBlackFlagWarning(s32 kind, s32 player);
// Times the player's car entered the pits this race.
s32 AISPlayerGetPitEntries(const Car_t* car);
// The collision impulse a's driver dealt b's car lately.
f32 AICLGetImpulseSubTotal(const Car_t* a, const Car_t* b);
// An online message on the screen.
void VuiDisplayOnlineMessage(const char* text);
// The black-flag screen's player and offence.
void MsgBlackFlagSetInfo(s32 player, s32 offense);
// Closes the pause screen.
void VuiForceUnloadPause();
// Withdraws the pit question of a caution.
void QCCancelPitQuery();
// Game-clock seconds of the last contact between two cars' drivers.
f32 AICLGetLastCollisionTime(const Car_t* a, const Car_t* b);
