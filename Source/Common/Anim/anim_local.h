// Shared between the animation library's files.
#pragma once
#include "platform/types.h"

// Empties the user-callback context stacks.
void AnimSeqResetContexts();
