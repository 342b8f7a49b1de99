// Chase, bumper and cockpit cameras.
#include "game/camera/camchase.h"

#include <cmath>

#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/camtool.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/ai/ai.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "game/world/track.h"

namespace {
void ChaseInit(CamMain_t* cam, void* data);
void ChaseUninit(CamMain_t*) {}
}  // namespace

// Only the init entry does work here: ChaseInit installs ChaseMsg as the camera's message handler,
// and ChaseMsg then drives each frame. The chase state is held by value inside the camera's block,
// so the uninit entry is empty.
const CamMainTypeDef_t CamChaseDef = {ChaseInit, ChaseUninit, nullptr};

// Car-axes offsets that MountedStep adds to the roof camera's record, indexed by
// CameraManC::CarModel. Every model number needs an entry here, all zeros if it needs no
// correction.
const Vec3_t CamChase_RoofCamModelModifier[17] = {
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.3f}, {0.0f, 0.15f, 0.0f}, {0.0f, 0.5f, 0.85f}, {0.0f, 0.0f, 0.0f},
    {0.0f, 0.1f, 0.3f}, {0.0f, 0.15f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
};

namespace {
constexpr s32 kMask24 = 0xFFFFFF;
// Feet per second in one mile per hour. Speeds in this code are in feet per second, and SpeedTweak
// goes back to mph with the inverse, 0.6818182.
constexpr f32 kMph = 1.4666667f;

f32 _CamChase_fFOVscale = 1.0f;
u8 _CamChase_bAllowFovAdjustment;
u8 _CamChase_bWarpUserCam;
constexpr f32 _CamScrollFocalPoint = 15.0f;
constexpr s32 _CamScrollStartAngle = 0;
// Angles are 24-bit, 0x1000000 to the full turn, so this is 1.5 degrees for each OrbitStep call.
// Slowing by 652 a call brings it to zero in 108 calls, roughly 80 degrees further on.
constexpr s32 _CamScrollIncrement = 0x11111;
constexpr s32 _CamScrollIncDec = 652;
s32 _CamScrollDecelAngle;
constexpr f32 _fTolerance = 0.01f;
// Orbit camera marks for one car. inside is set afresh by each pass, while ghosted remembers that
// OrbitStep ghosted the car, so that only such cars are restored.
struct CollisionPair {
  u8 inside, ghosted;
};
CollisionPair _CamChase_aCollision[44];
Vec4_t _CamChase_vSway;
u32 _CamChase_uSwayCount;

// select 'VOFS' into :u8 from 'SIDC' where 'DILP' = :i32
constexpr char kSqlGetFov[] = "\x91"" 'VOFS' \x97"" \x83"" \x96"" 'SIDC' \x94"" 'DILP' = \x82""";

// Drops whole turns and maps the rest to -0x800000..0x7FFFFF, so that angles can be compared and
// scaled by sign. For example 0xC00000, three quarters of a turn, becomes -0x400000, minus a
// quarter.
s32 Signed24(s32 a) {
  a &= kMask24;
  return a >= 0x800000 ? a - 0x1000000 : a;
}

Vec3_t V3(const Vec4_t& v) { return Vec3_t{v.vx, v.vy, v.vz}; }

// The car's matrix (its axes) applied to a car-axes offset.
Vec3_t CarRotate(const PhysObj_t* o, const Vec3_t& v) {
  return Vec3_t{o->vXAxis.vx * v.vx + o->vYAxis.vx * v.vy + o->vZAxis.vx * v.vz,
                o->vXAxis.vy * v.vx + o->vYAxis.vy * v.vy + o->vZAxis.vy * v.vz,
                o->vXAxis.vz * v.vx + o->vYAxis.vz * v.vy + o->vZAxis.vz * v.vz};
}

// A positive angle turns x toward y: a quarter turn takes (1, 0, 0) to (0, 1, 0).
Vec3_t RotZ(const Vec3_t& v, f32 s, f32 c) { return Vec3_t{c * v.vx - s * v.vy, s * v.vx + c * v.vy, v.vz}; }
Vec3_t RotZ(const Vec3_t& v, s32 a) {
  f32 s, c;
  MathSinCos(a, &s, &c);
  return RotZ(v, s, c);
}
Vec3_t RotX(const Vec3_t& v, f32 s, f32 c) { return Vec3_t{v.vx, c * v.vy - s * v.vz, s * v.vy + c * v.vz}; }
Vec3_t RotY(const Vec3_t& v, s32 a) {
  f32 s, c;
  MathSinCos(a, &s, &c);
  return Vec3_t{c * v.vx + s * v.vz, v.vy, c * v.vz - s * v.vx};
}

// Without a physics record the speed comes from the object's velocity, which is per tick, so 60
// ticks a second scale it to the same per-second unit.
f32 CarSpeed(const Car_t* car) {
  if (car->pPhysics) return CARGetSpeed(car);
  const Vec3_t v = V3(car->pPhysObj->vVelocity);
  return Vec3Magnitude(&v) * 60.0f;
}

// Never zero, because ChaseStep divides the momentum change by it.
u32 FrameTicks() {
  const u32 t = RaceManagerGetProcessedTicks(0);
  return t < 1 ? 1 : t;
}

// The previous camera types from which the chase view glides over; from any other type ChaseStep
// jumps straight to its target.
bool ThreeUserEase(s32 prev) { return prev == 0 || prev == 1 || prev == 3; }

// Eases the current offset toward the target; true on arrival.
bool EaseOffset(CamChase_t* ch, const Vec3_t& target, f32 vel, f32 acc) {
  CamLerp(&ch->offset.vx, &ch->easeVel[0], target.vx, vel, acc);
  CamLerp(&ch->offset.vy, &ch->easeVel[1], target.vy, vel, acc);
  CamLerp(&ch->offset.vz, &ch->easeVel[2], target.vz, vel, acc);
  return Vec3Equal(&ch->offset, &target, _fTolerance);
}

// Values gathered once by FrameStep and shared by the step functions. ang is filled only after the
// field of view is set, so SpeedTweak can't read it.
struct Frame {
  Car_t* car;
  const PhysObj_t* o;
  Vec3_t pos;
  Orient3_t ang;  // pitch, roll, heading (signed)
  u32 ticks;      // this frame's ticks, at most 4
  u32 allTicks;   // this frame's ticks, at least 1
  f32 speed;
  Vec3_t tweakOffset;
  bool tweakSet;
};

// Tells whether the camera's own track location is unusable: off the track, or with the car's free
// wall between it and the car. Relies on ch->trackLoc having just been computed for camPos.
bool StuckBehindWall(const CamChase_t* ch, const Frame& f, const Vec3_t& camPos) {
  if (ch->trackLoc.kind == PTK_POLY_OFFTRACK) return true;
  if (!TrackFreewallBlocksCamera() || !f.car->pTrackLoc) return false;
  const PTrackLoc_t& wall = f.car->pTrackLoc->wall;
  if (wall.kind != PTK_POLY_WALL4) return false;
  const PtkQuad_t* q = PtkGetWallQuadFromLoc(&wall);
  if (!q) return false;
  const Vec3_t* P = PtkQuadVert(q, 0);
  Vec3_t N;
  PtkGetNormal(&wall, &N);
  // Signed distances of car and camera from the wall plane. Opposite signs mean the wall separates
  // them: a = 3 with b = -1 is blocked, a = 3 with b = 1 is not. A camera exactly on the plane
  // counts as behind it, and so does any camera when the car itself is on the plane.
  const f32 a = (f.pos.vx - P->vx) * N.vx + (f.pos.vy - P->vy) * N.vy + (f.pos.vz - P->vz) * N.vz;
  const f32 b = (camPos.vx - P->vx) * N.vx + (camPos.vy - P->vy) * N.vy + (camPos.vz - P->vz) * N.vz;
  return (a > 0.0f && b <= 0.0f) || (a < 0.0f && b >= 0.0f) || a == 0.0f;
}

// Without a track model (front-end scenes, tests) nothing is located.
void Locate(CamChase_t* ch, const Frame& f, const Vec3_t& camPos) {
  if (!PTrack_pHdr) return;
  const Vec4_t at{camPos.vx, camPos.vy, camPos.vz, 1.0f};
  PtkPointLoc(&at, &ch->trackLoc);
  // Fall back to the car's own position, so the collision that follows works from the car's side
  // of the wall.
  if (StuckBehindWall(ch, f, camPos)) {
    const Vec4_t carAt{f.pos.vx, f.pos.vy, f.pos.vz, 1.0f};
    PtkPointLoc(&carAt, &ch->trackLoc);
  }
}

// Widens the view with speed and moves the chase camera to match. Only ChaseStep reads the
// resulting tweakOffset; for type 2 just the field of view and aspect take effect.
void SpeedTweak(CamMain_t* cam, CamChase_t* ch, Frame& f) {
  const CarCamTweakT* T = CameraManC::GetCarCamTweak(CameraManC::CarModel(f.car));
  const f32 s = _CamChase_fFOVscale;
  f32 speed = f.speed;
  // With a driving line at hand, the effect follows the lower of the car's speed and the line's
  // speed at that spot, so going faster than the line widens nothing further. An optimal speed
  // under 2 is taken as absent and the AI speed table, in mph, is used instead.
  if (f.car->ai.pCurLine) {
    const LineLocId_t& loc = f.car->ai.pCurLine->loc;
    speed = AILineGetOptimalSpeed(&loc);
    if (speed < 2.0f) speed = AISpeedsGet(loc.line.type, loc.line.index, loc.segment, loc.t) * kMph;
    speed = speed < f.speed ? speed : f.speed;
  }
  f32 mph = speed * 0.6818182f;
  mph = mph > 0.0f ? mph : 0.0f;
  // The effect grows linearly and stops growing at fullEffectMph. With fovScale 0.2, s = 1 and t =
  // 90, the factor is 0.2 * 90 / 180 + 1 = 1.1. A scale s of 0 leaves both factors at 1.
  const f32 t = mph < T->fullEffectMph ? mph : T->fullEffectMph;
  const f32 fovFactor = (T->fovScale * s) * t / 180.0f + 1.0f;
  const f32 aspectFactor = 1.0f / ((T->aspectScale * s) * t / 180.0f + 1.0f);
  const CarCameraT* rec = ch->pRecord;
  const f32 fov = rec->fov1P * fovFactor;
  CamSetFieldOfView(CamMainHdr(cam), fov, VptManagerGetAspectRatio() * aspectFactor);
  constexpr f32 kHalfDegToUnits = 46603.38f * 0.5f;
  f.tweakOffset = rec->offset;
  // The tangent of the record's unwidened half angle changes only with the record, so it is cached
  // and recomputed when the record pointer differs.
  if (ch->pTanRecord != rec) {
    ch->pTanRecord = rec;
    ch->tanRecordHalfFov = MathTan(s32(rec->fov1P * kHalfDegToUnits));
  }
  // The view set just above took this same tangent.
  f.tweakOffset.vy = rec->offset.vy * ch->tanRecordHalfFov / VptHalfFovTan(fov) + (T->offsetChange * s) * t / 180.0f;
  f.tweakSet = true;
}

// True once no tyre has carried load for more than 8 ticks, so short hops over bumps don't count.
// A car without tyre data is treated as having no load.
bool Airborne(CamChase_t* ch, const Frame& f) {
  bool anyLoad = false;
  if (f.car->pTires)
    for (u32 i = 0; i < 4; ++i) anyLoad = anyLoad || f.car->pTires[i].fLoad > 0.0f;
  // Moving along its heading with no tyre loaded, or across it with every
  // loaded tyre flagged; the tyre records carry no such flag, so both come
  // to no tyre loaded and the heading need not be measured.
  const bool unsettled = !anyLoad;
  const u32 now = _RM_uActualTicks;
  if (!unsettled) {
    ch->bUnsettled = 0;
    ch->unsettledSince = now + 60;
    return false;
  }
  if (!ch->bUnsettled) {
    ch->bUnsettled = 1;
    ch->unsettledSince = now;
  }
  // The signed difference keeps the test right when the unsigned tick counter wraps.
  return s32(now - ch->unsettledSince) > 8;
}

// Pushes *pos out of the track surface. Locate must run first, since the collision works from the
// ch->trackLoc it leaves. freeWall also brings in the wall beside the car, provided the track lets
// such walls block cameras.
void Collide(CamChase_t* ch, const Frame& f, Vec3_t* pos, bool freeWall) {
  if (!PTrack_pHdr) return;
  Locate(ch, f, *pos);
  const PTrackLoc_t* fw =
      freeWall && TrackFreewallBlocksCamera() && f.car->pTrackLoc ? &f.car->pTrackLoc->wall : nullptr;
  CamToolSurfaceCollision(pos, &f.pos, &ch->trackLoc, fw);
}

// The camera trails the car using lagged heading and pitch but aims with the car's true heading,
// so it swings wide in turns while still looking at the car. In a long jump the lag angles and aim
// are held until about a second after landing.
void ChaseStep(CamMain_t* cam, CamChase_t* ch, Frame& f) {
  const CarCameraT* rec = ch->pRecord;
  const Vec3_t target = f.tweakSet ? f.tweakOffset : rec->offset;
  if (ch->bInterpolate && ThreeUserEase(cam->prevType)) {
    if (EaseOffset(ch, target, 0.4f, 0.5f)) ch->bInterpolate = 0;
  } else {
    // Nothing to ease from another camera.
    ch->bInterpolate = 0;
    ch->offset = target;
  }
  Vec3_t offset = ch->offset;
  // The acceleration spring waits until the ease from the previous camera is done, so the two
  // don't both move the offset.
  if (!ch->bInterpolate) {
    const u32 ticks = f.allTicks;
    // Average momentum change per tick since the last frame. It takes the uncapped tick count
    // because prevMomentum spans the whole interval.
    const Vec3_t dm{(f.o->vMomentum.vx - ch->prevMomentum.vx) / f32(ticks),
                    (f.o->vMomentum.vy - ch->prevMomentum.vy) / f32(ticks),
                    (f.o->vMomentum.vz - ch->prevMomentum.vz) / f32(ticks)};
    const Vec3_t fwd = V3(f.o->vYAxis);
    f32 a = Vec3DotProduct(&dm, &fwd);
    const s32 state = RMOGetCarState(f.car->iCarIndex);
    // In any other car state the target is zero, so the spring relaxes instead of reacting.
    if (state != 3 && state != 4) a = 0.0f;
    const f32 tgt = a * (a >= 0.0f ? rec->accelGain : rec->brakeGain);
    const f32 rate = a >= 0.0f ? rec->accelRate : rec->brakeRate;
    // Stepped once per tick so the result doesn't depend on frame rate. With target 1 and rate 0.1
    // the spring reads 0.1 after one tick and 0.19 after two, whether in one frame or two.
    for (u32 i = 0; i < ticks; ++i) ch->spring += (tgt - ch->spring) * rate;
    // Acceleration lets the camera drop back from the car and braking brings it closer.
    offset.vy -= ch->spring;
  }
  // Freeze while airborne.
  const bool airborne = Airborne(ch, f);
  bool entry = false;
  // Being airborne only arms the freeze; it takes hold after 10 more ticks in the air, and landing
  // before then cancels it.
  if (airborne && !ch->bFreezePending && !ch->bFrozen) {
    ch->bFreezePending = 1;
    ch->freezeCountdown = 10;
  }
  if (!airborne) ch->bFreezePending = 0;
  if (ch->bFreezePending) {
    ch->freezeCountdown -= s32(f.ticks);
    if (ch->freezeCountdown <= 0) {
      ch->bFreezePending = 0;
      ch->bFrozen = 1;
      ch->freezeCountdown = 60;
      entry = true;
    }
  }
  // Topped up on every airborne frame, so the 60 ticks really run from landing.
  if (ch->bFrozen && airborne) ch->freezeCountdown = 60;
  // The entry frame still updates the lag angles, then they hold while the freeze lasts.
  if (!ch->bFrozen || entry) {
    OrientLerpAngle(&ch->lagHeading, f.ang.vz, ch->lagHeading, f32(f.ticks) * 0.15f);
    OrientLerpAngle(&ch->lagPitch, f.ang.vx, ch->lagPitch, f32(f.ticks) * 0.05f);
    // 0x38E38 is 5 degrees. The lagged pitch is held at least that far below the car's: at a car
    // pitch of 0 it can't rise above -5 degrees.
    const s32 limit = Signed24(f.ang.vx - 0x38E38);
    if (Signed24(ch->lagPitch) > limit) ch->lagPitch = limit;
  }
  Vec3_t base = f.pos;
  if (f.speed > kMph) {
    const Vec3_t vel = V3(f.o->vVelocity);
    CamShakyCam(&ch->shaky, &base, &vel, f.speed);
  }
  // The three turns' sines in one batch.
  const s32 turns[3] = {ch->lagPitch, ch->lagHeading, f.ang.vz};
  f32 sn[3], cs[3];
  MathSinCosVec4(turns, sn, cs);
  // Pitch first, then heading. The car's roll is left out of the position and reaches the view
  // only through frozenRoll.
  Vec3_t pos = RotZ(RotX(offset, sn[0], cs[0]), sn[1], cs[1]);
  pos = Vec3_t{pos.vx + base.vx, pos.vy + base.vy, pos.vz + base.vz};
  Vec3_t look = RotZ(rec->lookAt, sn[2], cs[2]);
  // Saved before the car's position is added, so the frozen aim keeps its direction but still
  // travels with the car.
  if (entry) ch->frozenLookAt = look;
  if (ch->bFrozen) look = ch->frozenLookAt;
  look = Vec3_t{look.vx + f.pos.vx, look.vy + f.pos.vy, look.vz + f.pos.vz};
  Collide(ch, f, &pos, true);
  Orient3_t a;
  CamToolTargetAngles(&pos, &look, &a);
  if (!ch->bFrozen) {
    ch->frozenRoll = Signed24(s32(f32(f.ang.vy) * rec->roll));
  } else {
    ch->freezeCountdown -= s32(f.ticks);
    if (ch->freezeCountdown <= 0) ch->bFrozen = 0;
    // While frozen the view levels out instead of following the car's roll in the air.
    OrientLerpAngle(&ch->frozenRoll, 0, ch->frozenRoll, f32(f.ticks) * 0.15f);
    ch->frozenRoll = Signed24(ch->frozenRoll);
  }
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  CamFreeSetAngle(&cam->cam, a.vx, ch->frozenRoll, a.vz);
}

// Places the camera rigidly on the car using all three of its axes, so it pitches and rolls with
// the body. No track collision is run here; the lift below handles an overturned car instead.
void MountedStep(CamMain_t* cam, CamChase_t* ch, Frame& f) {
  const s32 type = cam->type;
  Vec3_t offset = ch->pRecord->offset;
  if (type == CAMTYPE_ROOF) Vec3Add(&offset, &offset, &CamChase_RoofCamModelModifier[CameraManC::CarModel(f.car)]);
  f32 lift = 0.0f;
  if (f.car->pTrackLoc) {
    const Vec3_t up = V3(f.o->vZAxis);
    const Vec3_t n = V3(f.car->pTrackLoc->vGroundPlane);
    const f32 dot = Vec3DotProduct(&up, &n);
    // The car is tipped more than about 78 degrees from the ground. The lift grows from 0 at dot =
    // 0.2 to its full 8 (roof) or 2 (front bumper) upside down; at dot = -0.4 it is 4 or 1. It is
    // added along world z, since the car's own up would point into the ground.
    if (dot < 0.2f) {
      const f32 d = dot < -1.0f ? -1.0f : dot;
      if (type == CAMTYPE_ROOF) lift = 8.0f - (d + 1.0f) * 8.0f / 1.2f;
      if (type == CAMTYPE_FRONT_BUMPER) lift = 2.0f - 2.0f * (d + 1.0f) / 1.2f;
    }
  }
  if (type == CAMTYPE_ROOF && ch->bInterpolate && (cam->prevType == 0 || cam->prevType == 1)) {
    if (EaseOffset(ch, offset, 0.4f, 0.5f)) ch->bInterpolate = 0;
  } else {
    ch->bInterpolate = 0;
    ch->offset = offset;
  }
  Vec3_t pos = CarRotate(f.o, ch->offset);
  pos = Vec3_t{pos.vx + f.pos.vx, pos.vy + f.pos.vy, pos.vz + f.pos.vz + lift};
  const Vec3_t vel = V3(f.o->vVelocity);
  CamShakyCam(&ch->shaky, &pos, &vel, f.speed);
  // Must follow CamShakyCam, whose fresh deviation tilts the matrix that the angles are read from
  // below.
  CamSetOrientation(cam, &ch->shaky);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  Orient3_t o;
  MatGetRotFromMatrixZYX(&o, &cam->orient);
  o.vx = -o.vx;
  o.vy = -o.vy;
  CamMainSetAngle(cam, &o);
}

// Camera at a fixed offset that follows the car's heading and roll, with no easing or lag. The
// view itself is kept level, with roll 0.
void FixedStep(CamMain_t* cam, CamChase_t* ch, Frame& f) {
  const CarCameraT* rec = ch->pRecord;
  ch->offset = rec->offset;
  Vec3_t base = f.pos;
  const Vec3_t vel = V3(f.o->vVelocity);
  CamShakyCam(&ch->shaky, &base, &vel, f.speed);
  Vec3_t pos = RotZ(RotY(ch->offset, f.ang.vy), f.ang.vz);
  pos = Vec3_t{pos.vx + base.vx, pos.vy + base.vy, pos.vz + base.vz};
  // The offset ignores the car's pitch, so a car pointing up a banking would
  // put the camera under the surface: these cameras collide like the chase.
  Collide(ch, f, &pos, false);
  Vec3_t look = RotZ(rec->lookAt, f.ang.vz);
  look = Vec3_t{look.vx + f.pos.vx, look.vy + f.pos.vy, look.vz + f.pos.vz};
  Orient3_t a;
  CamToolTargetAngles(&pos, &look, &a);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  CamFreeSetAngle(&cam->cam, a.vx, 0, a.vz);
}

void OrbitStep(CamMain_t* cam, CamChase_t* ch, Frame& f) {
  // Once past the deceleration angle the speed falls to zero and is clamped there, so the orbit
  // stops rather than reversing. Both directions come to rest before the angle wraps, which keeps
  // these plain comparisons valid.
  if (ch->orbitSpeed > 0 && (ch->orbitAngle & kMask24) > _CamScrollDecelAngle) {
    ch->orbitSpeed -= _CamScrollIncDec;
    if (ch->orbitSpeed < 0) ch->orbitSpeed = 0;
  } else if (ch->orbitSpeed < 0 && (ch->orbitAngle & kMask24) < _CamScrollDecelAngle) {
    ch->orbitSpeed += _CamScrollIncDec;
    if (ch->orbitSpeed > 0) ch->orbitSpeed = 0;
  }
  const CarCamTweakT* T = CameraManC::GetCarCamTweak(CameraManC::CarModel(f.car));
  const f32* rh = cam->prevType == 0 ? T->orbitNear : (cam->prevType == 1 ? T->orbitFar : T->orbitOther);
  const f32 r = rh[0], h = rh[1];
  const Vec3_t zero{0.0f, 0.0f, 0.0f};
  // Coming from a chase view, the aim glides from the point set by ChaseInit to the car's origin;
  // otherwise it starts there.
  if (cam->prevType == 0 || cam->prevType == 1) {
    CamLerp(&ch->orbitLookAt.vx, &ch->easeVel[0], 0.0f, 0.03f, 0.03f);
    CamLerp(&ch->orbitLookAt.vy, &ch->easeVel[1], 0.0f, 0.03f, 0.03f);
    CamLerp(&ch->orbitLookAt.vz, &ch->easeVel[2], 0.0f, 0.03f, 0.03f);
  } else {
    ch->orbitLookAt = zero;
  }
  ch->orbitAngle = (ch->orbitAngle + ch->orbitSpeed) & kMask24;
  f32 s, c;
  MathSinCos(ch->orbitAngle, &s, &c);
  const Vec3_t fwd = V3(f.o->vYAxis);
  const Vec3_t up{0.0f, 0.0f, 1.0f};
  Vec3_t side;
  Vec3CrossProduct(&side, &up, &fwd);
  if (Vec3MagnitudeSqr(&side) > 0.0f) Vec3Normalize(&side, &side);
  // The path is an ellipse centred on the car, with r along its heading and this value across it.
  // With r = 25 it is sqrt(625 - 225) = 20. r must not be below 15, or the root has no real value.
  const f32 minor = std::sqrt(r * r - _CamScrollFocalPoint * _CamScrollFocalPoint);
  Vec3_t pos{side.vx * s * minor + fwd.vx * c * r + f.pos.vx, side.vy * s * minor + fwd.vy * c * r + f.pos.vy,
             side.vz * s * minor + h + fwd.vz * c * r + f.pos.vz};
  Collide(ch, f, &pos, false);
  Vec3_t look = CarRotate(f.o, ch->orbitLookAt);
  look = Vec3_t{look.vx + f.pos.vx, look.vy + f.pos.vy, look.vz + f.pos.vz};
  Orient3_t a;
  CamToolTargetAngles(&pos, &look, &a);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  CamFreeSetAngle(&cam->cam, a.vx, 0, a.vz);
  // Cars the paused orbit camera would sit inside are ghosted so they don't block the view. The
  // first loop marks them, and the second restores those ghosted earlier but not marked now, then
  // clears the marks for the next frame.
  if (RSRaceTypeIsLightning() && RaceManagerIsPaused()) {
    for (Car_t* other = GetFirstCar(); other; other = GetNextCar(other)) {
      if (other == f.car || !other->pPhysObj) continue;
      const Vec3_t op = V3(other->pPhysObj->vPosition);
      // Cheap distance test that spares far cars the full collision check.
      if (Vec3Distance(&op, &pos) > 56.700005f) continue;
      if (!CamToolIsCarCollided(&pos, 2.0f, other)) continue;
      const s32 i = CarGetIndex(other);
      if (i < 0 || i >= 44) continue;
      _CamChase_aCollision[i].inside = 1;
      _CamChase_aCollision[i].ghosted = 1;
      CarObjSetGhost(other, 1);
    }
    for (Car_t* other = GetFirstCar(); other; other = GetNextCar(other)) {
      const s32 i = CarGetIndex(other);
      if (i < 0 || i >= 44 || other == f.car) continue;
      if (!_CamChase_aCollision[i].inside && _CamChase_aCollision[i].ghosted) {
        _CamChase_aCollision[i].ghosted = 0;
        CarObjSetGhost(other, 0);
      }
      _CamChase_aCollision[i].inside = 0;
    }
  }
}

// Runs one camera frame: set up if needed, set the field of view, move by type, then store the
// momentum. It does nothing unless the camera is focused on a car with a physics object.
void FrameStep(CamMain_t* cam) {
  CamChase_t* ch = CamMainChase(cam);
  if (!ch || cam->focusType != CAMFOCUS_CAR || !cam->pFocus || !cam->pFocus->pPhysObj) return;
  Frame f{};
  f.car = cam->pFocus;
  f.o = f.car->pPhysObj;
  f.pos = V3(f.o->vPosition);
  f.speed = CarSpeed(f.car);
  const u32 ticks = FrameTicks();
  f.allTicks = ticks;
  // The cap keeps the easing factors below 1: 4 ticks at 0.15 give 0.6, whereas 7 would give 1.05
  // and overshoot.
  f.ticks = ticks < 4 ? ticks : 4;
  Orient3_t carAngles;
  MatGetRotFromMatrixZYX(&carAngles, &f.o->mOrientation);
  // First frame or a warp: lag angles, spring and offset start at the car's present state, so
  // nothing swings in from old values.
  if (!ch->bReady) {
    ch->pRecord = CameraManC::GetCarCamera(f.car, cam->type);
    ch->spring = 0.0f;
    ch->prevMomentum = V3(f.o->vMomentum);
    ch->easeVel[0] = ch->easeVel[1] = ch->easeVel[2] = 0.0f;
    ch->lagPitch = carAngles.vx;
    ch->frozenRoll = carAngles.vy;
    ch->lagHeading = carAngles.vz;
    ch->offset = ch->pRecord->offset;
    ch->bReady = 1;
  }
  CamHdr_t* hdr = CamMainHdr(cam);
  const s32 players = GameGetNumPlayersLocal();
  // Split screen uses its own field of view, except in the celebration, which takes the one-player
  // value through the last branch.
  if (players == 2 && flowManager.GetActiveStage(FG_RACE) != FS_RACE_CELEBRATION) {
    CamSetFieldOfView(hdr, ch->pRecord->fov2P, hdr->Aspect);
  } else if (players == 1 && cam->type >= 0 && cam->type <= 2) {
    SpeedTweak(cam, ch, f);  // sets the view itself
  } else {
    CamSetFieldOfView(hdr, ch->pRecord->fov1P, hdr->Aspect);
  }
  f.ang = Orient3_t{Signed24(carAngles.vx), Signed24(carAngles.vy), Signed24(carAngles.vz)};
  switch (cam->type) {
    case 0:
    case 1: ChaseStep(cam, ch, f); break;
    case 2:
    case 3: MountedStep(cam, ch, f); break;
    case 8:
    case 19:
      MountedStep(cam, ch, f);
      // Rear view: negating the first two columns flips x and y and leaves z, a half turn about
      // the vertical axis. MountedStep copies the matrix afresh each frame, so the flip doesn't
      // undo itself on the next.
      for (u32 r = 0; r < 3; ++r) {
        cam->orient.m[4 * r] = -cam->orient.m[4 * r];
        cam->orient.m[4 * r + 1] = -cam->orient.m[4 * r + 1];
      }
      break;
    case 7:
    case 9:
    case 20:
    case 24: FixedStep(cam, ch, f); break;
    case 21: OrbitStep(cam, ch, f); break;
    default: break;
  }
  _CamChase_uSwayCount = 0;
  // Must come after the step, because ChaseStep measures acceleration against the previous frame's
  // value.
  ch->prevMomentum = V3(f.o->vMomentum);
}

s32 ChaseMsg(CamMain_t* cam, s32 message, void*) {
  if (message == CAMMSG_PROCESS) {
    FrameStep(cam);
  } else if (message == CAMMSG_WARP && cam->focusType == CAMFOCUS_CAR && cam->pFocus) {
    // Clearing bReady makes the step below rebuild the state, so the camera lands at its
    // destination at once.
    if (CamChase_t* ch = CamMainChase(cam)) ch->bReady = 0;
    FrameStep(cam);
  }
  return 0;
}

void ChaseInit(CamMain_t* cam, void*) {
  cam->blockKind = CAMBLOCK_CHASE;
  cam->block.chase = CamChase_t{};
  CamChase_t* ch = &cam->block.chase;
  // The player's setting is a percentage, read only with one local player, the only case in which
  // SpeedTweak uses the scale.
  _CamChase_bAllowFovAdjustment = GameGetNumPlayersLocal() == 1 ? 1 : 0;
  if (_CamChase_bAllowFovAdjustment) CamSetFovScale(f32(CamChaseReadFovSetting(0)) * 0.01f);
  // The orbit starts half a turn round, behind the car, and its direction follows the track's.
  // Braking begins a quarter turn later: from 0x800000 up to 0xC00000, or down to 0x400000.
  if (TrackIsClockwise()) {
    ch->orbitAngle = (_CamScrollStartAngle + 0x800000) & kMask24;
    ch->orbitSpeed = _CamScrollIncrement;
    _CamScrollDecelAngle = 0xC00000;
  } else {
    ch->orbitAngle = 0x800000 - _CamScrollStartAngle;
    ch->orbitSpeed = -_CamScrollIncrement;
    _CamScrollDecelAngle = 0x400000;
  }
  if (cam->type == CAMTYPE_ORBIT) {
    if (RSRaceTypeIsLightning())
      for (CollisionPair& p : _CamChase_aCollision) p = CollisionPair{};
    if (cam->prevType > 1)
      ch->orbitLookAt = Vec3_t{0.0f, 0.0f, 0.0f};
    else
      ch->orbitLookAt = cam->pFocus ? CameraManC::GetCarCamTweak(CameraManC::CarModel(cam->pFocus))->orbitLookAt
                                    : Vec3_t{0.0f, 10.0f, 2.5f};
  }
  CamShakyInit(&ch->shaky, cam->type);
  cam->pMsg = ChaseMsg;
  // FrameStep fetches the record on its first run, since the cleared state has bReady at 0.
  ch->pRecord = nullptr;
  ch->bInterpolate = 1;
}
}  // namespace

// Switches type in place without ChaseInit, so the current offset survives and the new view can
// ease from it. The new record must be in place before any warp.
void CamChaseChangeUserCamera(CamMain_t* cam, s32 type) {
  CamChase_t* ch = CamMainChase(cam);
  if (!ch) return;
  cam->prevType = cam->type;
  cam->type = type;
  // Going to the near chase jumps rather than eases. The flag serves a single change and is
  // cleared once used.
  if (type == CAMTYPE_NEAR_CHASE) CamChaseSetUserCamWarp(1);
  if (type == CAMTYPE_NEAR_CHASE || type == CAMTYPE_FAR_CHASE) ch->bFrozen = 0;
  ch->pRecord = CameraManC::GetCarCamera(cam->pFocus, type);
  ch->easeVel[0] = ch->easeVel[1] = ch->easeVel[2] = 0.0f;
  CamShakyInit(&ch->shaky, type);
  if (_CamChase_bWarpUserCam) {
    CamMainWarpToDest(cam);
    _CamChase_bWarpUserCam = 0;
  }
  ch->bInterpolate = 1;
}

void CamChaseSetUserCamWarp(u8 on) { _CamChase_bWarpUserCam = on; }

// Values outside 0 to 1 turn the speed effect off instead of being clamped: 1.2 gives 0, not 1.
void CamSetFovScale(f32 value) { _CamChase_fFOVscale = value >= 0.0f && value <= 1.0f ? value : 0.0f; }
f32 CamGetFovScale() { return _CamChase_fFOVscale; }

void CamSetOrientation(CamMain_t* cam, const CamShakyT* shaky) {
  const Car_t* car = cam->pFocus;
  if (!car || !car->pPhysObj) return;
  cam->orient = car->pPhysObj->mOrientation;
  // Tilts a mounted camera about its x axis by the shake, 4 degrees per unit of vertical
  // deviation, so 0.5 gives 2 degrees. Deviations of -2 or lower are not applied.
  if (shaky && shaky->bMounted && cam->type != CAMTYPE_NEAR_CHASE && shaky->deviation.vz > -2.0f) {
    const s32 angle = s32(shaky->deviation.vz * 186413.52f);
    f32 s, c;
    MathSinCos(angle, &s, &c);
    Mat_t r;
    MatMakeUnitMatrix(&r);
    r.m[5] = c, r.m[6] = -s, r.m[9] = s, r.m[10] = c;
    // The translation is kept aside so that the product changes only the rotation.
    const f32 tx = cam->orient.m[3], ty = cam->orient.m[7], tz = cam->orient.m[11];
    MatMulMatrices(&cam->orient, &cam->orient, &r);
    cam->orient.m[3] = tx, cam->orient.m[7] = ty, cam->orient.m[11] = tz;
  }
}

void CamApplyForce(Car_t*, const Vec4_t* force) {
  if (!force) return;
  _CamChase_vSway.vx += force->vx;
  _CamChase_vSway.vy += force->vy;
  _CamChase_vSway.vz += force->vz;
  ++_CamChase_uSwayCount;
}

// Returns a percentage from 0 to 100. A failed query gives 100, the full effect, while a stored
// value above 100 gives 0.
s32 CamChaseReadFovSetting(s32 player) {
  u8 value = 100;
  if (QDbCompilePerformOp(nullptr, kSqlGetFov, &value, s32(player)) != QDB_ERROR_NONE) return 100;
  return value > 100 ? 0 : value;
}

s32 CamChaseGetDecelAngle() { return _CamScrollDecelAngle; }
