// Replay playback: the clock, the cars placed from the key frames around it,
// their derived state, the re-posted events and repairs, and the world reset
// at each reel start, with a screen transition at every reel change.
#include <cstring>

#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "game/ai/aicore.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/world/collision.h"
#include "game/race/eventqueue.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/camera/camdirector.h"
#include "game/race/racecamera.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/sparks.h"
#include "game/render/trackshadow.h"
#include "game/replay/hlr.h"
#include "game/replay/hlr_local.h"
#include "game/replay/replayneeds.h"
#include "game/replay/replayobserver.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/caranim.h"
#include "game/world/cardyn.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

// Plays recorded reels through the live car objects. On each call Step advances a race clock,
// starts a transition when the reel is over, and otherwise finds the two samples around the clock,
// poses the cars between them and applies the repairs and events that have come due. After a
// transition _SetupChunk binds every pointer to the new reel and rebuilds the world from its
// snapshot. Sample indexes and key frame indexes must move together: one sample for every Racers()
// key frames.
u32 _uRaceTicks = 0;
// Ticks not yet turned into clock time. Carrying them over means slow motion loses nothing to the
// division.
s32 _iRaceTicksRemainder = 0;
// Game time in ticks at the last frame shown. It stays put during a pause, unlike
// _uPrevPausedTicks.
u32 _uPrevTicks = 0;
u32 _uPrevPausedTicks = 0;
s8 HlrReplaySpeed = 1;
// In spite of the name this is an index into posHLRTicks, as is _HlrNextTicks, and not a tick
// value.
u32 _HlrPrevTicks = 0;
u32 _HlrNextTicks = 0;
// Index of the first car's key frame for the earlier sample; car c is found c frames further on.
u32 _HlrPrevPkt = 0;
u32 _HlrNextPkt = 0;
// The first event record not yet posted.
const u8* _HlrEventCurr = nullptr;
s32 _HlrEventCount = 0;
// Ring position of the next repair, or -1 when none is left for this reel.
s32 _HlrDmgPtr = -1;
f32 _HlrReplay_fPercent = 0.0f;
f32 _HlrReplay_fLastPercent = 0.0f;
u8 HlrReplay_bNoTimePassed = 0;
f32 _Hlr_fSlowMoLastPct = 0.0f;
s8 iCameraSet = 0;

namespace {
const u8* g_eventEnd = nullptr;  // end of the reel's event records
u32 g_dmgApplied = 0;            // repair entries walked in this reel
u32 g_reelSlot = 0;
u8 g_wreckEndStarted = 0;
// Makes sure the end of a wreck replay is carried out once, although the step keeps being called.
u8 g_wreckShutdownDone = 0;
u8 g_wreckRefused = 0;
// Set only inside WreckReplayExecuteStep, which is how Step tells a real frame from its other
// caller.
u8 g_inExecute = 0;
// The transition is looked at once per frame.
u8 g_transRead = 0;
s32 g_transState = 0;

// Caches the state until g_transRead is cleared, at the start of a step and when a new transition
// begins, so that all tests in one frame agree.
s32 TransState() {
  if (!g_transRead) {
    g_transState = TransitionGetState();
    g_transRead = 1;
  }
  return g_transState;
}

u32 Stamp(u32 index) { return posHLRTicks ? posHLRTicks[index] : 0; }
u32 Racers() { return _HlrNumCars > 0 ? u32(_HlrNumCars) : 0; }
// Gives null while no reel is chosen, since the index is then -1.
const HlrChunkT* Entry() {
  return HlrChunkIndex >= 0 && HlrChunkIndex < s32(REPLAY_NUM_REELS) ? &HlrChunks[HlrChunkIndex] : nullptr;
}
// Car models -1, 3 and those above 8 are turned down, and no recorded damage is copied into such
// cars.
u8 ModelOk(const Car_t* car) {
  if (!car || !car->pSetup) return 0;
  const s32 m = s32(car->pSetup->uCarModel);
  return m != -1 && m != 3 && m <= 8 ? 1 : 0;
}
void PostParticle(Car_t* car, s32 part, u8 on, s32 type) {
  RaceEventCarParticles_T p;
  p.car = EQCarToSlot(car);
  p.tire = u8(part);
  p.on = on;
  p.particleType = type;
  EQEnqueueEvent(sizeof p, EQ_CarParticles, &p, 0);
}
}  // namespace

void HlrResetClockMarks() {
  _uPrevTicks = 0;
  _uPrevPausedTicks = 0;
}

// Clears the latches of an earlier wreck replay's end, without which the next one could not shut
// down. It leaves _HlrEndReplay alone, so each start clears that itself.
void HlrResetFrameState() {
  g_wreckEndStarted = 0;
  g_wreckShutdownDone = 0;
  g_wreckRefused = 0;
  g_eventEnd = nullptr;
  _HlrEventCurr = nullptr;
  _HlrEventCount = 0;
  _HlrDmgPtr = -1;
  g_dmgApplied = 0;
  _uRaceTicks = 0;
  _iRaceTicksRemainder = 0;
  _HlrReplay_fPercent = 0.0f;
  _HlrReplay_fLastPercent = 0.0f;
  _Hlr_fSlowMoLastPct = 0.0f;
  HlrReplay_bNoTimePassed = 0;
}

void HlrWreckReplayRefused() {
  // Raising both flags sends the next executed step straight to the caution, with no closing
  // transition and no restore.
  g_wreckRefused = 1;
  _HlrEndReplay = 1;
}

void HlrStopCarSounds(Car_t* car) {
  NSndScrapesStopRoofToGround(car);
  NSndScrapesStopCarWall(car);
  NSndScrapesStopBlownTire(car);
  NSndGameFireStarter(car, 0, 18);
}

// Translates a list entry into the slot that holds its recording. An unlisted or out-of-range
// entry falls back to slot 0.
u32 HlrEntrySlot(s32 entry) {
  if (HlrUseSingleReel()) return 0;
  if (entry < 0 || entry >= s32(REPLAY_NUM_REELS) || HlrChunks[entry].slot < 0) return 0;
  return u32(HlrChunks[entry].slot) % REPLAY_NUM_REELS;
}

// ---- sample pointers ----------------------------------------------------------------------------
void _SetRecordPointers(u32 tick) {
  const HlrChunkT* e = Entry();
  if (!e || !posHLRTicks) return;
  const u32 R = Racers();
  const bool single = HlrUseSingleReel() != 0;
  // Never past the entry's last sample: beyond it the pose holds.
  while (_HlrNextTicks != e->lastStamp && Stamp(_HlrNextTicks) < tick) {
    // Moves on until the next stamp is no longer before the clock. With stamps 100, 102 and 104
    // and the clock at 103, it ends between 102 and 104.
    _HlrPrevTicks = _HlrNextTicks;
    _HlrPrevPkt = _HlrNextPkt;
    ++_HlrNextTicks;
    _HlrNextPkt += R;
    if (single) {
      // The single reel is a ring, so both indexes wrap, each at its own buffer size. This is also
      // why the loop tests for the last index by inequality and not by order.
      if (_HlrNextTicks >= REPLAY_SINGLE_SAMPLES) _HlrNextTicks = 0;
      if (_HlrNextPkt >= NUM_FINAL_POS_PACKETSMARKETING) _HlrNextPkt = 0;
    }
  }
}

// ---- car pose ------------------------------------------------------------------------------------
namespace {
bool Parked(const Car_t* car, const KeyFrameDataT* n) {
  // Stalls come from the track model.
  if (!PTrack_pHdr) return false;
  // A car whose next key frame lies within 0.01 of its pit stall counts as parked. It is then set
  // to that frame exactly and not blended.
  const Vec3_t* stall = PitManagerGetStallPosition(car);
  if (!stall) return false;
  const Vec3_t p{n->afPos[0], n->afPos[1], n->afPos[2]};
  return Vec3Equal(&p, stall, 0.01f);
}
void TiresFrom(Car_t* car, const KeyFrameDataT* k) {
  if (!car->pTires) return;
  for (int t = 0; t < 4; ++t) {
    CarTire_t& tire = car->pTires[t];
    // The factors scale a byte: 255 becomes about 64 for the intensity and about 1 for the level.
    // Both are set before SkidSetOtherFactors sees the tyre.
    tire.fSkidIntensity = f32(k->auTire[t][0]) * 0.250980407f;
    tire.fSkidLevel = f32(k->auTire[t][1]) * 0.003921569f;
    SkidSetOtherFactors(&tire);
    tire.uSurface = k->auTire[t][2];
  }
}
}  // namespace

void _SetCarPosition(Car_t* car, const KeyFrameDataT* p, const KeyFrameDataT* n, f32 t) {
  if (!car || !car->pPhysObj) return;
  Vec3_t v;
  if (Parked(car, n)) {
    v = {n->afPos[0], n->afPos[1], n->afPos[2]};
  } else {
    // Straight blend: t of 0 is the earlier sample and 1 the later one.
    v.vx = p->afPos[0] + (n->afPos[0] - p->afPos[0]) * t;
    v.vy = p->afPos[1] + (n->afPos[1] - p->afPos[1]) * t;
    v.vz = p->afPos[2] + (n->afPos[2] - p->afPos[2]) * t;
  }
  PhysSetPositionVector(car->pPhysObj, &v);
}

void _SetCarAngle(Car_t* car, const KeyFrameDataT* p, const KeyFrameDataT* n, f32 t) {
  if (!car || !car->pPhysObj) return;
  Orient3_t o;
  if (Parked(car, n)) {
    o = {s32(n->auAngles[0]), s32(n->auAngles[1]), s32(n->auAngles[2])};
  } else {
    o.vx = MathRLerp(s32(p->auAngles[0]), s32(n->auAngles[0]), t);
    o.vy = MathRLerp(s32(p->auAngles[1]), s32(n->auAngles[1]), t);
    o.vz = MathRLerp(s32(p->auAngles[2]), s32(n->auAngles[2]), t);
  }
  CARSetOrientation(car, &o);
}

void _SetCarVelocity(Car_t* car, const KeyFrameDataT* p, const KeyFrameDataT* n, f32 v) {
  if (!car || !car->pPhysObj) return;
  PhysObj_t* body = car->pPhysObj;
  // The stored byte is read as signed, so 0xF6 means -10.
  const f32 halfSpeed = f32(s8(n->uHalfSpeed));
  if (Parked(car, n)) {
    // Velocity is zeroed here because the difference between samples could still show the car
    // rolling into the stall.
    body->vVelocity = Vec4_t{};
    if (car->pPhysics) {
      car->pPhysics->fRpm = f32(n->uRpm);
      car->pPhysics->fSpeed = halfSpeed;
    }
    TiresFrom(car, n);
    return;
  }
  // Zero means both samples carry the same stamp. The division below is avoided and the old
  // velocity stays.
  if (v == 0.0f) return;
  const f32 divisor = f32(HlrReplaySpeed > 1 ? HlrReplaySpeed : 1);
  // v arrives as ticks divided by 30, so this is the tick count again and the velocity is distance
  // per tick. Moving 4 units over 2 ticks gives 2, and at replay speed 4 it gives 0.5.
  const f32 span = v * 30.0f;
  body->vVelocity.vx = (n->afPos[0] - p->afPos[0]) / span / divisor;
  body->vVelocity.vy = (n->afPos[1] - p->afPos[1]) / span / divisor;
  body->vVelocity.vz = (n->afPos[2] - p->afPos[2]) / span / divisor;
  body->vVelocity.vw = 0.0f;
  // The remainder keeps the type inside the constants table.
  const f32 mass = Physics_Constants[body->uType % PHYSOBJ_NUM_TYPES].fMass;
  body->vMomentum.vx = body->vVelocity.vx * mass;
  body->vMomentum.vy = body->vVelocity.vy * mass;
  body->vMomentum.vz = body->vVelocity.vz * mass;
  if (car->pPhysics) {
    car->pPhysics->fRpm = f32(n->uRpm);
    // A stored 50 gives about 146.7 at normal speed and about 36.7 in slow motion, a quarter, in
    // line with the clock.
    car->pPhysics->fSpeed = halfSpeed * 1.4666667f * (HlrReplaySpeed > 1 ? 0.5f : 2.0f);
  }
  TiresFrom(car, n);
}

void _SetAdditionalCarInfo(Car_t* car) {
  if (!car || !car->pPhysObj) return;
  const Vec4_t& vel = car->pPhysObj->vVelocity;
  if (car->pPhysics) {
    const Vec3_t v3{vel.vx, vel.vy, vel.vz};
    car->pPhysics->fSpeedMag = Vec3Magnitude(&v3);
  }
  // Without track data or a reference line the lap state is left untouched.
  if (AILine_t* ref = PTrack_pHdr ? car->ai.pRefLine : nullptr) {
    const Vec4_t pos = car->pPhysObj->vPosition;
    AILineCalcNearestPoint(car->iCarIndex, AI_LINE_NONE, 0, ref, &pos);
    const f32 lap = PtkGetLapPos(ref->loc.segment, ref->loc.t);
    RMOSetLapPctComplete(car->iCarIndex, lap);
    // Lap number plus position on the lap: lap 12 at 0.25 gives 12.25. These writes go to the live
    // race monitor, which is why the wreck save holds the same values.
    RMOSetCarAILap(car->iCarIndex, f32(RMOGetLapNum(car->iCarIndex)) + lap);
    car->ai.afRefInOuts[2] = PtkGetInsideWallInOut(ref->loc.segment, ref->loc.t);
    car->ai.afRefInOuts[3] = PtkGetOutsideWallInOut(ref->loc.segment, ref->loc.t);
  }
  UpdateCarEffects(car);
}

namespace {
// With derive set, the caller runs _SetAdditionalCarInfo itself, as Step does after its ground,
// wheel and flying-part updates. Without it the call is made here.
void PlaceCars(f32 t, f32 v, u32 slot, bool derive) {
  const u32 R = Racers();
  const KeyFrameDataT* reel = posHighlight[slot];
  if (!reel) return;
  u64 mask = 0;
  for (u32 c = 0; c < R && c < REPLAY_MAX_CARS; ++c) {
    Car_t* car = CarGetByIndex(s32(c));
    if (!car || !car->pPhysObj) continue;
    const KeyFrameDataT* p = &reel[_HlrPrevPkt + c];
    const KeyFrameDataT* n = &reel[_HlrNextPkt + c];
    _SetCarPosition(car, p, n, t);
    _SetCarAngle(car, p, n, t);
    _SetCarVelocity(car, p, n, v);
    // Looks up the track location from the position, so it has to follow _SetCarPosition.
    if (car->pTrackLoc && PTrack_pHdr) PtkPointLoc(&car->pPhysObj->vPosition, &car->pTrackLoc->ground);
    // One bit per car actually placed; the suspension update receives this mask along with the car
    // count.
    mask |= u64(1) << c;
  }
  CarPhysUpdateSuspensionAndTiresForReplay(s32(R), mask);
  if (!derive)
    for (u32 c = 0; c < R; ++c) _SetAdditionalCarInfo(CarGetByIndex(s32(c)));
}
}  // namespace

// ---- events and repairs --------------------------------------------------------------------------
void _UpdateReplayEvents(u32 tick) {
  alignas(4) u8 payload[REPLAY_EVENT_BYTES];
  // Stops when the count is used up or when not even a header fits before the end of the buffer.
  while (_HlrEventCount > 0 && _HlrEventCurr && g_eventEnd && _HlrEventCurr + EQ_HEADER_BYTES <= g_eventEnd) {
    _VeltraEvent_t head;
    std::memcpy(&head, _HlrEventCurr, sizeof head);
    const u32 stride = RaceRecordEventStride(head.payloadBytes);
    // A record running past the reel's buffer ends its events.
    if (_HlrEventCurr + stride > g_eventEnd) {
      _HlrEventCount = 0;
      break;
    }
    // The first record that is not yet due ends the walk and is looked at again next frame, so the
    // records are expected in time order.
    if (head.dueTick > tick) break;
    const u32 bytes = RaceRecordLiveEvent(reinterpret_cast<const _VeltraEvent_t*>(_HlrEventCurr), payload,
                                          sizeof payload);
    EQEnqueueEvent(u16(bytes), head.type, payload, 0);
    _HlrEventCurr += stride;
    --_HlrEventCount;
    // Each event is carried out before the next is posted, which keeps the recorded order.
    EQProcessEvents();
  }
}

void _UpdateCarDamage(u32 tick, u32 slot) {
  DAMAGE_REEL_ENTRY* ring = &DamageReels[(slot % REPLAY_NUM_REELS) * REPLAY_REPAIRS_PER_REEL];
  while (_HlrDmgPtr != -1) {
    const DAMAGE_REEL_ENTRY& e = ring[_HlrDmgPtr];
    // A tick of 0 marks an unused ring entry, so the reel has no further repairs.
    if (e.uTick == 0) {
      _HlrDmgPtr = -1;
      break;
    }
    if (e.uTick > tick) break;
    Car_t* car = RaceRecordCarOf(e.uCar);
    // An entry whose car cannot be found ends the repairs for the whole reel.
    if (!car) {
      _HlrDmgPtr = -1;
      break;
    }
    if (ModelOk(car) && car->pBodyDamage) {
      CarBodyDamage_t* bd = car->pBodyDamage;
      // The old state is kept because only changes are acted on. An effect that is on before and
      // after the copy is not started again.
      u8 oldFx[8];
      std::memcpy(oldFx, bd->aPaletteEffects, sizeof oldFx);
      const u16 oldHang = bd->uHangingZones, oldGone = bd->uDetachedZones;
      std::memcpy(static_cast<void*>(bd), &e.bodyDamage, sizeof *bd);
      for (s32 i = 0; i < 8; ++i) {
        if (bd->aPaletteEffects[i] && !oldFx[i]) BDTurnOnPaletteEffect(car, i);
        if (!bd->aPaletteEffects[i] && oldFx[i]) BDTurnOffPaletteEffect(car, i);
      }
      // One bit per zone. If the hanging mask goes from 0x0001 to 0x0005, only zone 2 is handled.
      for (s32 z = 0; z < 15; ++z) {
        const u16 bit = u16(1u << z);
        if ((bd->uHangingZones & bit) && !(oldHang & bit)) BDHandleHIDPStateChangesByZone(car, z);
        if ((bd->uDetachedZones & bit) && !(oldGone & bit))
          if (CarAnimHIDPInfo_t* h = CarAnimGetHIDPFromBDZone(car, z)) h->flags |= 1u;
      }
      LLCarObjUpdateBlendModel(car);
      LLCarObjDmgRebuildParts(car);
    }
    // Each entry once: the ring is walked a single time from the reel's
    // first repair.
    if (++g_dmgApplied >= REPLAY_REPAIRS_PER_REEL) {
      _HlrDmgPtr = -1;
      break;
    }
    // Steps round the ring, since the reel's first repair need not be in its first entry.
    _HlrDmgPtr = (_HlrDmgPtr + 1) % s32(REPLAY_REPAIRS_PER_REEL);
  }
}

void _UpdateReplayFPBBoxes() {
  for (s32 i = 0; i < FP_NumFlyingParts() && i < FP_MAX_FLYING_PARTS; ++i) {
    FlyingPart_t& fp = FP_asFlyingParts[i];
    // Step has just moved the flying parts, so their derived values and boxes are brought up to
    // date with the new poses.
    ComputeAuxVariables_Generic(&fp.body);
    PhysUpdateCenterOfMassFromModelPosition(&fp.body);
    UpdateBoundingBox_Generic(&fp.body, &fp.box);
  }
}

// ---- world ---------------------------------------------------------------------------------------
void HlrCleanWorld() {
  SkidClearSkids();
  ScuffClearScuffs();
  CameraFlashReset();
  FPClearFlyingParts();
  // Smoke is noted for each local player here, because the particle reset at the end of this
  // function would take away the handle being tested.
  for (s32 p = 0; p < GameGetNumPlayersLocal() && p < 4; ++p) {
    const Car_t* car = gPlayerCars[p];
    if (!car) continue;
    QCSetPlayerEngineSmokeState(p, car->pParticles && car->pParticles->pEngineSmoke ? 1 : 0);
  }
  const s32 racers = GameGetNumRacers();
  for (s32 c = 0; c < racers; ++c)
    if (Car_t* car = CarGetByIndex(c)) HlrStopCarSounds(car);
  ParticlesResetAllDefault();
}

void _SetWorldState(u32 slot) {
  // Brings the car state back to the reel's snapshot. The cars must already stand at the first
  // sample, as the ground plane below is computed from their positions.
  slot %= REPLAY_NUM_REELS;
  HlrCleanWorld();
  g_dmgApplied = 0;
  // The first ring entry being in use shows that the reel has repairs at all. The walk then begins
  // at the recorded first repair.
  _HlrDmgPtr = DamageReels[slot * REPLAY_REPAIRS_PER_REEL].uTick != 0
                   ? s32(chunkHeaders[slot].uFirstRepair % REPLAY_REPAIRS_PER_REEL)
                   : -1;
  CarAnimClearAllCars();
  const u32 R = Racers();
  for (u32 c = 0; c < R && c < REPLAY_MAX_CARS; ++c) {
    Car_t* car = CarGetByIndex(s32(c));
    if (!car) continue;
    const CarWorldStateT& w = chunkHeaders[slot].aCars[c];
    // Wipes the damage left by the previous reel or the live race before the snapshot goes in.
    BDRepairCar(car, 0.0f);
    const bool ok = ModelOk(car) != 0;
    if (ok) {
      if (car->pBodyDamage) std::memcpy(static_cast<void*>(car->pBodyDamage), &w.bodyDamage, sizeof w.bodyDamage);
      if (car->pDamage) std::memcpy(static_cast<void*>(car->pDamage), &w.damage, sizeof w.damage);
    }
    CarAnimRefreshHIDPs(car);
    if (car->pTrackLoc && car->pPhysObj && PTrack_pHdr) {
      PtkSurfInfo_t info{};
      PtkGetSurfaceInfo(&car->pPhysObj->vPosition, &car->pTrackLoc->ground, &info, 1);
      const Vec4_t& pos = car->pPhysObj->vPosition;
      car->pTrackLoc->vGroundPlane = info.normal;
      // Chosen so that the plane passes through the car's position. With normal (0, 1, 0) and a
      // height of 5 the last component is -5.
      car->pTrackLoc->vGroundPlane.vw =
          -(pos.vx * info.normal.vx + pos.vy * info.normal.vy + pos.vz * info.normal.vz);
    }
    if (ok && car->pBodyDamage)
      for (s32 i = 0; i < 8; ++i) {
        if (!car->pBodyDamage->aPaletteEffects[i]) continue;
        // The copied flag is already nonzero, so it is cleared first and the call starts the
        // effect from the off state.
        car->pBodyDamage->aPaletteEffects[i] = 0;
        BDTurnOnPaletteEffect(car, i);
      }
    // Particles off for what runs now, then on from the snapshot.
    if (const CarParticle_t* p = car->pParticles) {
      if (p->pFuelTankFire) PostParticle(car, 0, 0, 7);
      if (p->pFuelTankSmoke) PostParticle(car, 0, 0, 8);
      if (p->pEngineFire || p->pEngineFire2) PostParticle(car, 0, 0, 12);
      if (p->pBlackSmoke) PostParticle(car, 0, 0, 10);
      if (p->pEngineSmoke) PostParticle(car, 0, 0, 11);
    }
    for (s32 type : {13, 15})
      if (SparksSystemActive(type, car->iCarIndex, 0)) {
        PostParticle(car, 0, 0, type);
        RaceEventCarParticles_T stop;
        stop.car = EQCarToSlot(car);
        stop.particleType = type;
        SparksSystemShutdown(&stop);
      }
    // The damage-smoke slot is the one the corner-dust events fill.
    if (car->pParticles && car->pParticles->pDamageSmoke) PostParticle(car, 0, 0, 20);
    // The off events must be carried out before any on event is posted, or an effect from the
    // snapshot could be switched off again.
    EQProcessEvents();
    if (w.uFuelTankFire) PostParticle(car, 0, 1, 7);
    if (w.uFuelTankSmoke) PostParticle(car, 0, 1, 8);
    if (w.uEngineFire) PostParticle(car, 0, 1, 12);
    // The snapshot holds one value for two kinds of smoke: 2 starts type 10, 1 starts type 11, and
    // anything else starts neither.
    if (w.uEngineSmoke == 2) PostParticle(car, 0, 1, 10);
    if (w.uEngineSmoke == 1) PostParticle(car, 0, 1, 11);
    if (w.uSparks13) PostParticle(car, 0, 1, 13);
    if (w.uSparks15) PostParticle(car, 0, 1, 15);
    if (w.uCornerDust) PostParticle(car, w.uCornerDustParam, 1, 20);
    EQProcessEvents();
    for (s32 t = 0; t < 4; ++t) {
      // Every wheel gets a stop event, whether it was skidding or not, so no skid carries over
      // into the reel.
      RaceEventSkid_T s;
      s.carIndex = u8(car->iCarIndex);
      s.tire = u8(t);
      s.skidding = 0;
      EQEnqueueEvent(sizeof s, EQ_Skid, &s, 0);
      if (car->pTires) {
        car->pTires[t].fSkidIntensity = 0.0f;
        car->pTires[t].fSkidLevel = 0.0f;
      }
      if (car->pParticles && car->pParticles->apTireSmoke[t]) PostParticle(car, t, 0, 0);
      if (car->pParticles && car->pParticles->apRubber[t]) PostParticle(car, t, 0, 4);
      // Wheels back to their rest turn: the right-hand ones face the other way.
      if (car->pTires) car->pTires[t].iRenderYaw = (t & 1) ? 0x00800000 : 0;
    }
    EQProcessEvents();
    // The particles were all reset: no handle of the live race may be kept.
    if (CarParticle_t* p = car->pParticles)
      for (s32 t = 0; t < 4; ++t) {
        p->apTireSmoke[t] = nullptr;
        p->apRubber[t] = nullptr;
      }
  }
}

// ---- reel start ----------------------------------------------------------------------------------
void _SetupChunk(s32 entry, u32 now, s32 kind) {
  // Protects the array from the -1 that stands for no reel chosen.
  if (entry < 0 || entry >= s32(REPLAY_NUM_REELS)) return;
  const HlrChunkT& e = HlrChunks[entry];
  const u32 slot = HlrEntrySlot(entry);
  const u32 R = Racers();
  g_reelSlot = slot;
  _Hlr_pReplayCar = e.pTarget;
  if (HlrUseSingleReel()) {
    _HlrPrevTicks = e.firstStamp;
    // The sample after the oldest may lie across the seam of the ring, hence the remainder. A
    // single-sample entry uses the same sample twice.
    _HlrNextTicks = e.firstStamp == e.lastStamp ? e.firstStamp : (e.firstStamp + 1) % REPLAY_SINGLE_SAMPLES;
    _HlrPrevPkt = e.firstKeyFrame;
    _HlrNextPkt = _HlrNextTicks == _HlrPrevTicks ? _HlrPrevPkt : _HlrPrevPkt + R;
    if (_HlrNextPkt >= NUM_FINAL_POS_PACKETSMARKETING) _HlrNextPkt = 0;
  } else {
    _HlrPrevTicks = slot * REPLAY_REEL_SAMPLES;
    // A one-sample reel has no next sample: the pose holds.
    const bool one = e.lastStamp == e.firstStamp;
    _HlrNextTicks = one ? _HlrPrevTicks : _HlrPrevTicks + 1;
    _HlrPrevPkt = 0;
    _HlrNextPkt = one ? 0 : R;
  }
  _HlrEventCurr = eventHighlights[slot];
  // The end follows from the buffer's size and not from the bytes recorded; _HlrEventCount limits
  // the walk as well.
  g_eventEnd = eventHighlights[slot]
                   ? eventHighlights[slot] + (HlrUseSingleReel() ? REPLAY_SINGLE_EVENT_BYTES : REPLAY_EVENT_BYTES)
                   : nullptr;
  _HlrEventCount = s32(chunkHeaders[slot].uEventCount);
  const u32 span = Stamp(_HlrNextTicks) - Stamp(_HlrPrevTicks);
  // Poses the cars exactly on the first sample before _SetWorldState at the end reads their
  // positions.
  PlaceCars(0.0f, f32(span) / 30.0f, slot, false);
  RSSetRaceFlag(RS_FLAG_NONE);
  if (_Hlr_bProcessDemoCams) {
    if (CamMain_t* cam = CamGameGetCamera(0)) {
      s32 set = 0;
      if (kind == HLR_WRECK) {
        // Successive wreck passes use camera sets 0 and 1 in turn; after the second the counter
        // stands at 2 and goes back to 0.
        if (iCameraSet > 1) iCameraSet = 0;
        set = iCameraSet++;
      }
      CamDemoSetTVCamSet(set);
      CamDemoDirectorForceTargets(cam, _Hlr_pReplayCar, nullptr);
      CamDemoDirectorLockTargets(cam, 1);
      if (RSGetRaceStage() == RS_STAGE_QC_WRECKREPLAY) CamDemoDirectorForceCamera(cam, -99999);
    }
  }
  // The clock begins at the reel's own first stamp. Together with the marks set to now, this
  // discards the time that ran during the transition.
  _uRaceTicks = Stamp(e.firstStamp);
  _iRaceTicksRemainder = 0;
  _uPrevTicks = _uPrevPausedTicks = now;
  _SetWorldState(slot);
}

// ---- transitions ---------------------------------------------------------------------------------
void _HlrStartTransition(s32, s32 from, s32) {
  _Hlr_bStartedTransition = 1;
  // A transition cannot be seen through while paused, so the replay resumes for it. Mode 2
  // remembers to pause again and is written after the call, which itself sets mode 1.
  if (_Hlr_bPauseReplay) {
    HlrPauseReplay(0, 1);
    _Hlr_PauseRedrawMode = 2;
  }
  g_transRead = 0;
  TransitionBegin(from == -1 ? 2 : MsgReplayScreenActive() ? 16 : 1);
}

u8 _HlrIsTransitioning() {
  // A covered screen no longer counts as transitioning, because the new reel is set up behind it.
  return _Hlr_bStartedTransition && TransState() != 0 && !TransitionIsScreenCovered() ? 1 : 0;
}

// Answers 1 once for each transition, as it clears the start flag. A transition that is over
// without ever covering the screen counts as finished too.
u8 _HlrFinishedTransition() {
  if (!_Hlr_bStartedTransition) return 0;
  if (TransState() != 0 && !TransitionIsScreenCovered()) return 0;
  _Hlr_bStartedTransition = 0;
  if (_Hlr_PauseRedrawMode == 2) {
    HlrPauseReplay(1, 1);
    _Hlr_PauseRedrawMode = 1;
  }
  return 1;
}

// ---- frame step ----------------------------------------------------------------------------------
namespace {
s32 Step(s32 kind) {
  g_transRead = 0;
  // 1000 units of game time make 60 ticks, so a uTime of 5000 gives 300.
  u32 now = u32(u64(RaceRecordTrunc(f32(gameData.uTime) * 0.06f)));
  if (_HlrEndReplay) {
    // The other kinds simply stop here. The wreck kind still has its ending to run, once.
    if (kind != HLR_WRECK || g_wreckShutdownDone) return 0;
    if (g_wreckRefused) {
      // From a frame, not from the stage's start: the caution's next stage
      // is queued once the wreck-replay stage runs.
      if (g_inExecute) {
        g_wreckShutdownDone = 1;
        QCQueueTransitionAfterWreckReplay();
      }
      return 0;
    }
    // The first ending frame only starts the closing transition; later frames wait until the
    // screen is covered, so the cars jump back out of sight.
    if (!g_wreckEndStarted) {
      g_wreckEndStarted = 1;
      TransitionBegin(16);
      return 0;
    }
    if (TransState() != 0 && TransitionIsScreenCovered()) {
      g_wreckShutdownDone = 1;
      WreckReplayShutdown();
    } else if (TransState() == 0) {
      // The transition ended without covering (or never ran): end anyway.
      g_wreckShutdownDone = 1;
      WreckReplayShutdown();
    }
    return 0;
  }
  // With no listed reel there is nothing to show until the replay is quit.
  if (kind == HLR_RACE && _HlrChunkCount <= 0) return 0;
  // The race kind moves at least one tick per call. The signed difference also copes with a
  // counter that has wrapped.
  if (kind == HLR_RACE && s32(now - _uPrevTicks) <= 0) now = _uPrevTicks + 1;
  const s32 divisor = HlrReplaySpeed > 1 ? HlrReplaySpeed : 1;
  if (_Hlr_bPauseReplay) {
    // Takes the paused time off the clock as it passes. _uPrevTicks stands still meanwhile, so the
    // first frame after resuming adds it all back: 100 ticks paused and 1 played leave a net gain
    // of 1.
    _iRaceTicksRemainder -= s32(now - _uPrevPausedTicks);
    if (_iRaceTicksRemainder < 0) {
      _uRaceTicks += u32(_iRaceTicksRemainder / divisor);
      _iRaceTicksRemainder %= divisor;
    }
    _uPrevPausedTicks = now;
    return 0;
  }
  if (kind == HLR_WRECK && s32(now - _uPrevTicks) <= 0) now = _uPrevTicks + 1;
  _iRaceTicksRemainder += s32(now - _uPrevTicks);
  // At speed 4, 7 ticks move the clock by 1 and leave 3 for later frames.
  if (_iRaceTicksRemainder > 0) {
    _uRaceTicks += u32(_iRaceTicksRemainder / divisor);
    _iRaceTicksRemainder %= divisor;
  }
  // The clock may have run on by now, but _SetupChunk sets it anew before the reel is shown.
  if (_HlrIsTransitioning()) return 0;
  if (_HlrFinishedTransition()) {
    _SetupChunk(HlrChunkIndex, now, kind);
    if (kind == HLR_RACE && MsgReplayScreenActive())
      if (const HlrChunkT* e = Entry()) IvoxCallFunction("_global/ReplaySetTitle", nullptr, nullptr, 1, e->header);
    if (kind == HLR_MARKETING)
      if (const HlrChunkT* e = Entry()) MsgMarketing_SetHighlightInfo(e->header, e->camera, e->target, e->lap, e->position);
  }
  // Kept because the call below may already move the index to the next reel.
  const s32 from = HlrChunkIndex;
  if (_GetChunkIndex(kind, _uRaceTicks)) {
    if (kind == HLR_WRECK) {
      // The first start makes this 1 and the repeat makes it 2; the end of the repeat makes it 3
      // and quits.
      if (++_iCurPlayback < 3) {
        _HlrStartTransition(kind, from, HlrChunkIndex);
      } else {
        WreckReplayQuit();
      }
    } else {
      _HlrStartTransition(kind, from, HlrChunkIndex);
    }
    return 0;
  }
  const HlrChunkT* e = Entry();
  if (!e) return 0;
  const u32 slot = HlrEntrySlot(HlrChunkIndex);
  _SetRecordPointers(_uRaceTicks);
  const u32 prevStamp = Stamp(_HlrPrevTicks), nextStamp = Stamp(_HlrNextTicks);
  f32 t = 0.0f;
  // Share of the way between the samples: stamps 102 and 104 with the clock at 103 give 0.5. Equal
  // stamps leave 0 and avoid a division by zero.
  if (nextStamp != prevStamp) t = f32(s32(_uRaceTicks - prevStamp)) / f32(nextStamp - prevStamp);
  // Outside the reel's samples the pose holds.
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  // Held between 1 and 4, so a long frame does not throw the flying parts far ahead.
  u32 d = now - _uPrevTicks;
  if (s32(d) < 1) d = 1;
  if (d > 4) d = 4;
  if (kind == HLR_RACE && divisor > 1) {
    const f32 step = nextStamp != prevStamp ? 1.0f / f32(nextStamp - prevStamp) : 0.0f;
    f32 part = f32(_iRaceTicksRemainder) / f32(divisor);
    if (part < 0.0f) part = 0.0f;
    if (part > 1.0f) part = 1.0f;
    // In slow motion the clock moves in whole ticks only, so the leftover ticks fill the gap and
    // the pose runs up to one tick behind. With samples 2 ticks apart, t at 0.5 and 2 of 4 ticks
    // left over, the result is 0.25.
    t = step * part + (t - step > 0.0f ? t - step : 0.0f);
    const f32 diff = t - _Hlr_fSlowMoLastPct;
    // A pose that would repeat the last one is pushed on slightly, so slow motion does not stand
    // still.
    if (diff < 0.0001f && diff > -0.0001f) t += 0.01f;
    if (t > 1.0f) t = 1.0f;
    _Hlr_fSlowMoLastPct = t;
  }
  _HlrReplay_fPercent = t;
  RaceManagerSetProcessedTicksDuringReplay(d);
  PlaceCars(t, f32(nextStamp - prevStamp) / 30.0f, slot, true);
  const u32 R = Racers();
  for (u32 c = 0; c < R; ++c) {
    Car_t* car = CarGetByIndex(s32(c));
    if (!car) continue;
    ColCarProcessGroundCollisionsForReplay(car);
    CarUpdateRenderWheels(car, s32(now - _uPrevTicks));
    CarUpdateFlaps(car);
    UpdateCarParticles60Hz(car);
    UpdateCarParticles15Hz(car);
    TrackShadowUpdateOneCar(car);
  }
  FPUpdateFlyingParts(f32(d));
  _UpdateReplayFPBBoxes();
  // Comes before the repairs and events, so those act on cars whose lap, speed and effects already
  // match this pose.
  for (u32 c = 0; c < R; ++c) _SetAdditionalCarInfo(CarGetByIndex(s32(c)));
  _UpdateCarDamage(_uRaceTicks, slot);
  _UpdateReplayEvents(_uRaceTicks);
  if (kind == HLR_RACE) {
    // Waits for any running speech, then plays the commentary, the signoff and nothing more, one
    // stage each time the speech falls silent.
    if (_bPlayHighlightSpeech && !NSpeechIsPlaying()) {
      if (!_Hlr_bCommentPlayed) {
        _Hlr_bCommentPlayed = 1;
        NSpeechPlayDravinCommentary();
      } else if (!_Hlr_bSignoffPlayed) {
        _Hlr_bSignoffPlayed = 1;
        NSpeechPlayDravinSignoff();
      } else {
        _bPlayHighlightSpeech = 0;
      }
    }
    const f32 moved = t - _HlrReplay_fLastPercent;
    HlrReplay_bNoTimePassed = moved < 0.01f && moved > -0.01f ? 1 : 0;
    _HlrReplay_fLastPercent = t;
  }
  // Reached only by a frame that was shown. Earlier returns leave _uPrevTicks alone, so time is
  // not lost.
  _uPrevTicks = _uPrevPausedTicks = now;
  HlrTraceFrame(kind);
  return 1;
}
}  // namespace

s32 HlrReplayUpdateStep() { return Step(HLR_RACE); }

// Does not set g_inExecute, so a refused wreck replay stepped from here waits and queues nothing.
s32 WreckReplayUpdateStep() { return Step(HLR_WRECK); }

s32 HlrMarketingReplayUpdate() { return Step(HLR_MARKETING); }

s32 WreckReplayExecuteStep() {
  // Lets Step hand a refused replay over to the caution, which it does from this path only.
  g_inExecute = 1;
  const s32 r = Step(HLR_WRECK);
  g_inExecute = 0;
  return r;
}
