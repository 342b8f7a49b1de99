// Heap manager diagnostics: debug options, sentinel checks and the breakdown
// report.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem_local.h"

namespace {

// Reads block headers and free-tree nodes in place and turns them into printed reports or error
// codes. The heap check walks from the HEAD block to TAIL and sends a found fault through the same
// breakdown printer that serves MemHeapBreakdown, while the single-block check only returns a
// code. The check and breakdown entry points take the lock before finding a heap, and a heap with
// custom hooks answers through those instead. Sentinel checks do nothing until MemDebugSetup has
// turned them on.
const char* const kKindNames[] = {"FREE", "USED", "HEAD", "TAIL"};

const char* KindName(u8 kind) { return kind < 4 ? kKindNames[kind] : "????"; }

bool InHeap(const MemHeapT* h, u32 a) { return a >= h->uHeadAddr && a < h->uTailAddr; }

// A tree link: inside the heap and word-aligned (null allowed where said).
// Blocks placed with an alignment offset have user areas off the 16-byte grid.
bool LinkOk(const MemHeapT* h, u32 a, bool nullOk) {
  // Null passes for the child links only; the heap check demands a parent for every free node, the
  // root included.
  if (a == 0) return nullOk;
  return InHeap(h, a) && a % 4 == 0;
}

// Both arguments are always passed; a format with one conversion ignores extra.
void Report(MemHeapT* h, u32 flags, const char* fmt, u32 block, s32 extra = 0) {
  char text[128];
  std::snprintf(text, sizeof text, fmt, block, extra);
  _MemBreakdown(h, flags, text, 0);
}

void PrintTree(MemHeapT* h, u32 node, u32 depth, u32 budget) {
  // The depth limit bounds the recursion even when damaged links form a cycle; nodes deeper than
  // budget are left out.
  if (!node || depth > budget) return;
  const MemFreeT* f = MemRec<MemFreeT>(node);
  PrintTree(h, f->pLess, depth + 1, budget);
  char indent[33];
  u32 n = depth < 32 ? depth : 32;
  std::memset(indent, ' ', n);
  indent[n] = 0;
  _MemPrintf("%s%08x:%08x, %06x, LIST, %8d,  %s, *", indent, node - 12, node, f->iSize, s32(f->iSize),
             h->pHeapName[0] ? h->pHeapName : "-");
  PrintTree(h, f->pMore, depth + 1, budget);
}

void PrintHeap(MemHeapT* h, u32 flags) {
  // A name may fill all 8 bytes without a terminator, so the ninth byte supplies it.
  char name[9] = {};
  std::memcpy(name, h->pHeapName, 8);
  _MemPrintf("heap %d-%s (address/size=%08x/%08x)", s32(h->Ident), name, h->uHeadAddr, h->uHeapSize);
  if (h->pCustomHook) {
    h->pCustomHook->DisplayHeap(_MemCustomState(h), flags, _Mem_pPrint);
    return;
  }
  _MemPrintf("  blocks used/free=%d(%dpk)/%d(%dpk)", s32(h->uUsedCountCur), s32(h->uUsedCountMax),
             s32(h->uFreeCountCur), s32(h->uFreeCountMax));
  _MemPrintf("  bytes used/free/peak=%dK/%dK/%dK", s32(h->uUsedBytesCur / 1024), s32(h->uFreeBytesCur / 1024),
             s32(h->uUsedBytesMax / 1024));
  char freeRelease[16];
  if (h->uReleaseLim == 0x7FFFFFFF)
    std::snprintf(freeRelease, sizeof freeRelease, "???");
  else if (h->uReleaseCur >= h->uReleaseLim)
    std::snprintf(freeRelease, sizeof freeRelease, "0K");
  else
    std::snprintf(freeRelease, sizeof freeRelease, "%dK", s32((h->uReleaseLim - h->uReleaseCur) / 1024));
  _MemPrintf("  release used/free/peak=%dK/%s/%dK", s32(h->uReleaseCur / 1024), freeRelease,
             s32(h->uReleaseMax / 1024));
  if (flags & (1 | 4 | 64)) {
    _MemPrintf(
        "-header- --data--, --size--, kind, hid, aud, timestamp, -relsiz-, -----group-----, ----module-----, "
        "-caller-");
    // The heap record is the HEAD block's user area, so its header lies 12 bytes lower.
    u32 b = MemAddrOf(h) - 12;
    // Bounds the walk if damaged headers loop: a 4096-byte heap gets at most 258 steps.
    for (u32 guard = 0; guard < h->uHeapSize / 16 + 2; ++guard) {
      if (!_MemBlockValid(b) || !InHeap(h, b)) break;
      const MemBlockT* k = MemRec<MemBlockT>(b);
      u32 size = _MemUserSize(b);
      // Bit 64 limits the table to blocks of 32768 bytes or more, even when bit 1 or 4 is also
      // set.
      if (!(flags & 64) || size >= 32768) {
        if (k->iKind == MEM_KIND_USED && h->iDebugHeader) {
          const MemDebugT* d = MemRec<MemDebugT>(_MemRegionStart(b));
          char group[17] = {}, module[17] = {}, caller[33] = {};
          // The sanitizer checks memcpy even when called from files built without its checks, so
          // the record is opened for the copies and closed again after them.
          _MemUnpoison(MemAddrOf(d), sizeof *d);
          std::memcpy(group, d->pStrGroup, 16);
          std::memcpy(module, d->pStrModule, 16);
          std::memcpy(caller, d->pStrCaller, 32);
          _MemPoison(MemAddrOf(d), sizeof *d);
          _MemPrintf("%08x:%08x, %8d, %4s, %3d,  %c, %9d, %8d, %15s, %15s, %s ", b, b + 12, s32(size),
                     KindName(k->iKind), s32(h->Ident), d->iAudit ? 'A' : ' ', s32(d->uTimeStamp),
                     s32(d->uReleaseCur), group, module, caller);
        } else {
          _MemPrintf("%08x:%08x, %8d, %4s, %3d,", b, b + 12, s32(size), KindName(k->iKind), s32(h->Ident));
        }
      }
      if (k->iKind == MEM_KIND_TAIL) break;
      b = _MemNextBlock(b);
    }
  }
  if (flags & 2) PrintTree(h, h->FreeList.pMore, 0, 64);
}

void BreakdownOne(MemHeapT* h, u32 flags, const char* comment, u32 failedSize) {
  // Zero selects the block table and the free tree.
  if (flags == 0) flags = 7;
  if ((flags & 32) && comment) _MemPrintf("MemHeapBreakdown: %s", comment);
  if (flags & 16) _MemPrintf("memory.lib: pAlloc %d bytes failed: free list follows:", s32(failedSize));
  PrintHeap(h, flags);
  // A null text marks the end of a report, so a print function must accept null.
  if (_Mem_pPrint) _Mem_pPrint(nullptr);
}

}  // namespace

void _MemPrintf(const char* fmt, ...) {
  if (!_Mem_pPrint) return;
  char text[320];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  _Mem_pPrint(text);
}

void _MemBreakdown(MemHeapT* h, u32 flags, const char* comment, u32 failedSize) {
  BreakdownOne(h, flags, comment, failedSize);
}

// Walks every block from HEAD to TAIL; stops at the first fault and prints it.
u32 _MemVerifyHeap(MemHeapT* h) {
  u32 b = MemAddrOf(h) - 12;
  for (u32 guard = 0; guard < h->uHeapSize / 16 + 2; ++guard) {
    // Checked before the header is read; no length is known yet, so the message shows 0.
    if (b % 4 || !InHeap(h, b)) {
      Report(h, 32, "MemCheckSentinelAll: block %08x has invalid size (%d)", b, 0);
      return MEM_ERR_BAD_ADDRESS;
    }
    const MemBlockT* k = MemRec<MemBlockT>(b);
    s32 L = k->iSize;
    // 12 is a bare header; a 96-byte debug record in front makes it at least 108.
    if (L < 12 || L > 512 || L % 4) {
      Report(h, 32, "MemCheckSentinelAll: block %08x has invalid size (%d)", b, L);
      return MEM_ERR_BAD_ADDRESS;
    }
    // The end mark holds the address of the header's own pMark field: for a block at 0x1000 the
    // user area starts at 0x100C and the mark must read 0x1008. A write past the user area changes
    // it. Alignment and range come first so that the mark is read only from inside the heap.
    if (k->pMark % 4 || !InHeap(h, k->pMark) || k->pMark < b + 12 || *MemRec<u32>(k->pMark) != b + 8) {
      Report(h, 32 | 1 | 2, "MemCheckSentinelAll: block %08x has sentinel mismatch", b);
      return MEM_ERR_BAD_ADDRESS;
    }
    if (k->pHeap != MemAddrOf(h)) {
      Report(h, 32, "MemCheckSentinelAll: block %08x has bad heap ref", b);
      return MEM_ERR_BAD_ADDRESS;
    }
    if (k->iKind == MEM_KIND_FREE) {
      const MemFreeT* f = MemRec<MemFreeT>(b + 12);
      // A free block must at least hold its own 16-byte tree node.
      if (f->iSize < 16 || f->iSize > h->uHeapSize || f->iSize % 4) {
        Report(h, 32, "MemCheckSentinelAll: free block %08x has bad size", b);
        return MEM_ERR_BAD_ADDRESS;
      }
      if (!LinkOk(h, f->pParent, false)) {
        Report(h, 32, "MemCheckSentinelAll: free block %08x has bad pParent", b);
        return MEM_ERR_BAD_ADDRESS;
      }
      if (!LinkOk(h, f->pLess, true)) {
        Report(h, 32, "MemCheckSentinelAll: free block %08x has bad pLess", b);
        return MEM_ERR_BAD_ADDRESS;
      }
      if (!LinkOk(h, f->pMore, true)) {
        Report(h, 32, "MemCheckSentinelAll: free block %08x has bad pMore", b);
        return MEM_ERR_BAD_ADDRESS;
      }
    }
    if (k->iKind == MEM_KIND_TAIL) return 0;
    b = _MemNextBlock(b);
  }
  // The step limit ran out before TAIL, so the block chain is broken; this case prints nothing.
  return MEM_ERR_BAD_ADDRESS;
}

// Takes a user address and prints nothing. The expected mark a - 4 equals the b + 8 of the heap
// walk.
u32 _MemVerifyBlock(MemHeapT* h, u32 a) {
  if (a % 4 || !InHeap(h, a)) return MEM_ERR_BAD_ADDRESS;
  u32 b = a - 12;
  const MemBlockT* k = MemRec<MemBlockT>(b);
  s32 L = k->iSize;
  if (L < 12 || L > 512 || L % 4) return MEM_ERR_BAD_ADDRESS;
  if (k->pHeap != MemAddrOf(h) || h->pSelf != h) return MEM_ERR_BAD_ADDRESS;
  if (k->pMark % 4 || !InHeap(h, k->pMark) || *MemRec<u32>(k->pMark) != a - 4) return MEM_ERR_BAD_ADDRESS;
  return 0;
}

// Each call replaces every switch, so omitted bits turn off; only a null print keeps the earlier
// printer. Options 10 (2 + 8) enables debug records and sentinel checks and sets the fill to 128.
void MemDebugSetup(u32 options, MemPrintFunc print) {
  _Mem_uMemoryFill = (options & 1) ? 0xCC : 128;
  _Mem_uHeapDebug = (options & 2) ? u32(sizeof(MemDebugT)) : 0;
  _Mem_uConsistCheck = (options & 4) ? 1 : 0;
  _Mem_bSentinel = (options & 8) ? 1 : 0;
  _Mem_bBreakdown = (options & 16) ? 1 : 0;
  _Mem_bForceLabel = (options & 32) ? 1 : 0;
  if (print) _Mem_pPrint = print;
}

u32 MemCheckSentinelAll(u32 ident) {
  // With checks off, 0 means "not checked", not "intact".
  if (!_Mem_bSentinel || !_MemIsActive()) return 0;
  MemLock lock;
  MemHeapT* h = _FindHeapById(ident);
  if (!h) return MEM_ERR_BAD_ADDRESS;
  if (h->pCustomHook) return h->pCustomHook->VerifyHeap(_MemCustomState(h), _Mem_pPrint) == 0 ? 0u : u32(MEM_ERR_BAD_ADDRESS);
  return _MemVerifyHeap(h);
}

u32 MemCheckSentinel(u32 ident, const void* addr) {
  if (!_Mem_bSentinel || !_MemIsActive()) return 0;
  MemLock lock;
  MemHeapT* h = _FindHeapById(ident);
  // Tested before MemAddrOf, which would cut a wider pointer down to 32 bits and might make it
  // match a heap address.
  if (!h || reinterpret_cast<uintptr_t>(addr) > 0xFFFFFFFFu) return MEM_ERR_BAD_ADDRESS;
  u32 a = MemAddrOf(addr);
  if (h->pCustomHook)
    return h->pCustomHook->VerifyAddr(_MemCustomState(h), a, _Mem_pPrint) == 0 ? 0u : u32(MEM_ERR_BAD_ADDRESS);
  return _MemVerifyBlock(h, a);
}

void MemHeapBreakdown(u32 ident, u32 flags, const char* comment) {
  if (!_MemIsActive()) return;
  MemLock lock;
  if (ident == 0xFFFFFFFFu) {
    for (MemHeapT* h = _Mem_pHeapList; h; h = h->pNext) BreakdownOne(h, flags, comment, 0);
    return;
  }
  // An unknown id prints nothing.
  if (MemHeapT* h = _FindHeapById(ident)) BreakdownOne(h, flags, comment, 0);
}
