// Host stand-in for the console's memory-card library.
//
// Each slot (channel 0 or 1) holds a card image: a file of our own format
// (header, 127-entry directory, block map, 8 KiB blocks; big-endian) or an
// in-memory image for tests. Every completed change of a file-backed card is
// written to a temporary file, synced and renamed over the image, so a crash
// never leaves a torn card. Asynchronous calls complete before they return;
// their callbacks run as interrupts and CARDGetResultCode gives the outcome.
// Faults (no card, wrong device, broken, full, pulled mid-operation) can be
// injected per slot.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

enum : s32 {
  CARD_RESULT_UNLOCKED = 1,
  CARD_RESULT_READY = 0,
  CARD_RESULT_BUSY = -1,
  CARD_RESULT_WRONGDEVICE = -2,
  CARD_RESULT_NOCARD = -3,
  CARD_RESULT_NOFILE = -4,
  CARD_RESULT_IOERROR = -5,
  CARD_RESULT_BROKEN = -6,
  CARD_RESULT_EXIST = -7,
  CARD_RESULT_NOENT = -8,
  CARD_RESULT_INSSPACE = -9,
  CARD_RESULT_NOPERM = -10,
  CARD_RESULT_LIMIT = -11,
  CARD_RESULT_NAMETOOLONG = -12,
  CARD_RESULT_ENCODING = -13,
  CARD_RESULT_CANCELED = -14,
  CARD_RESULT_FATAL_ERROR = -128,
};

inline constexpr s32 CARD_NUM_CHANS = 2;
inline constexpr s32 CARD_MAX_FILE = 127;
inline constexpr s32 CARD_FILENAME_MAX = 32;
inline constexpr s32 CARD_ICON_MAX = 8;
inline constexpr u32 CARD_WORKAREA_SIZE = 40960;
inline constexpr u32 CARD_SECTOR_SIZE = 8192;  // every card here has 8 KiB sectors
inline constexpr u32 CARD_READ_SIZE = 512;     // reads move whole 512-byte units

// Banner, icon format and speed fields of CARDStat.
enum : u32 {
  CARD_STAT_BANNER_NONE = 0,
  CARD_STAT_BANNER_MASK = 0x03,
  CARD_STAT_ICON_NONE = 0,
  CARD_STAT_ICON_C8 = 1,
  CARD_STAT_ICON_RGB5A3 = 2,
  CARD_STAT_ICON_MASK = 3,
  CARD_STAT_SPEED_END = 0,
  CARD_STAT_SPEED_FAST = 1,
  CARD_STAT_SPEED_MIDDLE = 2,
  CARD_STAT_SPEED_SLOW = 3,
  CARD_STAT_SPEED_MASK = 3,
};

// A file's status: the directory entry as the game sees it.
struct CARDStat {
  char fileName[CARD_FILENAME_MAX];
  u32 length;       // bytes
  u32 time;         // seconds since 2000-01-01 00:00
  u8 gameName[4];
  u8 company[2];
  u8 bannerFormat;
  u8 permission;
  u32 iconAddr;     // offset of the banner and icons in the file; 0xFFFFFFFF none
  u16 iconFormat;   // two bits per icon
  u16 iconSpeed;    // two bits per icon
  u32 commentAddr;  // offset of the two 32-byte comment lines
  // Filled by CARDGetStatus from the fields above.
  u32 offsetBanner;
  u32 offsetBannerTlut;
  u32 offsetIcon[CARD_ICON_MAX];
  u32 offsetIconTlut;
  u32 offsetData;
};

inline void CARDSetBannerFormat(CARDStat* s, u32 f) { s->bannerFormat = u8((s->bannerFormat & ~3u) | f); }
inline void CARDSetIconAddress(CARDStat* s, u32 addr) { s->iconAddr = addr; }
inline void CARDSetCommentAddress(CARDStat* s, u32 addr) { s->commentAddr = addr; }
inline void CARDSetIconFormat(CARDStat* s, s32 n, u32 f) {
  s->iconFormat = u16((s->iconFormat & ~(3u << (2 * n))) | (f << (2 * n)));
}
inline void CARDSetIconSpeed(CARDStat* s, s32 n, u32 f) {
  s->iconSpeed = u16((s->iconSpeed & ~(3u << (2 * n))) | (f << (2 * n)));
}
inline u32 CARDGetIconFormat(const CARDStat* s, s32 n) { return (s->iconFormat >> (2 * n)) & 3u; }
inline u32 CARDGetIconSpeed(const CARDStat* s, s32 n) { return (s->iconSpeed >> (2 * n)) & 3u; }

// An open file.
struct CARDFileInfo {
  s32 chan;
  s32 fileNo;  // -1 when closed
  s32 offset;
  s32 length;
  u16 iBlock;
};

using CARDCallback = void (*)(s32 chan, s32 result);

s32 CARDInit();
// 1 when a card (or another device) answers in the slot.
s32 CARDProbe(s32 chan);
// READY with the size in megabits and the sector size; WRONGDEVICE, NOCARD.
s32 CARDProbeEx(s32 chan, s32* memSize, s32* sectorSize);
s32 CARDMount(s32 chan, void* workArea, CARDCallback detachCallback);
s32 CARDMountAsync(s32 chan, void* workArea, CARDCallback detachCallback, CARDCallback attachCallback);
s32 CARDUnmount(s32 chan);
// Verifies the file system and mends what it safely can; BROKEN if it cannot.
s32 CARDCheck(s32 chan);
s32 CARDCheckAsync(s32 chan, CARDCallback callback);
s32 CARDFormat(s32 chan);
s32 CARDFormatAsync(s32 chan, CARDCallback callback);
s32 CARDFreeBlocks(s32 chan, s32* bytesNotUsed, s32* filesNotUsed);
s32 CARDGetStatus(s32 chan, s32 fileNo, CARDStat* stat);
s32 CARDSetStatus(s32 chan, s32 fileNo, CARDStat* stat);
s32 CARDSetStatusAsync(s32 chan, s32 fileNo, CARDStat* stat, CARDCallback callback);
// Opens a file of this game by name.
s32 CARDOpen(s32 chan, const char* fileName, CARDFileInfo* fileInfo);
s32 CARDFastOpen(s32 chan, s32 fileNo, CARDFileInfo* fileInfo);
// Size in bytes, a whole number of sectors.
s32 CARDCreate(s32 chan, const char* fileName, u32 size, CARDFileInfo* fileInfo);
s32 CARDCreateAsync(s32 chan, const char* fileName, u32 size, CARDFileInfo* fileInfo, CARDCallback callback);
s32 CARDDelete(s32 chan, const char* fileName);
s32 CARDDeleteAsync(s32 chan, const char* fileName, CARDCallback callback);
s32 CARDFastDelete(s32 chan, s32 fileNo);
s32 CARDFastDeleteAsync(s32 chan, s32 fileNo, CARDCallback callback);
// Reads whole 512-byte units at a 512-byte aligned offset; LIMIT past the end.
s32 CARDRead(CARDFileInfo* fileInfo, void* addr, s32 length, s32 offset);
s32 CARDReadAsync(CARDFileInfo* fileInfo, void* addr, s32 length, s32 offset, CARDCallback callback);
// Writes whole sectors at a sector-aligned offset; LIMIT past the end.
s32 CARDWrite(CARDFileInfo* fileInfo, const void* addr, s32 length, s32 offset);
s32 CARDWriteAsync(CARDFileInfo* fileInfo, const void* addr, s32 length, s32 offset, CARDCallback callback);
s32 CARDClose(CARDFileInfo* fileInfo);
s32 CARDGetResultCode(s32 chan);

// ---- host control ----------------------------------------------------------

// Game and maker codes stamped on files this program creates and required of
// files it opens by name (default "GVLT" and "9Z").
void PlatCardSetGameCode(const char* gameName4, const char* company2);

// Puts a freshly formatted in-memory card of sizeMbits (4 to 128) in a slot.
void PlatCardInsertMemory(s32 chan, s32 sizeMbits = 16);
// Puts the card image at path in a slot; a missing file becomes a freshly
// formatted card of sizeMbits, written at once. Changes are written where a
// symbolic link points, with the file's mode kept. A read-only image inserts
// as a card that cannot be written. When one copy of the system blocks is
// damaged the card uses the other and the first write keeps the damaged file
// beside the image (PATH.damaged); when both are, the card reports itself
// broken and the file is written only by a format. Returns false with the
// reason in *why when path is unusable: a missing folder, a folder or device,
// an empty, short or text file, a size that is not the header's, a file that
// cannot be read or created.
bool PlatCardInsertFile(s32 chan, const char* path, s32 sizeMbits = 16, std::string* why = nullptr);
// Puts an image given byte for byte in a slot as an in-memory card, checked
// as a file would be at insertion. False (and *why) as for a file.
bool PlatCardInsertImage(s32 chan, std::vector<u8> image, std::string* why = nullptr);
// Where card problems and repairs are told ("card A: ..."), one line each;
// null for nowhere.
using PlatCardLogFunc = void (*)(const char* line);
void PlatCardSetLogFunc(PlatCardLogFunc func);
// Takes the card out; a mounted card's detach callback runs.
void PlatCardEject(s32 chan);

enum class PlatCardFault {
  None,
  NoCard,            // the slot answers as empty
  WrongDevice,       // another device sits in the slot
  Broken,            // mount and check report a broken card until it is formatted
  Full,              // no free block or directory entry
  PullMidOperation,  // the next change is cut off: the card is gone, nothing written
};
void PlatCardSetFault(s32 chan, PlatCardFault fault);

// The slot's image bytes (empty if no card).
std::vector<u8> PlatCardImage(s32 chan);
// Card reads and writes served, as "read OFFSET LENGTH" / "write OFFSET LENGTH"
// (file offsets), last 4096 kept.
std::vector<std::string> PlatCardJournal(s32 chan);
void PlatCardClearJournal(s32 chan);

// ---- the image format --------------------------------------------------------
// Big-endian. The system blocks come twice: copy 0 in blocks 0-1, copy 1 in
// blocks 2-3, equal byte for byte when the card is sound. In each copy, the
// first block holds a 64-byte header (magic "VLTCARD\0", version 2, size in
// megabits, encoding, sector size, user blocks, format time, CRC-32 of the
// copy with this field zero, update count) and the 127 directory entries of 64
// bytes; the second holds the block map (one u16 per user block: 0 free,
// 0xFFFF end of a chain, else next block + 1). Then the user blocks. An image
// of S megabits has S * 16 - 5 user blocks; its size follows from the header.
inline constexpr u32 CARD_IMAGE_HEADER_SIZE = 64;
inline constexpr u32 CARD_IMAGE_DIRENT_SIZE = 64;
inline constexpr u32 CARD_IMAGE_SYSTEM_BLOCKS = 4;    // two copies of two blocks
inline constexpr u32 CARD_IMAGE_RESERVED_BLOCKS = 5;  // of a card's capacity, not for files

// Builds a formatted image of sizeMbits (4, 8, 16, 32, 64 or 128).
std::vector<u8> PlatCardFormatImage(s32 sizeMbits, u32 formatTime);
// Checks an image as mount and check would: READY, BROKEN (damaged beyond
// mending), ENCODING. With mend set, restores a damaged or stale copy of the
// system blocks from the sound one and frees lost blocks, in place; otherwise
// either reports BROKEN. A copy whose checksum fails is never resealed, and a
// BROKEN image is left as it was.
s32 PlatCardValidateImage(std::vector<u8>& image, bool mend);
