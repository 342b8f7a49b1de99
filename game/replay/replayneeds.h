// What replays need of other modules: race audio, presentation, the replay
// and capture screens, the television director and the capture mode.
#pragma once
#include "platform/types.h"
#include "game/audio/nsound.h"

struct Car_t;
struct CarTire_t;
struct CamMain_t;

void NSndScrapesStopRoofToGround(Car_t* car);
void NSndScrapesStopCarWall(Car_t* car);
void NSndScrapesStopBlownTire(Car_t* car);
// A tyre's skid-mark factors from its slip.
void SkidSetOtherFactors(CarTire_t* tire);
void TrackShadowUpdateOneCar(Car_t* car);
// 1 while the replay screen is shown.
u8 MsgReplayScreenActive();
// The replay and capture screens' title texts.
void MsgMarketing_SetHighlightInfo(const char* header, const char* camera, const char* target, s32 lap,
                                   s32 position);
// The director's television camera set and its target lock.
