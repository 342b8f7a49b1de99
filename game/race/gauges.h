// HUD gauges of the in-race interface: the assist lights.
#pragma once
#include "platform/types.h"

// Turns a player's stability-control light on or off.
void GaugesMgr_StabilityControl(s32 player, u8 on);
// Turns a player's autobrake light on or off.
void GaugesMgr_AutoBrake(s32 player, u8 on);
