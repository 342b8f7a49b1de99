// Boot group state shared with its tests.
#pragma once
#include "platform/types.h"

// Set until the boot group has asked the progressive-mode question once in
// this run of the program.
extern u8 _FGBoot_bFirstBoot;
