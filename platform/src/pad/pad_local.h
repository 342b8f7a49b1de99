// Internals of the host controller ports shared with the SDL2 devices.
#pragma once
#include "platform/input.h"

namespace plat::internal {
// Retrace n: the SDL2 devices are read, then the steering wheels sampled.
void InputRetrace(u32 retrace);
void InputReset();

// SDL2 side (pad_sdl.cpp).
void InputSdlPoll();
void InputSdlMotor(s32 port, bool on);
void InputSdlForce(s32 port, s32 level);
// A key of the window went down or up (the window's thread).
void InputSdlKey(int scancode, bool down);
}  // namespace plat::internal
