// Game time.
#pragma once
#include "platform/types.h"

// Starts game time.
void TIMEInit();
// Stops game time.
void TIMEShutdown();
