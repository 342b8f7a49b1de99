// Fuzz target: what the track shadows do with a shadow chunk the physics
// loader accepted and with the shadow texture file. The input is a 16-byte
// head (big-endian length of the tk_phys.dat entry, the track's tk_shad.dat
// entry, the shadow values, the sun, a car and a point), the entry, and
// tk_shad.dat itself. The file goes through the shadow start-up (the empty
// library and the track's quad textures, the fence-shadow textures of a
// generated track model); a car then stands at points along the chunk's
// curves and quads, at the head's point, in every slice, and the quad
// search, curve update, car matrices and texture binds run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "game/render/light.h"
#include "game/render/trackobj.h"
#include "game/render/trackshadow.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrackloc.h"
#include "gcmp/gcmptool.h"
#include "resfile/resfile.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_render.h"

namespace {

constexpr size_t kHead = 16;
std::string g_disc;

void SetUpOnce() {
  static bool done = [] {
    gcmptool::SetUp();
    g_disc = FuzzDiscUp("/tmp/veltra_fuzzshadow_XXXXXX");
    ResInit(8);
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
    // The short oval's model stays loaded: its "FenceShadow_i" textures are
    // the curve textures.
    std::vector<u8> rend;
    std::string error;
    if (trackgen::BuildRenderEntry(trackgen::SampleTracks()[0], &rend, &error)) {
      u8* img = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(rend.size()), MEM_FLAG_ALIGN32, 0));
      std::memcpy(img, rend.data(), rend.size());
      LLTrackObjInitImage(img, u32(rend.size()));
    }
    return true;
  }();
  (void)done;
}

void Visit(Car_t* car, PhysObj_t* phys, f32 x, f32 y) {
  phys->vPosition = {x, y, 0, 0};
  TrackShadowUpdateOneCar(car);
  LtkshadowUpdateCar(car);
  Vec2_t uv;
  const Vec3_t p = {x, y, 0};
  for (s32 q = -1; q < 3; ++q) LtkshadowPosWorldToFrameVec2(&uv, &p, car->pTrackShadow->cQuad + q);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Start-up state lives in the engine's heaps, which the leak checker does
  // not scan: what it allocates is not a leak of one input.
  VELTRA_LSAN_DISABLE();
  SetUpOnce();
  VELTRA_LSAN_ENABLE();
  if (size < kHead || size > (1u << 20)) return 0;
  const u32 physLen = u32(data[0]) << 24 | u32(data[1]) << 16 | u32(data[2]) << 8 | data[3];
  if (physLen > size - kHead) return 0;
  const u8* h = data + 4;
  std::vector<u8> blob(data + kHead, data + kHead + physLen);
  if (!resfile::WriteFile(g_disc + "/tk_shad.dat", std::vector<u8>(data + kHead + physLen, data + size))) return 0;
  // A refused entry leaves no chunk: the file is still read.
  const bool chunk = PtkLoadFromMemory(blob.data(), u32(blob.size())) == 0;

  Light_CurParms[0].Dir = {f32(s8(h[5])) / 64.0f, f32(s8(h[6])) / 64.0f, -0.5f};
  TrackShadowValues_t v{};
  v.entry = h[0] == 0xFF ? 0xFFFFFFFFu : h[0];
  v.band = f32(h[1]);
  v.reach = f32(h[2]) - 20.0f;
  v.height = f32(h[3]) / 16.0f;
  v.fixedSun = h[4] & 1;
  v.scale = f32(s8(h[10])) / 64.0f;
  TrackShadowInitWith(v);

  PhysObj_t phys{};
  CarTrackLoc_t loc{};
  TrackShadowInfo_t info{};
  Car_t car{};
  car.iCarIndex = h[7] % 50;  // past the field too
  car.pPhysObj = &phys;
  car.pTrackLoc = &loc;
  car.pTrackShadow = &info;
  TrackShadowInfoInit(&info);
  if (chunk) {
    const ptrack_t* m = PTrack_pHdr;
    const PtkShadowChunk_t& c = m->shadow;
    for (u32 k = 0; k < m->slices.size() && k < 64; ++k) {
      PtkLocSetSlice(&loc.ground, &m->slices[k]);
      for (const Vec3_t& p : c.cvs) Visit(&car, &phys, p.vx + f32(s8(h[11])) / 8.0f, p.vy);
      for (const PtkShadowQuad_t& q : c.quads) Visit(&car, &phys, q.origin.vx + 1.0f, q.origin.vy + 1.0f);
      Visit(&car, &phys, f32(s8(h[8])) * 16.0f, f32(s8(h[9])) * 16.0f);
    }
    for (s32 first = -2; first < s32(c.curves.size()) + 2; ++first)
      (void)TrackShadowNearestCurve(first, h[11], f32(h[10]) / 255.0f);
  }
  // Every texture slot, past the counts too, as the car drawing binds them.
  TMMaterialList_t* mats = LLTrackObjGetMaterialList();
  TMMaterial_t* mat = mats && mats->nMaterials ? mats->ppMaterials[0] : nullptr;
  for (s32 i = -2; i < 258; ++i) {
    (void)TrackShadowGetQuadTexture(i);
    (void)TrackShadowGetCurveTexture(i);
    LtkshadowMaterialBindQuadTex(mat, i);
    LtkshadowMaterialBindCurveTex(mat, i);
  }
  LtkshadowMaterialBindHtShearIndTex(mat);
  LtkshadowBindHtShearMatrices();
  TrackShadowShutdown();
  PtkFreeModel();
  return 0;
}
