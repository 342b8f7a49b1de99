// The input manager's view of the pads, as the boot group reads it.
#pragma once
#include "platform/types.h"

// True when the channel holds a connected, supported pad.
u8 InputMgrSupportedPad(u8 channel);
// The channel's latest data: the first byte holds the first buttons; null when
// the channel has none.
const u8* PerGetLatestData(u32 channel);
inline constexpr u32 kInputNumChannels = 4;
