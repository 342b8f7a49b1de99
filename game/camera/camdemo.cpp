// Television camera shots and the television system.
#include "game/camera/camdemo.h"

#include <cmath>

#include "Source/Common/maths/maths.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/camera/camchase.h"
#include "game/camera/camgame.h"
#include "game/camera/camneeds.h"
#include "game/camera/camtool.h"
#include "game/flow/gsflow.h"
#include "game/ai/ai.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "game/world/line.h"
#include "game/world/track.h"

namespace {
// Places the television shots for each frame. DemoInit clears a camera's television record and
// installs DemoMsg, whose process message runs FrameStep. For layout 0's camera FrameStep first
// lets the director choose cars and request cuts, then calls the shot routine matching the camera
// type, which writes position and angle, and for some shots the field of view. The shots take
// their cars from the shared director record, while the shake, the trackside camera and the sweep
// state live in the camera's own record. CamDemoInitDemoCam has to run before the shots, since it
// loads the track cameras and the helicopter offsets.
void DemoInit(CamMain_t* cam, void* data);
void DemoUninit(CamMain_t* cam);
}  // namespace

const CamMainTypeDef_t CamDemoDef = {DemoInit, DemoUninit, nullptr};

namespace {
// Angles are 24-bit: 0x1000000 units make a full turn, so 0x400000 is 90 degrees, and masking
// wraps a negative or overflowing angle back into one turn.
constexpr s32 kMask24 = 0xFFFFFF;
constexpr f32 kRadToDeg = 57.29578f;
constexpr f32 kDegToUnits = 46603.38f;
constexpr s32 kStageReplay = 16;
// Used when the track has no helicopter record or its values are not finite.
constexpr f32 kHeliSideDefault = 150.0f, kHeliHeightDefault = 100.0f;

f32 _CamDemoOffset[4];
f32 HelicopterOffset[4] = {kHeliSideDefault, 0.0f, kHeliHeightDefault, 1.0f};
// Shift of the helicopter's wanted position along the direction of travel, rolled anew by DemoInit
// for each helicopter shot; a negative value puts it behind the car.
s32 _HeliForwardAmount;
// Share of the old angle kept per tick, so the helicopter turns 4 percent of the way per tick.
constexpr f32 _lerp = 0.96f;
// Works twice in Helicopter: per tick it sets both the gap that is tolerated and the share of the
// gap that is closed.
constexpr f32 _dist = 0.1f;
// One 240th of a turn, 1.5 degrees per frame step.
constexpr s32 AngleIncrement = 69905;
// Taken off the sweep speed at each step once past the slow-down angle: from 69905 the sweep stops
// after 108 steps, having covered roughly another 80 degrees.
constexpr s32 _CamDemo_SweepDecel = 652;
// Shared by all sweep cameras; DemoInit sets it from the track's direction when a sweep starts.
s32 _CamDemo_DecelAngle = 0x400000;
u8 _bCamDemoSystemInited;
u8 _CamDemo_bIsActive;
// A cut creates the new television camera before the old one goes, so the
// flag follows the count of live ones, not the last uninit.
u32 _CamDemo_uLive;

// select 'XOCH' into :f32 and 'ZOCH' into :f32 from 'KCRT' where 'DIRT' = :u32
constexpr char kSqlHeli[] = "\x91"" 'XOCH' \x97"" \x86"" \xB8"" 'ZOCH' \x97"" \x86"" \x96"" 'KCRT' \x94"" 'DIRT' = \x85""";

Vec3_t V3(const Vec4_t& v) { return Vec3_t{v.vx, v.vy, v.vz}; }
Vec3_t Add(const Vec3_t& a, const Vec3_t& b) { return Vec3_t{a.vx + b.vx, a.vy + b.vy, a.vz + b.vz}; }
Vec3_t Sub(const Vec3_t& a, const Vec3_t& b) { return Vec3_t{a.vx - b.vx, a.vy - b.vy, a.vz - b.vz}; }
Vec3_t Scale(const Vec3_t& a, f32 k) { return Vec3_t{a.vx * k, a.vy * k, a.vz * k}; }
f32 Length(const Vec3_t& a) { return std::sqrt(a.vx * a.vx + a.vy * a.vy + a.vz * a.vz); }
// A vector too short to normalise gives zero instead of a division by zero, so an offset built on
// it simply vanishes.
Vec3_t Normal(const Vec3_t& a) {
  const f32 l = Length(a);
  return l > 1e-7f ? Scale(a, 1.0f / l) : Vec3_t{0.0f, 0.0f, 0.0f};
}
Vec3_t Cross(const Vec3_t& a, const Vec3_t& b) {
  return Vec3_t{a.vy * b.vz - a.vz * b.vy, a.vz * b.vx - a.vx * b.vz, a.vx * b.vy - a.vy * b.vx};
}

bool HasBody(const Car_t* c) { return c && c->pPhysObj; }
// Without a physics record the speed comes from the body, so the caller must have passed HasBody
// first. The factor of 60 matches the one ChangeTargets uses for its retarget speed.
f32 CarSpeed(const Car_t* car) {
  if (car->pPhysics) return CARGetSpeed(car);
  const Vec3_t v = V3(car->pPhysObj->vVelocity);
  return Length(v) * 60.0f;
}
// Turns a car-local offset into world directions by summing the body's axes, weighted by the
// components. The car's position is not included; callers add it.
Vec3_t CarRotate(const PhysObj_t* o, const Vec3_t& v) {
  return Vec3_t{o->vXAxis.vx * v.vx + o->vYAxis.vx * v.vy + o->vZAxis.vx * v.vz,
                o->vXAxis.vy * v.vx + o->vYAxis.vy * v.vy + o->vZAxis.vy * v.vz,
                o->vXAxis.vz * v.vx + o->vYAxis.vz * v.vy + o->vZAxis.vz * v.vz};
}
u32 FrameTicks() { return RaceManagerGetProcessedTicks(0); }
bool AnyOnTrack() { return RMOAnyCarOnTrack() != 0; }
// IsInitialized is tested first so the group is not queried before the flow manager is up.
bool SpeedZoneOutsideReplay() {
  return flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_SPEED_ZONE) && RSGetRaceStage() != kStageReplay;
}

// ---- [SECTION] Shared shot operations ----------------------------------------------------
void SetFOV(CamMain_t* cam, CamDemo_t* d, bool ease) {
  if (ease) {
    if (CamLerp(&d->fov, &d->fovVel, d->targetFov, 0.1f, 0.1f)) d->fov = d->targetFov;
  } else {
    d->fov = d->targetFov;
  }
  // The near plane depends on the field of view, so both are set together; changing one alone
  // would leave them out of step.
  CamSetNearAndFOV(CamMainHdr(cam), CamDemoNearPlane(d->fov), d->fov);
}

void SetAngle(CamMain_t* cam, const Orient3_t& in, bool ease) {
  const Orient3_t a{in.vx & kMask24, in.vy & kMask24, in.vz & kMask24};
  Orient3_t& h = CamMainHdr(cam)->Angle;
  if (ease) {
    CamFreeFloat_t& f = cam->cam;
    CamRLerp(&h.vx, &f.AngVel.vx, a.vx, f.AngVelFactor.vx, f.AngAccFactor.vx);
    CamRLerp(&h.vy, &f.AngVel.vy, a.vy, f.AngVelFactor.vy, f.AngAccFactor.vy);
    CamRLerp(&h.vz, &f.AngVel.vz, a.vz, f.AngVelFactor.vz, f.AngAccFactor.vz);
  } else {
    h = a;
    // The destination is set with the current angle so the two agree after a direct placement.
    cam->cam.DestAngle = a;
  }
  h.vx &= kMask24;
  h.vz &= kMask24;
}

void SurfCollision(CamDemo_t* d, Vec3_t* pos, const Vec3_t& target) {
  // Without track data the position is left as the shot computed it.
  if (!PTrack_pHdr) return;
  const Vec4_t at{pos->vx, pos->vy, pos->vz, 1.0f};
  PtkPointLoc(&at, &d->trackLoc);
  // A camera standing off the track polygons has no usable surface location, so the collision is
  // started from the target's location instead.
  if (d->trackLoc.kind == PTK_POLY_OFFTRACK) {
    const Vec4_t t{target.vx, target.vy, target.vz, 1.0f};
    PtkPointLoc(&t, &d->trackLoc);
  }
  CamToolSurfaceCollision(pos, &target, &d->trackLoc, nullptr);
}

// The point a shot aims at and the size to frame; false without a primary car.
bool GetTargetPos(CamMain_t* cam, CamDemo_t* d, Vec3_t* out, f32* size) {
  const CamDirector_t& dir = *CamDemoDirectorRecord();
  Car_t* p = dir.pPrimary;
  if (!HasBody(p)) return false;
  cam->pFollowTarget = p;
  Car_t* s = dir.pSecondary;
  Vec3_t vel;
  f32 speed;
  if ((dir.shot == CAMSHOT_PAIR2 || dir.shot == CAMSHOT_PAIR4) && HasBody(s)) {
    // A pair is framed around its midpoint with 5 units to spare at either end: cars 30 apart give
    // a size of 40.
    const Vec3_t a = V3(p->pPhysObj->vPosition), b = V3(s->pPhysObj->vPosition);
    *out = Scale(Add(a, b), 0.5f);
    *size = Length(Sub(a, b)) + 10.0f;
    vel = Scale(Add(V3(p->pPhysObj->vVelocity), V3(s->pPhysObj->vVelocity)), 0.5f);
    speed = (CarSpeed(p) + CarSpeed(s)) * 0.5f;
  } else {
    *out = V3(p->pPhysObj->vPosition);
    *size = dir.shot == CAMSHOT_WIDE ? 50.0f : 20.0f;
    vel = V3(p->pPhysObj->vVelocity);
    speed = CarSpeed(p);
  }
  // Keeps a standing car from handing the shake a speed of zero.
  if (std::fabs(speed) < 1e-6f) speed = 1e-6f;
  CamShakyCam(&d->shaky, out, &vel, speed);
  // Stored after the shake call, so it holds the point as that call left it.
  d->target = *out;
  return true;
}

// ---- [SECTION] Shots ---------------------------------------------------------------------
void FixedFraming(CamMain_t* cam, CamDemo_t* d) {
  const TrackCameraT* tc = d->pTrackCam;
  const Vec3_t pos = tc->pos;
  d->targetFov = CamDemoFocalToFov(tc->focal);
  Orient3_t a;
  CamToolTargetTrack(&pos, &tc->lookAt, &a);
  // The roll is the angle between the camera's sideways axis, built from the authored up vector,
  // and that axis flattened onto the ground; a level camera gives zero.
  const Vec3_t n = Normal(Cross(tc->up, Sub(pos, tc->lookAt)));
  const Vec3_t m = Normal(Vec3_t{n.vx, n.vy, 0.0f});
  f32 dot = n.vx * m.vx + n.vy * m.vy + n.vz * m.vz;
  // Rounding can push the dot product of two unit vectors slightly past 1, which is outside the
  // arc cosine's domain.
  dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
  const s32 roll = -MathArcCos(dot);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  CamFreeSetAngle(&cam->cam, a.vx, roll, a.vz);
  if (d->bFirstFrame) d->fov = d->targetFov;
  SetFOV(cam, d, false);
}

void FollowingZoom(CamMain_t* cam, CamDemo_t* d) {
  const TrackCameraT* tc = d->pTrackCam;
  const Vec3_t pos = tc->pos;
  // The longest focal length gives the narrowest view, hence the crossed names.
  const f32 narrow = CamDemoFocalToFov(tc->focalMax), wide = CamDemoFocalToFov(tc->focalMin);
  const bool none = !AnyOnTrack();
  Vec3_t point = tc->lookAt;
  f32 size = 100.0f;
  if (none || SpeedZoneOutsideReplay()) {
    // The start of the camera's stretch on the reference line.
    const u32 n = PTrack_pHdr && PtkGetNumLines(0) > 0 ? PtkGetNumLineSegs(0, 0) : 0;
    if (n > 0) {
      // The whole part of start is the segment and the fraction is the place along it: 12.25 means
      // a quarter of the way through segment 12.
      u32 seg = u32(tc->start);
      f32 t = tc->start - f32(seg);
      // A start beyond the line is held to the end of the last segment, so the control points are
      // not read past the line.
      if (seg >= n) seg = n - 1, t = 1.0f;
      const Vec3_t* cv = PtkGetSegCVs(0, 0, seg);
      if (cv) {
        // Quadratic Bezier weights: at t = 0.25 the three points count 0.5625, 0.375 and 0.0625.
        // If no points are returned, the authored look-at point stays in use.
        const f32 u = 1.0f - t;
        point = Add(Add(Scale(cv[0], u * u), Scale(cv[1], 2.0f * t * u)), Scale(cv[2], t * t));
      }
    }
  } else if (!GetTargetPos(cam, d, &point, &size)) {
    return;
  }
  // With nobody on track there is nothing to measure, so a fixed narrow view is used.
  d->targetFov = none ? 3.5f : _CamDemoCalcFovy(Length(Sub(point, pos)), size);
  const s32 shot = CamDemoDirectorRecord()->shot;
  // These two framings respect the camera's own lens range; the others may zoom beyond it to hold
  // the requested size.
  if (shot == CAMSHOT_NEAR3 || shot == CAMSHOT_PAIR4) {
    if (d->targetFov < narrow) d->targetFov = narrow;
    if (d->targetFov > wide) d->targetFov = wide;
  }
  Orient3_t a;
  CamToolTargetTrack(&pos, &point, &a);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  SetAngle(cam, a, false);
  if (d->bFirstFrame) d->fov = d->targetFov;
  SetFOV(cam, d, false);
}

void Helicopter(CamMain_t* cam, CamDemo_t* d) {
  Car_t* p = CamDemoDirectorRecord()->pPrimary;
  Vec3_t target;
  f32 size;
  if (!GetTargetPos(cam, d, &target, &size)) return;
  Vec3_t dir = p->ai.pCurLine ? Vec3_t{p->ai.pCurLine->afTangent[0], p->ai.pCurLine->afTangent[1], 0.0f}
                              : Vec3_t{p->pPhysObj->vYAxis.vx, p->pPhysObj->vYAxis.vy, 0.0f};
  // Up crossed with the heading points to the left of travel: a car heading along +y gets a side
  // of -x.
  const Vec3_t side = Normal(Cross(Vec3_t{0.0f, 0.0f, 1.0f}, dir));
  const Vec3_t wanted = Add(Add(Add(Scale(side, HelicopterOffset[0]), Vec3_t{0.0f, 0.0f, HelicopterOffset[2]}), target),
                            Scale(dir, f32(_HeliForwardAmount)));
  u32 ticks = FrameTicks();
  // Caps the catch-up after a long frame. At the cap the camera closes a tenth of the gap and
  // turns 16 percent; at zero ticks it holds still.
  ticks = ticks < 4 ? ticks : 4;
  Vec3_t pos = CamMainHdr(cam)->ObjHdr.Pos;
  if (d->bFirstFrame) {
    pos = wanted;
  } else if (Length(Sub(wanted, pos)) > _dist * f32(ticks)) {
    pos = Add(pos, Scale(Sub(wanted, pos), _dist * f32(ticks) * 0.25f));
  }
  Orient3_t a;
  CamToolTargetTrack(&pos, &target, &a);
  if (!d->bFirstFrame) {
    const Orient3_t& h = CamMainHdr(cam)->Angle;
    const f32 pct = (1.0f - _lerp) * f32(ticks);
    s32 out;
    OrientLerpAngle(&out, a.vx, h.vx, pct);
    a.vx = out;
    OrientLerpAngle(&out, a.vy, h.vy, pct);
    a.vy = out;
    OrientLerpAngle(&out, a.vz, h.vz, pct);
    a.vz = out;
  }
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  SetAngle(cam, a, false);
}

void Frontal(CamMain_t* cam, CamDemo_t* d) {
  CamDirector_t& dir = *CamDemoDirectorRecord();
  // Makes the next targets equal the current ones, so a target change still waiting at this point
  // is dropped and the shot stays on its car.
  dir.pNextPrimary = dir.pPrimary;
  dir.pNextSecondary = dir.pSecondary;
  Car_t* p = dir.pPrimary;
  if (!HasBody(p)) return;
  const CarCamTweakT* T = CameraManC::GetCarCamTweak(CameraManC::CarModel(p));
  _CamDemoOffset[0] = T->frontal.vx, _CamDemoOffset[1] = T->frontal.vy, _CamDemoOffset[2] = T->frontal.vz;
  _CamDemoOffset[3] = 1.0f;
  const Vec3_t target = V3(p->pPhysObj->vPosition);
  Vec3_t pos = Add(CarRotate(p->pPhysObj, T->frontal), target);
  d->distance = 0.0f;
  d->target = target;
  // Runs before the aim is computed, because it may move the camera and the angle must fit the
  // final position.
  SurfCollision(d, &pos, target);
  Orient3_t a;
  CamToolTargetTrack(&pos, &target, &a);
  SetAngle(cam, a, false);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
}

void CarShot(CamMain_t* cam, CamDemo_t* d, const Vec3_t& offset, f32 fov) {
  Car_t* p = CamDemoDirectorRecord()->pPrimary;
  if (!HasBody(p)) return;
  _CamDemoOffset[0] = offset.vx, _CamDemoOffset[1] = offset.vy, _CamDemoOffset[2] = offset.vz;
  _CamDemoOffset[3] = 1.0f;
  const PhysObj_t* o = p->pPhysObj;
  f32 lift = 0.0f;
  if (p->pTrackLoc && (cam->type == CAMTYPE_TV_MOUNTED || cam->type == CAMTYPE_TV_BUMPER)) {
    const Vec3_t up = V3(o->vZAxis), n = V3(p->pTrackLoc->vGroundPlane);
    const f32 dot = up.vx * n.vx + up.vy * n.vy + up.vz * n.vz;
    // Once the car leans more than about 78 degrees from the ground normal, the camera is raised
    // along world z. The lift grows from 0 at a dot of 0.2 to 8 units (mounted) or 2 (bumper)
    // upside down; at a dot of 0 it is 1.33 or 0.33.
    if (dot < 0.2f) {
      const f32 k = dot < -1.0f ? -1.0f : dot;
      lift = cam->type == CAMTYPE_TV_MOUNTED ? 8.0f - (k + 1.0f) * 8.0f / 1.2f : 2.0f - 2.0f * (k + 1.0f) / 1.2f;
    }
  }
  Vec3_t pos = Add(CarRotate(o, offset), V3(o->vPosition));
  pos.vz += lift;
  const Vec3_t vel = V3(o->vVelocity);
  CamShakyCam(&d->shaky, &pos, &vel, CarSpeed(p));
  // Must come before CamSetOrientation, which receives no car of its own; repeated only when the
  // focus has changed.
  if (cam->focusType != CAMFOCUS_CAR || cam->pFocus != p) CamMainFollow(cam, CAMFOCUS_CAR, p, 0);
  CamSetOrientation(cam, &d->shaky);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
  Orient3_t z;
  MatGetRotFromMatrixZYX(&z, &cam->orient);
  // Converts the matrix's rotation to the camera's convention: pitch shifted by a quarter turn,
  // the other two angles negated.
  CamFreeSetAngle(&cam->cam, z.vx - 0x400000, -z.vy, -z.vz);
  d->fov = d->targetFov = fov;
  SetFOV(cam, d, false);
}

void Sweep(CamMain_t* cam, CamDemo_t* d) {
  Car_t* p = CamDemoDirectorRecord()->pPrimary;
  _CamDemoOffset[0] = _CamDemoOffset[1] = _CamDemoOffset[2] = 0.0f;
  _CamDemoOffset[3] = 1.0f;
  if (!HasBody(p)) return;
  // Slowing starts when the angle passes the slow-down angle in the direction of movement, and the
  // speed is held at zero so the sweep stops rather than reversing.
  if (d->sweepSpeed > 0 && (d->sweepAngle & kMask24) > _CamDemo_DecelAngle) {
    d->sweepSpeed -= _CamDemo_SweepDecel;
    if (d->sweepSpeed < 0) d->sweepSpeed = 0;
  } else if (d->sweepSpeed < 0 && (d->sweepAngle & kMask24) < _CamDemo_DecelAngle) {
    d->sweepSpeed += _CamDemo_SweepDecel;
    if (d->sweepSpeed > 0) d->sweepSpeed = 0;
  }
  d->sweepAngle = (d->sweepAngle + d->sweepSpeed) & kMask24;
  f32 s, c;
  MathSinCos(d->sweepAngle, &s, &c);
  const CarCamTweakT* T = CameraManC::GetCarCamTweak(CameraManC::CarModel(p));
  const f32 r = T->scrollRadius, h = T->scrollHeight;
  Vec3_t target;
  f32 size;
  if (!GetTargetPos(cam, d, &target, &size)) return;
  const Vec3_t fwd = V3(p->pPhysObj->vYAxis);
  const Vec3_t side = Normal(Cross(Vec3_t{0.0f, 0.0f, 1.0f}, fwd));
  // The orbit is an ellipse at height h, starting in front of or behind the car. With r = 5 and h
  // = 3 the side reach is 4, which puts the camera exactly 5 from the target when abreast. The
  // tweak must keep the radius no smaller than the height, or the root is not a number.
  Vec3_t pos = Add(Add(Add(Scale(side, s * std::sqrt(r * r - h * h)), Vec3_t{0.0f, 0.0f, h}), Scale(fwd, c * r)), target);
  SurfCollision(d, &pos, target);
  Orient3_t a;
  CamToolTargetTrack(&pos, &target, &a);
  SetAngle(cam, a, false);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
}

void FrameStep(CamMain_t* cam) {
  CamDemo_t* d = CamMainDemo(cam);
  if (!d) return;
  const s32 type = cam->type;
  // The three scripted sequences place themselves, and the director serves layout 0 alone. The
  // begin and end calls make a cut requested here wait, since changing the camera's type now would
  // pull the record from under this step.
  if (type != CAMTYPE_PIT_SEQ && type != CAMTYPE_INTRO_SEQ && type != CAMTYPE_VICTORY &&
      cam == CamGameGetCamera(0)) {
    CamDemoDirectorStepBegin();
    CamDemoDirectorProcess(cam);
    CamDemoDirectorStepEnd();
  }
  const CamDirector_t& dir = *CamDemoDirectorRecord();
  if (MarketingModeActive() && !dir.pPrimary && cars) CamMainFollow(cam, CAMFOCUS_CAR, cars, 0);
  // Read after the director has run, as it may have just switched cars.
  Car_t* p = dir.pPrimary;
  switch (type) {
    case CAMTYPE_TV_FIXED_A:
    case CAMTYPE_TV_FIXED_B:
      if (d->pTrackCam) FixedFraming(cam, d);
      break;
    case CAMTYPE_TV_ZOOM:
      if (d->pTrackCam) FollowingZoom(cam, d);
      break;
    case CAMTYPE_PIT_SEQ: PitCameraProcess(cam); break;
    case CAMTYPE_HELICOPTER: Helicopter(cam, d); break;
    case CAMTYPE_TV_FRONTAL: Frontal(cam, d); break;
    case CAMTYPE_TV_CAR:
      CarShot(cam, d, CameraManC::GetCarCamTweak(CameraManC::CarModel(p))->carShot, 40.0f);
      break;
    case CAMTYPE_TV_BUMPER:
    case CAMTYPE_TV_MOUNTED: {
      const CarCameraT* rec = CameraManC::GetCarCamera(p, type == CAMTYPE_TV_BUMPER ? 2 : 3);
      CarShot(cam, d, rec->offset, rec->fov1P);
      break;
    }
    case CAMTYPE_TV_SWEEP: Sweep(cam, d); break;
    case CAMTYPE_INTRO_SEQ: AnimCamProcessCamera(cam); break;
    case CAMTYPE_VICTORY: VLAnimCameraProcess(cam); break;
    default: break;
  }
  // Cleared after the shot so that the first step can jump to its place and later ones can ease.
  d->bFirstFrame = 0;
}

s32 DemoMsg(CamMain_t* cam, s32 message, void*) {
  if (message == CAMMSG_PROCESS) FrameStep(cam);
  return 0;
}

void DemoInit(CamMain_t* cam, void*) {
  // CamMainDemo recognises a television camera by this mark, so the record is unreachable until it
  // is set.
  cam->blockKind = CAMBLOCK_DEMO;
  CamDemo_t& d = cam->block.demo;
  d = CamDemo_t{};
  d.pTrackCam = nullptr;
  // Starts from the camera's present view, which the helicopter, frontal and sweep shots keep
  // because they set none.
  d.fov = d.targetFov = CamMainHdr(cam)->Fovy;
  d.bFirstFrame = 1;
  d.distance = 999999.0f;
  d.target = Vec3_t{0.0f, 0.0f, 0.0f};
  CamShakyInit(&d.shaky, cam->type);
  cam->pMsg = DemoMsg;
  CamDemoDirectorOnTelevisionInit();
  if (cam->type == CAMTYPE_HELICOPTER) _HeliForwardAmount = CamRand32(200) - 100;
  if (cam->type == CAMTYPE_TV_SWEEP) {
    // A sweep starts at either end of the half circle, 0x800000 being behind the car and 0 in
    // front, and runs towards the other.
    if (CamRand32(2) == 0) {
      d.sweepAngle = 0x800000;
      d.sweepSpeed = -AngleIncrement;
    } else {
      d.sweepAngle = 0;
      d.sweepSpeed = AngleIncrement;
    }
    // On a clockwise track the start and the slow-down angle both move by half a turn, so the
    // sweep passes the car's other side.
    if (TrackIsClockwise()) {
      _CamDemo_DecelAngle = 0xC00000;
      d.sweepAngle = (d.sweepAngle + 0x800000) & kMask24;
    } else {
      _CamDemo_DecelAngle = 0x400000;
    }
  }
  ++_CamDemo_uLive;
  _CamDemo_bIsActive = 1;
}

void DemoUninit(CamMain_t*) {
  // An uninit without a matching init must not wrap the unsigned count, which would leave the
  // system marked active.
  if (_CamDemo_uLive) --_CamDemo_uLive;
  _CamDemo_bIsActive = _CamDemo_uLive ? 1 : 0;
}
}  // namespace

// ---- [SECTION] Television system -----------------------------------------------------------
void CamDemoInitDemoCam() {
  // A second call in the same race keeps the loaded lists; the shutdown clears the flag so the
  // next race loads again.
  if (_bCamDemoSystemInited) return;
  CamDemoDirectorReset();
  CamDemoListInit();
  CamDemoDirectorInit();
  // Restored before the query, since the offsets may still hold the previous track's values. A
  // result replaces them only if both numbers are finite.
  HelicopterOffset[0] = kHeliSideDefault;
  HelicopterOffset[2] = kHeliHeightDefault;
  f32 side = 0.0f, height = 0.0f;
  if (QDbCompilePerformOp(nullptr, kSqlHeli, &side, &height, u32(TrackGetTrackID())) == QDB_ERROR_NONE &&
      std::isfinite(side) && std::isfinite(height)) {
    HelicopterOffset[0] = side;
    HelicopterOffset[2] = height;
  }
  _bCamDemoSystemInited = 1;
}

void CamDemoShutdownDemoCam() {
  CamDemoListShutdown();
  CamDemoDirectorShutdown();
  CamDemoDirectorReset();
  _bCamDemoSystemInited = 0;
  _CamDemo_bIsActive = 0;
}

u8 CamDemoIsActive() { return _CamDemo_bIsActive; }

Car_t* CamDemoGetBumperCamCar() {
  CamMain_t* cam = CamGameGetCamera(0);
  if (!_CamDemo_bIsActive || !cam || cam->type != CAMTYPE_TV_BUMPER) return nullptr;
  return CamDemoDirectorRecord()->pPrimary;
}

// A size of 20 seen from 200 away gives about 5.7 degrees.
f32 _CamDemoCalcFovy(f32 distance, f32 size) { return 2.0f * std::atan2(size * 0.5f, distance) * kRadToDeg; }
// A focal length of 50 gives about 38.6 degrees.
f32 CamDemoFocalToFov(f32 focal) { return 2.0f * std::atan2(35.0f, 2.0f * focal) * kRadToDeg; }
f32 CamDemoNearPlane(f32 fov) {
  // A view of 3.5 degrees gives about 1.63, and one of 40 degrees is held up to 0.5. A tangent of
  // zero or below takes the far limit of 2.0 instead of dividing.
  const f32 t = MathTan(s32(fov * kDegToUnits));
  f32 n = t > 1e-7f ? 0.1f / t : 2.0f;
  return n < 0.5f ? 0.5f : (n > 2.0f ? 2.0f : n);
}
void CamDemoGetHelicopterOffset(f32* side, f32* height) {
  if (side) *side = HelicopterOffset[0];
  if (height) *height = HelicopterOffset[2];
}
