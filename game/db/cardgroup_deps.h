// The card manager, save layer, user save file and checksum calls that the
// memory-card, boot and autosave groups make, in one place.
#pragma once
#include "platform/types.h"

// ---- memory-card manager
enum MemCPortE : s32 { MEMC_PORT_INVALID = -1, MEMC_PORT_1 = 0, MEMC_PORT_2 = 1, MEMC_PORT_MAX = 2 };
enum MemCTypeE : s32 {
  MEMC_TYPE_INVALID = -1,
  MEMC_TYPE_NONE = 0,
  MEMC_TYPE_NGC4 = 1,
  MEMC_TYPE_NGC8 = 2,
  MEMC_TYPE_NGC16 = 3,
  MEMC_TYPE_NGC32 = 4,
  MEMC_TYPE_NGC64 = 5,
  MEMC_TYPE_NGC128 = 6,
  MEMC_TYPE_NGCNON8 = 7,
  MEMC_TYPE_OTHER = 8,
};
int MemCAsyncPoll(int* result);
bool MemCGetDeviceChanges(int* insertions, int* removals);
int MemCAsyncProbe(MemCPortE port);
int MemCAsyncMount(MemCPortE port);
int MemCAsyncMountAlt(MemCPortE port, char* title);
int MemCUnMount(MemCPortE port);
int MemCAsyncCheck(MemCPortE port);
int MemCAsyncFormat(MemCPortE port);
int MemCAsyncGetFreeSpace(MemCPortE port);
int MemCAsyncGetFreeEntries(MemCPortE port);
int MemCAsyncOpen(MemCPortE port, const char* name, u32 mode, u32 create, u32 size);
int MemCAsyncFlush(int handle);
int MemCAsyncClose(int handle);
int MemCAsyncDelete(MemCPortE port, const char* name);
void MemCFormatCardType(MemCTypeE type, char* text, u32 max);
void MemCFormatPort(MemCPortE port, char* text, u32 max);

// ---- checksum service
struct ChecksumType_t;
const ChecksumType_t* ChecksumCRC32QueryType();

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

// ---- user save file
struct DbUserFileData_t {
  s32 iPort;
  u8 bSaved;
  u8 bRemoved;
  u16 uSlot;
  u32 uCRC;
};
DbUserFileData_t* DbUserFileGetFile();
u32 DbUserFileFlagSaved(u8 slot);
void DbUserFileFlagDeleted(u8 slot);
void DbUserFilePostLoad(DbUserFileData_t* file, u8 slot);
u32 DbUserFileCalculateCRC(DbUserFileData_t* file, u8 store);
u8 DbUserFileSaved();
u8 DbUserFileValidSlot();
u8 DbUserFileValidLocation();
void DbUserFileClearRemoval();
void DbUserFileClearSlot();
u8 DbUserFileAutoSaveEnabled();
int DbUserFileSetAutoSave(u8 on);

// ---- database utilities and the season manager
void DbUtilBackupData(s32 group, s32 flags);
u8 SeasonMgrIsActive();
