// The card manager, save layer, user save file and checksum calls that the
// memory-card, boot and autosave groups make, in one place.
#pragma once
#include "platform/types.h"

#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/MemoryCard/memcard.h"
#include "game/db/userfile.h"

// ---- save layer
void MemCardInit(const ChecksumType_t* type);
void MemCardShutdown();
void MemCardAllocateIOBuffer(u8 headerOnly);
void MemCardFreeIOBuffer();
u32 MemCardGetFileSize();
bool MemCardSaveToBuffer(char* description);
void MemCardCalculateChecksum();
u8 MemCardValidateChecksum(int bytesRead);
bool MemCardLoadFromBuffer();
int MemCardSaveWrite(int handle, char* ignored);
int MemCardLoadRead(int handle);
int MemCardReadHdr(int handle);
void MemCardCreateSys(char* description, int slot);
int LLmcWriteSys(int handle, u32 iconAddr, u32 commentAddr);
int MemCardAsyncGetDir(MemCPortE port, char* ignored);
void MemCardSortFileList(int count);
void MemCardValidateSys(s8 dirIndex, int);
void MemCardValidateHdr(s8 dirIndex, int);
void MemCardGetUniqueNameFromEntry(s8 dirIndex, char* name, int max);
void MemCardGenerateUniqueName(char* ignored, int slot, char* name, int max);
int MemCardGetNumFiles();
int MemCardGetFirstAvailableSlot();
void MemCardGetRequiredSpaceAndEntries(u32* bytes, u32* entries);
u32 MemCardGetFileEntries();
bool MemCardEnoughSpace(u32 freeEntries, u32 freeBytes);
bool MemCardEnoughBootSpace(u32 freeEntries, u32 freeBytes);
int MemCardGetGenericType(MemCTypeE type);
u32 LLmcGetFileSize();
void LLmcStringFormatSize(s32 bytes, char* text, u32 max, const char* suffix);

// ---- database utilities and the season manager
void DbUtilBackupData(s32 group, s32 flags);
u8 SeasonMgrIsActive();
