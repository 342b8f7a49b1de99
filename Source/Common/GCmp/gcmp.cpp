// Compression front end and codec registry.
//
// [SECTION] Module state
// [SECTION] Init, shutdown, registry
// [SECTION] Output growth, read and write helpers
// [SECTION] Stepwise and whole-buffer operations
// [SECTION] Block operations
#include <cstring>

#include "Source/Common/GCmp/gcmp_local.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "platform/memmap.h"

// ---------------------------------------------------------------- [SECTION] Module state
u8 _GCmpModuleActive = 0;
// Built-in plus user slots; 0 while the module is inactive.
u32 _GCmpNumTypes = 0;
// Indexed by type id; a null entry means no codec for that id.
const GCmpType_t** _GCmpTypes = nullptr;
char _GCmpModuleID[32] = "GCMP.LIB";

namespace {
// User ids start here: GCmpInit(2) makes a table of 8, with ids 6 and 7 empty until registered.
constexpr u32 kBuiltinTypes = 6;
// Smallest capacity an empty output grows to; doubling 0 would stay 0.
constexpr u32 kMinGrowth = 64;

// Folds an inactive module, an id out of range and an empty slot into one null, so callers need a
// single test.
const GCmpType_t* TypeOf(u32 id) {
  if (!_GCmpModuleActive || !_GCmpTypes || id >= _GCmpNumTypes) return nullptr;
  return _GCmpTypes[id];
}
}  // namespace

// ---------------------------------------------------------------- [SECTION] Init, shutdown, registry
u32 GCmpInit(u32 NumUserTypes) {
  if (_GCmpModuleActive) return SysSetLastErrorFunc(GCMP_ERR_ACTIVE);
  _GCmpNumTypes = NumUserTypes + kBuiltinTypes;
  _GCmpTypes = static_cast<const GCmpType_t**>(
      MemHAllocMem(MEM_HEAP_MAIN, _GCmpNumTypes * u32(sizeof(GCmpType_t*)), 0, 0));
  if (!_GCmpTypes) {
    _GCmpNumTypes = 0;
    return SysSetLastErrorFunc(GCMP_ERR_NO_ROOM);
  }
  _GCmpTypes[GCMP_NONE] = &GCmpTypeNONE;
  _GCmpTypes[GCMP_RLE] = &GCmpTypeRLE;
  _GCmpTypes[GCMP_HUFFMAN] = &GCmpTypeHuffman;
  _GCmpTypes[GCMP_LZM] = &GCmpTypeLZM;
  // No built-in codec fills this id, so TypeOf returns null for it until one is registered.
  _GCmpTypes[GCMP_IPU] = nullptr;
  _GCmpTypes[GCMP_LZH] = &GCmpTypeLZH;
  u32 result = 0;
  for (u32 id = 0; id < kBuiltinTypes; ++id) {
    const GCmpType_t* t = _GCmpTypes[id];
    if (t && t->CodecInit) {
      // The first failure ends the loop and becomes the return value; later codecs are not
      // initialised.
      result = t->CodecInit();
      if (result) break;
    }
  }
  // The slots must be null before the module turns active, because TypeOf takes any non-null entry
  // for a codec.
  for (u32 id = kBuiltinTypes; id < _GCmpNumTypes; ++id) _GCmpTypes[id] = nullptr;
  // Active even when a codec failed, so that shutdown can undo the rest.
  _GCmpModuleActive = 1;
  return SysSetLastErrorFunc(result);
}

u32 GCmpShutdown() {
  if (!_GCmpModuleActive) return SysSetLastErrorFunc(GCMP_ERR_NOT_ACTIVE);
  u32 result = 0;
  // Covers the built-in ids only, and also runs after a partly failed GCmpInit, so a CodecShutdown
  // has to cope with an init that failed or did not run. A failure ends the loop, yet the table is
  // still freed.
  for (u32 id = 0; id < kBuiltinTypes; ++id) {
    const GCmpType_t* t = _GCmpTypes[id];
    if (t && t->CodecShutdown) {
      result = t->CodecShutdown();
      if (result) break;
    }
  }
  MemFree(_GCmpTypes);
  _GCmpTypes = nullptr;
  _GCmpNumTypes = 0;
  _GCmpModuleActive = 0;
  return SysSetLastErrorFunc(result);
}

u8 GCmpIsActive() { return _GCmpModuleActive; }

// Keeps the pointer, so the descriptor must outlive its registration. Built-in ids can be replaced
// too, and null empties a slot. CodecInit is not called here.
u32 GCmpRegisterType(u32 TypeID, const GCmpType_t* pGCmpType) {
  if (!_GCmpModuleActive || TypeID >= _GCmpNumTypes) return SysSetLastErrorFunc(GCMP_ERR_NO_CODEC);
  _GCmpTypes[TypeID] = pGCmpType;
  return 0;
}

u8 GCmpIsBlockCodec(u32 TypeID) {
  const GCmpType_t* t = TypeOf(TypeID);
  return (t && (t->Flags & GCMP_TYPE_FLAG_BLOCK)) ? 1 : 0;
}

void GCmpSetLabel(const char* strLabel) {
  if (!strLabel) strLabel = "GCMP.LIB";
  // strncpy adds no terminator when the label has 31 characters or more, so the last byte is set
  // by hand.
  std::strncpy(_GCmpModuleID, strLabel, sizeof _GCmpModuleID - 1);
  _GCmpModuleID[sizeof _GCmpModuleID - 1] = 0;
}

// ---------------------------------------------------------------- [SECTION] Output growth, read and write helpers
GCmpState_t GCmpFail(u32 code) {
  SysSetLastErrorFunc(code);
  return GCMP_STATE_ERROR;
}

// The address is tested against the console map first, since the cast to u32 would cut a 64-bit
// host pointer down to an unrelated address.
bool GCmpIsHeapBlock(const void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  // Host buffers (stack, static, malloc) lie outside the console map.
  if (!p || a > 0xFFFFFFFFu || !plat::MemMapContains(u32(a), 1)) return false;
  return MemGetSizeByAddr(MEM_HEAP_ALL, p) != 0;
}

// Makes room for Need bytes past the cursor, doubling the capacity: with Size 100, Cursor 90 and
// Need 200, 290 bytes are wanted and 400 allocated. Fails on a fixed output (IsLast) and on memory
// outside the heap, which MemFree could not release. On success pData may have changed, so
// pointers into the old block are dead.
bool GCmpGrowOutput(GCmpBlock_t* pOut, u32 Need) {
  u64 want = u64(pOut->Cursor) + Need;
  if (want <= pOut->Size) return true;
  if (pOut->IsLast) return false;
  if (pOut->pData && !GCmpIsHeapBlock(pOut->pData)) return false;
  u64 cap = pOut->Size ? pOut->Size : kMinGrowth;
  while (cap < want) cap *= 2;
  // Keeps the capacity within the u32 that Size and the allocator take.
  if (cap > 0xFFFFFFF0u) return false;
  // A fresh block and a copy: the old block stays valid until the new one
  // exists, and no codec keeps a pointer across this call.
  u8* grown = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(cap), 0, 0));
  if (!grown) return false;
  if (pOut->pData) {
    // Copies what has been written, capped at the old capacity in case the cursor lies past it.
    std::memcpy(grown, pOut->pData, pOut->Cursor < pOut->Size ? pOut->Cursor : pOut->Size);
    MemFree(pOut->pData);
  }
  pOut->pData = grown;
  pOut->Size = u32(cap);
  return true;
}

// All or nothing: a short input returns 0 with the cursor unmoved and no error recorded. Testing
// the cursor first keeps the subtraction from wrapping.
u8 GCmpRead(GCmpBlock_t* pIn, void* pData, u32 Size) {
  if (pIn->Cursor > pIn->Size || pIn->Size - pIn->Cursor < Size) return 0;
  if (Size) std::memcpy(pData, pIn->pData + pIn->Cursor, Size);
  pIn->Cursor += Size;
  return 1;
}

u8 GCmpWrite(GCmpBlock_t* pOut, const void* pData, u32 Size) {
  if (!GCmpGrowOutput(pOut, Size)) {
    SysSetLastErrorFunc(GCMP_ERR_NO_ROOM);
    return 0;
  }
  // The address is formed only now, since growing may have replaced pData.
  if (Size) std::memcpy(pOut->pData + pOut->Cursor, pData, Size);
  pOut->Cursor += Size;
  return 1;
}

// ---------------------------------------------------------------- [SECTION] Stepwise and whole-buffer operations
namespace {
// Checks the codec and direction, then rewinds both blocks, so work starts at their first byte
// whatever their cursors held.
GCmpInfo_t* NewInfo(u32 Direction, u32 TypeID, GCmpBlock_t* pIn, GCmpBlock_t* pOut, u32 flags) {
  if (!TypeOf(TypeID) || Direction > GCMP_DECOMPRESS) {
    SysSetLastErrorFunc(GCMP_ERR_NO_CODEC);
    return nullptr;
  }
  auto* info = static_cast<GCmpInfo_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(GCmpInfo_t), flags, 0));
  if (!info) return nullptr;
  info->Direction = GCmpDirection_t(Direction);
  info->TypeID = GCmpTypeID_t(TypeID);
  info->State = GCMP_STATE_CONTINUE;
  info->ResizeBuffer = 0;
  info->pIn = pIn;
  info->pOut = pOut;
  info->pUserInfo = nullptr;
  pIn->Cursor = 0;
  pOut->Cursor = 0;
  return info;
}

// Looks the codec up on every step, so a slot emptied in mid-stream gives an error instead of a
// stale call.
GCmpState_t Step(GCmpInfo_t* pInfo) {
  const GCmpType_t* t = TypeOf(pInfo->TypeID);
  if (!t) return GCmpFail(GCMP_ERR_NO_CODEC);
  return pInfo->Direction == GCMP_COMPRESS ? t->CoProcess(pInfo->pIn, pInfo->pOut, pInfo->pUserInfo)
                                           : t->DecProcess(pInfo->pIn, pInfo->pOut, pInfo->pUserInfo);
}

void StopCodec(GCmpInfo_t* pInfo) {
  const GCmpType_t* t = TypeOf(pInfo->TypeID);
  if (!t) return;
  if (pInfo->Direction == GCMP_COMPRESS)
    t->CoStop(pInfo->pIn, pInfo->pOut, pInfo->pUserInfo);
  else
    t->DecStop(pInfo->pIn, pInfo->pOut, pInfo->pUserInfo);
}
}  // namespace

GCmpInfo_t* GCmpStart(u32 Direction, u32 TypeID, GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  GCmpInfo_t* info = NewInfo(Direction, TypeID, pIn, pOut, MEM_FLAG_FIRSTFIT_HIGH);
  if (!info) return nullptr;
  const GCmpType_t* t = TypeOf(TypeID);
  if (Direction == GCMP_COMPRESS) {
    if (!pOut->pData) {
      // The input's size is only a first guess. ResizeBuffer makes GCmpStop trim the block to what
      // was written.
      pOut->Size = pIn->Size ? pIn->Size : kMinGrowth;
      pOut->pData = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, pOut->Size, 0, 0));
      info->ResizeBuffer = 1;
    }
    pIn->IsLast = 1;
    pOut->IsLast = 0;
    info->pUserInfo = t->CoStart(pIn, pOut);
  } else {
    // A decompression output is fixed when the caller gives a buffer or a size. With neither,
    // twice the input is tried, 2000 bytes for 1000, and the block may grow.
    pOut->IsLast = 1;
    if (!pOut->pData) {
      if (pOut->Size) {
        pOut->pData = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, pOut->Size, 0, 0));
      } else {
        pOut->Size = pIn->Size ? 2 * pIn->Size : kMinGrowth;
        pOut->pData = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, pOut->Size, 0, 0));
        info->ResizeBuffer = 1;
        pOut->IsLast = 0;
      }
    }
    pIn->IsLast = 1;
    info->pUserInfo = t->DecStart(pIn, pOut);
  }
  if (!pOut->pData) {
    // The output block could not be had: the codec sees a full output.
    pOut->Size = 0;
    // The info is still returned, so the caller must check State and still call GCmpStop to
    // release it.
    info->State = GCmpFail(GCMP_ERR_NO_ROOM);
  }
  return info;
}

// An error is final: the codec is not stepped again. After a request for output room, the caller
// has to provide it before the next call.
void GCmpProcess(GCmpInfo_t* pInfo) {
  if (pInfo->State == GCMP_STATE_ERROR) return;
  pInfo->State = Step(pInfo);
}

void GCmpStop(GCmpInfo_t* pInfo) {
  GCmpBlock_t* out = pInfo->pOut;
  StopCodec(pInfo);
  // Taken after the codec has stopped, so bytes it writes while stopping count. From here Size is
  // the length produced, not the capacity.
  out->Size = out->Cursor;
  if (pInfo->ResizeBuffer && out->pData && out->Size) {
    // If the trim fails, the larger block is kept and the result stays valid.
    if (void* trimmed = MemReallocMem(out->pData, out->Size, 0, 0)) out->pData = static_cast<u8*>(trimmed);
  }
  MemFree(pInfo);
}

namespace {
void WholeBuffer(u32 Direction, u32 TypeID, GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  GCmpInfo_t* info = GCmpStart(Direction, TypeID, pIn, pOut);
  if (!info) return;
  while (info->State == GCMP_STATE_CONTINUE) {
    GCmpProcess(info);
    if (info->State == GCMP_STATE_FLUSHOUTPUT) {
      // The codec stops with its cursor at the capacity and asks for room.
      u64 target = pOut->Size ? u64(pOut->Size) * 2 : kMinGrowth;
      // Need is the distance from the cursor to twice the capacity: a full block of 2000 asks for
      // 2000 more and becomes 4000. A caller's heap block is freed in the process, so pData must
      // be read again afterwards.
      if (target <= 0xFFFFFFF0u && GCmpGrowOutput(pOut, u32(target - pOut->Cursor))) {
        info->ResizeBuffer = 1;
        info->State = GCMP_STATE_CONTINUE;
      } else {
        info->State = GCmpFail(GCMP_ERR_NO_ROOM);
      }
    } else if (info->State == GCMP_STATE_NEEDINPUT) {
      // The whole input was given: a codec that wants more met a truncated stream.
      info->State = GCmpFail(GCMP_ERR_BAD_DATA);
    }
  }
  // Saved first because GCmpStop frees info.
  bool failed = info->State == GCMP_STATE_ERROR;
  GCmpStop(info);
  // GCmpStop left the partial length here; clearing it keeps broken output from passing as a
  // result.
  if (failed) pOut->Size = 0;
}
}  // namespace

void GCmpCompress(u32 TypeID, GCmpBlock_t* pIn, GCmpBlock_t* pOut) { WholeBuffer(GCMP_COMPRESS, TypeID, pIn, pOut); }
// Giving a known length in pOut->Size with a null pData fixes the output at that size, and a codec
// that asks for more room then fails.
void GCmpDecompress(u32 TypeID, GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  WholeBuffer(GCMP_DECOMPRESS, TypeID, pIn, pOut);
}

// ---------------------------------------------------------------- [SECTION] Block operations
GCmpInfo_t* GCmpBlockStart(u32 TypeID, u32 Direction, GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  // NewInfo takes the direction first, the reverse of this function's order; both are u32, so a
  // swap would compile.
  GCmpInfo_t* info = NewInfo(Direction, TypeID, pIn, pOut, 0);
  if (!info) return nullptr;
  const GCmpType_t* t = TypeOf(TypeID);
  // Unlike GCmpStart, this allocates no output and leaves IsLast alone, so the caller must set up
  // both blocks beforehand.
  info->pUserInfo = Direction == GCMP_COMPRESS ? t->CoStart(pIn, pOut) : t->DecStart(pIn, pOut);
  return info;
}

// Requests for input or output room go back to the caller, who must meet them before the next
// call.
GCmpState_t GCmpBlockProcess(GCmpInfo_t* pInfo) {
  GCmpProcess(pInfo);
  return pInfo->State;
}

// Leaves the output block untrimmed and its Size unchanged; the cursor tells how much was written.
void GCmpBlockStop(GCmpInfo_t* pInfo) {
  StopCodec(pInfo);
  MemFree(pInfo);
}
