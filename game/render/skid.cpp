// Skid marks: race events from the tire code, strips following each skidding
// tire, the chunk pool and its recycling, and the per-viewport draw.
#include "game/render/skid.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/render/effects.h"
#include "game/render/markpool.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "game/world/track.h"
#include "game/world/vehparams.h"
#include "platform/gx.h"

// Lays tire marks as triangle strips kept in a fixed pool of chunks, each a run of left and right
// points with an intensity per pair. Starting or stopping a skid only queues an event;
// HandleRaceEventSkid turns it into a bit per tire. SkidUpdate reads those bits, smooths each
// tire's skid amount and hands its ground point to SkidLayMark, which extends the tire's chunk or
// takes another. Chunks stay in their ground class's render list after the tire lets go, and
// LLSkidRenderMarks keeps drawing them until they are recycled.
s32 evpTireSmokeGetPartEventTypeBySurface(u32 surface);
s32 evpGetPartPeelBySurface(u32 surface);

namespace {

// Append fills only the first kSkidNumChunks places, so the last stays null and ends each scan.
constexpr u32 kListPlaces = kSkidNumChunks + 1;
constexpr const char* kTexNames[kSkidClasses] = {"ASPHALT", "DIRT", "SAND"};

SkidPairChunk_t _asChunks[kSkidNumChunks];
// Packed from the front, with no gaps: Append, RemoveFromList and the draw loop all stop at the
// first null.
SkidPairChunk_t* _apsRenderList[kSkidClasses][kListPlaces];
u32 _iNumChunks = 0;
// Two flags, because the last fresh chunk must still be inserted as a fresh one. GetNewChunk
// raises this one, and InsertChunkToRenderList then sets _bChunkListFull.
u8 _bSetChunkListToFull = 0;
u8 _bChunkListFull = 0;
// The chunk each tire is extending, or null when it lays no mark. A chunk held here has inUse set,
// which keeps it from being recycled.
SkidPairChunk_t* _apsLastSkidChunk[CAR_MAX][4];
u64 _auSkidMask[3];
s32 _aiSkiddingAICars[kSkidMaxAICars];
u32 _iNumSkiddingAICars = 0;

MarkTexture_t _aTex[kSkidClasses];
TMShader_T* _pShader = nullptr;
f32* _pTexCoord = nullptr;

// Each word holds 16 cars of four bits. Car 20, tire 2 is bit 82, which is bit 18 of word 1.
u64& MaskWord(s32 car) { return _auSkidMask[u32(car) / 16 < 3 ? u32(car) / 16 : 2]; }
u64 MaskBit(s32 car, s32 tire) { return u64(1) << ((4 * u32(car) + u32(tire)) % 64); }

using namespace markmath;

// Tops out at 127, so a mark is at most about half opaque. 0.5 gives 63; zero, negative and NaN
// give 0.
u8 IntensityByte(f32 factor) {
  const f32 v = factor * 127.0f;
  if (!(v > 0.0f)) return 0;
  return v >= 127.0f ? 127 : u8(v);
}

void ClearChunk(SkidPairChunk_t* c) {
  // The values 255 and 0xFFFF mean no class, no list place and no slice. RemoveFromList tests for
  // the first two.
  c->count = 0;
  c->inUse = 0;
  c->groundClass = 255;
  c->listSlot = 0xFFFF;
  c->slice = 0xFFFF;
}

// A chunk out of use to recycle: out of view, then partly out of view, then
// the farthest from every camera. Null when every chunk is in use.
SkidPairChunk_t* Recycle() {
  const s32 i = MarkRecycle(
      kSkidNumChunks, [](u32 k) { return !_asChunks[k].inUse; }, [](u32 k) { return _asChunks[k].slice; },
      [](u32 k) { return _asChunks[k].left[0]; });
  return i < 0 ? nullptr : &_asChunks[i];
}

// Hands out the pool in order until each chunk has been used once, then recycles. A recycled chunk
// keeps its old groundClass and listSlot, which InsertChunkToRenderList needs to find it in its
// list.
SkidPairChunk_t* GetNewChunk(s32 slice) {
  SkidPairChunk_t* c = nullptr;
  if (!_bChunkListFull) {
    c = &_asChunks[_iNumChunks++];
    if (_iNumChunks > kSkidNumChunks - 1) _bSetChunkListToFull = 1;
  } else {
    c = Recycle();
    if (!c) return nullptr;
  }
  c->slice = slice < 0 ? u16(0xFFFF) : u16(slice);
  c->inUse = 1;
  c->count = 0;
  return c;
}

void RemoveFromList(SkidPairChunk_t* c) {
  if (c->groundClass >= kSkidClasses || c->listSlot == 0xFFFF) return;
  SkidPairChunk_t** list = _apsRenderList[c->groundClass];
  u32 last = 0;
  while (last < kListPlaces && list[last]) ++last;
  if (!last) return;
  --last;
  const u32 slot = c->listSlot;
  // The last entry fills the hole and learns its new slot, so the list stays packed. Removing slot
  // 1 of five moves entry 4 to slot 1; draw order is not kept.
  if (slot < last) {
    list[slot] = list[last];
    list[slot]->listSlot = u16(slot);
  }
  list[last] = nullptr;
  c->listSlot = 0xFFFF;
}

void Append(u32 cls, SkidPairChunk_t* c) {
  c->listSlot = 0xFFFF;
  // A chunk on ground without a class joins no list: it is still laid and tracked but not drawn.
  if (cls >= kSkidClasses) return;
  SkidPairChunk_t** list = _apsRenderList[cls];
  for (u32 i = 0; i < kSkidNumChunks; ++i)
    if (!list[i]) {
      list[i] = c;
      c->listSlot = u16(i);
      return;
    }
}

// Before the pool is full the chunk is fresh and in no list. Afterwards it is a recycled one,
// still listed under its old class, and it moves only if the class differs.
void InsertChunkToRenderList(u32 cls, SkidPairChunk_t* c) {
  if (!_bChunkListFull) {
    Append(cls, c);
  } else if (c->groundClass != cls) {
    RemoveFromList(c);
    Append(cls, c);
  }
  // Set after the removal, which looks the chunk up by its old class.
  c->groundClass = u8(cls);
  if (_bSetChunkListToFull) _bChunkListFull = 1;
}

// A new chunk for a tire, inserted in its class's list.
SkidPairChunk_t* TakeChunk(u32 cls, s32 slice) {
  // Taking and inserting must stay paired: inserting is what marks the pool full, and without it
  // the next GetNewChunk would index past the array.
  SkidPairChunk_t* c = GetNewChunk(slice);
  if (c) InsertChunkToRenderList(cls, c);
  return c;
}

void Pair(const Vec3_t& p, const Vec3_t& side, Vec3_t* l, Vec3_t* r) {
  *l = Add(p, side);
  *r = Sub(p, side);
}

bool AICarListed(s32 car) {
  for (u32 i = 0; i < _iNumSkiddingAICars; ++i)
    if (_aiSkiddingAICars[i] == car) return true;
  return false;
}

void PostCarParticles(Car_t* car, s32 tire, s32 type) {
  RaceEventCarParticles_T e;
  e.car = EQCarToSlot(car);
  e.tire = u8(tire);
  // Off: the event ends the effect of the given type on this tire.
  e.on = 0;
  e.particleType = type;
  EQEnqueueEvent(sizeof e, EQ_CarParticles, &e, 0);
}

bool Remote(const Car_t* car) { return car->iRemote != 0; }

// The raw skid amount the smoothing follows. Tire physics keeps the skid
// level for the players' cars only; a computer car's is the level its axle
// model gives its skid intensity (the level's definition there), read here
// so the car's wear and drive stay as they are.
f32 RawSkid(const Car_t* car, const CarTire_t& tire) {
  const bool computer = car->cPlayerIndex == CAR_PLAYER_AI || car->cPlayerIndex == CAR_PLAYER_NONE;
  if (Remote(car) || !computer || !car->pPhysics) return tire.fSkidLevel;
  const u8 type = car->pPhysics->uVehicleType;
  // Vehicle types outside the table use the stock set.
  const f32 max = _VePhyPar[type < VEHICLE_NUM_SETS ? s32(type) : s32(VEHICLE_TYPE_STOCK)].fAISkidMax;
  // Also keeps the division below from a zero maximum. Past it, an intensity of half the maximum
  // gives 0.5.
  if (!(max > 0.0f) || !(tire.fSkidIntensity > 0.0f)) return 0.0f;
  return tire.fSkidIntensity >= max ? 1.0f : tire.fSkidIntensity / max;
}

}  // namespace

// The result indexes kTexNames, _aTex and the render lists, so all of them must keep the same
// order.
u32 SkidGroundClass(u32 surface) {
  switch (surface) {
    case 0: case 3: case 4: case 6: case 7: return 0;
    case 1: case 2: return 1;
    case 5: case 14: return 2;
    default: return kSkidNoClass;
  }
}

SkidPairChunk_t* SkidGetTireChunk(s32 car, s32 tire) {
  return car >= 0 && car < CAR_MAX && tire >= 0 && tire < 4 ? _apsLastSkidChunk[car][tire] : nullptr;
}
SkidPairChunk_t* SkidGetChunk(u32 index) { return index < kSkidNumChunks ? &_asChunks[index] : nullptr; }
SkidPairChunk_t* const* SkidGetRenderList(u32 cls) { return cls < kSkidClasses ? _apsRenderList[cls] : nullptr; }
u32 SkidGetNumChunks() { return _iNumChunks; }
u8 SkidIsChunkListFull() { return _bChunkListFull; }
u32 SkidGetNumAICars() { return _iNumSkiddingAICars; }
void SkidSetCameraPositions(const Vec3_t* positions, u32 count) { MarkSetCameraPositions(positions, count); }

// Resets the pool, lists, bits and tire pointers together, since they refer to each other;
// clearing one alone would leave stale chunks behind. Textures and shader are kept.
void SkidClearSkids() {
  for (auto& c : _asChunks) ClearChunk(&c);
  std::memset(_apsRenderList, 0, sizeof _apsRenderList);
  _iNumChunks = 0;
  _bSetChunkListToFull = _bChunkListFull = 0;
  std::memset(_auSkidMask, 0, sizeof _auSkidMask);
  _iNumSkiddingAICars = 0;
  std::memset(_apsLastSkidChunk, 0, sizeof _apsLastSkidChunk);
}

void SkidInitSkids() {
  SkidClearSkids();
  for (u32 k = 0; k < kSkidClasses; ++k) MarkTextureLoad(&_aTex[k], kSkidTexRes[k], kTexNames[k]);
  _pShader = TMShaderLibGetShader("ComOnePassNL");
  // Taken once however often this runs, to match the single release in SkidDestroySkids.
  if (!_pTexCoord) _pTexCoord = MarkTexCoordTable();
}

void SkidDestroySkids() {
  SkidClearSkids();
  for (auto& t : _aTex) MarkTextureUnload(&t);
  _pShader = nullptr;
  if (_pTexCoord) MarkTexCoordRelease();
  _pTexCoord = nullptr;
}

// Changes no state itself: the tire counts as skidding only once HandleRaceEventSkid has handled
// the event.
void SkidStartSkid(u8 car, u8 tire) {
  RaceEventSkid_T e;
  e.carIndex = car;
  e.tire = tire;
  e.skidding = 1;
  EQEnqueueEvent(sizeof e, EQ_Skid, &e, 0);
}

void SkidStopSkid(u8 car, u8 tire) {
  RaceEventSkid_T e;
  e.carIndex = car;
  e.tire = tire;
  e.skidding = 0;
  EQEnqueueEvent(sizeof e, EQ_Skid, &e, 0);
  Car_t* c = CarGetByIndex(car);
  // The skid event is already queued by now; this guards only the particle part and its four-entry
  // arrays.
  if (!c || tire > 3 || !c->pParticles) return;
  const CarParticle_t* p = c->pParticles;
  // Uses the surface stored with the effect, not the one now under the tire, so the type matches
  // the effect that is running.
  if (p->apTireSmoke[tire]) PostCarParticles(c, tire, evpTireSmokeGetPartEventTypeBySurface(p->auTireSmokeSurface[tire]));
  if (p->apRubber[tire]) PostCarParticles(c, tire, evpGetPartPeelBySurface(p->auRubberSurface[tire]));
}

void HandleRaceEventSkid(_VeltraEvent_t* event) {
  if (!event) return;
  RaceEventSkid_T e;
  // Copied out instead of read in place, so the payload's alignment does not matter.
  std::memcpy(&e, EQPayload(event), sizeof e);
  if (e.carIndex >= 128 || s32(e.carIndex) >= GameGetNumRacers() || e.tire > 3) return;
  if (e.skidding) MaskWord(e.carIndex) |= MaskBit(e.carIndex, e.tire);
  else MaskWord(e.carIndex) &= ~MaskBit(e.carIndex, e.tire);
}

u8 GetTireSkiddingFlags(s32 car, s32 tire) {
  if (car < 0 || car >= CAR_MAX || tire < 0 || tire > 3) return 0;
  return (MaskWord(car) & MaskBit(car, tire)) ? 1 : 0;
}

// Derives two factors from the smoothed skid in afEffect[1]: [0] is the same without negatives,
// and [2] stretches the range above 0.75. 0.75 gives 0, 0.875 gives 0.5 and 1 gives 1. SkidUpdate
// uses [2] as the mark's intensity, so light skids leave none.
void SkidSetOtherFactors(CarTire_t* tire) {
  if (!tire) return;
  const f32 s = tire->afEffect[1];
  tire->afEffect[0] = s > 0.0f ? s : 0.0f;
  const f32 k = (s - 0.75f) * 4.0f;
  tire->afEffect[2] = k > 0.0f ? k : 0.0f;
}

// Adds one ground point to the tire's strip. There are four cases: no chunk yet, same ground with
// room, same ground but full, and changed ground. A chunk's count is the index of its last pair,
// so count n means n + 1 pairs.
void SkidLayMark(s32 car, s32 tire, const SkidTireInput_t& in) {
  if (car < 0 || car >= CAR_MAX || tire < 0 || tire > 3) return;
  SkidPairChunk_t*& cur = _apsLastSkidChunk[car][tire];
  const Vec3_t& P = in.point;
  const u32 G = in.groundClass;
  const u8 inten = IntensityByte(in.intensity);
  if (!cur) {
    SkidPairChunk_t* c = TakeChunk(G, in.slice);
    if (!c) return;  // every chunk in use: nothing laid this frame
    // With no movement yet to give a direction, the first pair is laid across the car along its x
    // axis. Its intensity of 0 makes the mark fade in.
    Pair(P, Scale(in.xAxis, in.halfWidth), &c->left[0], &c->right[0]);
    c->intensity[0] = 0;
    c->count = 0;
    c->lastPoint = P;
    cur = c;
    return;
  }
  // (The rear tires' rooster tails have no producer.)
  SkidPairChunk_t* c = cur;
  if (c->groundClass == G && c->count < kSkidMaxCount) {
    const Vec3_t back = Sub(c->lastPoint, P);
    if (!(Dot(back, back) > 0.0f)) return;  // not moved: no direction to lay along
    const Vec3_t D = Unit(back);
    // Perpendicular to both the travel and the ground normal, so the mark lies flat on slopes and
    // keeps its width in turns.
    const Vec3_t N = Scale(Unit(Cross(D, in.normal)), in.halfWidth);
    Vec3_t L, R;
    Pair(P, N, &L, &R);
    const u32 n = c->count;
    // S is the last segment laid. With a single pair there is none yet, so the movement itself,
    // scaled up 5000 times, stands in to pass the length test and get a second pair.
    const Vec3_t S = n == 0 ? Scale(back, 5000.0f) : Sub(c->left[n], c->left[n - 1]);
    const Vec3_t T = Sub(c->left[n], L);
    const f32 s2 = Dot(S, S), t2 = Dot(T, T);
    // Zero lengths count as straight, which also avoids dividing by zero.
    const f32 cosST = s2 > 0.0f && t2 > 0.0f ? Dot(S, T) / std::sqrt(s2 * t2) : 1.0f;
    // Adds a pair once the last segment is long enough or the path bends away from it. fabs is
    // needed because S points forward and T back, so straight travel gives a cosine near -1.
    if (s2 >= kSkidLengthSqrThreshold || std::fabs(cosST) <= kSkidDirectionThreshold) {
      // The first pair came from the car's axis, the second from its travel, and the two can be
      // opposite. Swapping the first pair's ends keeps the strip from crossing itself.
      if (n == 0 && Dot(Sub(c->left[0], c->right[0]), Sub(L, R)) < 0.0f) {
        const Vec3_t t = c->left[0];
        c->left[0] = c->right[0];
        c->right[0] = t;
      }
      c->left[n + 1] = L, c->right[n + 1] = R;
      c->intensity[n + 1] = inten;
      c->count = u8(n + 1);
    } else {
      // Short and straight so far: the last pair is moved up to the tire instead of spending
      // another, so a chunk covers more road.
      c->left[n] = L, c->right[n] = R;
      c->intensity[n] = inten;
    }
    c->lastPoint = P;
    return;
  }
  if (c->groundClass == G) {
    // Full: a new chunk repeats the last pair, so the strip has no gap.
    const Vec3_t back = Sub(c->lastPoint, P);
    if (!(Dot(back, back) > 0.0f)) return;
    SkidPairChunk_t* nc = TakeChunk(G, in.slice);
    if (!nc) return;
    // Released only after TakeChunk, or the recycler could hand back this very chunk and the
    // copies below would read from the chunk being overwritten.
    c->inUse = 0;
    nc->left[0] = c->left[c->count], nc->right[0] = c->right[c->count];
    nc->intensity[0] = c->intensity[c->count];
    Pair(P, Scale(Unit(Cross(back, in.normal)), in.halfWidth), &nc->left[1], &nc->right[1]);
    nc->intensity[1] = inten;
    nc->count = 1;
    nc->lastPoint = P;
    cur = nc;
    return;
  }
  // Onto another ground: the strip continues in a chunk of the new class.
  if (in.slice < 0) return;
  SkidPairChunk_t* nc = TakeChunk(G, in.slice);
  if (!nc) return;
  c->inUse = 0;
  if (c->count == 0) {
    nc->left[0] = c->left[0], nc->right[0] = c->right[0];
    nc->intensity[0] = 0;
    nc->count = 0;
  } else {
    const u32 n = c->count;
    // The new chunk starts over the old one's last segment, and the two fade across it. Old
    // intensities 100, 120, 110 become 100, 120, 0, while the new chunk gets 0, 110.
    nc->left[0] = c->left[n - 1], nc->right[0] = c->right[n - 1];
    nc->left[1] = c->left[n], nc->right[1] = c->right[n];
    nc->intensity[0] = 0;
    nc->intensity[1] = c->intensity[n];
    nc->count = 1;
  }
  // The current point is not laid in this call. Keeping the old lastPoint lets the next call
  // extend the new chunk from where the old one ended.
  nc->lastPoint = c->lastPoint;
  c->intensity[c->count] = 0;
  cur = nc;
}

// Runs in order for each tire: smooth the skid amount, drop the strip of a tire flagged in
// uTireFlags, then lay a mark or let the chunk go. The smoothing runs for tires that are not
// skidding too, so their amount dies away.
void SkidUpdate() {
  // AI cars that stopped skidding on all four tires leave the list.
  u32 kept = 0;
  for (u32 i = 0; i < _iNumSkiddingAICars; ++i) {
    const s32 car = _aiSkiddingAICars[i];
    bool any = false;
    for (s32 t = 0; t < 4; ++t) any |= GetTireSkiddingFlags(car, t) != 0;
    // Packs the list in place; kept never passes i, so no unread entry is overwritten.
    if (any) _aiSkiddingAICars[kept++] = car;
  }
  _iNumSkiddingAICars = kept;
  const s32 numCars = GameGetNumCars();
  for (s32 ci = 0; ci < numCars && ci < CAR_MAX; ++ci) {
    Car_t* car = CarGetByIndex(ci);
    if (!car || !car->pTires) continue;
    const bool remote = Remote(car);
    for (s32 t = 0; t < 4; ++t) {
      CarTire_t& tire = car->pTires[t];
      // A fifth of the new amount plus four fifths of the old. A steady raw amount of 1 gives 0.2,
      // 0.36, 0.488 and so on, and passes the 0.75 that SkidSetOtherFactors needs on the seventh
      // update.
      f32 s = (20.0f * RawSkid(car, tire) + 80.0f * tire.afEffect[1]) * 0.01f;
      // Ends the decay at exactly 0. It also means a raw amount under about 0.197 never builds up
      // from rest.
      if (s < 0.03937008f) s = 0.0f;
      tire.afEffect[1] = s;
      if (!remote) SkidSetOtherFactors(&tire);
      if (!remote && car->pDamage && (car->pDamage->uTireFlags >> t & 1)) {
        // Cleared directly, not by an event, so the tire stops counting as skidding at once.
        MaskWord(ci) &= ~MaskBit(ci, t);
        BDStopSkid(car, t);
        // The strip ends here too: a chunk left in use would never be recycled.
        if (SkidPairChunk_t*& c = _apsLastSkidChunk[ci][t]) {
          c->inUse = 0;
          c = nullptr;
        }
        continue;
      }
      if (GetTireSkiddingFlags(ci, t)) {
        if (car->cPlayerIndex == CAR_PLAYER_AI || car->cPlayerIndex == CAR_PLAYER_NONE) {
          if (!AICarListed(ci)) {
            // With the list full, a further computer car lays nothing until a listed one stops
            // skidding on all four tires.
            if (_iNumSkiddingAICars >= kSkidMaxAICars) continue;
            _aiSkiddingAICars[_iNumSkiddingAICars++] = ci;
          }
        }
        const PhysObj_t* body = car->pPhysObj;
        const CarTrackLoc_t* loc = car->pTrackLoc;
        if (!body || !loc) continue;
        SkidTireInput_t in;
        Vec3_t nrm = {loc->vGroundPlane.vx, loc->vGroundPlane.vy, loc->vGroundPlane.vz};
        // A missing ground plane is taken as level, with z up.
        if (!(Dot(nrm, nrm) > 0.0f)) nrm = {0, 0, 1};
        in.normal = nrm;
        // Takes the tire's x and y but the ground's height, then lifts the point along the normal
        // so the mark sits just off the road.
        in.point = Add(Vec3_t{tire.vPosition.vx, tire.vPosition.vy, tire.fGroundAlt}, Scale(nrm, kSkidLift));
        in.xAxis = {body->vXAxis.vx, body->vXAxis.vy, body->vXAxis.vz};
        in.groundClass = SkidGroundClass(tire.uSurface);
        in.halfWidth = CarConfig::GetSkidMarkWidth(car->pSetup ? s32(car->pSetup->uCarModel) : 0);
        in.intensity = tire.afEffect[2];
        const PtkSlice_t* slice = PtkLocSlice(&loc->ground);
        // The slice's index within the track, or -1 when unknown, which the chunk stores as
        // 0xFFFF.
        in.slice = slice && PTrack_pHdr ? s32(slice - PTrack_pHdr->slices.data()) : -1;
        SkidLayMark(ci, t, in);
      } else if (SkidPairChunk_t*& c = _apsLastSkidChunk[ci][t]) {
        // Lets the chunk go for recycling. It stays in its render list, so the finished mark
        // remains visible.
        c->inUse = 0;
        c = nullptr;
      }
    }
  }
}

void LLSkidRenderMarks() {
  if (!_pShader || !_pTexCoord) return;
  MarkBeginDraw(_pShader, 0.9999f);
  // Darkens the marks at night to about 44 percent.
  const u8 c = TrackIsNight() ? 112 : 255;
  for (u32 k = 0; k < kSkidClasses; ++k) {
    TMRenderBindTexture(0, _aTex[k].tex, _aTex[k].clut);
    for (u32 i = 0; i < kListPlaces && _apsRenderList[k][i]; ++i) {
      const SkidPairChunk_t* ch = _apsRenderList[k][i];
      // A single pair has no area to draw, and a count beyond kSkidMaxCount would read past the
      // pairs.
      if (ch->count == 0 || ch->count > kSkidMaxCount) continue;
      // Two vertices per pair: a count of 3 means four pairs and eight vertices, which the loop
      // below must match exactly.
      GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(2 * (ch->count + 1)));
      for (u32 p = 0; p <= ch->count; ++p) {
        // Even pairs use texture coordinates 0 and 1, odd pairs 2 and 3, so the two ends of each
        // segment differ.
        const u8 odd = u8((p & 1) * 2);
        GXPosition3f32(ch->left[p].vx, ch->left[p].vy, ch->left[p].vz);
        GXColor4u8(c, c, c, ch->intensity[p]);
        GXTexCoord1x8(odd);
        GXPosition3f32(ch->right[p].vx, ch->right[p].vy, ch->right[p].vz);
        GXColor4u8(c, c, c, ch->intensity[p]);
        GXTexCoord1x8(u8(odd + 1));
      }
      GXEnd();
    }
  }
  MarkEndDraw();
}
