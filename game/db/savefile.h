// Save-file format and save layer: a save file on the card is a 2,128-byte
// reserved block (title, description, icon, header CRC, header), the user
// save file's database image, the image's CRC-32 and zero padding to whole
// 8 KiB blocks. This layer builds one in memory, checks one read back, names
// and numbers the saves and lists those found on a card.
#pragma once
#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/MemoryCard/memcard.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "platform/types.h"

inline constexpr char kMemCardGameCode[] = "GVLT-9Z";
inline constexpr u32 MEMCARD_MAX_FILES = 99;
inline constexpr u32 MEMCARD_RESERVED_SIZE = 2128;
inline constexpr u32 MEMCARD_ICON_OFFSET = 64;
inline constexpr u32 MEMCARD_ICON_SIZE = 2048;
inline constexpr u32 MEMCARD_HEADER_CRC_OFFSET = 2112;
inline constexpr u32 MEMCARD_HEADER_OFFSET = 2116;
inline constexpr u32 MEMCARD_HDR_READ_SIZE = 2560;
inline constexpr u32 MEMCARD_BLOCK_SIZE = 8192;

// Shown in the file list without loading the save; big-endian in the file.
struct MemCardHeaderT {
  u32 favouriteDriver;  // 0xFFFFFFFF when cleared
  u32 gameProgress;     // percentage
  u32 prestige;
};

struct _MemCardEntry_t {
  u8 used;
  u8 corrupt;
  char text[14];
  s32 dirIndex;  // -1 when no file has this slot
  MemCEntry_t* pEntry;
};

struct MemCardData_t {
  MemCEntry_t Dir[MEMCARD_MAX_FILES];
  s8 numFiles;
  _MemCardEntry_t Files[MEMCARD_MAX_FILES];
  _MemCardEntry_t* Display[MEMCARD_MAX_FILES + 1];
  MemCardHeaderT Headers[MEMCARD_MAX_FILES];
  QDbIOMemSpecT Buffer;
  const ChecksumType_t* pChecksum;
  u8 Reserved[MEMCARD_RESERVED_SIZE];
  u8 HdrBuffer[MEMCARD_HDR_READ_SIZE];
};
extern MemCardData_t _MemCardData;

// [SECTION] Set-up
void MemCardInit(const ChecksumType_t* type);
void MemCardShutdown();
void LLmcOpenIconResource();
void LLmcCloseIconResource();

// [SECTION] Building and checking the file
// A zeroed buffer of the exact file size (headerOnly: the reserved block only).
bool MemCardAllocateIOBuffer(u8 headerOnly);
void MemCardFreeIOBuffer();
bool MemCardSaveToBuffer(char* description);
void MemCardCalculateChecksum();
// 0 when the buffer holds a sound save and bytesRead is its size, else 1.
u8 MemCardValidateChecksum(int bytesRead);
bool MemCardLoadFromBuffer();
// The database load's own result (QDB_ERROR_NOMEM when memory ran out).
QDbErrorE MemCardLoadFromBufferResult();
void MemCardSaveWrite(int handle, char* ignored);
void MemCardLoadRead(int handle);
void MemCardReadHdr(int handle);
void MemCardCreateSys(char* description, int slot);

// [SECTION] Listing
void MemCardAsyncGetDir(MemCPortE port, char* ignored);
void MemCardSortFileList(int count);
void MemCardValidateSys(s8 dirIndex, int);
void MemCardValidateHdr(s8 dirIndex, int);
MemCardHeaderT* MemCardGetHdr(int slot);
int MemCardGetNumFiles();
int MemCardGetFileIndexByDisplayIndex(int displayIndex);
int MemCardGetFirstAvailableSlot();
void MemCardWipeLookupTable();
u8 MemCardGetFileInfo(s8 slot, char* description, int, char* date, int, char* time, int, int* size, s8* slotOut,
                      u8* corrupt);
void MemCardGetFileLLInfo(s8 slot, char* name, int size);
void MemCardGetUniqueNameFromEntry(s8 dirIndex, char* name, int size);
void MemCardGenerateUniqueName(char* ignored, int slot, char* name, int size);
void MemCardStringFormatCorrupted(char* text, u32 size);
// The slot of a save file's name (0 to 98), or -1 when the name is not a
// save of this game.
int MemCardSlotFromName(const char* name);

// [SECTION] Space
u32 MemCardGetFileSize();
u32 LLmcGetFileSize();
void MemCardGetRequiredSpaceAndEntries(u32* bytes, u32* entries);
u32 MemCardGetFileEntries();
bool MemCardEnoughSpace(u32 freeEntries, u32 freeBytes);
bool MemCardEnoughBootSpace(u32 freeEntries, u32 freeBytes);
int MemCardGetGenericType(MemCTypeE type);
// The file size for an image of n bytes: 2128 + n + 4 in whole blocks.
u32 MemCardFileSizeForImage(u32 n);
