// The pit stop's own state that stands apart from the crew's animation.
#pragma once
#include "platform/types.h"

// Pit actions enabled: one local player outside demos, the speed zone and
// qualifying (set by the logical pit's start, cleared at its stop and by the
// pit manager's emergency shutdown).
extern u8 _bPAEnabled;
// The last step of the per-frame pit action: while the one local player
// waits in the stall, race audio's pit-lane ambience is updated.
void _PitActionUpdateAmbience();
