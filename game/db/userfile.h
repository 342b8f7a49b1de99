// User save file and the memory-card flow group interface.
#pragma once
#include "platform/types.h"

// Starts the user save file.
void DbUserFileInit();
// Stops the user save file.
void DbUserFileShutdown();
// Memory-card device changes.
void DbUserFileDeviceStatusCallback(s32 port, s32 status);
// Opens the save icon resource.
void LLmcOpenIconResource();
// Closes the save icon resource.
void LLmcCloseIconResource();
// Starts the memory-card group.
void MemoryCardStartGroup();
// Stops the memory-card group.
void MemoryCardStopGroup();
// Selects the card slot (0: slot A).
void MemoryCardSetPort(s32 port);
// The memory-card stage polled.
void MemoryCardSetPollingType(s32 stage);
// Switches card polling on or off.
void MemoryCardEnablePolling(u8 bEnable);
