// Start-up shared by the benches that draw through the model renderer on the
// recording back end.
#pragma once

#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "platform/memmap.h"
#include "platform/mtx.h"

namespace benchsetup {

inline u8* Heap(size_t n) { return static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), MEM_FLAG_ALIGN32, 0)); }

// The main heap, the data structures, maths, a unit matrix stack, the
// graphics FIFO, the model renderer and the game's shaders.
inline void RenderStart(u32 heapBytes, u16 heapBlocks) {
  plat::MemMapInit();
  static MemHeapDef_t heap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, heapBytes, heapBlocks, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &heap;
  MemInit(&mp);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  DSInit();
  MathInit();
  MatInit(1);
  MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  MatMakeUnit();
  GXInit(Heap(0x10000), 0x10000);
  TMModelInit(17);
  TMTexLibRegistryInit(8);
  TMTexLibRegistryReset();
  TMRenderInit();
  ShadersInit();
}

// Material lists, pools and the stock shaders, for benches that bind their
// own models rather than the game's shaders.
inline void MaterialsStart() {
  TMMaterialListInit(2000);
  static const u32 kPools[9] = {0, 0, 0, 0, 2000, 0, 0, 0, 256};
  TMMaterialInit(kPools);
  TMShaderLibRegistryInit(61, 4);
  TMShaderStockInit();
}

// A model image from the model tool, copied to the heap, relocated and bound
// with its material list; then a plain perspective over a 640x448 screen.
inline void BindModelImage(const std::vector<u8>& img, TMModel_T* model, TMMaterialList_t* list) {
  auto* h = reinterpret_cast<TMHeader_t*>(Heap(img.size()));
  std::memcpy(h, img.data(), img.size());
  TMModelResRelocate(h, u32(img.size()));
  TMModelBindModelRes(model, h);
  TMMaterialListAllocDefs(list, model->pMatDefList);
  f32 p[4][4];
  MTXFrustum(p, 1, -1, -1, 1, 1, 100);
  GXSetProjection(p, GX_PERSPECTIVE);
  GXSetViewport(0, 0, 640, 448, 0, 1);
}

// The disc read from a folder of written files (its "data/" and its root),
// the file module and eight resource slots.
inline void DiscFilesStart(const char* dir) {
  PlatDvdSetRoot(dir);
  static FilevDevice_t device = {{FILE_DEVICE_CD, FILE_DEVICE_CD}, {"data/", ""}, 2};
  static FilevDeviceList_t devices = {{&device}, 1};
  FileSetDeviceList(&devices);
  FileSetDefaultDevice(0);
  FileInitParmT fp{};
  fp.uMaxFiles = fp.uMaxOpenFiles = 8;
  FileInit(&fp);
  ResInit(8);
}

}  // namespace benchsetup
