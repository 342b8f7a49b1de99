// Free capture camera and its orbit.
#include "game/camera/camfloat.h"

#include <cmath>
#include <cstdio>

#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "game/camera/camgame.h"
#include "game/race/racemanager.h"
#include "game/replay/marketing.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/physobj.h"

// The recorded path: entries with the same index in the two arrays form one waypoint, and those
// below CamScriptNumWaypoints hold recorded data. SetWaypoint appends, PlayPath starts at index 0,
// WaypointMove steps through. They are globals, so a path outlives the camera that recorded it;
// FloatInit leaves them alone.
Vec3_t CamScriptWaypoint[CAMSCRIPT_MAX_WAYPOINTS];
Orient3_t CamScriptOrientation[CAMSCRIPT_MAX_WAYPOINTS];
u32 CamScriptNumWaypoints = 0;
// Distance covered per frame step along the path, not per second: CamScriptSetSpeed divides the
// distance to the waypoint by it to get a frame count.
f32 CamScriptSpeed = 5.0f;

namespace {
// Angles are integers with 0x1000000 units to a turn, so masking with this wraps them, negative
// ones included: -1 becomes 0xFFFFFF.
constexpr s32 kMask24 = 0xFFFFFF;
// 16777216 / 360: a quarter turn of 90 degrees comes to about 0x400000 units.
constexpr f32 kDegToUnits = 46603.38f;
constexpr f64 kRadToUnits = 2670176.7834;

const char* const kPrompts[4] = {"No Waypoints Set", "First Waypoint Set", "Second Waypoint Set",
                                 "Third Waypoint Set"};

// The frame's command accumulators.
Vec3_t _CamFreeFloatMoveVect;
// Command assigns these instead of adding, so of two opposite commands in one frame the later one
// wins. FrameStep applies and clears them.
s32 _CamFreeFloatPitch;
s32 _CamFreeFloatRotate;
s32 _CamFreeFloatRoll;
f32 _CamFreeFloatZoom;

// The camera whose orbit has ended and that waits to be replaced. CamMatrixStop sets it, and
// CamFloatRunPendingReturn acts on it later, outside the camera's own frame step.
CamMain_t* g_pendingReturn = nullptr;

void ClearAccumulators() {
  _CamFreeFloatMoveVect = Vec3_t{0.0f, 0.0f, 0.0f};
  _CamFreeFloatPitch = _CamFreeFloatRotate = _CamFreeFloatRoll = 0;
  _CamFreeFloatZoom = 0.0f;
}

// Signed difference of two angles within half a turn: an orbit's angle is
// kept in 24 bits, so its end is met modulo a turn.
s32 TurnDiff(s32 a, s32 b) {
  // The subtraction is done unsigned because a signed one could overflow. Example: a = 0x10 and b
  // = 0xFFFFF0 give 0x20, the short way across zero. Exactly half a turn comes out as -0x800000.
  s32 d = s32(u32(a) - u32(b)) & kMask24;
  return d >= 0x800000 ? d - 0x1000000 : d;
}
s32 AbsDiff(s32 a, s32 b) {
  const s32 d = TurnDiff(a, b);
  return d < 0 ? -d : d;
}

// ---- double-precision vectors of the orbit start --------------------------------------------
struct DVec3_t {
  f64 x, y, z;
};
DVec3_t DVec3From(const Vec3_t& v) { return DVec3_t{f64(v.vx), f64(v.vy), f64(v.vz)}; }
f64 DVec3Mag(const DVec3_t& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
f64 DVec3InvMag(const DVec3_t& v) {
  const f64 m = DVec3Mag(v);
  // A vector too short to have a direction gets 0, so DVec3Normalise returns a zero vector instead
  // of dividing by almost nothing.
  return m < 1e-7 ? 0.0 : 1.0 / m;
}
DVec3_t DVec3Normalise(const DVec3_t& v) {
  const f64 k = DVec3InvMag(v);
  return DVec3_t{v.x * k, v.y * k, v.z * k};
}
f64 DVec3Dot(const DVec3_t& a, const DVec3_t& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The 3 x 3 part of a matrix (row-major) times v.
DVec3_t DVec3MulMat(const f64 m[9], const DVec3_t& v) {
  return DVec3_t{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                 m[6] * v.x + m[7] * v.y + m[8] * v.z};
}
f64 DVec3Angle(const DVec3_t& a, const DVec3_t& b) {
  // Rounding can push the dot product of two unit vectors just past 1, where acos returns NaN,
  // hence the clamps. A zero vector gives a dot product of 0 and so a quarter turn.
  f64 c = DVec3Dot(DVec3Normalise(a), DVec3Normalise(b));
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c);
}

CamFloat_t* Rec(CamMain_t* cam) { return CamMainFloat(cam); }

// A command's angle step in units. The value is the controller's, unbounded:
// a turn or roll is only known modulo a turn, and a pitch beyond a turn is
// clamped by the camera anyway, so neither overflows an s32.
s32 TurnUnits(f32 units) {
  // Converting NaN or infinity to an integer is undefined, so such a value counts as no turn.
  if (!std::isfinite(units)) return 0;
  return s32(std::fmod(f64(units), 16777216.0));
}
s32 PitchUnits(f32 units) {
  if (!std::isfinite(units)) return 0;
  // Only the upper bound needs a test: Command builds the step from the absolute value and puts
  // the sign on afterwards.
  return units > 16777216.0f ? 0x1000000 : s32(units);
}

Vec3_t CarPos(const Car_t* car) {
  const Vec4_t& p = car->pPhysObj->vPosition;
  return Vec3_t{p.vx, p.vy, p.vz};
}
// Must hold before CarPos is called, which reads through pPhysObj unchecked.
bool CarOk(const Car_t* car) { return car && car->pPhysObj; }

// ---- commands -----------------------------------------------------------------------------------
void Command(CamMain_t* cam, s32 msg, f32 value) {
  CamFloat_t* f = Rec(cam);
  const f32 v = std::fabs(value);
  // A running path or orbit owns the camera, so commands are dropped here, except that forward and
  // back change the speed of a path. Once paused, the camera takes commands as if it were free.
  if (f->pathMode != CAMFLOAT_FREE && !f->paused) {
    if (f->pathMode == CAMFLOAT_PATH && (msg == CAMFLOAT_MSG_FORWARD || msg == CAMFLOAT_MSG_BACK)) {
      // Uses the signed value, not the message: forward and back share this line, and the sign
      // decides between faster and slower. A value of 10 adds 1 to the speed.
      f32 s = CamScriptSpeed + value * 0.1f;
      // Written as a negated comparison so that a NaN also ends up at the minimum speed.
      if (!(s >= CAMSCRIPT_MIN_SPEED)) s = CAMSCRIPT_MIN_SPEED;
      if (s > CAMSCRIPT_MAX_SPEED) s = CAMSCRIPT_MAX_SPEED;
      CamScriptSpeed = s;
      // The current steps were worked out for the old speed, so they are computed again from where
      // the camera is now.
      if (f->waypoint < CamScriptNumWaypoints)
        CamScriptSetSpeed(cam, &CamScriptWaypoint[f->waypoint], &CamScriptOrientation[f->waypoint]);
    }
    return;
  }
  f->inputBits = 1u << msg;
  f->value = value;
  const f32 mult = Marketing_GetFineTuneMult();
  // Steps use the absolute value, since the message picks the direction. Climbing runs at an
  // eighth of the speed of a level move.
  const f32 move = CAMFREEFLOAT_POSINCR * 0.8f * v * mult;
  const f32 climb = CAMFREEFLOAT_POSINCR * 0.1f * v * mult;
  const s32 pitch = PitchUnits(CAMFREEFLOAT_ANGINCR * v * mult * kDegToUnits);
  const s32 turn = TurnUnits(2.0f * CAMFREEFLOAT_ANGINCR * v * mult * kDegToUnits);
  // With a car to look at, CamFloatFocusOnCar sets pitch and heading anew at the end of the frame
  // step, so those commands are ignored. Roll stays available because the focus keeps it.
  const bool locked = f->pLookAt != nullptr;
  switch (msg) {
    case CAMFLOAT_MSG_FORWARD: _CamFreeFloatMoveVect.vy = move; break;
    case CAMFLOAT_MSG_BACK: _CamFreeFloatMoveVect.vy = -move; break;
    case CAMFLOAT_MSG_DOWN: _CamFreeFloatMoveVect.vz = -climb; break;
    case CAMFLOAT_MSG_UP: _CamFreeFloatMoveVect.vz = climb; break;
    case CAMFLOAT_MSG_LEFT: _CamFreeFloatMoveVect.vx = -move; break;
    case CAMFLOAT_MSG_RIGHT: _CamFreeFloatMoveVect.vx = move; break;
    case CAMFLOAT_MSG_PITCH_DOWN: if (!locked) _CamFreeFloatPitch = -pitch; break;
    case CAMFLOAT_MSG_PITCH_UP: if (!locked) _CamFreeFloatPitch = pitch; break;
    case CAMFLOAT_MSG_TURN_LEFT: if (!locked) _CamFreeFloatRotate = -turn; break;
    case CAMFLOAT_MSG_TURN_RIGHT: if (!locked) _CamFreeFloatRotate = turn; break;
    case CAMFLOAT_MSG_ROLL_LEFT: _CamFreeFloatRoll = -turn; break;
    case CAMFLOAT_MSG_ROLL_RIGHT: _CamFreeFloatRoll = turn; break;
    case CAMFLOAT_MSG_ZOOM_IN: _CamFreeFloatZoom = CAMFREEFLOAT_POSINCR * v; break;
    case CAMFLOAT_MSG_ZOOM_OUT: _CamFreeFloatZoom = -CAMFREEFLOAT_POSINCR * v; break;
    default: break;
  }
}

// Records the camera's place when it is free. During a path or an orbit the same command just
// returns the camera to free mode and records nothing.
void SetWaypoint(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  if (f->pathMode == CAMFLOAT_FREE) {
    f->paused = 0;
    if (CamScriptNumWaypoints < CAMSCRIPT_MAX_WAYPOINTS) {
      CamScriptWaypoint[CamScriptNumWaypoints] = cam->offset;
      CamScriptOrientation[CamScriptNumWaypoints] = cam->angles;
      ++CamScriptNumWaypoints;
    } else {
      // With the list full, the next press empties it and stores nothing; the press after that
      // records the first waypoint again.
      CamScriptNumWaypoints = 0;
    }
  } else {
    f->pathMode = CAMFLOAT_FREE;
  }
  CamFloatSetFreeLookText();
}

void PlayPath(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  // A paused path resumes at the waypoint it was heading for. In the other cases the path starts
  // from the first waypoint, even if it is already running.
  if (f->paused && f->pathMode == CAMFLOAT_PATH) {
    CamFloatPauseWaypointPath(cam);
    return;
  }
  f->paused = 0;
  if (CamScriptNumWaypoints == 0) return;
  f->waypoint = 0;
  f->pathMode = CAMFLOAT_PATH;
  CamScriptSetSpeed(cam, &CamScriptWaypoint[0], &CamScriptOrientation[0]);
}

void Orbit(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  // FloatInit sets returnType to CAMTYPE_FREE. Another value selects the chase orbit, which runs
  // nearly a full lap, where the free one runs half a lap.
  if (f->returnType != CAMTYPE_FREE) {
    if (f->pathMode == CAMFLOAT_ORBIT)
      CamMatrixReInitFromChase(cam);
    else
      CamMatrixInitFromChase(cam);
    return;
  }
  if (f->paused && f->pathMode == CAMFLOAT_PATH) {
    CamFloatPauseWaypointPath(cam);
    return;
  }
  f->paused = 0;
  if (f->pathMode == CAMFLOAT_ORBIT)
    CamMatrixReInit(cam);
  else
    CamMatrixInit(cam);
}

// ---- frame step ---------------------------------------------------------------------------------
void WaypointMove(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  // The count can fall below the index during a path, since CamFloatReset empties the list without
  // touching the camera's record.
  if (f->waypoint >= CamScriptNumWaypoints) {
    f->pathMode = CAMFLOAT_FREE;
    f->waypoint = 0;
    return;
  }
  const Vec3_t& wp = CamScriptWaypoint[f->waypoint];
  Vec3_t d{wp.vx - cam->offset.vx, wp.vy - cam->offset.vy, wp.vz - cam->offset.vz};
  // Arrival is judged on each axis separately. The frame that detects it does not move the camera;
  // it only sets up the steps to the next waypoint or ends the path.
  if (std::fabs(d.vx) < 0.001f && std::fabs(d.vy) < 0.001f && std::fabs(d.vz) < 0.001f) {
    ++f->waypoint;
    if (f->waypoint >= CamScriptNumWaypoints) {
      f->pathMode = CAMFLOAT_FREE;
      f->waypoint = 0;
    } else {
      CamScriptSetSpeed(cam, &CamScriptWaypoint[f->waypoint], &CamScriptOrientation[f->waypoint]);
    }
    return;
  }
  // The axes are stepped independently. With 3 left and a step of 5, an axis is set to the goal
  // and its step zeroed while the others carry on.
  f32* step[3] = {&f->posStep.vx, &f->posStep.vy, &f->posStep.vz};
  const f32 left[3] = {d.vx, d.vy, d.vz};
  const f32 goal[3] = {wp.vx, wp.vy, wp.vz};
  f32* at[3] = {&cam->offset.vx, &cam->offset.vy, &cam->offset.vz};
  for (int i = 0; i < 3; ++i) {
    const f32 next = *at[i] + *step[i];
    // The rest of the way, or a step too small to move a far-out camera at
    // all (the path would never end): onto the waypoint exactly.
    if (std::fabs(left[i]) < std::fabs(*step[i]) || next == *at[i]) {
      *at[i] = goal[i];
      *step[i] = 0.0f;
    } else {
      *at[i] = next;
    }
  }
  // A camera locked on a car takes its angles from CamFloatFocusOnCar instead of from the
  // waypoints.
  if (!f->pLookAt) {
    const Orient3_t a{cam->angles.vx + f->angStep.vx, cam->angles.vy + f->angStep.vy,
                      cam->angles.vz + f->angStep.vz};
    CamMainSetAngle(cam, &a, CAMMAIN_ANGLES_ABSOLUTE);
  }
}

// Returns true when the step must end (the orbit stopped and the camera is
// to be replaced).
bool FrameStep(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  if (!f->paused) {
    if (f->pathMode == CAMFLOAT_PATH) {
      WaypointMove(cam);
    } else if (f->pathMode == CAMFLOAT_ORBIT) {
      // Leaves early only when the orbit has queued this camera for replacement. If the orbit
      // ended because the car is gone, nothing is queued and the rest of the step runs as for a
      // free camera.
      if (CamMatrixMove(cam) && g_pendingReturn == cam) return true;
    }
  }
  // At normal speed the commands scale with the ticks processed, so movement does not depend on
  // the frame rate. While the race is paused or time is scaled they apply unscaled, and the camera
  // can still be flown.
  if (!RaceManagerIsPaused() && TIMEGetScale() == 1.0f) {
    const u32 ticks = RaceManagerGetProcessedTicks(0);
    const f32 k = f32(ticks);
    _CamFreeFloatMoveVect.vx *= k;
    _CamFreeFloatMoveVect.vy *= k;
    _CamFreeFloatMoveVect.vz *= k;
    _CamFreeFloatPitch = s32(s64(_CamFreeFloatPitch) * s64(ticks));
    // Turn and roll are angles modulo a turn: kept in 24 bits they never overflow.
    _CamFreeFloatRotate = s32(s64(_CamFreeFloatRotate) * s64(ticks) & kMask24);
    _CamFreeFloatRoll = s32(s64(_CamFreeFloatRoll) * s64(ticks) & kMask24);
    _CamFreeFloatZoom *= k;
  }
  if (_CamFreeFloatPitch) CamMainPitch(cam, _CamFreeFloatPitch);
  if (_CamFreeFloatRotate) CamMainRotate(cam, _CamFreeFloatRotate);
  if (_CamFreeFloatZoom != 0.0f) CamMainZoom(cam, _CamFreeFloatZoom);
  if (_CamFreeFloatRoll) CamMainRoll(cam, _CamFreeFloatRoll);
  cam->angles.vy &= kMask24;
  cam->angles.vz &= kMask24;
  // Moves are relative to the view direction.
  f32 s, c;
  // Turns the move by the heading in the horizontal plane. With a heading of 0x400000, s is -1 and
  // c is 0, so a forward move (0, m) becomes (m, 0). Height is left out, so looking up or down
  // does not tilt a forward move.
  MathSinCos(-CamMainHdr(cam)->Angle.vz, &s, &c);
  const Vec3_t& m = _CamFreeFloatMoveVect;
  const Vec3_t turned{m.vx * c - m.vy * s, m.vx * s + m.vy * c, m.vz};
  CamMainAddOffset(cam, &turned);
  ClearAccumulators();
  // Aiming comes after the move, and it overwrites the pitch and heading set earlier in the step.
  if (f->pLookAt) CamFloatFocusOnCar(cam);
  f->inputBits = 0;
  CamMainWarpToDest(cam);
  return false;
}

s32 FloatMsg(CamMain_t* cam, s32 msg, void* data) {
  // Rec gives null for a camera without a free-camera record; the message is then reported as not
  // handled.
  if (!Rec(cam)) return 0;
  if (msg == CAMMSG_PROCESS) {
    FrameStep(cam);
    return 1;
  }
  // A command without data counts as value 0, which gives zero-length steps.
  const f32 value = data ? *static_cast<const f32*>(data) : 0.0f;
  if (msg >= CAMFLOAT_MSG_FORWARD && msg <= CAMFLOAT_MSG_ZOOM_OUT) {
    Command(cam, msg, value);
  } else if (msg == CAMFLOAT_MSG_WAYPOINT) {
    SetWaypoint(cam);
  } else if (msg == CAMFLOAT_MSG_PLAY) {
    PlayPath(cam);
  } else if (msg == CAMFLOAT_MSG_ORBIT) {
    Orbit(cam);
  } else {
    return 0;
  }
  return 1;
}

void FloatInit(CamMain_t* cam, void*) {
  cam->blockKind = CAMBLOCK_FLOAT;
  // Resets the record to its defaults before returnType is set, so nothing is left from an earlier
  // use of the block.
  cam->block.freeCam = CamFloat_t{};
  cam->block.freeCam.returnType = CAMTYPE_FREE;
  cam->angles = Orient3_t{0, 0, 0};
  cam->offset = Vec3_t{0.0f, 0.0f, 0.0f};
  CamFreeFloat_t& e = cam->cam;
  e.PosVelFactor = {0.0f, 0.0f, 0.0f};
  e.PosAccFactor = {0.0f, 0.0f, 0.0f};
  e.AngVelFactor = {0, 0, 0};
  e.AngAccFactor = {0, 0, 0};
  // The accumulators are shared by the free cameras, so a new one must not start with commands
  // meant for the previous one.
  ClearAccumulators();
  CamMainFollow(cam, CAMFOCUS_NONE, nullptr, 0);
  cam->pMsg = FloatMsg;
}

void FloatUninit(CamMain_t* cam) {
  // Without this, CamFloatRunPendingReturn would later be handed a camera that has already been
  // shut down.
  if (g_pendingReturn == cam) g_pendingReturn = nullptr;
}
}  // namespace

const CamMainTypeDef_t CamFloatDef = {FloatInit, FloatUninit, nullptr};

// ---- operations ---------------------------------------------------------------------------------
void CamFloatFocusOnCar(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  if (!f || !CarOk(f->pLookAt)) return;
  const Vec3_t target = CarPos(f->pLookAt);
  Orient3_t a;
  CamToolTargetTrack(&cam->offset, &target, &a);
  // The roll command still works on a locked camera.
  a.vy = cam->angles.vy;
  CamMainSetAngle(cam, &a, CAMMAIN_ANGLES_ABSOLUTE);
}

void CamFloatFormatFreeLookText(char* out, u32 size) {
  // There are four prompts, so with more than three waypoints the text stays at the third.
  const u32 n = CamScriptNumWaypoints <= 3 ? CamScriptNumWaypoints : 3;
  std::snprintf(out, size, "Camera: Custom - Free Look  -  %s", kPrompts[n]);
}

void CamFloatSetFreeLookText() {
  // The longest text, with "Second Waypoint Set", takes 50 characters and the terminator, so it
  // fits.
  char text[64];
  CamFloatFormatFreeLookText(text, sizeof text);
  _Marketing_SetCameraText(text);
}

void CamFloatPauseWaypointPath(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  if (!f) return;
  if (f->paused) {
    f->paused = 0;
    // The camera may have been flown elsewhere during the pause, so the steps are recomputed from
    // its present position.
    if (f->pathMode == CAMFLOAT_PATH && f->waypoint < CamScriptNumWaypoints)
      CamScriptSetSpeed(cam, &CamScriptWaypoint[f->waypoint], &CamScriptOrientation[f->waypoint]);
  } else {
    f->paused = 1;
  }
}

s32 CamScriptCheckWrapAngle(s32 angle) {
  s32 a = angle & kMask24;
  // Picks the shorter way round: 0xC00000 becomes -0x400000, a quarter turn back. Exactly half a
  // turn stays positive, unlike in TurnDiff.
  return a > 0x800000 ? a - 0x1000000 : a;
}

void CamScriptCheckOrientWrap(Orient3_t* a) {
  a->vx = CamScriptCheckWrapAngle(a->vx);
  a->vy = CamScriptCheckWrapAngle(a->vy);
  a->vz = CamScriptCheckWrapAngle(a->vz);
}

void CamScriptSetSpeed(CamMain_t* cam, const Vec3_t* waypoint, const Orient3_t* angles) {
  CamFloat_t* f = Rec(cam);
  if (!f) return;
  // Points from the waypoint to the camera, which is why the steps below are negated.
  const Vec3_t d{cam->offset.vx - waypoint->vx, cam->offset.vy - waypoint->vy, cam->offset.vz - waypoint->vz};
  // Position and angles share this frame count so that they change together. Example: 50 units
  // away at speed 5 gives 10 frames, each with a tenth of the distance and of the turn.
  f32 frames = Vec3Magnitude(&d) / CamScriptSpeed;
  // Less than one step away (or on the waypoint): one frame gets there.
  if (!(frames >= 1.0f)) frames = 1.0f;
  f->posStep = Vec3_t{-d.vx / frames, -d.vy / frames, -d.vz / frames};
  Orient3_t diff{s32(u32(angles->vx) - u32(cam->angles.vx)), s32(u32(angles->vy) - u32(cam->angles.vy)),
                 s32(u32(angles->vz) - u32(cam->angles.vz))};
  CamScriptCheckOrientWrap(&diff);
  f->angStep = Orient3_t{s32(f32(diff.vx) / frames), s32(f32(diff.vy) / frames), s32(f32(diff.vz) / frames)};
}

// ---- orbit --------------------------------------------------------------------------------------
void CamMatrixInitFromChase(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  if (!f || !CarOk(f->pLookAt)) return;
  const Vec3_t car = CarPos(f->pLookAt);
  const f32 dx = cam->offset.vx - car.vx, dy = cam->offset.vy - car.vy;
  f->radius = std::sqrt(dx * dx + dy * dy);
  const f32 h = cam->offset.vz - car.vz;
  // A camera below the car orbits at the car's own height.
  f->height = h > 0.0f ? h : 0.0f;
  f->speed = CAMORBIT_SPEED;
  // Zero turns off the slowing in CamMatrixMove, so this orbit keeps a constant speed.
  f->slowDown = 0;
  f->slowAngle = 0;
  // One unit behind the start, so the orbit goes nearly all the way round. At the start the camera
  // is already within one step of the end, and state 2 keeps CamMatrixMove from stopping there.
  f->endAngle = f->angle - 1;
  f->orbitState = 2;
  f->pathMode = CAMFLOAT_ORBIT;
}

void CamMatrixInit(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  if (!f || !CarOk(f->pLookAt)) return;
  const PhysObj_t* o = f->pLookAt->pPhysObj;
  const Vec3_t car = CarPos(f->pLookAt);
  const Vec3_t d{cam->offset.vx - car.vx, cam->offset.vy - car.vy, 0.0f};
  f->radius = Vec3Magnitude(&d);
  const f32 h = cam->offset.vz - car.vz;
  f->height = h > 0.0f ? h : 0.0f;
  f->speed = CAMORBIT_SPEED;
  f->slowDown = CAMORBIT_SLOWDOWN;
  // Into the car's axes: the transpose of its orientation.
  const f64 t[9] = {o->vXAxis.vx, o->vXAxis.vy, o->vXAxis.vz, o->vYAxis.vx, o->vYAxis.vy,
                    o->vYAxis.vz, o->vZAxis.vx, o->vZAxis.vy, o->vZAxis.vz};
  // The rows of t are the car's axes, so the product gives the camera's direction in the car's
  // axes. Straight above the car the direction is zero and the angle falls back to a quarter turn.
  const DVec3_t local = DVec3Normalise(DVec3MulMat(t, DVec3From(d)));
  const f64 rad = DVec3Angle(local, DVec3_t{0.0, 1.0, 0.0});
  s32 a = s32(rad * kRadToUnits);
  // acos gives no side. Angles grow from the car's nose towards its left, matching the side vector
  // in CamMatrixMove, so a camera on the right gets a negative angle.
  if (local.x > 0.0) a = -a;
  f->angle = a;
  f->slowAngle = (a + 0x400000) & kMask24;
  // The orbit ends half a turn on, with the slowing point halfway. A camera straight behind starts
  // near 0x800000, passes the slowing point near 0xC00000 on the car's right and ends about 0, in
  // front.
  f->endAngle = (a + 0x800000) & kMask24;
  f->orbitState = 2;
  f->pathMode = CAMFLOAT_ORBIT;
}

void CamMatrixReInit(CamMain_t* cam) { CamMatrixInit(cam); }

void CamMatrixReInitFromChase(CamMain_t* cam) {
  // A state of 1 becomes 3, which CamMatrixStop leaves alone, so the orbit passes its end angle
  // and carries on with the same radius, height and speed.
  if (CamFloat_t* f = Rec(cam)) f->orbitState += 2;
}

void CamMatrixStop(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  if (!f) return;
  // State 0 just goes back to free flight, while state 1 also queues the camera for replacement.
  // Higher states do nothing here, so the orbit continues.
  if (f->orbitState == 0) {
    f->pathMode = CAMFLOAT_FREE;
  } else if (f->orbitState == 1) {
    f->pathMode = CAMFLOAT_FREE;
    g_pendingReturn = cam;
  }
}

u8 CamMatrixMove(CamMain_t* cam) {
  CamFloat_t* f = Rec(cam);
  if (!f) return 1;
  if (!CarOk(f->pLookAt)) {
    f->pathMode = CAMFLOAT_FREE;
    return 1;
  }
  if (f->slowDown && AbsDiff(f->angle, f->slowAngle) < f->speed) f->speed -= f->slowDown;
  // State 2 means the orbit has not yet got a full step away from its end angle. Once it has,
  // state 1 allows the next approach to count as the end.
  if (f->speed >= 0 && AbsDiff(f->angle, f->endAngle) >= f->speed && f->orbitState == 2) f->orbitState = 1;
  // The end is a window one step wide, because the angle advances in whole steps and could jump
  // over an exact match.
  if (f->speed < 0 || AbsDiff(f->angle, f->endAngle) < f->speed) {
    const u32 state = f->orbitState;
    CamMatrixStop(cam);
    if (state == 0 || state == 1) return 1;
  }
  f->angle = (f->angle + f->speed) & kMask24;
  f32 s, c;
  MathSinCos(f->angle, &s, &c);
  const PhysObj_t* o = f->pLookAt->pPhysObj;
  const Vec3_t fwd{o->vYAxis.vx, o->vYAxis.vy, o->vYAxis.vz};
  // The car's left, kept level so that its roll does not tilt the orbit. The forward axis keeps
  // its slope, so the camera rises and falls with the nose.
  Vec3_t side{-fwd.vy, fwd.vx, 0.0f};
  Vec3Normalize(&side, &side);
  const Vec3_t car = CarPos(f->pLookAt);
  const f32 r = f->radius;
  const Vec3_t off{side.vx * r * s + fwd.vx * r * c + car.vx, side.vy * r * s + fwd.vy * r * c + car.vy,
                   f->height + fwd.vz * r * c + car.vz};
  CamMainSetOffset(cam, &off);
  return 0;
}

u8 CamFloatRunPendingReturn() {
  CamMain_t* cam = g_pendingReturn;
  if (!cam) return 0;
  // Cleared before the call, so a finished orbit is handed over once and a request made during the
  // call is not lost.
  g_pendingReturn = nullptr;
  InputHandlerMatrixToChase(cam);
  return 1;
}

// Restores the shared state only. A camera still on a path notices the empty list at its next
// WaypointMove and goes free.
void CamFloatReset() {
  for (u32 i = 0; i < CAMSCRIPT_MAX_WAYPOINTS; ++i) {
    CamScriptWaypoint[i] = Vec3_t{0.0f, 0.0f, 0.0f};
    CamScriptOrientation[i] = Orient3_t{0, 0, 0};
  }
  CamScriptNumWaypoints = 0;
  CamScriptSpeed = 5.0f;
  ClearAccumulators();
  g_pendingReturn = nullptr;
}
