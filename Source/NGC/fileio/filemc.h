// Memory-card file device: one card file open at a time as a stream, through
// one 8 KiB sector buffer. Devices 2 and 3 are the cards in ports 0 and 1.
#pragma once
#include "platform/card.h"
#include "platform/types.h"

inline constexpr u32 FILEMC_SECTOR_SIZE = 8192;

struct FileMCInfo_t {
  u8 SectorBuffer[FILEMC_SECTOR_SIZE];
  u32 Offset;      // file offset of the cached sector
  u32 NextOffset;  // the file position
  u32 Dirty;
  s32 Port;        // -1 when no file is open
  CARDStat Stat;
  CARDFileInfo FileInfo;
};

void FileMCInit();
s32 FileMCGetPort(s32 device);
s32 FileMCGetSlot(s32 device);
// Returns the card file number or -1. Slot and Mode are not used.
s32 FileMCOpen(s32 Port, s32 Slot, const char* Name, s32 Mode, s32 Create, u32 MaxSize);
s32 FileMCClose(s32 Handle);
// 0, or -1 (0xA0004 when the position was clamped to the length).
s32 FileMCSeek(s32 Handle, s32 Offset, s32 Whence);
// Bytes transferred; 0 on a card error.
s32 FileMCRead(s32 Handle, void* pBuffer, s32 Size);
s32 FileMCWrite(s32 Handle, const void* pBuffer, s32 Size);
s32 FileMCFlush();
// The card result of the last failed open (CARD_RESULT_*).
s32 FileMCLastOpenResult();
// The open file's state, for tests.
const FileMCInfo_t& FileMCCurrentInfo();
