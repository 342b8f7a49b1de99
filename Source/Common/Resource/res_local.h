// Resource manager internals: the open-file record, the parsed header and the
// module state shared by the format, load and asynchronous files.
#pragma once
#include <atomic>

#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"

inline constexpr u32 ResId(char a, char b, char c, char d) {
  return (u32(u8(a)) << 24) | (u32(u8(b)) << 16) | (u32(u8(c)) << 8) | u32(u8(d));
}
inline constexpr u32 RES_ID_TERF = ResId('T', 'E', 'R', 'F');
inline constexpr u32 RES_ID_DIR1 = ResId('D', 'I', 'R', '1');
inline constexpr u32 RES_ID_COMP = ResId('C', 'O', 'M', 'P');
inline constexpr u32 RES_ID_HSH1 = ResId('H', 'S', 'H', '1');
inline constexpr u32 RES_ID_HSH2 = ResId('H', 'S', 'H', '2');
inline constexpr u32 RES_ID_DATA = ResId('D', 'A', 'T', 'A');

inline constexpr u32 RES_PLATFORM = 6;
inline constexpr u32 RES_BLOCK_BUFFER_SIZE = 32768;
inline constexpr u32 RES_LABEL_MAX = 64;

enum : u16 {
  RES_LOAD_STREAM = 0,
  RES_LOAD_BLOCK = 1,
  RES_LOAD_RAM = 2,
  RES_LOAD_AUXRAM = 3,
};

struct ResInfoT {
  u32 MaxWriteSize;
  u32 BytesWritten;
  u16 NumResourcesWritten;
  u8 Platform;
  u8 Endian;
  u16 NumResources;
  u16 Align;
  u32 TerfDirType;
  u32 TerfHashType;
  u8 bAllowCompression;
  u8 bCreatedFile;
  u8 Version[2];
  u32 DirSize, CompSize, HashSize;
  u32 DirOffset, CompOffset, HashOffset, DataOffset;
};

struct ResLoadInfoT {
  u16 Type;
  u16 LockCount;
  u32 BlockSize;  // the "DATA" block's length
  u32 Heap;
  u8* BlockData;      // type 1: the block from its ID; types 2 and 3: the image
  u32* pBlockOffset;  // type 1: the places of the resources in the block
  u32 Size;           // types 2 and 3: size of the image
  ResFileT* ResFile;  // types 2 and 3: the parent
  u32 ResID;
  u32 AuxRamHeap;
  u32 AuxAddr;  // type 3: the "DATA" block in auxiliary RAM
  u32 DataSize; // the "DATA" block's length (bounds of every resource)
};

struct ResFileT {
  // What callers hold: a serial number, never reused while the module runs,
  // so a closed file's handle is refused even once its memory serves another.
  ResFileT* Handle;
  s32 FileID;
  char* Filename;
  ResInfoT FileInfo;
  u8* pDir;  // n big-endian {offset, length} pairs
  u8* pHash;
  u8* pHashInfo;
  u8* pHashData;
  char** pHashLabels;
  u8* pComp;  // n big-endian {type, full size} pairs
  ResLoadInfoT Load;
  void** ResourceData;
  std::atomic<u8>* ResourceFlags;  // written by the disc thread too
  u32 bIsInBigFile;
  u32 HeaderOffset;
  s32 CacheFileID;
  void* pCacheInfo;
  u32 uFlags;
  u32 uRefCount;
  u32 uTimedMinTick, uTimedMinSize, uTimedMaxTick, uTimedMaxSize;
  // Tables allocated for this file (a file held in memory uses its image's).
  u8 bOwnTables;
  // Writer: the memory the file is written to.
  u8* pWriteBuffer;
  u32 WritePos;
  u32 HashValueBytes;
};
using ResResourceFile_t = ResFileT;

struct ResDirInfo_t {
  u32 Offset;
  u32 StoredSize;
  u32 FullSize;
  u32 CompressType;
};

// ---- module state ---------------------------------------------------------
extern u8 _Res_ModuleActive;
extern SysCriticalSection_t _Res_CS;
extern SysCriticalSection_t _ResCount_CS;
extern std::atomic<s32> _Res_AsyncLoadCount;
extern u8* _Res_BlockLoadBuffer;
extern std::atomic<u8> _Res_BlockLoadBusy;
extern u32 _Res_uMemAllocFlags;

// The manager's lock, taken only while the manager runs: after shutdown its
// critical section is gone, so a caller holding a stale handle takes nothing
// and the check under the lock answers "not active".
struct ResLock {
  const bool held = _Res_ModuleActive != 0;
  ResLock() {
    if (held) SysEnterCriticalSectionFunc(&_Res_CS);
  }
  ~ResLock() {
    if (held) SysExitCriticalSectionFunc(&_Res_CS);
  }
  ResLock(const ResLock&) = delete;
  ResLock& operator=(const ResLock&) = delete;
};

// ---- format ----------------------------------------------------------------
// Reads the header and tables from the file's stream at its current position.
u32 _ResInitResourceFile(ResFileT* f);
// Walks an image of Size bytes in place; uploads "DATA" to AuxRamHeap for type 3.
u32 _ResInitRamResourceFile(ResFileT* f, u8* image, u32 Size, u32 AuxRamHeap);
// Frees what the readers allocated.
void _ResFreeTables(ResFileT* f);
void _ResGetDirInfo(const ResFileT* f, u32 index, ResDirInfo_t* out);
u32 _ResCloseWrite(ResFileT* f);
u32 _ResCreateLayout(ResFileT* f, u16 NumResources, u16 Align, u32 HashType, u8 bAllowCompression);

// ---- manager ---------------------------------------------------------------
// Check a caller's handle (or the manager's own record) and turn it into the
// open file's record.
u32 _ResCheck(ResFileT*& f);
u32 _ResCheckIndex(ResFileT*& f, u32 index);
// Yields until the resource is not loading, releasing the module lock meanwhile.
void _ResWaitResource(ResFileT* f, u32 index);
// Yields with the module lock released, so completions may call the manager.
void _ResYield(ResFileT* f);
void* _ResAlloc(u32 heap, u32 size, u32 flags, const char* label);
u32 _ResLoadRes(ResFileT* f, u32 index, void** ppBuffer);
// Marks a loaded resource referenced (a block member takes a hold on its
// block the first time) and gives its address.
void* _ResReference(ResFileT* f, u32 index);
u32 _ResGetResourceBuffer(ResFileT* f, u32 index, u32 heap, void** ppBuffer, u8 bAsync);
u32 _ResLoadResAsync(ResFileT* f, u32 index, void* pBuffer, u32 heap, s32 priority, ResCallbackT cb, void* user,
                     u32 CopyOnly, u8 bOwned);
u32 _ResUnLoad(ResFileT* f, u32 index);
void _ResLLFlushRange(void* p, u32 size);
// Reads size bytes at pos with the module lock released while the disc
// thread works, so completions that call the manager can run. 0 or the file
// layer's code.
u32 _ResReadSync(s32 stream, u32 pos, void* buf, u32 size);
// Seeks the stream and submits a transfer with the manager's lock released
// and the file layer's request-list lock held: completions take the manager's
// lock inside the list lock, and no other seek on the stream may come between.
template <class Submit>
FileAsyncRefT _ResSeekSubmit(s32 stream, u32 pos, Submit submit);
// Delivers deferred completions due at uTick (of one file only when given).
void _ResDeliverTimed(u32 uTick, ResFileT* only);
// Timed-delivery parameters of an open file (no file of the game has them).
u32 _ResSetTimedDelivery(ResFileT* f, u32 MinTick, u32 MinSize, u32 MaxTick, u32 MaxSize);
// Decompresses stored bytes into exactly full bytes at dst: 0 or a code.
u32 _ResDecompress(u32 type, const void* src, u32 stored, void* dst, u32 full);
// Logs a refused resource with its file's name and its index, so a damaged
// file can be found whichever path loaded it; returns code.
u32 _ResRefuse(const ResFileT* f, u32 index, u32 code);

// Releases the module lock wholly for a scope (the lock is recursive).
struct ResUnlockT {
  s32 depth = 0;
  ResUnlockT() {
    for (s32 held = SysCriticalSectionDepth(&_Res_CS); held > 0; --held) {
      SysExitCriticalSectionFunc(&_Res_CS);
      ++depth;
    }
  }
  ~ResUnlockT() {
    while (depth-- > 0) SysEnterCriticalSectionFunc(&_Res_CS);
  }
};

template <class Submit>
FileAsyncRefT _ResSeekSubmit(s32 stream, u32 pos, Submit submit) {
  ResUnlockT unlock;
  FileLockAsyncRequestList();
  FileAsyncRefT ref = nullptr;
  if (!FileSeek(stream, s32(pos), FILE_SEEK_START)) ref = submit();
  FileUnlockAsyncRequestList();
  return ref;
}
