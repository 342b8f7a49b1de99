// Stand-in for the HUD's mirror switch until the HUD is built: the mirror
// button adds or removes the rear-view mirror viewport with its own game
// camera (type 19, following the player's car), as the HUD will.
#pragma once
#include "platform/types.h"

// The HUD turned on or off: off takes the mirror down, on puts it back as
// the player last left it.
void GaugesMirrorStandInSetEnable(u8 on);
// The mirror button: flips the player's mirror while the HUD is on.
void GaugesMirrorStandInToggle(s32 player);
// Whether the mirror is up.
u8 GaugesMirrorStandInShown();
// Back to the state before any race (HUD off, mirror off), for tests.
void GaugesMirrorStandInReset();
