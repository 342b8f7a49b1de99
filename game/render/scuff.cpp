// Wall scuffs: strips scraped into walls, their start smears and the paint
// marks of wall hits, in pools of ten recycled out of sight, and the dust of
// human cars on loose ground.
#include "game/render/scuff.h"

#include <cmath>
#include <cstring>

#include "Source/Common/tmrender/tmrender.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "game/render/effects.h"
#include "game/render/markpool.h"
#include "game/render/presrand.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "game/world/track.h"
#include "platform/gx.h"

namespace {

// Each frame ScuffUpdate runs ScuffProcess for the human cars, which posts dust events, tests for
// wall contact and then starts, stretches or ends the car's strip. Wall hits take another path:
// ScuffEventBasedPaintMark queues an event, and HandleRaceEventScuff lays the mark when it
// arrives. Both paths use Frame to place their quads on the wall and draw from the two fixed
// pools, which LLScuffRenderMarks walks. The per-car record links a car to its open strip between
// frames. ScuffInitScuffs has to run first, since it numbers the marks and loads what the drawing
// needs.
constexpr s32 kDustType = 20;
constexpr s32 kSparksType = 13;
constexpr s32 kStageNoDustStop = 17;
constexpr f32 kLift = 0.2f;

ScrapeChunk_t _asChunks[kScrapeNumChunks];
u32 _iNumChunks = 0;
u8 _bChunkListFull = 0;
PaintMark_t _asMarks[kPaintMarkNum];
u32 _iNumMarks = 0;
u8 _bMarkListFull = 0;
// What a car carries from frame to frame: the strip it is laying (null when none) and the box
// corner that touched, which is kept while the strip lasts.
struct CarScrape {
  ScrapeChunk_t* chunk;
  s32 corner;
  u8 sparks;  // its scrape's sparks were switched on
};
CarScrape _asCar[CAR_MAX];

MarkTexture_t _aTex[2];
TMShader_T* _pShader = nullptr;
f32* _pTexCoord = nullptr;

using namespace markmath;

Vec3_t V3(const Vec4_t& v) { return {v.vx, v.vy, v.vz}; }

// Alpha of a newly laid pair: 63 to 254.
u8 NewAlpha() { return u8(255 - (PresRand32(192) + 1)); }

bool Human(const Car_t* car) {
  return car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE && car->iRemote == 0;
}

// Speed squared of the car's body in (ft/s)^2 (its velocity is per tick).
f32 SpeedSqr(const Car_t* car) {
  const Vec3_t v = V3(car->pPhysObj->vVelocity);
  // 3600 is 60 squared, for 60 ticks a second: 2 ft a tick is 120 ft/s, and 4 * 3600 = 14400.
  return Dot(v, v) * 3600.0f;
}

Vec3_t GroundNormal(const Car_t* car) {
  Vec3_t n = car->pTrackLoc ? V3(car->pTrackLoc->vGroundPlane) : Vec3_t{0, 0, 1};
  // Written as a negated test so that a NaN normal also falls back to straight up.
  if (!(Dot(n, n) > 0.0f)) n = {0, 0, 1};
  return n;
}

u16 SliceOf(const Car_t* car) {
  const PtkSlice_t* s = car->pTrackLoc && PTrack_pHdr ? PtkLocSlice(&car->pTrackLoc->ground) : nullptr;
  return s ? u16(s - PTrack_pHdr->slices.data()) : u16(0xFFFF);
}

const PtkQuad_t* WallQuad(const Car_t* car) {
  if (!car->pTrackLoc || !PTrack_pHdr) return nullptr;
  return PtkGetWallQuadFromLoc(&car->pTrackLoc->wall);
}

// A wall's frame at a point: the base under it raised off the ground, the
// unit along the base (w) and up the wall (u).
struct WallFrame {
  Vec3_t base, w, u;
};
// Projects the point onto the line through vertices 2 and 3: with an edge from (0,0,0) to
// (10,0,0), the point (4,3,2) gives (4,0,0) before the lift. The result is not clamped to the
// edge's ends. With a velocity, w is turned to run with the car; u is turned to point up. Fails on
// an edge of no length or a plane that gives no up direction.
bool Frame(const PtkQuad_t* q, const Vec3_t& at, const Vec3_t& normal, const Vec3_t* velocity, WallFrame* f) {
  const Vec3_t v2 = *PtkQuadVert(q, 2), v3 = *PtkQuadVert(q, 3);
  Vec3_t w = Unit(Sub(v3, v2));
  if (!(Dot(w, w) > 0.0f)) return false;
  f->base = Add(Add(v2, Scale(w, Dot(Sub(at, v2), w))), Scale(normal, kLift));
  if (velocity && Dot(w, *velocity) < 0.0f) w = Scale(w, -1.0f);
  Vec3_t u = Unit(Cross(w, Vec3_t{q->plane[0], q->plane[1], q->plane[2]}));
  if (!(Dot(u, u) > 0.0f)) return false;
  if (u.vz < 0.0f) u = Scale(u, -1.0f);
  f->w = w;
  f->u = u;
  return true;
}

void PostParticles(Car_t* car, u8 index, u8 on, s32 type, const Vec3_t* point = nullptr) {
  RaceEventCarParticles_T e;
  e.car = EQCarToSlot(car);
  e.tire = index;
  e.on = on;
  e.particleType = type;
  if (point) e.point[0] = point->vx, e.point[1] = point->vy, e.point[2] = point->vz;
  EQEnqueueEvent(sizeof e, EQ_CarParticles, &e, 0);
}

// ---- pools ----
ScrapeChunk_t* GetNewChunk(u16 slice) {
  ScrapeChunk_t* c = nullptr;
  if (!_bChunkListFull) {
    c = &_asChunks[_iNumChunks++];
    if (_iNumChunks >= kScrapeNumChunks) _bChunkListFull = 1;
  } else {
    // With the pool used up, only strips no longer in use may be taken over, so this can find none
    // and the caller must handle null.
    const s32 i = MarkRecycle(
        kScrapeNumChunks, [](u32 k) { return !_asChunks[k].inUse; }, [](u32 k) { return _asChunks[k].slice; },
        [](u32 k) { return _asChunks[k].top[0]; });
    if (i < 0) return nullptr;
    c = &_asChunks[i];
  }
  c->slice = slice;
  c->inUse = 1;
  c->count = 0;
  c->paintMark = -1;
  return c;
}

PaintMark_t* GetNewPaintMark(u16 slice) {
  PaintMark_t* m = nullptr;
  if (!_bMarkListFull) {
    m = &_asMarks[_iNumMarks++];
    if (_iNumMarks >= kPaintMarkNum) _bMarkListFull = 1;
  } else {
    const s32 i = MarkRecycle(
        kPaintMarkNum, [](u32) { return true; }, [](u32 k) { return _asMarks[k].slice; },
        [](u32 k) { return _asMarks[k].corner[0]; });
    // Unlike a chunk request this never fails: slot 0 is taken when no mark qualifies.
    m = &_asMarks[i < 0 ? 0 : i];
    // A strip still stretching its start mark lets go of it.
    for (ScrapeChunk_t& c : _asChunks)
      if (c.paintMark == s8(m->index)) c.paintMark = -1;
  }
  m->slice = slice;
  return m;
}

void Pair(ScrapeChunk_t* c, u32 k, const WallFrame& f) {
  c->bottom[k] = f.base;
  c->top[k] = Add(f.base, Scale(f.u, kScrapeHeight));
}

void EndScrape(Car_t* car) {
  CarScrape& s = _asCar[car->iCarIndex];
  // The strip stays in the pool and is still drawn; clearing inUse only lets a later request take
  // it over.
  if (ScrapeChunk_t* c = s.chunk) {
    c->alpha[c->count] = 0;  // the strip fades out
    c->inUse = 0;
  }
  s.chunk = nullptr;
}

void NoContact(Car_t* car) {
  NSndScrapesStopCarWall(car);
  // Only sparks switched on are switched off: a car away from the walls
  // would otherwise post (and replays record) an event every frame.
  CarScrape& s = _asCar[car->iCarIndex];
  if (s.sparks && !RSRaceStageIsReplay()) PostParticles(car, 0, 0, kSparksType);
  s.sparks = 0;
  EndScrape(car);
}

void StartScrape(Car_t* car, s32 corner, const Vec3_t& point, f32 dist, const WallFrame& f) {
  ScrapeChunk_t* c = GetNewChunk(SliceOf(car));
  if (!c) return;
  const Vec3_t hi = Scale(f.u, kScrapeHeight);
  // The first two pairs lie one unit to either side of the base along the wall, so a new strip is
  // already two units long.
  c->bottom[0] = Add(f.base, f.w);
  c->top[0] = Add(c->bottom[0], hi);
  c->bottom[1] = Sub(f.base, f.w);
  c->top[1] = Add(c->bottom[1], hi);
  c->alpha[0] = 0;
  c->alpha[1] = NewAlpha();
  c->colour = LLScuffsGetPMuiColor(car);
  // count is the index of the last pair, not the number of pairs: 1 here means pairs 0 and 1.
  c->count = 1;
  _asCar[car->iCarIndex].chunk = c;
  NSndScrapesStartCarWall(car, &point, dist);
  if (!RSRaceStageIsReplay()) {
    const Vec4_t& k = Physics_Constants[car->pPhysObj->uType].aCorners[corner & 7];
    // Pulls the spark point one unit in towards the car's centre line: 3 becomes 2, -3 becomes -2,
    // and anything within 1 becomes 0.
    const f32 y = std::fabs(k.vy) <= 1.0f ? 0.0f : (k.vy > 0.0f ? k.vy - 1.0f : k.vy + 1.0f);
    const Vec3_t at = {k.vx, y, 2.19f};
    PostParticles(car, 0, 1, kSparksType, &at);
    _asCar[car->iCarIndex].sparks = 1;
  }
  PaintMark_t* m = GetNewPaintMark(c->slice);
  // Corners 0 and 1 take the top and bottom of pair 0, corners 2 and 3 those of pair 1. The link
  // kept in paintMark lets ScuffProcess move the pair 0 end while the strip is in its first
  // segment.
  m->corner[0] = c->top[0];
  m->corner[1] = c->bottom[0];
  m->corner[2] = c->top[1];
  m->corner[3] = c->bottom[1];
  m->kind = 1;
  m->colour = c->colour | c->alpha[0];
  c->paintMark = s8(m->index);
}

}  // namespace

u32 LLScuffsGetPMuiColor(const Car_t* car) {
  if (!car || !car->pInfo) return 0;
  const u8* c = car->pInfo->aColors;
  // Red, green and blue fill the top three bytes and the low byte stays 0: 0x12, 0x34, 0x56 give
  // 0x12345600.
  return u32(c[0]) << 24 | u32(c[1]) << 16 | u32(c[2]) << 8;
}

bool ScuffIsDustySurface(u32 surface) { return surface == 1 || surface == 2 || surface == 5 || surface == 6; }

ScrapeChunk_t* ScuffGetChunk(u32 index) { return index < kScrapeNumChunks ? &_asChunks[index] : nullptr; }
PaintMark_t* ScuffGetPaintMark(u32 index) { return index < kPaintMarkNum ? &_asMarks[index] : nullptr; }
// Counts slots handed out since the last clear, released strips included; it stops growing once
// the pool is full.
u32 ScuffGetNumChunks() { return _iNumChunks; }
u32 ScuffGetNumPaintMarks() { return _iNumMarks; }
ScrapeChunk_t* ScuffGetCarScrape(s32 car) { return car >= 0 && car < CAR_MAX ? _asCar[car].chunk : nullptr; }

void ScuffClearScuffs() {
  for (CarScrape& s : _asCar) s = {nullptr, 0, 0};
  for (ScrapeChunk_t& c : _asChunks) {
    c.count = 0;
    c.inUse = 0;
    c.paintMark = -1;
    c.slice = 0xFFFF;
  }
  _iNumChunks = 0;
  _bChunkListFull = 0;
  for (u32 i = 0; i < kPaintMarkNum; ++i) {
    // A mark's index is its own place in the pool. Strips refer to marks by it, so it is set here
    // and not touched on reuse.
    _asMarks[i].index = u16(i);
    _asMarks[i].slice = 0xFFFF;
  }
  _iNumMarks = 0;
  _bMarkListFull = 0;
}

void ScuffInitScuffs() {
  ScuffClearScuffs();
  MarkTextureLoad(&_aTex[0], kScuffTexRes[0], "SCRAPE");
  MarkTextureLoad(&_aTex[1], kScuffTexRes[1], "PAINTSCRAPE");
  _pShader = TMShaderLibGetShader("ComOnePassNL");
  if (!_pTexCoord) _pTexCoord = MarkTexCoordTable();
}

void ScuffDestroyScuffs() {
  ScuffClearScuffs();
  for (MarkTexture_t& t : _aTex) MarkTextureUnload(&t);
  // With the shader null, LLScuffRenderMarks returns before it touches the unloaded textures.
  _pShader = nullptr;
  if (_pTexCoord) MarkTexCoordRelease();
  _pTexCoord = nullptr;
}

bool ScuffCarIsScuffing(Car_t* car, Vec3_t* point, f32* dist, s32* corner) {
  *point = {0, 0, 0};
  *dist = -1.0f;
  CarScrape& s = _asCar[car->iCarIndex];
  const PtkQuad_t* q = WallQuad(car);
  const u32 surf = q ? q->surface : 0;
  // Surfaces 8, 9 and 14 take scuffs, 10 only when the track allows it; having no wall quad counts
  // as surface 0 and fails too.
  if (!q || surf < 8 || surf > 14 || (surf >= 11 && surf <= 13) || (surf == 10 && !TrackFreewallSupportsScuffs())) {
    // Forgotten strips stop being extended, so they can be recycled.
    EndScrape(car);
    s.corner = 0;
    return false;
  }
  if (!car->pBB) return false;
  auto planeDist = [q](const Vec4_t& c) { return q->plane[0] * c.vx + q->plane[1] * c.vy + q->plane[2] * c.vz + q->plane[3]; };
  s32 k = s.corner;
  // Picks the nearest of corners 4 to 7 only when no strip is open. Later frames keep that corner,
  // so the strip does not jump from one to another.
  if (!s.chunk) {
    k = 4;
    for (s32 i = 5; i < 8; ++i)
      if (planeDist(car->pBB->aCorners[i]) < planeDist(car->pBB->aCorners[k])) k = i;
  }
  const Vec4_t& c = car->pBB->aCorners[k];
  const f32 d = planeDist(c);
  // The distance is signed, so a corner pushed past the wall plane also counts as contact.
  if (!(d < kScrapeContactDist)) return false;
  // Along the wall's bottom edge, within the margin past either end.
  const Vec3_t v0 = *PtkQuadVert(q, 0), v1 = *PtkQuadVert(q, 1);
  const f32 ex = v1.vx - v0.vx, ey = v1.vy - v0.vy;
  const f32 len = std::sqrt(ex * ex + ey * ey);
  if (!(len > 0.0f)) return false;
  // Distance along the edge in the ground plane: for an edge from (0,0) to (20,0), a corner at
  // (5,1) gives 5.
  const f32 t = ((c.vx - v0.vx) * ex + (c.vy - v0.vy) * ey) / len;
  if (!(t > -kScrapeQuadMargin && t < len + kScrapeQuadMargin)) return false;
  s.corner = k;
  *corner = k;
  *point = V3(c);
  *dist = d;
  return true;
}

void ScuffProcess(Car_t* car) {
  if (!car || !car->pPhysObj || car->iCarIndex < 0 || car->iCarIndex >= CAR_MAX) return;
  const f32 speed2 = SpeedSqr(car);
  // Dust.
  bool dust = false;
  if (speed2 > kScrapeDustSpeedSqr && car->pTires) {
    if (ScuffIsDustySurface(car->pTires[1].uSurface) || ScuffIsDustySurface(car->pTires[3].uSurface)) {
      PostParticles(car, 1, 1, kDustType);
      dust = true;
    } else if (ScuffIsDustySurface(car->pTires[0].uSurface) || ScuffIsDustySurface(car->pTires[2].uSurface)) {
      PostParticles(car, 0, 1, kDustType);
      dust = true;
    }
  }
  if (!dust && car->pParticles && car->pParticles->pDamageSmoke && RSGetRaceStage() != kStageNoDustStop)
    PostParticles(car, 0, 0, kDustType);

  CarScrape& s = _asCar[car->iCarIndex];
  Vec3_t point;
  f32 dist;
  s32 corner = 0;
  bool contact = ScuffCarIsScuffing(car, &point, &dist, &corner);
  const PtkQuad_t* q = contact ? WallQuad(car) : nullptr;
  if (contact) {
    // Alignment of the car's length with the wall's base, in the ground plane.
    const Vec4_t& c3 = car->pBB->aCorners[3];
    const Vec4_t& c7 = car->pBB->aCorners[7];
    const Vec3_t v2 = *PtkQuadVert(q, 2), v3 = *PtkQuadVert(q, 3);
    const Vec3_t axis = Unit(Vec3_t{c3.vx - c7.vx, c3.vy - c7.vy, 0});
    const Vec3_t edge = Unit(Vec3_t{v2.vx - v3.vx, v2.vy - v3.vy, 0});
    // 1 when the car runs along the wall and 0 when it is square to it; the sign is dropped
    // because either heading counts.
    const f32 a = std::fabs(Dot(axis, edge));
    // Moves the point from the corner towards the car's position: halfway when parallel, a quarter
    // of the way at 60 degrees (0.5 * 0.5).
    point = Add(point, Scale(Sub(V3(car->pPhysObj->vPosition), point), a * 0.5f));
    // Alignment matters only for starting, so an open strip survives the car turning; the speed
    // limit applies on every frame.
    if ((!s.chunk && a < kScrapeAlignMin) || speed2 < kScrapeSpeedSqrMin) contact = false;
  }
  const Vec3_t vel = V3(car->pPhysObj->vVelocity);
  WallFrame f{};
  if (contact && !Frame(q, point, GroundNormal(car), &vel, &f)) contact = false;
  if (!contact) {
    NoContact(car);
    return;
  }
  ScrapeChunk_t* c = s.chunk;
  if (!c) {
    StartScrape(car, corner, point, dist, f);
    return;
  }
  NSndScrapesContinueWallScrape(car, &point, dist);
  if (c->count < kScrapeMaxCount) {
    const u32 n = c->count;
    // The last pair is the live end. While its segment is short it slides along with the car; once
    // the segment is long enough that pair is left where it is and a new live pair is added after
    // it.
    const Vec3_t seg = Sub(c->top[n], c->top[n - 1]);
    if (Dot(seg, seg) >= kScrapeStepSqr) {
      c->count = u8(n + 1);
      Pair(c, n + 1, f);
      c->alpha[n + 1] = n + 1 == kScrapeMaxCount ? c->alpha[n] : NewAlpha();
    } else {
      Pair(c, n, f);
      // The start mark follows only while the strip has its first segment; from the second on it
      // stays put.
      if (n == 1 && c->paintMark >= 0) {
        PaintMark_t& m = _asMarks[u32(c->paintMark)];
        m.corner[0] = c->top[1];
        m.corner[1] = c->bottom[1];
      }
    }
    const s32 model = car->pSetup ? s32(car->pSetup->uCarModel) : -1;
    // Reached only while an open strip is being extended, not on the frame that starts a strip or
    // moves to a new chunk.
    if (model >= 0 && model <= 8 && model != 3) BDApplyWallScrapeDamage(car, &point, speed2);
    return;
  }
  // Full: a new chunk repeats the last pair, so the strip has no gap.
  ScrapeChunk_t* nc = GetNewChunk(SliceOf(car));
  if (!nc) return;
  c->inUse = 0;
  nc->top[0] = c->top[c->count];
  nc->bottom[0] = c->bottom[c->count];
  nc->alpha[0] = c->alpha[c->count];
  Pair(nc, 1, f);
  nc->alpha[1] = NewAlpha();
  nc->colour = LLScuffsGetPMuiColor(car);
  nc->count = 1;
  s.chunk = nc;
}

void ScuffUpdate() {
  const s32 n = GameGetNumRacers();
  for (s32 i = 0; i < n && i < CAR_MAX; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (car && Human(car)) ScuffProcess(car);
  }
}

void ScuffEventBasedPaintMark(u8 carIndex, Vec3_t* point, u8 flag) {
  RaceEventScuff_T e;
  e.carIndex = carIndex;
  e.wall = flag == 1 ? 1 : 0;
  if (point) e.position[0] = point->vx, e.position[1] = point->vy, e.position[2] = point->vz;
  EQEnqueueEvent(sizeof e, EQ_Scuff, &e, 0);
}

void HandleRaceEventScuff(_VeltraEvent_t* event) {
  if (!event) return;
  RaceEventScuff_T e;
  std::memcpy(&e, EQPayload(event), sizeof e);
  // Cars past the field, or without a wall beside them, leave no mark.
  if (s32(e.carIndex) >= GameGetNumRacers()) return;
  Car_t* car = CarGetByIndex(e.carIndex);
  if (!car || !car->pPhysObj) return;
  const PtkQuad_t* q = WallQuad(car);
  if (!q) return;
  const Vec3_t p = {e.position[0], e.position[1], e.position[2]};
  WallFrame f{};
  if (!Frame(q, p, GroundNormal(car), nullptr, &f)) return;
  // A glancing hit leaves a 2-ft mark, a square one 6 ft; a car at rest the
  // glancing one.
  const Vec3_t v = Unit(V3(car->pPhysObj->vVelocity));
  // Half the mark's length: along the wall 1, at 60 degrees 1 + 2 * 0.5 = 2, square on 3.
  f32 k = Dot(v, v) > 0.0f ? 1.0f + 2.0f * (1.0f - std::fabs(Dot(v, f.w))) : 1.0f;
  // Rounding can take the dot product slightly past 1, which would put k just below 1.
  k = k < 1.0f ? 1.0f : (k > 3.0f ? 3.0f : k);
  const Vec3_t hi = Scale(f.u, kScrapeHeight);
  PaintMark_t* m = GetNewPaintMark(SliceOf(car));
  m->corner[1] = Sub(f.base, Scale(f.w, k));
  m->corner[0] = Add(m->corner[1], hi);
  m->corner[3] = Add(f.base, Scale(f.w, k));
  m->corner[2] = Add(m->corner[3], hi);
  m->kind = 0;
  m->colour = LLScuffsGetPMuiColor(car);
}

void LLScuffRenderMarks() {
  if (!_pShader || !_pTexCoord) return;
  MarkBeginDraw(_pShader, 0.999f);
  TMRenderBindTexture(0, _aTex[0].tex, _aTex[0].clut);
  for (u32 i = 0; i < _iNumChunks; ++i) {
    const ScrapeChunk_t& c = _asChunks[i];
    // A count past the limit would read beyond the pair arrays.
    if (c.count == 0 || c.count > kScrapeMaxCount) continue;
    const u8 r = u8(c.colour >> 24), g = u8(c.colour >> 16), b = u8(c.colour >> 8);
    // The vertex count must match what the loop sends: two for each of count + 1 pairs, so a count
    // of 1 gives 4.
    GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(2 * (c.count + 1)));
    for (u32 p = 0; p <= c.count; ++p) {
      // Texture indices alternate by pair: 0 and 1 for even pairs, 2 and 3 for odd ones.
      const u8 odd = u8((p & 1) * 2);
      GXPosition3f32(c.top[p].vx, c.top[p].vy, c.top[p].vz);
      GXColor4u8(r, g, b, c.alpha[p]);
      GXTexCoord1x8(odd);
      GXPosition3f32(c.bottom[p].vx, c.bottom[p].vy, c.bottom[p].vz);
      GXColor4u8(r, g, b, c.alpha[p]);
      GXTexCoord1x8(u8(odd + 1));
    }
    GXEnd();
  }
  TMRenderBindTexture(0, _aTex[1].tex, _aTex[1].clut);
  // Strip-start smears fade along the strip; event marks are opaque.
  for (u8 kind : {u8(1), u8(0)}) {
    u32 n = 0;
    // GXBegin needs the vertex total up front, so the marks of this kind are counted before any is
    // sent.
    for (u32 i = 0; i < _iNumMarks; ++i) n += _asMarks[i].kind == kind;
    if (!n) continue;
    GXBegin(GX_QUADS, GX_VTXFMT0, u16(4 * n));
    for (u32 i = 0; i < _iNumMarks; ++i) {
      const PaintMark_t& m = _asMarks[i];
      if (m.kind != kind) continue;
      const u8 r = u8(m.colour >> 24), g = u8(m.colour >> 16), b = u8(m.colour >> 8);
      // Goes round the quad's outline; in plain 0, 1, 2, 3 order the sides would cross.
      for (u8 k : {u8(0), u8(1), u8(3), u8(2)}) {
        GXPosition3f32(m.corner[k].vx, m.corner[k].vy, m.corner[k].vz);
        GXColor4u8(r, g, b, kind == 0 || k < 2 ? 255 : 0);
        GXTexCoord1x8(k);
      }
    }
    GXEnd();
  }
  MarkEndDraw();
}
