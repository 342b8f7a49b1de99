// File module: streams on every device, virtual device lists, and one queue of
// asynchronous block requests ordered by priority (smaller numbers first,
// first come first served among equals). Synchronous calls are a request plus
// a wait at priority 100.
//
// Every public call records its result as the last error (sys.h); codes are
// 0xA0000 plus a number, 0 is success.
#pragma once
#include "platform/types.h"

// ---- devices -------------------------------------------------------------
enum LLDevices : s32 {
  FILE_DEVICE_NULL = 0,
  FILE_DEVICE_CD = 1,
  FILE_DEVICE_MEMORYCARD = 2,
  FILE_DEVICE_MEMORYCARD_1A = 2,
  FILE_DEVICE_HARDDRIVECACHE = 3,
  FILE_DEVICE_MEMORYCARD_1B = 3,
  FILE_DEVICE_PC = 4,
  FILE_DEVICE_SERIAL = 5,
  FILE_DEVICE_USB = 6,
  FILE_DEVICE_ILINK = 7,
  FILE_DEVICE_USER = 8,
  FILE_DEVICE_MAX = 9,
  FILE_DEVICE_MASK = 15,
  FILE_DEVICE_ASYNC = 16,
  FILE_DEVICE_CD_ASYNC = 17,
  _FILE_DEVICE_MEMORYCARD_ASYNC = 18,
  FILE_DEVICE_HARDDRIVECACHE_ASYNC = 19,
  _FILE_DEVICE_MEMORYCARD_1A_ASYNC = 18,
  _FILE_DEVICE_MEMORYCARD_1B_ASYNC = 19,
  _FILE_DEVICE_MEMORYCARD_1C_ASYNC = 20,
  _FILE_DEVICE_MEMORYCARD_1D_ASYNC = 21,
  _FILE_DEVICE_MEMORYCARD_2A_ASYNC = 22,
  _FILE_DEVICE_MEMORYCARD_2B_ASYNC = 23,
  _FILE_DEVICE_MEMORYCARD_2C_ASYNC = 24,
  _FILE_DEVICE_MEMORYCARD_2D_ASYNC = 25,
  _FILE_DEVICE_PC_ASYNC = 26,
  _FILE_DEVICE_SERIAL_ASYNC = 27,
  FILE_DEVICE_WRITE_MASK = 31,
  FILE_DEVICE_WRITE = 32,
  _FILE_DEVICE_CD_WRITE = 33,
  FILE_DEVICE_MEMORYCARD_WRITE = 34,
  FILE_DEVICE_HARDDRIVECACHE_WRITE = 35,
  FILE_DEVICE_MEMORYCARD_1A_WRITE = 34,
  FILE_DEVICE_MEMORYCARD_1B_WRITE = 35,
  FILE_DEVICE_MEMORYCARD_1C_WRITE = 36,
  FILE_DEVICE_MEMORYCARD_1D_WRITE = 37,
  FILE_DEVICE_MEMORYCARD_2A_WRITE = 38,
  FILE_DEVICE_MEMORYCARD_2B_WRITE = 39,
  FILE_DEVICE_MEMORYCARD_2C_WRITE = 40,
  FILE_DEVICE_MEMORYCARD_2D_WRITE = 41,
  FILE_DEVICE_PC_WRITE = 42,
  _FILE_DEVICE_SERIAL_WRITE = 43,
  FILE_DEVICE_DEFAULT = 44,
  FILE_DEVICE_HARD_DISK = 45,
};

// ---- result codes ----------------------------------------------------------
enum : u32 {
  FILE_ERR_ALREADY_ACTIVE = 0xA0001,
  FILE_ERR_NOT_ACTIVE = 0xA0002,
  FILE_ERR_OPEN = 0xA0003,        // not found, empty, or no device of the list opened it
  FILE_ERR_SEEK = 0xA0004,        // seek ended outside 0..length
  FILE_ERR_NO_STREAM = 0xA0005,   // no free stream slot
  FILE_ERR_READ = 0xA0007,        // a read failed or returned fewer bytes than asked
  FILE_ERR_WRITE = 0xA0008,       // a write failed
  FILE_ERR_NO_DEVICE = 0xA000A,   // the device number names no device of this console
  FILE_ERR_BAD_STREAM = 0xA000B,  // the stream number names no open stream
};

inline constexpr s32 FILE_DEFAULT_BLOCK_SIZE = 32768;
inline constexpr s32 FILE_SYNC_PRIORITY = 100;

struct FileInitParmT {
  char PCRootPath[128];
  char CDRootPath[128];
  char USBRootPath[128];
  char iLinkRootPath[128];
  char ConsoleHDCacheRootPath[128];
  char UserRootPath[128];
  char CDCachingPath[128];
  char CDCachingExtraFilePath[128];
  u32 uMaxFiles;      // disc file slots
  u32 uMaxOpenFiles;  // stream slots
  u8 bAllowHostAccess;
};

struct FilevDevice_t {
  s32 hDeviceList[8];
  const char* PathList[8];
  s32 NumDevices;
};
struct FilevDeviceList_t {
  FilevDevice_t* List[8];
  s32 NumvDevices;
};

enum FileSeekParamT : s32 {
  FILE_SEEK_START = 0,
  FILE_SEEK_CURRENT = 1,
  FILE_SEEK_END = 2,
};

using FileBlockCallbackT = void (*)(s32 bytes, char* block, s32 error, void* userData);
using FileCallbackT = void (*)(s32 totalBytes, s32 error, void* userData);
using FileSyncCallbackT = void (*)(s32 bytes, s32 error, void* userData);
struct FileRequest_t;
using FileAsyncRefT = FileRequest_t*;

// ---- module ----------------------------------------------------------------
u32 FileInit(const FileInitParmT* pInitParms);
// The console never stops the module; the host program does before its heaps
// go, so a later start finds no stale memory or locks. Open streams are
// dropped. 0, or 0xA0002 when not active.
u32 FileShutdown();
// Installs a virtual device list; null restores the module's own. Returns 0.
u32 FileSetDeviceList(FilevDeviceList_t* pDeviceList);
FilevDeviceList_t* FileGetDeviceList();
// Sets what device 44 means. Returns 0.
u32 FileSetDefaultDevice(s32 defaultDevice);
// Heap flags for the module's allocations; returns the previous flags.
u32 FileSetMemAllocFlags(u32 uMemFlags);

// ---- streams ---------------------------------------------------------------
// Returns a stream number, or -1 (0xA0003, 0xA0005 or 0xA000A recorded).
s32 FileOpenFileDevice(const char* filename, s32 device);
// Waits for the stream's requests, then closes it.
u32 FileClose(s32 stream);
// Opens and closes: 0 or 0xA0003.
u32 FileExistsFileDevice(const char* filename, s32 device);
// Moves the position of later requests; 0xA0004 when clamped to 0..length.
u32 FileSeek(s32 stream, s32 offset, s32 origin);
// Length and next position of an open stream; -1 for a bad stream number.
s32 FileGetLength(s32 stream);
s32 FileGetPosition(s32 stream);
// The back-end's length of a disc stream (0 for other devices).
s32 FileGetSize(s32 stream);

// Synchronous transfers at the stream's position: the bytes moved, or -1.
// A read that ends at the file's end returns the bytes it read with 0xA0007.
s32 FileReadCallback(s32 stream, void* buffer, s32 size, FileSyncCallbackT callback);
s32 FileWriteCallback(s32 stream, const void* buffer, s32 size, FileSyncCallbackT callback);
// Reads a whole file into filebuf (which must hold it); stores its length.
u32 FileReadFileDeviceToBuf(const char* filename, s32 device, void* filebuf, s32* filesize);

// Asynchronous transfers in blocks of 32768 bytes. Null only for a bad stream
// number or size, or when no request node is free while the caller holds the
// request list (a completion callback), since waiting there could never end.
FileAsyncRefT FileReadAsync(s32 stream, void* userBuffer, s32 bytesToRead, s32 priority, FileCallbackT userCallback,
                            void* userData);
FileAsyncRefT FileWriteAsync(s32 stream, void* userBuffer, s32 bytesToWrite, s32 priority,
                             FileCallbackT userCallback, void* userData);
// Every block lands at the start of userBuffer; pUserBlockCallback sees each.
FileAsyncRefT FileReadAsyncCyclic(s32 stream, void* userBuffer, s32 bytesToRead, s32 priority,
                                  FileCallbackT userCallback, void* userData, FileBlockCallbackT pUserBlockCallback,
                                  s32 BlockSize);
FileAsyncRefT FileRePrioritizeAsync(FileAsyncRefT FileAsyncRef, s32 iPriority);
void FileLockAsyncRequestList();
void FileUnlockAsyncRequestList();

// ---- request engine --------------------------------------------------------
struct FileAsyncRequest_t;
u32 FileQueueAsyncRequest(FileAsyncRequest_t* pRequest);
void FileAsyncWaitStream(s32 stream);
void FileDebugProcess();
void _FileProcessRequestFinish(FileAsyncRequest_t* pRequest);

// ---- console layer stubs -----------------------------------------------------
s32 FileOpenWriteStream(const char* filename);
s32 FileCompareModificationTime(s32 Stream1, s32 Stream2);
s32 FileSetLength(s32 Stream, s32 Length);
