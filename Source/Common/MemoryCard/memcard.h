// Memory-card manager: a port-based layer over the card library. It tracks
// which devices sit in the two slots and runs one card operation at a time:
// a MemCAsync call starts it, MemCAsyncPoll (once per frame) finishes it and
// turns the card library's result codes into MemCErrorE codes.
#pragma once
#include <atomic>

#include "platform/card.h"
#include "platform/types.h"

// [SECTION] Enumerations
enum MemCPortE : s32 {
  MEMC_PORT_INVALID = -1,
  MEMC_PORT_1 = 0,
  MEMC_PORT_2 = 1,
  MEMC_PORT_MAX = 2,
};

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
  MEMC_NUM_TYPES = 9,
};

enum MemCErrorE : s32 {
  MEMC_ERROR_NONE = 0,
  MEMC_ERROR_BUSY = -1,
  MEMC_ERROR_NOCARD = -2,
  MEMC_ERROR_NOFILE = -3,
  MEMC_ERROR_NOSPACE = -4,
  MEMC_ERROR_NOENTRY = -5,
  MEMC_ERROR_NOTEMPTY = -6,
  MEMC_ERROR_NOPERM = -7,
  MEMC_ERROR_ENCODING = -8,
  MEMC_ERROR_WRONGDEVICE = -9,
  MEMC_ERROR_DAMAGED = -10,
  MEMC_ERROR_CANNOTCREATE = -11,
  MEMC_ERROR_USERSTART = -50,
  MEMC_ERROR_USEREND = -75,
  MEMC_ERROR_BADARG = -99,
  MEMC_ERROR_UNKNOWN = -100,
};

// The card's state after a mount or a check.
enum MemCFormatE : s32 {
  MEMC_FORMAT_INVALID = -1,
  MEMC_FORMAT_VALID = 0,
  MEMC_FORMAT_BROKEN = 1,
  MEMC_FORMAT_CORRUPTED = 2,
  MEMC_FORMAT_ENCODING = 3,
  MEMC_FORMAT_DAMAGED = 4,
  MEMC_NUM_FORMATS = 5,
};

enum MemCOpE : s32 {
  MEMC_OP_INVALID = -1,  // no operation in progress
  MEMC_OP_FORMAT = 0,
  MEMC_OP_PROBE = 1,
  MEMC_OP_MOUNT = 2,
  MEMC_OP_UNMOUNT = 3,
  MEMC_OP_MOUNTALT = 4,
  MEMC_OP_UNMOUNTALT = 5,
  MEMC_OP_CHECK = 6,
  MEMC_OP_GETCAPACITY = 7,
  MEMC_OP_GETFREESPACE = 8,
  MEMC_OP_GETFREEENTRIES = 9,
  MEMC_OP_MKDIR = 10,
  MEMC_OP_CHDIR = 11,
  MEMC_OP_GETDIR = 12,
  MEMC_OP_OPEN = 13,
  MEMC_OP_OPENCREATE = 14,
  MEMC_OP_CLOSE = 15,
  MEMC_OP_FLUSH = 16,
  MEMC_OP_DELETE = 17,
  MEMC_OP_RENAME = 18,
  MEMC_OP_SEEK = 19,
  MEMC_OP_READ = 20,
  MEMC_OP_WRITE = 21,
  MEMC_OP_SETATTR = 22,
  MEMC_OP_SETSYS = 23,
};

// [SECTION] Records
// A directory entry as the caller sees it.
struct MemCEntry_t {
  struct {
    u8 Resv2;
    u8 Sec;
    u8 Min;
    u8 Hour;
    u8 Day;
    u8 Month;
    u16 Year;
  } ModifyTime;
  char EntryName[32];
  int iIconAddress;
  u32 uFileSize;
};

struct MemCSysInfo_t {
  u32 uIconAddr;
  u32 uCommentAddr;
};

// Bit per port.
struct MemCDeviceInfo_t {
  int iDevices;       // a memory card is known there
  int iOtherDevices;  // another device is known there
  int iInsertions;    // gathered since the last MemCGetDeviceChanges
  int iRemovals;
};

// The last probed card.
struct MemCCardInfo_t {
  int iType;  // MemCTypeE
  u32 uCapacity;  // megabits, as the probe reports it
  u32 uSectorSize;
  u32 uFreeBytes;
  u32 uFreeEntries;
  MemCFormatE eFormat;
  u32 uNumFiles;  // entries found by the last directory read
};

// The one operation in flight.
struct MemCOpInfo_t {
  MemCPortE ePort;
  int iHandle;  // card file number of the open file
  MemCOpE eOp;
  int iError;  // -99 while a call is being made
  std::atomic<char> iStatus;  // completion flag of an open, set by the card library's callback
  u8 bAsync;   // 1 while the card library works asynchronously
  u32 uSize;  // bytes asked; for an open the size in whole 8 KiB blocks
  char cFilename[CARD_FILENAME_MAX + 1];  // a full-length card name and its end
  CARDStat Stat;
  CARDFileInfo FileInfo;
  int iFileOffset;  // every read and write starts at the beginning of the file
  int iFileSize;
  int iBytesTransferred;
};

using MemCDeviceChangeCallbackT = void (*)(s32 insertions, s32 removals);

extern MemCDeviceInfo_t _MemCDevices;
extern MemCCardInfo_t _MemCCard;
extern MemCOpInfo_t _MemCOp;

// [SECTION] Set-up and devices
// Starts the card library; clears the device masks, the callback and the
// operation record. Returns 0.
u32 MemCInit();
// Unmounts the cards known in port 0, then port 1 (at most three tries each
// while busy). Returns 0.
u32 MemCShutdown();
// The card channel of a port; -1 for anything but ports 0 and 1.
int MemCGetPort(MemCPortE port);
// The function told of insertions and removals after each probe.
void MemCSetDeviceChangeCallback(MemCDeviceChangeCallbackT pFunc);
// Hands out and clears the gathered masks; true when either was non-zero.
bool MemCGetDeviceChanges(int* insertions, int* removals);
// The ports where a card or another device is known.
int MemCGetDevices();
// Always 0 on this console.
int MemCGetDeviceChangesImmediate(int* insertions, int* removals);
int MemCGetDevicesImmediate();

// [SECTION] Operations: 0 when started, -1 for an immediate failure
int MemCAsyncProbe(MemCPortE port);
int MemCAsyncMount(MemCPortE port);
// Completes at once with 0: no alternate title is mounted here.
int MemCAsyncMountAlt(MemCPortE port, char* name);
// Unmounts at once: 0 (also for no card), -1 busy, -100 fatal, else the card code.
MemCErrorE MemCUnMount(MemCPortE port);
int MemCAsyncCheck(MemCPortE port);
int MemCAsyncFormat(MemCPortE port);
int MemCAsyncGetFreeSpace(MemCPortE port);
int MemCAsyncGetFreeEntries(MemCPortE port);
// Lists up to max files matching expression (a prefix before '*', or a whole
// name); the poll returns the number found.
int MemCAsyncGetDir(MemCPortE port, const char* expression, MemCEntry_t* table, u32 max);
// Opens the named file of this game, or with bit 0 of create set deletes it
// and creates it anew with size bytes in whole blocks. The poll returns the
// card file number; -1 when deleting the old file fails (except no card).
int MemCAsyncOpen(MemCPortE port, const char* name, u32 mode, u32 create, u32 size);
// Moves size bytes at offset 0 of the open file; the poll returns the size,
// or 0 when the transfer would pass the end of the file.
int MemCAsyncRead(int handle, void* buffer, u32 size);
int MemCAsyncWrite(int handle, const void* buffer, u32 size);
int MemCAsyncFlush(int handle);
int MemCAsyncClose(int handle);
int MemCAsyncDelete(MemCPortE port, const char* name);
// Stores the icon and comment addresses in the status read at open.
int MemCAsyncSetSysInfo(int handle, MemCSysInfo_t* info);
// -1 when nothing is in progress (result 0), 0 while running, 1 when finished
// with *result set; the manager is idle again after a 1.
int MemCAsyncPoll(int* result);

// [SECTION] Texts
void MemCFormatCardType(MemCTypeE type, char* text, u32 size);
void MemCFormatPort(MemCPortE port, char* text, u32 size);
