// Stand-in for the HUD's mirror and map switches until the HUD is built: the
// mirror button adds or removes the rear-view mirror viewport with its own
// game camera (type 19, following the player's car), the map button cycles
// the player's track map, and each frame draws the maps, as the HUD will.
#pragma once
#include "platform/types.h"

// The HUD turned on or off: off takes the mirror down, on puts it back as
// the player last left it.
void GaugesMirrorStandInSetEnable(u8 on);
// The mirror button: flips the player's mirror while the HUD is on.
void GaugesMirrorStandInToggle(s32 player);
// Whether the mirror is up.
u8 GaugesMirrorStandInShown();
// Back to the state before any race (HUD off, mirror off, maps off), for tests.
void GaugesMirrorStandInReset();
// The map button (map -1 cycles: track map, damage map, none; another value
// picks that mode): shows or hides the player's track map while the HUD is
// on. Each player starts on the track map.
void GaugesMapStandInToggle(s32 player, s32 map);
// The player's map mode (0 track map, 1 damage map, 2 none).
s32 GaugesMapStandInMode(s32 player);
// Per frame while the HUD is on: each local player's map shown as its mode
// says, and the active track maps drawn over the picture.
void GaugesMapStandInProcess();
