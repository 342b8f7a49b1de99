// Fuzz target: a track render entry through the track loader, one clip of
// the view from the grid and every draw pass, and the pit-prop switches.
// Whatever the entry holds, nothing is read outside it and every walk ends.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "game/render/trackobj.h"
#include "gcmp/gcmptool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    gcmptool::SetUp();
    TMModelInit(17);
    void* fifo = MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0);
    GXInit(fifo, 0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(2000);
    static const u32 kTexStateNodes[9] = {0, 0, 0, 0, 2000, 0, 0, 0, 256};
    TMMaterialInit(kTexStateNodes);
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    MatInit(1);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 21) || size == 0) return 0;
  u8* img = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(size), MEM_FLAG_ALIGN32, 0));
  if (!img) return 0;
  std::memcpy(img, data, size);
  LLTrackObjInitImage(img, u32(size));  // the module owns the block now
  // A camera above the start line looking along the track.
  Mat_t proj{};
  proj.m[0] = 1.2f, proj.m[5] = 1.6f, proj.m[10] = -1.0002f, proj.m[11] = -2.0002f, proj.m[14] = -1;
  Mat_t cam;
  MatMakeUnitMatrix(&cam);
  cam.m[5] = 0, cam.m[6] = 1, cam.m[9] = -1, cam.m[10] = 0, cam.m[11] = -10;
  LLTrackObjClip(&proj, &cam, 0);
  LLTrackObjRenderBegin();
  LLTrackObjRenderSurface();
  LLTrackObjRenderSurfaceZBias();
  LLTrackObjRenderObjects();
  LLTrackObjRenderAlpha();
  LLTrackObjRenderEnd();
  const s32 a = size > 0 ? s32(data[size - 1] % 50) - 3 : 0;
  LLTrackObj_TurnOffPits_Range(a, a + 5);
  LLTrackObj_TurnOnPits_Range(0, 42);
  LLTrackObjShutdown();
  TMRenderReset();
  return 0;
}
