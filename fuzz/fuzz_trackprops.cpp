// Fuzz target: the track props' files through their loaders and one draw.
// The first byte picks the kind: 0 a sky dome, 1 a cloud layer (tk_sky.dat
// entries), 2 a scoring tower model drawn with the generated digits, 3 a
// digit library drawn on the generated tower model (tk_score.dat entries).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "game/render/scoringtower.h"
#include "game/render/shaders.h"
#include "game/render/skyobj.h"
#include "gcmp/gcmptool.h"
#include "propgen/propgen.h"
#include "tmodel/tmodel.h"

namespace {

u8* InHeap(const u8* data, size_t n) {
  auto* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n ? n : 1), MEM_FLAG_ALIGN32, 0));
  if (p && n) std::memcpy(p, data, n);
  return p;
}

void Camera(Mat_t* proj, Mat_t* cam) {
  MatMakeUnitMatrix(cam);
  std::memset(proj, 0, sizeof *proj);
  proj->m[0] = 1, proj->m[5] = 1, proj->m[10] = -1.0f, proj->m[11] = -2.0f, proj->m[14] = -1;
  MatLoad(cam);
}

void Sky(u8 kind, const u8* data, size_t n) {
  u8* img = InHeap(data, n);
  if (!img) return;
  LLSkyObjInit();
  LLCloudInit();
  if (kind == 0) LLSkyObjLoadDomeImage(img, u32(n));
  else LLCloudLoadModelImage(img, u32(n));
  Mat_t proj, cam;
  Camera(&proj, &cam);
  LLSkyObjDomeColorBlend(0.5f);
  LLCloudColorBlend(0.5f);
  LLSkyObjDrawScene(&proj, &cam, 0);
  LLCloudShutdown();
  LLSkyObjShutdown();
  MemFree(img);
}

void Tower(u8 kind, const u8* data, size_t n) {
  static std::vector<u8> model, digits;
  if (model.empty()) {
    std::string error;
    tmodel::Build(propgen::ScoringTowerModel(), &model, &error);
    propgen::DigitLibrary(false, &digits, &error);
  }
  u8* a = InHeap(kind == 2 ? data : model.data(), kind == 2 ? n : model.size());
  u8* b = InHeap(kind == 3 ? data : digits.data(), kind == 3 ? n : digits.size());
  static ScoringTowerInfoT info;
  std::memset(&info, 0, sizeof info);
  info.uNumTowers = 1;
  info.uNumRows = kScoringTowerRows;
  MatMakeUnitMatrix(&info.aWorld[0]);
  info.auBest[0] = 3;
  ScoringTowerNumberDigits(n % 1000, info.aiLap);
  for (u32 r = 0; r < kScoringTowerRows; ++r) ScoringTowerNumberDigits(s32(r * 7 + n), info.aiRows[r]);
  ScoringTowerBuildLists(&info);
  LLScoringTowerBindImages(&info, a, kind == 2 ? u32(n) : u32(model.size()), b, kind == 3 ? u32(n) : u32(digits.size()));
  Mat_t proj, cam;
  Camera(&proj, &cam);
  LLScoringTowerDrawVisible();
  LLScoringTowerShutdown();
  MemFree(a);
  MemFree(b);
}

}  // namespace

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
    TMMaterialListInit(256);
    static const u32 kTexStateNodes[9] = {0, 0, 0, 0, 256, 0, 0, 0, 64};
    TMMaterialInit(kTexStateNodes);
    TMShaderLibRegistryInit(61, 4);
    ShadersInit();
    MatInit(1);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size < 1) return 0;
  const u8 kind = data[0] % 4;
  if (kind < 2) Sky(kind, data + 1, size - 1);
  else Tower(kind, data + 1, size - 1);
  return 0;
}
