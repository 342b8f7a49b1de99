// Kinematic line motion: a car in motion model 1 is moved exactly along its
// current AI line at its commanded speed, with its physics state written to
// match (velocity, momentum, rpm, gear, wheel spin, steering display); and
// the fake engine rev the pit crew starts while a car stands in its stall.
#include <cmath>

#include "game/ai/aicore.h"
#include "game/render/pitcrew.h"
#include "game/race/racemonitor.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"

namespace {
// 2 pi divided by the 16777216 units of a full turn.
constexpr f32 kAngleToRad = 3.7450704e-7f;
constexpr f32 kPi = 3.14159265f;
constexpr f32 kTwoPi = 6.2831853f;

// Times are seconds since the rev began. fRpmB is the end value in the straight phases, but the
// size of the rise in the first one.
struct RevPhase_t {
  f32 fStart, fEnd, fRpmA, fRpmB;
};
// The phases join at 8000 rpm: the first rises from 2000 by 6000, the second holds and the third
// falls back. The last end time, 2.3, must match the length used in AICarSetFakeRPM.
constexpr RevPhase_t _AICar_aRevInfo[3] = {
    {0.0f, 0.8f, 2000.0f, 6000.0f},
    {0.8f, 1.8f, 8000.0f, 8000.0f},
    {1.8f, 2.3f, 8000.0f, 2000.0f},
};

// The type is checked before it is used to look up counts. Needing at least one segment keeps the
// count minus one in EndYaw from wrapping.
bool LineOk(const LineLocId_t& l) {
  return PTrack_pHdr && l.line.type >= 0 && l.line.type < s32(PTK_NUM_LINE_TYPES) &&
         l.line.index < PtkGetNumLines(l.line.type) && PtkGetNumLineSegs(l.line.type, l.line.index) > 0;
}

// Needs a location that passed LineOk; the segment and t passed in are replaced.
s32 EndYaw(const LineLocId_t& l) {
  LineLocId_t end = l;
  end.segment = u8(PtkGetNumLineSegs(l.line.type, l.line.index) - 1);
  end.t = 1.0f;
  return LineGetYaw(&end);
}

// The yaw rate and the angular momentum about z for a yaw change.
void SetYawRate(Car_t* car, s32 yaw, s32 prevYaw, u32 ticks) {
  PhysObj_t* b = car->pPhysObj;
  b->vAngVelocity = Vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
  b->vAngMomentum = Vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
  // Zero ticks count as one to avoid a division by zero. The rate is in radians per tick.
  const f32 rate = _AngVelFromAngDiff(yaw, prevYaw, f32(ticks ? ticks : 1));
  b->vAngVelocity.vz = rate;
  // An unknown body type uses entry 0, and a zero inverse inertia gives no angular momentum.
  const f32 inv = Physics_Constants[b->uType < PHYSOBJ_NUM_TYPES ? b->uType : 0].afInvInertia[2];
  b->vAngMomentum.vz = inv != 0.0f ? rate / inv : 0.0f;
}

// Pitch and roll are set to zero; just the yaw is kept.
void SetPose(Car_t* car, const Vec3_t& pos, s32 yaw) {
  const Orient3_t o{0, 0, yaw};
  PhysSetPositionAndOrientation(car->pPhysObj, &pos, &o);
}

// Both front wheels' steering angles; the right one is stored half a turn round.
void SetFrontWheels(Car_t* car, f32 steering) {
  if (!car->pTires) return;
  // Full steering of 1 turns the wheels by 35 degrees, with the opposite sign.
  const s32 left = s32(steering * -1631118.25f);
  car->pTires[0].iRenderYaw = left;
  car->pTires[1].iRenderYaw = left + MATH_ANGLE_HALFTURN;
}
}  // namespace

// Takes the short way round: from 359 to 1 degree the raw difference is -358, and adding a full
// turn gives +2. dt must not be zero.
f32 _AngVelFromAngDiff(s32 a, s32 b, f32 dt) {
  const f32 ra = f32(a & (MATH_ANGLE_ONETURN - 1)) * kAngleToRad;
  const f32 rb = f32(b & (MATH_ANGLE_ONETURN - 1)) * kAngleToRad;
  f32 d = ra - rb;
  if (d > kPi) d -= kTwoPi;
  else if (d < -kPi) d += kTwoPi;
  return d / dt;
}

// Writes the physics state that fits the target speed, along the car's current forward axis. Call
// it again after the pose changes, or the velocity keeps the old direction.
void AICarSetSpeed(Car_t* car) {
  PhysObj_t* b = car->pPhysObj;
  CarPhysics_t* ph = car->pPhysics;
  if (!b || !ph || !car->pSetup) return;
  const f32 v = car->ai.fTargetSpeed;
  const f32 mass = Physics_Constants[b->uType < PHYSOBJ_NUM_TYPES ? b->uType : 0].fMass;
  const Vec4_t& f = b->vYAxis;
  b->vVelocity = Vec4_t{f.vx * v / 60.0f, f.vy * v / 60.0f, f.vz * v / 60.0f, 0.0f};
  b->vMomentum = Vec4_t{f.vx * mass * v / 60.0f, f.vy * mass * v / 60.0f, f.vz * mass * v / 60.0f, 0.0f};
  ph->fSpeed = v;
  ph->fSpeedMag = v / 60.0f;
  const s32 gear = ph->cGear;
  // Gears 1 to 4 use the ratio table and 5 is reverse; another value leaves the ratio at 0, which
  // gives idle rpm.
  f32 ratio = 0.0f;
  if (gear >= 1 && gear <= 4) ratio = car->pSetup->afGearRatios[gear - 1];
  else if (gear == 5) ratio = car->pSetup->fReverseRatio;
  const f32 drive = ratio * car->pSetup->fFinalDrive;
  // At 200 ft/s and a total ratio of 5 this gives about 8185 rpm, enough to shift up from gears 1
  // to 3.
  f32 rpm = v * drive * 720.0f * 0.011367885f;
  if (rpm < 2000.0f) rpm = 2000.0f;
  if (rpm > 9999.0f) rpm = 9999.0f;
  ph->fRpm = rpm;
  b->vAngVelocity.vx = b->vAngVelocity.vy = 0.0f;
  b->vAngMomentum.vx = b->vAngMomentum.vy = 0.0f;
  // Moves at most one gear per call, and the rpm stored above still belongs to the old gear. The
  // gap between 3700 and 7750 keeps the gear from hunting; reverse is left alone.
  s8 next = ph->cGear;
  if (rpm > 7750.0f && next <= 3) ++next;
  else if (next > 1 && next != 5 && rpm < 3700.0f) --next;
  ph->cGear = next;
  if (car->pInput) car->pInput->iGear = next;
  // In neutral (no ratio) the wheels are not driven by the engine.
  const f32 spin = drive != 0.0f ? rpm / drive * 0.10472f : 0.0f;
  if (car->pTires)
    for (s32 w = 0; w < 4; ++w) car->pTires[w].fWheelSpeed = spin;
}

void AICarSetFakeRPM(Car_t* car) {
  const f32 end = car->fFakeRevEndTime;
  if (end <= 0.0f || !car->pPhysics) return;
  const f32 now = f32(gameData.uTime) * 0.001f;
  // Time since the rev began, worked back from its end: with an end at 12.3 s and now at 10.8 s, e
  // is 0.8.
  f32 e = 2.3f - (end - now);
  if (e > 2.3f) {
    PitActionStopFakeEngineRev(car);
    CarTurnOffFakeTireSmoke(car);
    return;
  }
  if (e < 0.0f) e = 0.0f;
  f32 rpm = 0.0f;
  for (s32 k = 0; k < 3; ++k) {
    const RevPhase_t& ph = _AICar_aRevInfo[k];
    // Both ends are inclusive and the first match wins, so 0.8 belongs to the first phase.
    if (ph.fStart <= e && e <= ph.fEnd) {
      if (k == 0) {
        const f32 x = std::fmin(std::fmax(e, ph.fStart), ph.fEnd);
        // Maps the phase to -90 to 90 degrees for a smooth start and finish. At 0.4 s the angle is
        // 0 and the rpm 5000.
        const f32 deg = (x - ph.fStart) * 180.0f / (ph.fEnd - ph.fStart) - 90.0f;
        rpm = ph.fRpmA + ph.fRpmB * 0.5f * (MathSin(s32(deg * 46603.38f)) + 1.0f);
      } else {
        rpm = ph.fRpmA + (ph.fRpmB - ph.fRpmA) * (e - ph.fStart) / (ph.fEnd - ph.fStart);
      }
      break;
    }
  }
  // The rev can raise the rpm but not pull it under the driven value, up to the 8000 cap. It
  // therefore has to run after AICarSetSpeed, which overwrites fRpm.
  car->pPhysics->fRpm = std::fmin(8000.0f, std::fmax(car->pPhysics->fRpm, rpm));
}

void AICarDoSplineMotion(Car_t* car, u32 ticks) {
  AICarData_t* d = AICarGetData(car);
  if (!d || !car->pPhysObj || !car->pPhysics || !car->ai.pCurLine || !LineOk(car->ai.pCurLine->loc)) return;
  PhysObj_t* b = car->pPhysObj;
  const s32 i = car->iCarIndex;
  // Read before the pose is rewritten, as the yaw rate and steering are worked out from the
  // change.
  const s32 prevYaw = b->oAngles.vz;
  const s32 state = RMOGetCarState(i);
  if (state != AI_STATE_PITWAIT && car->ai.pRefLine && LineOk(car->ai.pRefLine->loc))
    RMOSetLapPctComplete(i, PtkGetLapPos(car->ai.pRefLine->loc.segment, car->ai.pRefLine->loc.t));
  LineLocId_t& loc = car->ai.pCurLine->loc;

  if (AILineIsCarAtEndOfLine(car)) {
    // A car with no stop to make goes back to normal motion at the line's end; a pitting or
    // waiting one is pinned to the last point at speed 0.
    if (!d->bPitting && state != AI_STATE_PITWAIT) {
      CarTurnOffFakeTireSmoke(car);
      car->ai.iMotionModel = 0;
    } else {
      const s32 yaw = EndYaw(loc);
      SetPose(car, *PtkGetLastCV(loc.line.type, loc.line.index), yaw);
      SetYawRate(car, yaw, prevYaw, ticks);
      SetFrontWheels(car, 0.0f);
      car->ai.fTargetSpeed = 0.0f;
    }
  } else {
    AICarSetSpeed(car);
    if (car->pPhysics->fSpeed > 0.0f) {
      // Saved now because the offset is overwritten further down.
      const f32 offset0 = car->ai.pCurLine->fOffset;
      f32 moved = 0.0f;
      // Speed is per second and the step is one sixtieth of it, so 120 ft/s moves the car 2 ft.
      LineTravel(&loc, car->pPhysics->fSpeed / 60.0f, &loc, &moved);
      Vec3_t p;
      LineGetPos(&loc, &p);
      LineLocId_t ahead, back;
      f32 a = 0.0f, bk = 0.0f;
      // Measures how much line is left, up to 8.1 ft. The heading is the chord from that far
      // behind the car, so it shortens near the end; under 0.01 ft the end yaw is used instead.
      LineTravel(&loc, 8.1f, &ahead, &a);
      s32 yaw;
      if (a >= 0.01f) {
        LineTravel(&loc, -a, &back, &bk);
        Vec3_t pb;
        LineGetPos(&back, &pb);
        // The arctangent counts from the x axis while yaw 0 faces along y, hence the quarter turn.
        yaw = MathArcTan2(p.vy - pb.vy, p.vx - pb.vx) - MATH_ANGLE_QUARTERTURN;
      } else {
        yaw = EndYaw(loc);
      }
      SetYawRate(car, yaw, prevYaw, ticks);
      // Before the stop is done the car turns just a quarter of the way per update, so 8 degrees
      // becomes 2. The yaw rate is set again to match the smaller turn.
      if (d->bPitting == 1 && d->bPitStopDone == 0) {
        yaw = MathRLerp(prevYaw, yaw, 0.25f);
        SetYawRate(car, yaw, prevYaw, ticks);
      }
      // Drift back onto the line at 3 ft/s when close to it.
      f32 off = 0.0f;
      // Near the line's end, or 6.25 ft or more away, the offset drops to 0 and the car snaps onto
      // the line. Otherwise 0.12 shrinks to 0.07, 0.02 and then 0.
      if (PtkGetLengthToEnd(loc.line.type, loc.line.index, loc.segment, loc.t) > 16.2f && std::fabs(offset0) < 6.25f) {
        off = offset0;
        if (off > 0.0f) off = std::fmax(0.0f, off - 0.05f);
        else if (off < 0.0f) off = std::fmin(0.0f, off + 0.05f);
      }
      Vec2_t fwd{}, side{};
      s32 lineYaw = 0;
      LineGetYawAndVectors(&loc, &lineYaw, &fwd, &side);
      // The offset is applied at right angles to the line: with forward along y, a positive value
      // moves the car toward positive x.
      const Vec3_t pos{p.vx + fwd.vy * off, p.vy - fwd.vx * off, p.vz};
      SetPose(car, pos, yaw);
      car->ai.pCurLine->fOffset = off;
      // The yaw change in degrees times 5. Changes up to 0.2 degrees show no steering, 1 degree
      // gives half and 2 degrees or more give full lock; the sign is found separately.
      const f32 x = f32(MathAngleDiff(yaw, prevYaw)) * 2.1457672e-05f * 5.0f;
      f32 steer = 0.0f;
      if (x > 1.0f) {
        f32 sx = ((prevYaw - yaw) & (MATH_ANGLE_ONETURN - 1)) > MATH_ANGLE_HALFTURN ? -x : x;
        if (sx > 10.0f) sx = 10.0f;
        if (sx < -10.0f) sx = -10.0f;
        steer = sx / 10.0f;
      }
      car->pPhysics->fSteering = steer;
      SetFrontWheels(car, steer);
    }
  }
  CarPhysPutOnGroundAndSetPhysData(car, car->ai.fTargetSpeed);
  // Repeated because the pose, and at a stop the target speed, may have changed since the first
  // call.
  AICarSetSpeed(car);
  AICarSetFakeRPM(car);
  const Vec4_t here = b->vPosition;
  // Matches the line location to the final position, which is where the next update starts.
  AILineCalcNearestPoint(i, AI_LINE_NONE, 0, car->ai.pCurLine, &here);
}
