// Heap manager internals: block layout, heap record and module state shared by
// the heap manager's own files (heap core, diagnostics, operators, external heap).
#pragma once
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"

// Block kinds.
enum : u8 { MEM_KIND_FREE = 0, MEM_KIND_USED = 1, MEM_KIND_HEAD = 2, MEM_KIND_TAIL = 3 };

// Header right before every user area (12 bytes).
struct MemBlockT {
  s16 iSize;  // header length L: bytes from the region start to the user area
  u8 iKind;
  u8 iSpare;
  u32 pHeap;  // owning heap record
  u32 pMark;  // address of the end mark (right after the user area)
};
static_assert(sizeof(MemBlockT) == 12);

// Node of the free tree, at the start of a free block's user area.
struct MemFreeT {
  u32 iSize;  // user bytes
  u32 pParent;
  u32 pLess;
  u32 pMore;
};

// Optional record at the start of a region; its iSize is the header length.
struct MemDebugT {
  u16 iSize;
  u16 iSpare;
  u32 uTimeStamp;
  u32 uReleaseCur;
  char pStrCaller[32];
  char pStrModule[16];
  char pStrGroup[16];
  char pDivider[16];
  s32 iAudit;
};
static_assert(sizeof(MemDebugT) == 96);

using MemErrorCallT = void (*)(u32 ident, u32 size);
using MemCopierT = void (*)(void* dst, u32 dstExternal, const void* src, u32 srcExternal, s32 size);

// A heap. An ordinary heap keeps this record in its own HEAD block.
struct MemHeapT {
  u32 Ident;
  MemHeapT* pSelf;
  MemHeapT* pNext;
  MemHeapT* pParent;
  MemHeapT* pChild;
  u32 uHeadAddr, uTailAddr;
  u32 uHeapSize;
  u32 uMinAlign;
  u32 uFreeCountCur, uFreeCountMax, uFreeBytesCur;
  alignas(16) MemFreeT FreeList;  // anchor: pMore is the root
  u32 uUsedCountCur, uUsedCountMax, uUsedBytesCur, uUsedBytesMax;
  u32 uLowPointTrack;
  void* pLowPointCallback;
  u32 AllocHeapId;
  char* strMemoryDump;
  u32 uMaxBlockSize;
  u32 uNumberAllocations, uNumberFrees;
  u32 uReleaseCur, uReleaseMax, uReleaseLim;
  s32 iAuditCount, iAuditValue;
  MemErrorCallT ErrorCall;
  char pHeapName[8];
  u32 uCurrentLabel;
  char pGroupLabels[6][16];
  s16 iDebugHeader;
  u8 iConsistCheck;
  u8 uMemoryFill;
  u8 bFromKernel;
  const MemHookT* pCustomHook;
  MemCopierT Copier;
};

// State of the external heap (after its MemHeapT); the memory map follows it.
struct MemExternHeapT {
  u32 Ident;
  char cAllocStyle;  // 'b': best fit
  u32 uAddrBase;
  u32 uAddrSize;
  u32 uAddrAlign;
  u32 uUsedCountCur, uUsedCountMax, uUsedBytesCur, uUsedBytesMax;
  u32 uSlotsCur;  // entries in use, terminator included
  u32 uSlotsMax;
  void* pDebugHead;
  void* pDebugTail;
  u32* pMemMap;
};

// AddressSanitizer builds (VELTRA_HEAP_POISON, set for the heap manager's own
// files, which are built without the sanitizer's checks since they read block
// headers and free nodes) poison every heap byte that is not handed out:
// headers, debug records, end marks and free blocks. Elsewhere these calls
// are empty.
#if defined(VELTRA_HEAP_POISON)
void _MemPoison(u32 addr, u32 size);
void _MemUnpoison(u32 addr, u32 size);
#else
inline void _MemPoison(u32, u32) {}
inline void _MemUnpoison(u32, u32) {}
#endif
// Poisoning on (the start) or off. Off clears it from every heap; on takes
// effect for what changes afterwards. Tests that read or break block headers
// turn it off; in builds without the sanitizer it does nothing.
void _MemSetPoisoning(bool on);

// Byte and record access inside the console memory map.
inline u8* MemAt(u32 addr) { return reinterpret_cast<u8*>(static_cast<uintptr_t>(addr)); }
template <class T>
inline T* MemRec(u32 addr) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(addr));
}
inline u32 MemAddrOf(const void* p) { return static_cast<u32>(reinterpret_cast<uintptr_t>(p)); }

// Module state.
extern MemHeapT* _Mem_pHeapList;
extern MemPrintFunc _Mem_pPrint;
extern u32 _Mem_uHeapDebug, _Mem_uConsistCheck, _Mem_uMemoryFill, _Mem_bForceLabel;
extern u32 _Mem_bSentinel, _Mem_bBreakdown;

// Held by every heap operation; recursive per thread.
struct MemLock {
  MemLock();
  ~MemLock();
  MemLock(const MemLock&) = delete;
  MemLock& operator=(const MemLock&) = delete;
};

bool _MemIsActive();
MemHeapT* _FindHeapById(u32 ident);
MemHeapT* _FindHeapByAddr(uintptr_t addr);
inline void* _MemCustomState(MemHeapT* h) { return h + 1; }

// Block helpers.
u32 _MemUserSize(u32 block);
u32 _MemRegionStart(u32 block);
u32 _MemRegionLength(u32 block);
u32 _MemNextBlock(u32 block);
u32 _MemPrevBlock(u32 block);
bool _MemBlockValid(u32 block);  // address, header length and end mark

// Diagnostics (mem_diag.cpp).
u32 _MemVerifyHeap(MemHeapT* h);
u32 _MemVerifyBlock(MemHeapT* h, u32 userAddr);
void _MemBreakdown(MemHeapT* h, u32 flags, const char* comment, u32 failedSize);
void _MemPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Operator support (qilnew.cpp): the default heap's allocation when the
// heap manager is active and has a default heap, else false.
bool _MemOperatorAlloc(std::size_t size, void** out);
// True when some heap holds addr; then the heap manager has freed it.
bool _MemOperatorFree(void* p);
// The replaceable global operators (qilnewglobal.cpp) call these: the heap's
// block once the program routes plain new there, else the C library's.
void* _MemOperatorNew(std::size_t size) noexcept;
void _MemOperatorDelete(void* p) noexcept;
void _MemSetHeapName(u32 ident, const char* name);
