// The speed-zone HUD's score texts and penalty hint.
#pragma once
#include "platform/types.h"

// A speed-zone score text with its signed amount on a player's HUD.
void GaugesMgr_SpeedZonePoints(s32 player, const char* text, u32 time, s32 amount);
// Flashes the speed-zone HUD's penalty hint.
void SZHudMgr_HintPenalty();
