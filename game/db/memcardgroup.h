// The memory-card group (flow group 6) and the interface through which the
// save screens, the boot group and the autosave group drive it. A job starts
// by queuing its first stage; its end shows in MemoryCardReturnValueAvailable
// and in the stop callback.
#pragma once
#include "game/db/cardgroup_deps.h"
#include "platform/types.h"

using MemoryCardStartFuncT = void (*)(int stage);
using MemoryCardStopFuncT = void (*)(int stage, int result);

// Backs up the current mode's tables, starts group 6 at its idle stage and
// the save system with the CRC-32 type; no port chosen, nothing probed.
void MemoryCardStartGroup();
// Waits for the card operation in flight, stops group 6 and the save system.
void MemoryCardStopGroup();
// Installs the job callbacks; null removes them.
void MemoryCardSetCallbacks(MemoryCardStartFuncT start, MemoryCardStopFuncT stop);
// Probing of the idle and scan stages on (every second frame) or off.
void MemoryCardEnablePolling(u8 on);
// The stage a finished job returns to (79 idle or 80 scan); moves there now.
void MemoryCardSetPollingType(int stage);
// Hands out a job result not yet collected; false when there is none.
bool MemoryCardReturnValueAvailable(int* result);
void MemoryCardSetResult(int result);
void MemoryCardSetPort(MemCPortE port);
// Always the first slot: the game uses no other.
int MemoryCardGetPort();
u32 MemoryCardGetFreeSpace();
u32 MemoryCardGetFreeEntries();
u32 MemoryCardGetNumFiles();
// The last probed card's type, whatever port is asked.
u32 MemoryCardGetType(MemCPortE port);
// Copies the texts that are not null into the job record and sets its slot.
void MemoryCardSetFileName(const char* description, const char* fileName, u8 slot);
int MemoryCardGetFileSlot();
void MemoryCardSetLastAction(const char* action);
const char* MemoryCardGetLastAction();
void MemoryCardSetAltTitle(const char* title);
u8 MemoryCardProbedOnce();

// Group 6's frame work (its GSProcess) and transition hook.
void MemoryCardGroupProcess();
u8 MemoryCardGroupTransition(int fromStage, int toStage);
