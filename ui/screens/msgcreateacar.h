// The create-a-car screen (handler 2500): the paint of player 0's
// user-designed car and the created driver's helmet, suit and shades.
#pragma once
#include "platform/types.h"

// True between the screen's Init and Shutdown.
u8 MsgCreateACarIsInited();
// Forgets the edited car and closes the sponsor page without touching the
// car (a test's or the fuzzer's reset).
void MsgCreateACarRelease();
// The style-points achievement opening the screen outside a career completes.
inline constexpr s32 kCreateACarAchievement = 2;
// Car numbers run 0..kCreateACarTopNumber; one round of candidates is tried.
inline constexpr s32 kCreateACarTopNumber = 199;
inline constexpr s32 kCreateACarNumberStyles = 15;
inline constexpr s32 kCreateACarSponsorSlots = 5;
inline constexpr s32 kCreateACarColours = 9;
