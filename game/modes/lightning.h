// Lightning challenges.
#pragma once
#include "platform/types.h"

// Cars of the current challenge.
s32 ScenarioGetNumCars();
