// Start-up of the renderer the effect fuzz targets draw through: maths, one
// user matrix stack made current, the graphics library on a FIFO in the main
// heap, the model renderer and the race shaders.
#pragma once
#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/shaders.h"
#include "platform/gx.h"

inline void FuzzRenderUp() {
  MathInit();
  MatInit(1);
  MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  MatMakeUnit();
  static u8* fifo = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0));
  GXInit(fifo, 0x10000);
  TMModelInit(17);
  TMTexLibRegistryInit(8);
  TMTexLibRegistryReset();
  TMRenderInit();
  ShadersInit();
}
