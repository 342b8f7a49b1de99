// Tire force model of player cars: per tire a slip angle and a slip ratio at
// the contact point, a combined-slip force through the normalised force and
// load-sensitivity curves, steering with speed reduction and slide following,
// stability control and the rear grip factors.
//
// [SECTION] Tables and look-up
// [SECTION] Steering and slip angle
// [SECTION] Player tires
// [SECTION] One tire
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/world/cardamage.h"
#include "game/world/cardyn.h"
#include "game/world/carphys_local.h"
#include "game/world/ptrackloc.h"

using namespace carphys;

// ---- [SECTION] Tables and look-up --------------------------------------------------------------------
const f32 _CarPhys_fNormalizedResultantForceTable[20] = {0.0f,  0.38f, 0.7f,  0.9f,  0.98f, 1.0f, 1.0f,
                                                         0.99f, 0.99f, 0.98f, 0.97f, 0.96f, 0.94f, 0.93f,
                                                         0.92f, 0.91f, 0.89f, 0.87f, 0.85f, 0.83f};
// Both 20-entry tables are read with a range of 18 steps: 9.0 in steps of 0.5 for the force table,
// 0.9 in steps of 0.05 for this one. The last entry is therefore just the upper neighbour for
// interpolation, and loads above 0.9 stay at about 0.612.
const f32 _CarPhys_fTireLoadSensitivityTable[20] = {1.165f, 1.159f, 1.152f, 1.143f, 1.13f,  1.116f, 1.098f,
                                                    1.083f, 1.063f, 1.018f, 0.987f, 0.956f, 0.924f, 0.892f,
                                                    0.831f, 0.772f, 0.72f,  0.666f, 0.612f, 0.555f};

// Interpolates linearly between entries spaced step apart. maxX / step must leave i + 1 inside the
// table. With the force table and x = 1.2, i is 2 and the result is 0.7 + 0.2 * 0.2 / 0.5 = 0.78.
f32 _CarPhysTableLookup(f32 x, const f32* table, f32 maxX, f32 step) {
  // Below the table (or NaN) reads its first entry rather than memory before it.
  if (!(x > 0.0f)) x = 0.0f;
  if (x > maxX) x = maxX;
  const s32 i = s32(x / step);
  return table[i] + (table[i + 1] - table[i]) * (x - f32(i) * step) / step;
}

// ---- [SECTION] Steering and slip angle ---------------------------------------------------------------
f32 _CarPhysComputeSlipAngleRadians(Car_t* car) {
  // The angle between velocity and the body's y axis has no sign, so _CarPhysComputeSteering adds
  // one from the sideways velocity.
  const PhysObj_t* b = car->pPhysObj;
  const Vec4_t v = Normalised(b->vVelocity);
  return ArcCos(Dot(v, b->vYAxis));
}

// Returns the front wheel angle in radians, about 20 degrees at full input. Above
// fSteerFullSpeedMph the angle shrinks with speed, unless the driver steers into a slide.
f32 _CarPhysComputeSteering(Car_t* car) {
  const VehiclePhysicsParameters_t& P = Params(car);
  const CarPhysics_t* S = car->pPhysics;
  const f32 s = S->fSteering;
  const f32 full = s * 0.349f;
  const f32 fullSpeed = P.fSteerFullSpeedMph * kMphToFtPerSec;
  if (S->fSpeed <= fullSpeed) return full;
  const f32 side = Dot(car->pPhysObj->vVelocity, car->pPhysObj->vXAxis);
  f32 alpha = 0.0f;
  // Only a slide towards the side being steered to sets alpha, signed like the input; otherwise it
  // stays 0 and the speed-reduced angle is used.
  if (side > 0.0f && s > 0.0f) alpha = _CarPhysComputeSlipAngleRadians(car);
  else if (side <= 0.0f && s < 0.0f) alpha = -_CarPhysComputeSlipAngleRadians(car);
  // k runs from 0 at the full-steering speed to 1 at 90 mph. With k = 0.5 and a high-speed scale
  // of 0.6, delta is 0.8 of full.
  const f32 k = Clamp((S->fSpeed - fullSpeed) / ((90.0f - P.fSteerFullSpeedMph) * kMphToFtPerSec), 0.0f, 1.0f);
  const f32 delta = full * (1.0f - k * (1.0f - P.fSteerHighSpeedScale));
  if (Abs(alpha) <= Abs(delta)) return delta;
  // The wheels may follow the slide past delta, but not past full lock: with full = 0.3 and delta
  // = 0.18, an alpha of 0.25 gives 0.25 and an alpha of 0.5 gives 0.3.
  return alpha <= 0.0f ? Max(full, alpha) : Min(full, alpha);
}

// Expects the slip ratio before its sign is applied. A tire carrying half the static load or less
// cannot trigger it, and each trigger restarts the countdown that the rear grip step and
// SetUserControls read.
void _CarPhysUpdateStabilityControl(Car_t* car, CarTire_t* tire, f32 slipRatio, f32 slipAngle) {
  const VehiclePhysicsParameters_t& P = Params(car);
  if (tire->fLoad > P.fStaticTireLoad * 0.5f && (slipRatio > P.fStabSlipRatio || slipAngle > P.fStabSlipAngle)) {
    car->pPhysics->uSlideTicks = P.uStabTicks;
    car->pPhysics->uSlideMode = 1;
  }
}

// ---- [SECTION] Player tires ------------------------------------------------------------------------------
void _CarPhysUpdatePlayerTires(Car_t* car) {
  const VehiclePhysicsParameters_t& P = Params(car);
  CarPhysics_t* S = car->pPhysics;
  PhysObj_t* b = car->pPhysObj;
  CarTire_t* t = car->pTires;
  // 1. Steering.
  const f32 delta = _CarPhysComputeSteering(car);
  t[0].iRenderYaw = s32(-delta * kRadToAngle);
  // Yaw wraps at 0x1000000, so 0x800000 turns the second front wheel by half a turn; the mask also
  // folds negative sums into range.
  t[1].iRenderYaw = (t[0].iRenderYaw + 0x800000) & 0xFFFFFF;
  f32 sd, cd;
  SinCosRad(delta, &sd, &cd);
  const Vec4_t headF = BodyDir(b, sd, cd, 0.0f);
  const Vec4_t headR = b->vYAxis;
  // 2. Rear grip.
  f32 gr = 1.0f;
  // The countdown is armed by the tire updates further down, so its grip change first acts on the
  // next call.
  if (S->uSlideTicks > 0) {
    S->uSlideTicks = u8(S->uSlideTicks - 1);
    if (S->uSlideMode == 1) gr = P.fStabGrip;
  }
  gr *= P.fPlayerRearGripScale;
  // fBrake can climb to 3.5 in SetUserControls, hence the clamp. A brake scale of 0.8 at half
  // brake gives a factor of 0.9.
  gr *= 1.0f + (P.fBrakeGripScale - 1.0f) * Clamp(S->fBrake, 0.0f, 1.0f);
  // These two counts replace the grip worked out so far instead of scaling it, and the second wins
  // when both are set. The steering-assist factor still multiplies the result.
  if (S->uTractionLoss) gr = P.fStabGrip - f32(S->uTractionLoss) * P.fGripLossPerCount;
  if (S->uDraftLooseCount) gr = P.fStabGrip - f32(S->uDraftLooseCount) * P.fGripLossPerCount;
  // 3. Steering-assist grip.
  f32 A = S->fSteerAssistGrip;
  // The assist grip persists between calls, creeping up to 1.3 while its conditions hold and back
  // down to 1.0 otherwise. It scales front and rear alike.
  if (Abs(S->fSteering) >= 0.95f && GameIsAutoBrakeEnabled(car->cPlayerIndex) && GameIsAutoBrakePermitted() &&
      S->fSpeedMag > P.fSteerAssistMph * kMphToFtPerTick)
    A = Min(A + P.fSteerAssistRise, 1.3f);
  else
    A = Max(A - P.fSteerAssistFall, 1.0f);
  S->fSteerAssistGrip = A;
  const f32 gf = A;
  gr *= A;
  // 4. Tire factors.
  const f32 tf = UpgradeFactor(car->pSetup->acUpgrades[1]);
  f32 factor[4];
  for (int i = 0; i < 4; ++i) {
    const f32 c = Max(t[i].fCondition, P.fMinTireCondition);
    const f32 q = i < 2 ? P.fFrontWearInfluence : P.fRearWearInfluence;
    // The influence q sets how much wear counts: q = 0 ignores it, q = 1 uses the condition
    // itself, and c = 0.8 with q = 0.5 gives 0.9.
    factor[i] = (c + (1.0f - c) * (1.0f - q)) * tf;
  }
  // 5. Forces.
  const u8 flats = car->pDamage->uTireFlags;
  _CarPhysUpdateTire(car, &headF, &t[0], gf * factor[0], flats & 1, 1);
  _CarPhysUpdateTire(car, &headF, &t[1], gf * factor[1], flats >> 1 & 1, 1);
  _CarPhysUpdateTire(car, &headR, &t[2], gr * factor[2], flats >> 2 & 1, 0);
  _CarPhysUpdateTire(car, &headR, &t[3], gr * factor[3], flats >> 3 & 1, 0);
  // 6. Wear, one tire per tick.
  const s32 w = _CarPhys_iTireWearIdx & 3;
  // UpdateCars advances the index once per update, so a given tire comes round every fourth one.
  UpdateTireWear(car, &t[w], S, w, w >= 2 ? P.fRearWearScale : 1.0f);
  // 7. Rest request.
  u32 rest = 0;
  // Asks for rest below 4 mph with little throttle, and only with load on all four tires, so a car
  // partly off the ground is not put to rest.
  if (Abs(S->fSpeed) < 5.8666668f && S->fThrottle < 0.2f && t[0].fLoad > 0.0f && t[1].fLoad > 0.0f &&
      t[2].fLoad > 0.0f && t[3].fLoad > 0.0f)
    rest = S->fBrake > 0.1f ? 6u : 2u;
  b->uRestRequest = rest;
}

// ---- [SECTION] One tire ----------------------------------------------------------------------------------------
void _CarPhysUpdateTire(Car_t* car, const Vec4_t* heading, CarTire_t* tire, f32 grip, u8 flat, u8 front) {
  const VehiclePhysicsParameters_t& P = Params(car);
  const CarPhysics_t* S = car->pPhysics;
  PhysObj_t* b = car->pPhysObj;
  const bool local = HasPlayerIndex(car) && car->iRemote == 0;
  // 1. No load, no force.
  if (!(tire->fLoad > 0.0f)) {
    // Clearing the stored forces also makes the low-speed filter start from zero when the tire
    // takes load again.
    tire->fLongForce = tire->fLatForce = tire->fSkidIntensity = 0.0f;
    if (local) tire->fSkidLevel = 0.0f;
    return;
  }
  const f32 load = tire->fLoad;
  // 2. Friction.
  f32 mu = car->pSetup->fFriction * grip * SurfaceGrip(tire->uSurface);
  // 3. Off the road.
  if (tire->uSurface == 6 || !RMOGetCarIsOnRoad(car->iCarIndex)) {
    if (tire->uSurface == 0) {
      const f32 g0 = SurfaceGrip(0);
      // Dividing by the paved grip swaps it for that of surface 6; with the built-in constants mu
      // falls to 0.75 of its value.
      if (g0 != 0.0f) mu *= SurfaceGrip(6) / g0;
    }
    const AILine_t* line = car->ai.pCurLine;
    // The line's speed is per second and fSpeedMag per tick, hence the division by 60. Above 85
    // percent of it, front tires lose wheel speed and rear tires lose grip.
    if (line && S->fSpeedMag > AILineGetOptimalSpeed(&line->loc) / 60.0f * 0.85f) {
      if (front) tire->fWheelSpeed *= 0.998f;
      else mu *= P.fOffLineGripScale;
    }
  }
  // 4. Tire frame on the track surface.
  const Vec4_t& gp = car->pTrackLoc->vGroundPlane;
  const Vec4_t n = V(gp.vx, gp.vy, gp.vz);
  // l points sideways and r forwards, both lying in the ground plane, so slip and forces follow
  // the slope instead of the body's tilt.
  const Vec4_t l = Normalised(Cross(*heading, n));
  const Vec4_t r = Normalised(Cross(n, l));
  // 5. Contact-point velocity.
  Vec4_t v;
  GetPositionalVelocity_Generic(b, &tire->vPosition, &v);
  // 6. Flat or bent wheel.
  Vec4_t D = V(0.0f, 0.0f, 0.0f);
  if (flat) {
    // The drag opposes the contact velocity and is added after the friction force, so the friction
    // limit does not cap it.
    D = Scale(v, -P.fWobbleDrag);
    mu *= P.fWobbleGripScale;
  } else if (tire->iWobble > 0) {
    // Turns the wobble into degrees and scales it. At k = 1 the grip loss equals a flat's, while
    // the drag is twice as large.
    const f32 k = f32(tire->iWobble) * 360.0f / 16777216.0f / kWobbleDragging;
    D = Scale(v, -2.0f * P.fWobbleDrag * k);
    mu *= 1.0f + k * (P.fWobbleGripScale - 1.0f);
  }
  // 7. Slip angle.
  const f32 u = Length(v) + 1e-6f;
  f32 cosT = Abs(Dot(r, v)) / u;
  f32 theta = ArcCos(cosT);
  // The angle is capped at 2 degrees when u equals the reference speed, growing in proportion up
  // to 70 degrees. This tames the unsteady direction of v near standstill and keeps the tangent
  // bounded.
  theta = Min(theta, Min(u / P.fSlipAngleSpeedRef * 0.0349066f, 1.2217309f));
  cosT = Max(cosT, 0.01f);
  // 8. Slip ratio.
  const f32 ground = Dot(b->vVelocity, r) * 60.0f;
  const f32 wheel = tire->fWheelSpeed * kWheelRadius;
  const f32 diff = wheel - ground;
  f32 sigma = Abs(diff) / (Abs(ground) + 1e-6f);
  // Without brake or throttle the slip cap is 500 times tighter, so a coasting tire makes almost
  // no longitudinal force.
  const f32 m = (S->fBrake > 0.0f || S->fThrottle > 0.0f) ? 0.05f : 0.0001f;
  sigma = Min(sigma, Max(u, Abs(wheel)) * m / P.fSlipAngleSpeedRef);
  // 9. Stability control.
  if (HasPlayerIndex(car) && GameGetStabilityControlType(car->cPlayerIndex) != 0 &&
      S->fSpeedMag > P.fTractionMinMph * kMphToFtPerTick)
    _CarPhysUpdateStabilityControl(car, tire, sigma, theta);
  // 10. Sign.
  if (diff < 0.0f) sigma = -sigma;
  // 11. Normalised slips.
  const f32 N = mu * load;
  const f32 tanT = TanRad(theta);
  f32 a = 0.0f, bb = 0.0f;
  // With no available friction both slips stay 0, which reads 0 from the force curve and avoids a
  // division by zero.
  if (N > 0.0f) {
    a = P.fCorneringStiffness * tanT / N;
    bb = P.fLongitudinalStiffness * sigma / N;
  }
  const f32 rho = Sqrt(a * a + bb * bb);
  // 12. Curves.
  const f32 Fhat = _CarPhysTableLookup(rho, _CarPhys_fNormalizedResultantForceTable, 9.0f, 0.5f);
  const f32 L = _CarPhysTableLookup(load, _CarPhys_fTireLoadSensitivityTable, 0.9f, 0.05f);
  // 13. Weight between lateral and longitudinal stiffness.
  f32 w = 1.0f;
  if (rho < 6.2831855f) {
    const f32 c = P.fCorneringStiffness / P.fLongitudinalStiffness;
    // The weight blends from the stiffness ratio c at rho = 0 to 1 at rho = 2 pi, meeting the
    // default without a jump.
    w = 0.5f * ((1.0f + c) - (1.0f - c) * CosRad(rho / 2.0f));
  }
  // 14. Combined forces.
  const f32 Fmax = load * L * Fhat * mu;
  // Dividing by d splits Fmax along the two slips, so the combined force stays within Fmax; the
  // small term covers zero slip.
  const f32 d = Sqrt(sigma * sigma + w * w * tanT * tanT) + 1e-6f;
  const f32 Flong = Fmax / d * sigma;
  const f32 Fcomb = Fmax / d * w * tanT;
  // 15. Pure lateral.
  const f32 Fpure = load * L * _CarPhysTableLookup(a, _CarPhys_fNormalizedResultantForceTable, 9.0f, 0.5f) * mu;
  // 16. Blend.
  f32 beta = Min(Abs(S->fSpeedMag) / (P.fLateralBlendMaxMph * kMphToFtPerTick), 1.0f) * 0.5f;
  if (S->fSpeedMag < P.fLateralBlendMinMph * kMphToFtPerTick) beta = Max(beta, Abs(S->fSteering));
  f32 Flat = Fpure + (Fcomb - Fpure) * beta;
  // Flat is a magnitude until here; the sign makes it push against the sideways motion.
  if (Dot(l, v) > 0.0f) Flat = -Flat;
  // 17. Low-speed filter.
  if (u * 60.0f < P.fForceFilterMph * kMphToFtPerSec) {
    // At low speed the stored forces move only an eighth of the way to the new ones per call,
    // which damps jitter from the noisy slips.
    tire->fLongForce += (Flong - tire->fLongForce) * 0.125f;
    tire->fLatForce += (Flat - tire->fLatForce) * 0.125f;
  } else {
    tire->fLongForce = Flong;
    tire->fLatForce = Flat;
  }
  // 18. Apply at the contact patch height.
  const Vec4_t f = Add(Add(Scale(r, tire->fLongForce), Scale(l, tire->fLatForce)), D);
  const Vec4_t at = Add(tire->vPosition, Scale(b->vZAxis, kWheelRadius));
  ApplyForce_Generic(b, &at, &f);
  // 19. Skid.
  const f32 e = Max(Abs(diff * _CarPhys_fSlippingAdj) - P.fSkidSlipDeadband, 0.0f);
  tire->fSkidIntensity = Min(P.fSkidScale * ((1.0f - cosT) * u + e), 16.0f);
  if (local) tire->fSkidLevel = tire->fSkidIntensity * 0.0625f;
}
