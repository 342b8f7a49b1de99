// Fixed resource files: five resource files opened by their flow modules and
// reached by index.
#pragma once
#include "platform/types.h"

// Sets the five handles to null; called once before the flow manager starts.
void ResManInit();
