// Calls the user save file makes into other subsystems after a load.
#pragma once
#include "platform/types.h"

#include "game/audio/music.h"      // PlaylistMgrJukeboxModeEnd
#include "game/audio/nsound.h"     // NSndRefreshSettings
#include "game/db/memcardgroup.h"  // MemoryCardGetFileSlot
#include "game/modes/seasonmgr.h"  // UnlockRefresh, CareerPlayerRatingsGetPrestige
#include "ui/host/vui.h"           // MsgGameStatusGetGameProgress

// Switches rumble on a controller channel on or off.
void RumbleEnableByChannel(s32 channel, u8 on);
