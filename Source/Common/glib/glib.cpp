// Graphics frame driver: module state, storage size tables and render bins.
#include "Source/Common/glib/glib.h"

#include <cstring>

#include "Source/Common/glib/glib_local.h"
#include "Source/Common/system/sys.h"

// Guards the low-level driver's start and stop with one active flag, and holds the storage size
// tables and a pointer to a caller's array of render bins. GlibShutdown succeeds only after a
// successful GlibInit, and both pass their result through SysSetLastErrorFunc. The bin functions
// work without consulting the flag.
u8 _Glib_ModuleActive = 0;

const u32 Glib_TexBitsPerPixel[GLIB_TEXSTORAGETYPE_COUNT] = {4, 8, 8, 16, 16, 16, 32, 0, 4, 8, 16, 8, 0, 0, 4};
// A nonzero count is two to the bits per pixel at the same index: 4 bits give 16, 8 give 256.
const u32 Glib_TexPalEntries[GLIB_TEXSTORAGETYPE_COUNT] = {16, 256, 0, 0, 0, 0, 0, 0, 16, 256, 0, 256, 0, 0, 0};
const u32 Glib_PalBitsPerPixel[GLIB_PALSTORAGETYPE_COUNT] = {16, 16, 16, 0, 0, 0, 32};

namespace {
GlibRenderBin_T* _Glib_pBinList = nullptr;
u32 _Glib_NumBins = 0;
}  // namespace

u32 GlibInit(const GlibInitBlock_t* pInit) {
  if (_Glib_ModuleActive) return SysSetLastErrorFunc(GLIB_ERROR_MODACTIVE);
  const u32 result = GlibLLInit(&pInit->LLGlibInfo);
  // A driver without its frame buffer or FIFO would draw into nothing.
  if (result != 0) return SysSetLastErrorFunc(result);
  // Set only after success, so a failed start can be retried.
  _Glib_ModuleActive = 1;
  return SysSetLastErrorFunc(0);
}

u32 GlibShutdown() {
  if (!_Glib_ModuleActive) return SysSetLastErrorFunc(GLIB_ERROR_MODINACTIVE);
  GlibLLShutdown();
  _Glib_ModuleActive = 0;
  return SysSetLastErrorFunc(0);
}

u32 GlibIsActive() { return _Glib_ModuleActive ? 1 : 0; }

s16 _GlibLogBase2(u32 value) {
  if (value <= 1) return 0;
  s16 top = 0;
  for (u32 v = value; v > 1; v >>= 1) ++top;
  // Any bit below the top one rounds up: 512 gives 9, 640 gives 10.
  return (value & (value - 1)) ? s16(top + 1) : top;
}

// ---- render bins ----------------------------------------------------------------------
void GlibBinAllocList(GlibRenderBin_T* pBins, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    GlibRenderBin_T& b = pBins[i];
    // Name, flags and begin/end functions keep the caller's values.
    b.bVisible = 0;
    b.BeginCycles = 0;
    b.EndCycles = 0;
    b.pListHead[0] = b.pListHead[1] = nullptr;
    b.pNextBin = i + 1 < count ? &pBins[i + 1] : nullptr;
  }
}

u32 GlibBinFreeList(GlibRenderBin_T* pBins) {
  u32 n = 0;
  // Releases no memory; the chain must end in null.
  for (GlibRenderBin_T* b = pBins; b; b = b->pNextBin) ++n;
  return n;
}

void GlibRenderSetBinList(GlibRenderBin_T* pBins, u32 count) {
  // Keeps the pointer without copying, so the array must outlive its use here.
  _Glib_pBinList = pBins;
  _Glib_NumBins = pBins ? count : 0;
}

GlibRenderBin_T* GlibRenderGetBin(u32 index) { return index < _Glib_NumBins ? &_Glib_pBinList[index] : nullptr; }

void GlibRenderInit() {}
void GlibRenderShutdown() {}
void GlibRenderSetDefaultBin() {}
void GlibRenderFreeList() { GlibRenderSetBinList(nullptr, 0); }
