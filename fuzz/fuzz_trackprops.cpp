// Fuzz target: the track props' files through their loaders and one draw.
// The first byte picks the kind: 0 a sky dome, 1 a cloud layer (tk_sky.dat
// entries), 2 a scoring tower model drawn with the generated digits, 3 a
// digit library drawn on the generated tower model (tk_score.dat entries),
// 4 the "PITBOX" palettes and 5 a team banner among the generated pit
// banners (tk_pbnr.dat entries), 6 the blimp model, 7 the blimp's library,
// 8 the banner model and 9 a banner library among the generated simple
// objects, drawn in view (simpobj.dat entries).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "game/ai/aicore.h"
#include "game/camera/vptmanager.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/render/pitbnr.h"
#include "game/render/scoringtower.h"
#include "game/render/simpleobj.h"
#include "game/world/ptrack.h"
#include "platform/mtx.h"
#include "trackgen/trackgen.h"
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

// The generated entries with entry `at` replaced by the input, copied into
// the heap (the caller frees them).
std::vector<void*> Entries(const std::vector<std::vector<u8>>& gen, u32 at, const u8* data, size_t n,
                           std::vector<u32>* sizes) {
  std::vector<void*> images;
  sizes->clear();
  for (u32 i = 0; i < gen.size(); ++i) {
    const bool mine = i == at;
    const size_t len = mine ? n : gen[i].size();
    images.push_back(len ? InHeap(mine ? data : gen[i].data(), len) : nullptr);
    sizes->push_back(u32(len));
  }
  return images;
}
void FreeAll(std::vector<void*>* images) {
  for (void* p : *images)
    if (p) MemFree(p);
  images->clear();
}

// A banner entry on stall 0 and tinted boxes for three stalls, each
// material bound for a quad.
void PitBanners(u8 kind, const u8* data, size_t n) {
  static std::vector<std::vector<u8>> gen;
  if (gen.empty()) {
    std::string error;
    propgen::PitBannerEntries(&gen, &error);
  }
  std::vector<u32> sizes;
  std::vector<void*> images = Entries(gen, kind == 4 ? kPitBnrBoxEntry : kPitBnrFirstBanner, data, n, &sizes);
  LLPitBnrInit();
  PitBnrResetParms();
  for (s32 s = 0; s < 3; ++s) {
    PitBnrParm_t& q = _PitBnr_PitBnrParms[s];
    q.uCarId = u32(s);
    q.sBanner = s16(s);
    q.aPrimary[0] = u8(n), q.aPrimary[1] = 40, q.aPrimary[2] = 200;
    q.aSecondary[0] = q.aSecondary[1] = q.aSecondary[2] = 250;
  }
  _PitBnr_NumPitBnrParms = 3;
  LLPitBnrLoadImages(_PitBnr_PitBnrParms, 3, images.data(), sizes.data(), u32(images.size()));
  LLPitBnrSetupCustomBanners(_PitBnr_PitBnrParms, 3);
  Mat_t proj, cam;
  Camera(&proj, &cam);
  for (TMMaterial_t* m : {LLPitBnrGetBannerMaterial(0), LLPitBnrGetBoxMaterial(1), LLPitBnrGetGenericBoxMaterial()}) {
    TMRenderBindMaterial(m);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    for (int v = 0; v < 4; ++v) GXPosition3f32(f32(v & 1), f32(v >> 1), -3.0f);
    GXEnd();
  }
  TMRenderBindMaterial(nullptr);
  LLPitBnrShutdown();
  FreeAll(&images);
}

// A blimp and a banner plane launched on generated flight lines and drawn
// from a camera looking at them.
void Flyers(u8 kind, const u8* data, size_t n) {
  static std::vector<std::vector<u8>> gen;
  static ptrack_t track{};
  static std::vector<u8> speeds;
  if (gen.empty()) {
    std::string error;
    propgen::SimpObjEntries(&gen, &error);
    trackgen::Params p;
    p.flights = {{13, 300, 400, 40}, {16, 250, 300, 90}};
    trackgen::Track info;
    trackgen::BuildModel(p, &track, &speeds, &info, &error);
    AISpeedsLoadBlob(speeds.data(), u32(speeds.size()));
    PTrack_pHdr = &track;
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    SimpleObjInit();
    LLSimpleObjShutdown();
  }
  const u32 at[4] = {0, 1, kSimpleObjBannerModel, kSimpleObjBannerBase};
  std::vector<u32> sizes;
  std::vector<void*> images = Entries(gen, at[kind - 6], data, n, &sizes);
  // Every banner library is the input, whichever the plane draws.
  if (kind == 9)
    for (u32 b = 1; b < 5 && kSimpleObjBannerBase + b < images.size(); ++b) {
      if (images[kSimpleObjBannerBase + b]) MemFree(images[kSimpleObjBannerBase + b]);
      images[kSimpleObjBannerBase + b] = n ? InHeap(data, n) : nullptr;
      sizes[kSimpleObjBannerBase + b] = u32(n);
    }
  LLSimpleObjInitImages(images.data(), sizes.data(), u32(images.size()));
  SimpleObj_t* blimp = SimpleObjGetObjects(SIMPLEOBJ_BLIMP, nullptr);
  SimpleObj_t* plane = SimpleObjGetObjects(SIMPLEOBJ_BANNERPLANE, nullptr);
  if (blimp) blimp->pos = {0, 1000, 200, 0};
  if (plane) plane->pos = {0, 600, 100, 0};
  VptRenderViewport_t v{};
  MatMakeUnitMatrix(&v.camera);
  v.camera.m[5] = 0, v.camera.m[6] = 1, v.camera.m[9] = -1, v.camera.m[10] = 0;
  f32 proj[4][4];
  MTXFrustum(proj, 2.2f, -2.2f, -2.9f, 2.9f, 5.0f, 20000.0f);
  std::memcpy(v.projection.m, proj, sizeof proj);
  MatLoad(&v.camera);
  const VptRenderViewport_t* list[1] = {&v};
  LLSimpleObjCull(list, 1);
  LLSimpleObjRenderAll();
  LLSimpleObjShutdown();
  FreeAll(&images);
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
  const u8 kind = data[0] % 10;
  if (kind < 2) Sky(kind, data + 1, size - 1);
  else if (kind < 4) Tower(kind, data + 1, size - 1);
  else if (kind < 6) PitBanners(kind, data + 1, size - 1);
  else Flyers(kind, data + 1, size - 1);
  return 0;
}
