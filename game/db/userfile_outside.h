// Calls the user save file makes into other subsystems after a load.
#pragma once
#include "platform/types.h"

// Switches rumble on a controller channel on or off.
void RumbleEnableByChannel(s32 channel, u8 on);
// Rebuilds unlocked content from the database.
void UnlockRefresh();
// Audio volumes and output mode from the database.
void NSndRefreshSettings();
// Leaves jukebox mode with the database's music settings.
void PlaylistMgrJukeboxModeEnd();
// Copies a mode's working tables into its backups, or back.
void DbUtilRestoreData(s32 group, u8 noQuickRace);

// The save slot the memory-card group is working on.
int MemoryCardGetFileSlot();
// The game's completion as a percentage.
u32 MsgGameStatusGetGameProgress();
// The player's career prestige.
int CareerPlayerRatingsGetPrestige();
