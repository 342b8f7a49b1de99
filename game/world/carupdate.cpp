// Per-tick car update: which cars are simulated, the players' controls, the
// physics pass over a mask of cars and the per-car work after integration.
//
// [SECTION] Shared helpers
// [SECTION] Car update
// [SECTION] Physics pass
// [SECTION] Player controls
#include <cmath>

#include "game/audio/nsound.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/modes/scenariofw.h"
#include "game/ai/ai.h"
#include "game/race/gauges.h"
#include "game/race/racecamera.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/world/cardamage.h"
#include "game/world/cardyn.h"
#include "game/world/careffects.h"
#include "game/world/carphys_local.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "platform/byteorder.h"

// ---- [SECTION] Shared helpers ------------------------------------------------------------------
namespace carphys {
// The cosine is not guarded, so the angle must stay clear of a quarter turn; _CarPhysUpdateTire
// caps its angle at 70 degrees first.
f32 TanRad(f32 radians) {
  f32 s, c;
  SinCosRad(radians, &s, &c);
  return s / c;
}
// The clamp absorbs rounding: the dot product of two unit vectors can land just outside -1 to 1,
// where the arc cosine is undefined.
f32 ArcCos(f32 x) { return MathArcCosf(Clamp(x, -1.0f, 1.0f)); }

namespace {
// Built-in surface constants {rolling resistance, grip} for a disc without
// them: paved, grass, off the track, pit road, apron, sand, rough.
constexpr f32 kSurfaceDefaults[7][2] = {{0.0f, 1.0f},  {20.0f, 0.6f}, {30.0f, 0.5f}, {0.0f, 1.0f},
                                        {0.0f, 0.95f}, {15.0f, 0.7f}, {10.0f, 0.75f}};
// Momentum curve knots for a disc without them: an eased change.
constexpr f32 kMomentumDefaults[11] = {0.0f, 0.028f, 0.104f, 0.216f, 0.352f, 0.5f,
                                       0.648f, 0.784f, 0.896f, 0.972f, 1.0f};
// Tests neither the pointer nor the offset. Callers go through SurfacesInBuffer or CurveInBuffer
// first, which check the pointer before reading.
f32 BufferF32(u32 offset) { return plat::bef32(DBC_Buffer + offset); }
// A disc whose constant tables do not reach these slots leaves them 0: paved
// track without grip, a curve that never moves. Such a buffer counts as missing.
bool SurfacesInBuffer() { return DBC_Buffer && BufferF32(588) > 0.0f; }
// Probes the last of the eleven knots, the one at index 10, since the first is 0 even in a good
// curve such as the built-in one.
bool CurveInBuffer() { return DBC_Buffer && BufferF32(536 + 40) > 0.0f; }
}  // namespace

// Each surface has an 8-byte pair starting at offset 584, resistance first and grip 4 bytes later,
// so surface 3 reads 608 and 612. Numbers above 6 count as paved.
f32 SurfaceRollResist(u32 surface) {
  if (surface > 6) surface = 0;
  if (!SurfacesInBuffer()) return kSurfaceDefaults[surface][0];
  return BufferF32(584 + 8 * surface);
}
f32 SurfaceGrip(u32 surface) {
  if (surface > 6) surface = 0;
  if (!SurfacesInBuffer()) return kSurfaceDefaults[surface][1];
  return BufferF32(588 + 8 * surface);
}
void SurfaceTableFill(SurfaceTableT* t) {
  // Eight entries are filled although surfaces end at 6; entry 7 gets the paved values through the
  // folding in the two getters.
  for (u32 i = 0; i < 8; ++i) {
    t->grip[i] = SurfaceGrip(i);
    t->roll[i] = SurfaceRollResist(i);
  }
}
f32 MomentumCurve(s32 i) {
  // Indices outside the curve hold its end knots, so a caller may ask for the neighbour of the
  // last one.
  if (i < 0) i = 0;
  if (i > 10) i = 10;
  if (!CurveInBuffer()) return kMomentumDefaults[i];
  return BufferF32(536 + 4 * u32(i));
}
}  // namespace carphys

using namespace carphys;

// ---- [SECTION] Car update -------------------------------------------------------------------------
namespace {
// Spreads the work over four updates: index 0 picks cars 3, 7, 11 and so on, index 1 picks 2, 6,
// 10.
bool IsFifteenHzTurn(s32 i) { return (i + _CarPhys_iIdx15Hz) % 4 == 3; }
bool IsThirtyHzTurn(s32 i) { return i % 2 == _CarPhys_iIdx30Hz; }

// The cars the per-car passes cover: the racers, and the pace car while it
// paces or drives through the pits.
s32 UpdatedCarCount() {
  s32 n = GameGetNumRacers();
  const s32 numCars = GameGetNumCars();
  // The pace car is taken to sit right after the racers. The bound on n keeps that slot inside the
  // car array.
  if (numCars > n && n >= 0 && n < CAR_MAX) {
    const s32 st = RMOGetCarState(n);
    if (st == kStatePaceCarPacing || st == kStatePitDriving) ++n;
  }
  if (n > CAR_MAX) n = CAR_MAX;
  if (n < 0) n = 0;
  return n;
}
}  // namespace

// The look-up also takes the ground location, so that must be refreshed first, as UpdateCars does.
void _CarPhysUpdateWallInfo(Car_t* car) {
  if (!PTrack_pHdr) return;
  CarTrackLoc_t* loc = car->pTrackLoc;
  PtkGetWallQuick(&car->pPhysObj->vPosition, &loc->wall, &loc->ground);
}

// Runs one update in a fixed order: pick the cars, apply player controls, integrate, move
// teleported cars, then refresh ground and wall data and last the effects, which read the results.
// The turn counters advance even when there are no cars.
void UpdateCars(s32 ticks) {
  _CarPhys_iIdx15Hz = (_CarPhys_iIdx15Hz + 1) % 4;
  _CarPhys_iIdx30Hz = 1 - _CarPhys_iIdx30Hz;
  _CarPhys_iTireWearIdx = (_CarPhys_iTireWearIdx + 1) % 4;
  if (!cars) return;

  const s32 n = UpdatedCarCount();
  u64 mask = 0;
  Car_t* listed[CAR_MAX];
  s32 numListed = 0;
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = &cars[i];
    if (car->iControllerKind == 2) continue;
    const s32 st = RMOGetCarState(i);
    // Player and remote cars are simulated even when not marked active; cars in other states must
    // be active.
    if (st != kStatePlayer && st != kStateRemote && !RMOGetCarActive(i)) continue;
    if (AICarGetMotionModel(car) != 0) {
      // A car on a spline skips the physics pass, as its mask bit stays clear, so its derived body
      // values and centre of mass are brought up to date here.
      AICarDoSplineMotion(car, u32(ticks));
      ComputeAuxVariables_Generic(car->pPhysObj);
      PhysUpdateCenterOfMassFromModelPosition(car->pPhysObj);
    } else {
      listed[numListed++] = car;
      mask |= u64(1) << i;
    }
  }
  for (s32 k = 0; k < numListed; ++k) {
    Car_t* car = listed[k];
    if (RMOGetCarState(car->iCarIndex) != kStatePlayer) continue;
    const CarInput_t* in = car->pInput;
    SetUserControls(car, ticks, in->fThrottle, in->fBrake, in->fSteering);
  }
  // The count covers all cars, not just the n above, because forces are cleared for each of them;
  // the mask limits the simulation itself.
  UpdatePhysics(GameGetNumCars(), mask, u32(ticks));
  // Scenario actions that move cars act between physics and the look-ups.
  if (ScnCarMgr_pObj) ScnCarMgr_pObj->UpdateTeleportedCars();

  if (PTrack_pHdr)
    for (s32 i = 0; i < n; ++i) PtkPointLoc(&cars[i].pPhysObj->vPosition, &cars[i].pTrackLoc->ground);
  // The locations were just refreshed, so no new search is requested (0), and the ground plane is
  // blended with its previous value (1).
  for (s32 i = 0; i < n; ++i) _CarPhysSetSurfaceInfo(&cars[i], 0, 1);
  for (s32 i = 0; i < n; ++i) _CarPhysUpdateWallInfo(&cars[i]);

  const bool replay = RSRaceStageIsReplay() != 0;
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = &cars[i];
    bool anyUnloaded = false;
    // A car with any unloaded tire gets its effects on every update instead of every second one.
    for (int t = 0; t < 4; ++t) anyUnloaded |= !(car->pTires[t].fLoad > 0.0f);
    if (IsThirtyHzTurn(i) || anyUnloaded) UpdateCarEffects(car, replay);
    UpdateCarParticles60Hz(car);
    if (IsFifteenHzTurn(i)) UpdateCarParticles15Hz(car);
    if (IsThirtyHzTurn(i)) {
      // The wheels are turned only on every second update, so the elapsed ticks are doubled.
      CarUpdateRenderWheels(car, ticks * 2);
      CarUpdateFlaps(car);
    }
  }
  for (s32 p = 0; p < 4; ++p) {
    Car_t* car = gPlayerCars[p];
    if (car && car->iControllerKind != 2) RaceLogicProcessLimitedRepair(car);
  }
  if (_CarPhys_iIdx15Hz == 0) CarProcessGrime();
  const s32 g = CarGetGrimeUpdateIdx();
  // The index is checked before it is used on the car array.
  if (g >= 0 && g < CAR_MAX) {
    const s32 model = s32(cars[g].pSetup->uCarModel);
    if (model != -1 && model != 3 && model <= 8) CarApplyGrime(g);
  }
}

// ---- [SECTION] Physics pass ---------------------------------------------------------------------------
namespace {
// A car on its side at rest gets its roll spin amplified until it rolls back.
void RightTiltedCar(Car_t* car) {
  PhysObj_t* b = car->pPhysObj;
  CarPhysics_t* s = car->pPhysics;
  // Below 0.5 the body leans more than 60 degrees. Only coming back above that clears the counter;
  // moving fast merely pauses it.
  if (b->vZAxis.vz >= 0.5f) {
    s->uTilted = 0;
    return;
  }
  const f32 speed = s->fSpeedMag;
  // Speed here is in feet per tick, so the limits are about 150 mph for a car with a player index
  // and 10 mph for the others.
  if ((HasPlayerIndex(car) && speed < 3.6666665f) || speed < 0.24444444f) s->uTilted = u8(s->uTilted + 1);
  if (s->uTilted <= 75) return;
  const f32 a = Abs(Dot(b->vAngVelocity, b->vYAxis));
  if (!(a < 0.02f)) return;
  // Adds at least 1.1 times the existing roll momentum. A spin of 0.01 gives a scale of 2, so the
  // momentum triples; from 0.02 on the boost stops. A car with no roll momentum gets none.
  const f32 scale = Max(0.02f / (a + 1e-8f), 1.1f);
  const f32 along = Dot(b->vAngMomentum, b->vYAxis);
  b->vAngMomentum = Add(b->vAngMomentum, Scale(b->vYAxis, scale * along));
}
}  // namespace

// Forces are cleared, summed by the passes below, then integrated for all masked cars in one
// batch. A new force must be added between the clearing and the batch to act in this tick.
void UpdatePhysics(s32 count, u64 mask, u32 ticks) {
  if (count > CAR_MAX) count = CAR_MAX;
  for (s32 i = 0; i < count; ++i) {
    PhysObj_t* b = cars[i].pPhysObj;
    b->vForce = V(0.0f, 0.0f, 0.0f);
    b->vTorque = V(0.0f, 0.0f, 0.0f);
  }
  _CarModifyMomentumUpdate(mask, count, ticks);
  const s32 raceType = RSGetRaceType();
  if (raceType != 1 && raceType != 6) DraftUpdate();

  f32 refFraction = 0.0f;
  // These defaults go to the aero pass when there is no reference car among the racers.
  s32 refPosition = -1;
  const Car_t* ref = AIGetReferenceCar();
  if (ref && ref->iCarIndex < GameGetNumRacers()) {
    refPosition = RMOGetRacePosition(ref->iCarIndex);
    refFraction = RMOGetAmtRaceCompleted(ref->iCarIndex);
  }
  _CarPhysUpdateAero(count, mask, refFraction, refPosition);
  _CarPhysUpdateDriveTrain(count, mask);
  _CarPhysUpdateSuspensionAndTires(count, mask);

  for (s32 i = 0; i < count; ++i) {
    if (!(mask >> i & 1)) continue;
    Car_t* car = &cars[i];
    if (State(car) == kStatePlayer) {
      const PhysObj_t* b = car->pPhysObj;
      // The force is read after all passes have added to it and before integration. A car at a
      // standstill reports zero, so leftover forces do not move the camera.
      const Vec4_t f = car->pPhysics->fSpeedMag < 1e-6f ? V(0.0f, 0.0f, 0.0f) : b->vForce;
      CamApplyForce(car, &f);
    }
    RightTiltedCar(car);
  }
  PhysObj_t* bodies[CAR_MAX];
  s32 numBodies = 0;
  for (s32 i = 0; i < count; ++i)
    if (mask >> i & 1) bodies[numBodies++] = cars[i].pPhysObj;
  UpdatePhysicsModelBatch(bodies, numBodies, f32(ticks));
  // Speeds and other derived values must follow the new body state, because the next controls and
  // forces read them.
  for (s32 i = 0; i < count; ++i)
    if (mask >> i & 1) _CarPhysUpdatePhysicsData(cars[i].pPhysics, cars[i].pPhysObj);
  CarAnimUpdate();
}

// ---- [SECTION] Player controls ----------------------------------------------------------------------
namespace {
void SetLight(const Car_t* car, s32 which, u8 on) {
  const s32 p = car->cPlayerIndex;
  if (p < 0 || p > 3) return;
  // The last state sent is kept per player, so the gauges are called only when a light changes.
  if (_CarPhys_IdiotLightStates[p][which] == on) return;
  if (which == 0) GaugesMgr_StabilityControl(p, on);
  else GaugesMgr_AutoBrake(p, on);
  _CarPhys_IdiotLightStates[p][which] = on;
}
}  // namespace

// Turns raw input into the steering, throttle and brake used by the physics pass, so it must run
// before it. The assists below then override the raw values in turn.
void SetUserControls(Car_t* car, s32 ticks, f32 throttle, f32 brake, f32 steer) {
  const VehiclePhysicsParameters_t& P = Params(car);
  CarPhysics_t* S = car->pPhysics;
  const bool human = CarIsHuman(car) != 0;
  const bool driving = human && State(car) == kStatePlayer;
  S->fSteering = steer;
  S->fThrottle = throttle;
  // A full pedal starts at 1.0 and builds by 0.03 per call up to 3.5, about 84 calls later if
  // nothing else sets the brake. Easing below 0.95 restarts the build-up.
  if (brake >= 0.95f) S->fBrake = Max(Min(S->fBrake + 0.03f, 3.5f), 1.0f);
  else S->fBrake = brake;

  u8 autoLight = 0;
  if (HasPlayerIndex(car) && GameIsAutoBrakeEnabled(car->cPlayerIndex) && GameIsAutoBrakePermitted() &&
      car->ai.pCurLine) {
    const AILine_t* line = car->ai.pCurLine;
    f32 target = AILineGetOptimalSpeed(&line->loc);
    // A line speed under 2 is treated as unset and replaced by the speed table's value, converted
    // from mph.
    if (target < 2.0f)
      target = AISpeedsGet(line->loc.line.type, line->loc.line.index, line->loc.segment, line->loc.t) * kMphToFtPerSec;
    if (S->fSpeed > target && _CarPhys_fMaxAutobrakeSpeedDelta > 0.0f) {
      const f32 lateral = Max(line->fOffset, 0.0f);
      const f32 b = (S->fSpeed - target) / _CarPhys_fMaxAutobrakeSpeedDelta * (1.0f + lateral) *
                    _CarPhys_fAutoBrakeTuneFactor;
      // Replaces the driver's own brake, even a stronger one. The lower limit makes any overspeed
      // brake firmly: a computed 0.5 becomes 0.85.
      S->fBrake = Clamp(b, 0.85f, 1.75f);
      autoLight = driving ? 1 : 0;
    }
  }
  _CarPhysUpdatePlayerDraftBrake(car, ticks);

  // Cutting the throttle here also fails the full-throttle test of the traction limit below.
  if (S->cShiftCountdown > 0 && S->cGear == 0 && car->pInfo->setup.iTransmission != 1) S->fThrottle = 0.0f;

  CarTire_t* t = car->pTires;
  // Tests the raw brake argument, so braking added by the assist does not switch the limit off.
  // The upper speed is 110 mph and the slip angle limit about 10 degrees.
  if (S->cGear != 4 && S->fThrottle > 0.99f && brake == 0.0f && S->fSpeedMag > P.fTractionMinMph * kMphToFtPerTick &&
      S->fSpeedMag < 2.6888893f && _CarPhysComputeSlipAngleRadians(car) < 0.175f) {
    S->fDrivenWheelSpeed -= 1.0f;
    // The rear wheel limit falls by 1 per call but not below 1.3 times the first front wheel's
    // speed. Otherwise it is reset to the slower rear wheel, ready for the next time.
    const f32 w = Max(S->fDrivenWheelSpeed, t[0].fWheelSpeed * 1.3f);
    if (t[2].fWheelSpeed > w) t[2].fWheelSpeed = w;
    if (t[3].fWheelSpeed > w) t[3].fWheelSpeed = w;
  } else {
    S->fDrivenWheelSpeed = Min(t[2].fWheelSpeed, t[3].fWheelSpeed);
  }

  u8 stabLight = 0;
  if (S->uSlideTicks > 0 && S->uSlideMode == 1)
    S->fThrottle = Min(Max(S->fThrottle - 0.05f, P.fStabMinThrottle), S->fThrottle);
  if (S->uSlideTicks > 0 && driving) stabLight = 1;
  // The tire update counts the ticks down; the mode is dropped here once they run out.
  if (S->uSlideTicks == 0) S->uSlideMode = 0;
  if (human) {
    SetLight(car, 0, stabLight);
    SetLight(car, 1, autoLight);
  }
}
