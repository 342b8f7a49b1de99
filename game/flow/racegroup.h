// The race flow group's own calls: its queued stage change.
#pragma once
#include "platform/types.h"

// Queues a race-group stage change; refused (0, logged) while another change
// of the race group is queued or the group is not started.
u8 FGRaceQueueTransition(int stage);
