// Skid and scuff events and tyre and car states, 16 bytes a step, through
// the handlers, the per-frame updates and the draws of the marks, on a tiny
// track with a wall along y = 12. Byte 0 picks the step, byte 1 the car,
// byte 2 the tyre or flags, byte 3 a surface; then three raw floats. The
// pools must stay consistent: every render-list entry a handed-out chunk
// naming its own place, counts within the pairs, each tyre's chunk in use.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/eventqueue_local.h"
#include "game/render/effects.h"
#include "game/render/markpool.h"
#include "game/render/presrand.h"
#include "game/render/scuff.h"
#include "game/render/shaders.h"
#include "game/render/skid.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrackloc.h"
#include "partparm/partparm.h"
#include "platform/gx.h"
#include "fuzz_render_setup.h"
#include "fuzz_cars.h"
#include "trackgen/trackgen.h"

namespace {
constexpr u32 kStep = 16;
constexpr s32 kCars = 8;

void ResetCar(Car_t& c) {
  c.cPlayerIndex = c.iCarIndex < 2 ? s8(c.iCarIndex) : CAR_PLAYER_AI;
  PhysObj_t& b = *c.pPhysObj;
  b.vXAxis = {1, 0, 0, 0};
  b.vPosition = b.vVelocity = {0, 0, 0, 0};
  std::memset(c.pTires, 0, sizeof(CarTire_t) * 4);
  std::memset(c.pDamage, 0, sizeof(CarDamage_t));
  std::memset(c.pBB, 0, sizeof(PhysBB_t));
  c.pSetup->uCarModel = 0;
  CarTrackLoc_t& l = *c.pTrackLoc;
  l.vGroundPlane = {0, 0, 1, 0};
  PtkLocSetSlice(&l.ground, PtkGetSlice(0));
  l.ground.kind = PTK_POLY_GROUND0;
  l.ground.index = 0;
  PtkLocSetSlice(&l.wall, PtkGetSlice(0));
  l.wall.kind = PTK_POLY_WALL5;
  l.wall.index = 0;
}

// The marks' own events go to their handlers; the particle events they
// post are counted and dropped (no particle system is up here).
u32 g_particleEvents = 0;
void Dispatch(_VeltraEvent_t* e) {
  if (e->type == EQ_Skid) HandleRaceEventSkid(e);
  else if (e->type == EQ_Scuff) HandleRaceEventScuff(e);
  else ++g_particleEvents;
}

void SetUpOnce() {
  static bool up = [] {
    VELTRA_LSAN_DISABLE();
    FuzzMemUp(0x800000);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    DSInit();
    FuzzRenderUp();
    std::string error;
    const std::string root = FuzzDiscUp("/tmp/fuzz_marks.XXXXXX");
    if (!partparm::WriteEffectDat(root, &error)) std::abort();
    ResInit(8);
    ResManInit();
    ResManOpenResource(3);
    static std::vector<u8> track = trackgen::TinyBlob(false);
    if (PtkLoadFromMemory(track.data(), u32(track.size())) != 0) std::abort();
    FuzzMakeCars();
    EQInitEventQueueSystem();
    EQSetDispatchFunc(Dispatch);
    SkidInitSkids();
    ScuffInitScuffs();
    VELTRA_LSAN_ENABLE();
    return true;
  }();
  (void)up;
}

f32 Finite(f32 v, f32 limit) { return std::isfinite(v) ? std::fmax(-limit, std::fmin(limit, v)) : 0.0f; }

void Check() {
  for (u32 k = 0; k < kSkidClasses; ++k) {
    SkidPairChunk_t* const* list = SkidGetRenderList(k);
    for (u32 i = 0; i <= kSkidNumChunks && list[i]; ++i) {
      if (list[i]->listSlot != i || list[i]->groundClass != k || list[i]->count > kSkidMaxCount) std::abort();
      if (i == kSkidNumChunks) std::abort();  // the list must end before its last place
    }
  }
  for (s32 c = 0; c < CAR_MAX; ++c)
    for (s32 t = 0; t < 4; ++t)
      if (const SkidPairChunk_t* ch = SkidGetTireChunk(c, t); ch && !ch->inUse) std::abort();
  for (u32 i = 0; i < kScrapeNumChunks; ++i)
    if (ScuffGetChunk(i)->count > kScrapeMaxCount) std::abort();
  for (s32 c = 0; c < CAR_MAX; ++c)
    if (const ScrapeChunk_t* ch = ScuffGetCarScrape(c); ch && !ch->inUse) std::abort();
  if (ScuffGetNumPaintMarks() > kPaintMarkNum || ScuffGetNumChunks() > kScrapeNumChunks) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size > 256 * kStep) return 0;
  SkidClearSkids();
  ScuffClearScuffs();
  EQFlushDelayedEvents();
  EQProcessEvents();
  for (s32 i = 0; i < CAR_MAX; ++i) ResetCar(cars[i]);
  _gmData.numRacers = _gmData.numCars = kCars;
  PresRandSeed(u32(size));
  const Vec3_t cam = {0, 0, 10};
  MarkSetCameraPositions(&cam, 1);
  alignas(4) u8 ev[EQ_HEADER_BYTES + 16] = {};
  for (size_t at = 0; at + kStep <= size; at += kStep) {
    const u8* d = data + at;
    f32 f[3];
    std::memcpy(f, d + 4, sizeof f);
    const u8 op = d[0] % 7;
    Car_t& car = cars[d[1] % kCars];
    auto* e = reinterpret_cast<_VeltraEvent_t*>(ev);
    switch (op) {
      case 0: {  // a skid event, car and tyre bytes raw
        e->type = EQ_Skid;
        RaceEventSkid_T s;
        s.carIndex = d[1];
        s.tire = d[2];
        s.skidding = d[3] & 1;
        std::memcpy(EQPayload(e), &s, sizeof s);
        HandleRaceEventSkid(e);
        break;
      }
      case 1:  // a scuff event, its 16 bytes raw
        e->type = EQ_Scuff;
        std::memcpy(EQPayload(e), d, 16);
        HandleRaceEventScuff(e);
        break;
      case 2: {  // a tyre's state
        CarTire_t& t = car.pTires[d[2] & 3];
        t.fSkidLevel = Finite(f[0], 4.0f);
        t.uSurface = d[3];
        t.fGroundAlt = Finite(f[2], 100.0f);
        car.pDamage->uTireFlags = (d[2] >> 2) & 0xF;
        car.pSetup->uCarModel = u32(d[2] >> 6) * 3;
        break;
      }
      case 3: {  // the car moves: place, speed and box near the wall
        const f32 x = Finite(f[0], 60.0f), y = Finite(f[1], 20.0f), v = Finite(f[2], 300.0f) / 60.0f;
        const f32 yaw = f32(d[2]) * 0.0245f;
        const f32 cs = std::cos(yaw), sn = std::sin(yaw);
        car.pPhysObj->vPosition = {x, y, 0, 0};
        car.pPhysObj->vVelocity = {v * cs, v * sn, 0, 0};
        car.pPhysObj->vXAxis = {sn, -cs, 0, 0};
        for (s32 k = 0; k < 8; ++k) {
          const f32 along = k >= 4 ? 8.0f : -8.0f, side = (k & 2) ? 3.0f : -3.0f;
          car.pBB->aCorners[k] = {x + along * cs - side * sn, y + along * sn + side * cs, (k & 1) ? 0.0f : 4.0f, 0};
        }
        for (s32 t = 0; t < 4; ++t)
          car.pTires[t].vPosition = {x + ((t & 2) ? -5.0f : 5.0f) * cs, y + ((t & 1) ? 2.5f : -2.5f), 0, 0};
        car.cPlayerIndex = (d[3] & 3) == 3 ? CAR_PLAYER_AI : s8(d[3] & 3);
        car.pTrackLoc->wall.kind = d[3] & 4 ? PTK_POLY_NONE : PTK_POLY_WALL5;
        if (d[3] & 8) PtkSliceQuad(PtkGetSlice(0), PTK_POLY_WALL5, 0)->surface = u16(d[3] >> 4) + 4;
        break;
      }
      case 4:
        SkidUpdate();
        ScuffUpdate();
        break;
      case 5:
        LLSkidRenderMarks();
        LLScuffRenderMarks();
        break;
      case 6: {  // a mark laid directly, any class and slice
        SkidTireInput_t in;
        in.point = {Finite(f[0], 1e6f), Finite(f[1], 1e6f), Finite(f[2], 1e6f)};
        in.normal = {0, 0, 1};
        in.xAxis = {1, 0, 0};
        in.groundClass = d[3] % 6;
        in.halfWidth = 0.5f;
        in.intensity = f32(d[2]) / 64.0f;
        in.slice = s32(s8(d[2])) % 3;
        SkidLayMark(d[1] % CAR_MAX, d[2] & 3, in);
        break;
      }
    }
    EQProcessEvents();
    Check();
  }
  PtkSliceQuad(PtkGetSlice(0), PTK_POLY_WALL5, 0)->surface = 8;
  return 0;
}
