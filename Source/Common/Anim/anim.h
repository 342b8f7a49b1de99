// Character animation library: the game's handlers of user opcodes.
#pragma once
#include "platform/types.h"

// A handler of user opcodes (0xC000-0xFFFF) met in a frame list, called as
// (user info, opcode, state); returns 1 when it handled the opcode. The skip
// handler is called while a list is scanned without playing, with no user
// info and state 0.
using AnimUserOpcodeFuncT = u32 (*)(void* pUserInfo, u32 opcode, u32 state);
// Installs the game's process and skip handlers.
void AnimSetUserOpcodeCallbacks(AnimUserOpcodeFuncT process, AnimUserOpcodeFuncT skip);
// Inside a handler: the next parameter of the current opcode.
u32 AnimSeqGetOpcodeParameter();
