// Heap manager: every dynamic allocation of the engine and the game.
//
// Heaps are numbered; 0 names the default heap, 0xFFFFFFFF heap 1 (or every
// heap where a call says so). Allocation returns the user pointer or null.
#pragma once
#include "platform/types.h"

// Allocation flags.
enum : u32 {
  MEM_FLAG_FIRSTFIT_LOW = 0x2,
  MEM_FLAG_FIRSTFIT_HIGH = 0x4,
  MEM_FLAG_ALIGN32 = 0x20,
  MEM_FLAG_ALIGN64 = 0x40,
  MEM_FLAG_ALIGN128 = 0x80,
  MEM_FLAG_ALIGN256 = 0x100,
};

// Heap ids of this system.
enum : u32 {
  MEM_HEAP_DEFAULT = 0,
  MEM_HEAP_MAIN = 1,
  MEM_HEAP_DB = 2,
  MEM_HEAP_AUXRAM = 4,
  MEM_HEAP_SND_EVT = 8,
  MEM_HEAP_SWAP = 0x10,
  MEM_HEAP_ALL = 0xFFFFFFFFu,
};

// Error codes (module id 1).
enum : u32 {
  MEM_ERR_OTHER_HEAP = 0x10003,
  MEM_ERR_ID_IN_USE = 0x10004,
  MEM_ERR_NO_FIRST_BLOCK = 0x10006,
  MEM_ERR_BAD_ADDRESS = 0x10009,
};

struct MemHeapDef_t {
  char HeapName[8];
  u32 HeapID;
  u32 HeapAddr;  // start address, or the id of a parent heap, or 0xFFFFFFFF
  u32 HeapSize;
  u16 BlockAlign;
  u8 HeapPriority;
};

struct MemInitParms_t {
  char LogFile[64];
  const MemHeapDef_t* pMainHeapDef;
};

using MemPrintFunc = void (*)(const char* text);

// Operations of a custom heap, in this order.
struct MemHookT {
  s32 (*DestroyHeap)(void* state);
  s32 (*DisplayHeap)(void* state, u32 flags, MemPrintFunc print);
  s32 (*VerifyHeap)(void* state, MemPrintFunc print);
  s32 (*VerifyAddr)(void* state, u32 addr, MemPrintFunc print);
  s32 (*HeapInfo)(void* state, s32 kind);
  u32 (*Alloc)(void* state, u32 size, u32 flags, const char* group, const char* module, const char* file,
               s32 line);
  s32 (*Free)(void* state, u32 addr);
  u32 (*Resize)(void* state, u32 addr, u32 newSize, u32 flags);
  s32 (*Sizeof)(void* state, u32 addr);
};

u32 MemInit(const MemInitParms_t* parms);
u32 MemShutdown();
u32 MemInitHeap(const MemHeapDef_t* def);
u32 MemShutdownHeap(u32 ident);
void* MemCustomHeap(u32 ident, u32 host, u32 addr, u32 size, u32 stateBytes, const MemHookT* hooks);

void* MemAllocMem(u32 size, u32 flags, u32 alignOffset);
void* MemHAllocMem(u32 ident, u32 size, u32 flags, u32 alignOffset);
u32 MemFree(void* addr);
void* MemReallocMem(void* addr, u32 newSize, u32 flags, u32 alignOffset);
void* MemHReallocMem(u32 ident, void* addr, u32 newSize, u32 flags, u32 alignOffset);

u32 MemGetSizeByAddr(u32 ident, const void* addr);
u32 MemGetLargestFree(u32 ident);
u32 MemHeapActive(u32 ident);
u32 MemFindUnusedHeap();
u32 MemSetDefaultHeap(u32 ident);
void MemCopy(void* dst, const void* src, s32 size);

void MemSetGroupLabel(u32 ident, const char* text);
void MemPushGroupLabel(u32 ident);
void MemPopGroupLabel(u32 ident);
void MemGetGroupLabelByAddr(const void* addr, char* out, u32 maxLen);

void MemDebugSetup(u32 options, MemPrintFunc print);
u32 MemCheckSentinelAll(u32 ident);
u32 MemCheckSentinel(u32 ident, const void* addr);
void MemHeapBreakdown(u32 ident, u32 flags, const char* comment);

// Console layer: raw memory for heaps created without an address (this
// console gives none) and a repeated-pattern fill.
u32 MemGetMemLL(u32 heapSize);
void MemFreeMemLL(u32 memAddr);
u32 MemFill(void* buffer, u32 bufferSize, uintptr_t fillValue, u32 fillSize);

// External heap over auxiliary RAM (addresses are aux-RAM offsets): a custom
// heap whose memory map lives in heap hostIdent. def, when given, names the
// heap. Returns 0, or an error code when the heap could not be registered.
u32 MemInitExternHeap(u32 heapIdent, u32 hostIdent, u32 addrBase, u32 addrSize, u32 maxBlocks, u32 addrAlign,
                      const MemHeapDef_t* def = nullptr);

// Auxiliary RAM service.
#include "Source/Common/AuxRam/auxram.h"

// Sends plain new/delete to the default heap (1) or to the C library (0, the
// state at start and after MemShutdown); returns the previous setting.
u32 MemRouteOperators(u32 on);

// Allocation operators with heap id and flags; they return null on failure
// (so a new-expression skips the constructor), never throw.
void* operator new(std::size_t size, u32 flags) noexcept;
void* operator new[](std::size_t size, u32 flags) noexcept;
void* operator new(std::size_t size, u32 heapId, u32 flags) noexcept;
void* operator new[](std::size_t size, u32 heapId, u32 flags) noexcept;
// Matching forms, used only when a constructor throws.
void operator delete(void* p, u32 flags) noexcept;
void operator delete[](void* p, u32 flags) noexcept;
void operator delete(void* p, u32 heapId, u32 flags) noexcept;
void operator delete[](void* p, u32 heapId, u32 flags) noexcept;
