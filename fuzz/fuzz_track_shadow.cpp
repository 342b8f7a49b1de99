// Fuzz target: what the track shadows do with a shadow chunk the physics
// loader accepted. The entry loads; a car then stands at points along the
// chunk's curves and quads (and at points the input's last bytes give) in
// every slice, and the quad search, curve update and car matrices run with
// shadow values taken from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/render/light.h"
#include "game/render/trackshadow.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrackloc.h"

namespace {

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
  if (size > (1u << 20)) return 0;
  std::vector<u8> blob(data, data + size);
  if (PtkLoadFromMemory(blob.data(), u32(blob.size())) != 0) return 0;
  const ptrack_t* m = PTrack_pHdr;
  auto byte = [&](size_t back) { return size > back ? data[size - 1 - back] : u8(0); };
  Light_CurParms[0].Dir = {f32(s8(byte(0))) / 64.0f, f32(s8(byte(1))) / 64.0f, -0.5f};
  TrackShadowSetConstants(f32(byte(2)), f32(byte(3)) - 20.0f, f32(byte(4)) / 16.0f, byte(5) & 1, 0.5f);

  PhysObj_t phys{};
  CarTrackLoc_t loc{};
  TrackShadowInfo_t info{};
  Car_t car{};
  car.iCarIndex = byte(6) % 50;  // past the field too
  car.pPhysObj = &phys;
  car.pTrackLoc = &loc;
  car.pTrackShadow = &info;
  TrackShadowInfoInit(&info);
  const PtkShadowChunk_t& c = m->shadow;
  for (u32 k = 0; k < m->slices.size() && k < 64; ++k) {
    PtkLocSetSlice(&loc.ground, &m->slices[k]);
    for (const Vec3_t& p : c.cvs) Visit(&car, &phys, p.vx + f32(s8(byte(7))) / 8.0f, p.vy);
    for (const PtkShadowQuad_t& q : c.quads) Visit(&car, &phys, q.origin.vx + 1.0f, q.origin.vy + 1.0f);
    Visit(&car, &phys, f32(s8(byte(8))) * 16.0f, f32(s8(byte(9))) * 16.0f);
  }
  for (s32 first = -2; first < s32(c.curves.size()) + 2; ++first)
    (void)TrackShadowNearestCurve(first, byte(10), f32(byte(11)) / 255.0f);
  PtkFreeModel();
  return 0;
}
