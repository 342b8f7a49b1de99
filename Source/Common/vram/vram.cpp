// Video-memory block table.
#include "Source/Common/vram/vram.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"

namespace {
// Set last by VramInit, once the table is ready. The block count is zero while this is clear, so
// VramGetBlock needs no check of its own.
u8 _Vram_ModuleActive = 0;
VramBlockInfo_t* _Vram_pBlocks = nullptr;
u32 _Vram_NumBlocks = 0;
}  // namespace

u32 VramInit(const VramInitBlock_t* pInit) {
  if (_Vram_ModuleActive) return SysSetLastErrorFunc(VRAM_ERROR_MODACTIVE);
  // A request for zero blocks still allocates one entry, but the stored count stays zero, which
  // keeps that entry out of reach.
  const u32 n = pInit->MaxBlocks ? pInit->MaxBlocks : 1;
  auto* blocks = static_cast<VramBlockInfo_t*>(MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(VramBlockInfo_t)) * n, 0, 0));
  if (!blocks) {
    // The fallback code keeps a failed allocation from being returned as 0, which means success.
    const u32 err = SysGetLastError();
    return SysSetLastErrorFunc(err ? err : VRAM_ERROR_MODINACTIVE);
  }
  std::memset(blocks, 0, sizeof(VramBlockInfo_t) * n);
  // Zero is VRAM_BLOCK_TEXTURE, so the clear alone would mark the blocks as textures.
  for (u32 i = 0; i < n; ++i) blocks[i].Type = VRAM_BLOCK_UNUSED;
  _Vram_pBlocks = blocks;
  _Vram_NumBlocks = pInit->MaxBlocks;
  _Vram_ModuleActive = 1;
  return SysSetLastErrorFunc(0);
}

u32 VramShutdown() {
  if (!_Vram_ModuleActive) return SysSetLastErrorFunc(VRAM_ERROR_MODINACTIVE);
  MemFree(_Vram_pBlocks);
  _Vram_pBlocks = nullptr;
  _Vram_NumBlocks = 0;
  _Vram_ModuleActive = 0;
  return SysSetLastErrorFunc(0);
}

u32 VramIsActive() { return _Vram_ModuleActive; }

const VramBlockInfo_t* VramGetBlock(u32 i) { return i < _Vram_NumBlocks ? &_Vram_pBlocks[i] : nullptr; }
