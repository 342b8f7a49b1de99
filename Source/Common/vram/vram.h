// Video-memory block table (module id 8, beside the viewports). Textures
// live in main memory, so the table is kept but not used further.
#pragma once
#include "platform/types.h"

enum : u32 {
  VRAM_ERROR_MODACTIVE = 0x80001,
  VRAM_ERROR_MODINACTIVE = 0x80002,
};

enum VramBlockType_t : u8 {
  VRAM_BLOCK_TEXTURE = 0,
  VRAM_BLOCK_CLUT16 = 1,
  VRAM_BLOCK_CLUT256 = 2,
  VRAM_BLOCK_UNUSED = 255,
};

struct VramInitBlock_t {
  u16 MaxBlocks;
};

struct VramBlockInfo_t {
  void* pSource;
  u16 Height;
  u16 Width;
  u8 Type;
  u8 Priority;
  u8 BitDepth;
  u8 Flags;
  u16 heapID;
  u8 uAlignment;
  u8 LLInfo[1];  // empty on this platform
};

// Allocates the block table from heap 1 with every block unused; 0x80001
// when active, the allocator's error when out of memory.
u32 VramInit(const VramInitBlock_t* pInit);
// Frees the table; 0x80002 when inactive.
u32 VramShutdown();
u32 VramIsActive();
// Block i of the table, null past it or while inactive.
const VramBlockInfo_t* VramGetBlock(u32 i);
