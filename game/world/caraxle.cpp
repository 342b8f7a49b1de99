// Axle force model of computer-driven cars: one force per axle that cancels
// the axle's sideways velocity within a tick, limited by a friction circle
// of the two tires' loads; the wheels simply roll at the car's speed.
#include "Source/Common/FlowMan/flowman.h"
#include "game/flow/gsflow.h"
#include "game/ai/ai.h"
#include "game/world/cardamage.h"
#include "game/world/cardyn.h"
#include "game/world/carphys_local.h"
#include "game/world/ptrackloc.h"

using namespace carphys;

namespace {
constexpr f32 kSteerPerInput = 0.349f;
constexpr f32 kWheelYawPerRad = -1398101.4f;
constexpr f32 kBrakeClamp = 4.7685194f;
constexpr f32 kSurfaceDrag = 0.00083333347f;
constexpr f32 kDrivePerAxle = 0.083333336f;
constexpr f32 kDriveForce = 0.0028570618f;
constexpr f32 kGearAccel = 0.0058823535f;  // 1/170
constexpr s32 kRaceGroup = 2;
constexpr int kStageGripBonus = 27;

bool GripBonusStage() {
  return flowManager.IsInitialized() && flowManager.IsGroupStarted(kRaceGroup) &&
         flowManager.GetActiveStage(kRaceGroup) == kStageGripBonus;
}
// The grip scales come from the database: a scale of 0 (or less) would
// divide to infinity, so such an axle takes no sideways force.
f32 GripDiv(f32 force, f32 scale) { return scale > 1e-6f ? force / scale : 0.0f; }
Lane3 OnSurface(Lane3 d, Lane3 n) { return L3Sub(d, L3Scale(n, L3Dot(d, n))); }
}  // namespace

void _CarPhysUpdateAITires(s32 carIndex, CarPhysics_t* S, CarDamage_t* damage, CarTire_t* t, PhysObj_t* b) {
  SurfaceTableT surfaces;
  SurfaceTableFill(&surfaces);
  _CarPhysUpdateAITires(carIndex, S, damage, t, b, surfaces, GripBonusStage());
}

bool _CarPhysGripBonusStage() { return GripBonusStage(); }

// The body's vectors and the tires' positions are read into locals first:
// the stores to tires and records below could otherwise alias them, and each
// would be read again after every store. The vectors are Lane3s: three
// floats each would not fit the registers.
void _CarPhysUpdateAITires(s32 carIndex, CarPhysics_t* S, CarDamage_t* damage, CarTire_t* t, PhysObj_t* b,
                           const SurfaceTableT& surfaces, bool gripBonus) {
  Car_t* car = &cars[carIndex];
  const VehiclePhysicsParameters_t& P = Params(car);
  const CarSetup_t* setup = car->pSetup;
  const f32 m = Mass(b);
  const s32 gear = S->cGear;
  const Lane3 bx = L3Load(b->vXAxis), by = L3Load(b->vYAxis), up = L3Load(b->vZAxis);
  // 3. Force points, first: the four tire positions need not be kept.
  const f32 h = b->vComOffset.vz - P.fAIForceHeightOffset;
  const Lane3 frontPt = L3Add(L3Scale(L3Add(L3Load(t[0].vPosition), L3Load(t[1].vPosition)), 0.5f), L3Scale(up, h));
  const Lane3 rearPt = L3Add(L3Scale(L3Add(L3Load(t[2].vPosition), L3Load(t[3].vPosition)), 0.5f), L3Scale(up, h));
  const f32 fwdSpeed = S->fSpeed;
  const f32 brake = S->fBrake;
  const f32 throttle = S->fThrottle;
  const f32 steering = S->fSteering;
  const f32 friction = setup->fFriction;

  // 1. Drive force and forward limit.
  f32 drive = 0.0f;
  if (gear > 0 && gear <= 5 && S->cShiftCountdown <= 0) {
    const f32 ratio = gear == 5 ? setup->fReverseRatio : setup->afGearRatios[gear - 1];
    drive = EngineTorque(car) * ratio * setup->fFinalDrive * kDriveForce;
  }
  const f32 forwardLimit = f32(P.uAIGearAccel[gear >= 0 && gear <= 5 ? gear : 0]) * kGearAccel;
  // 2. Factors.
  const f32 tireF = UpgradeFactor(setup->acUpgrades[1]);
  const f32 engineF = UpgradeFactor(setup->acUpgrades[0]);
  const f32 brakeMax = _CarPhys_fMaxAiLongForceG * m * 0.5f * kGravity;
  const f32 cond = Max(t[0].fCondition, P.fMinTireCondition);
  // 4. Tire grips.
  const s32 lineType = car->ai.pCurLine ? car->ai.pCurLine->loc.line.type : car->ai.iLineType;
  const f32 pitF = (AILineIsPitEntryLineType(lineType) || AILineIsPitExitLineType(lineType)) ? 1.25f : 1.0f;
  const f32 playerF = HasPlayerIndex(car) ? 1.1f : 1.0f;
  f32 g[4];
  u32 surf[4];
  for (int i = 0; i < 4; ++i) {
    surf[i] = t[i].uSurface;
    g[i] = t[i].fLoad * friction * playerF * surfaces.Grip(surf[i]) * pitF;
  }
  // 5. Skid levels of a local car.
  const bool local = HasPlayerIndex(car) && car->iRemote == 0;
  if (local)
    for (int i = 0; i < 4; ++i) t[i].fSkidLevel = 0.0f;
  // 6. Steering.
  const f32 delta = steering * kSteerPerInput;
  f32 sd, cd;
  SinCosRad(delta, &sd, &cd);
  auto bodyDir = [&](f32 x, f32 y) { return L3Add(L3Add(L3Scale(bx, x), L3Scale(by, y)), L3Scale(up, 0.0f)); };
  Lane3 headF = bodyDir(sd, cd);
  t[0].iRenderYaw = s32(delta * kWheelYawPerRad);
  t[1].iRenderYaw = (t[0].iRenderYaw + 0x800000) & 0xFFFFFF;
  // 7. Axle factors.
  const f32 frontScale = P.fAIFrontGripScale, rearScale = P.fAIRearGripScale;
  f32 fF = frontScale, fR = rearScale;
  if (gripBonus) {
    fF *= 1.2f;
    fR *= 1.2f;
  }
  if (S->uTractionLoss) fR = rearScale - f32(S->uTractionLoss) * P.fGripLossPerCount;
  if (S->uDraftLooseCount) fR = rearScale - f32(S->uDraftLooseCount) * P.fGripLossPerCount;
  // 8. Slide.
  const f32 vLat = L3Dot(bx, L3Load(b->vVelocity));
  f32 tau = 1.1f;
  if (S->uSlideMode == 2 && S->uSlideTicks > 0) {
    S->uSlideTicks = u8(S->uSlideTicks - 1);
    tau = 0.0f;
  }
  if (Abs(vLat) > tau && IsComputer(car)) {
    fF *= 0.4f;
    fR *= 0.4f;
  }
  // 9. Front force axis.
  Lane3 axisF = bodyDir(cd, -sd);
  if (((vLat > 0.1f && delta > 0.0f) || (vLat < -0.1f && delta < 0.0f)) && fwdSpeed > 0.0f && brake < 0.2f) {
    axisF = bodyDir(sd, -cd);
    fF *= 0.5f + 0.5f * (1.0f - Abs(steering));
  }
  // 10. Directions on a tilted car follow the surface.
  Lane3 axisR = bx, headR = by;
  const Lane3 n = L3Load(car->pTrackLoc->vGroundPlane);
  if (L3Dot(up, n) < 0.9f) {
    axisR = OnSurface(axisR, n);
    headR = OnSurface(headR, n);
    axisF = OnSurface(axisF, n);
    headF = OnSurface(headF, n);
  }
  const f32 brakeClamp = brake * kBrakeClamp;
  const f32 brakeBonus = P.fAIBrakeGripBonus, skidMax = P.fAISkidMax;
  ForceSum3 acc(b);

  // 11. Front axle.
  f32 G = (g[0] + g[1]) * fF * cond * tireF * 0.95f;
  if (!(G > 0.0f)) {
    t[0].fSkidIntensity = t[1].fSkidIntensity = 0.0f;
  } else {
    const Lane3 v = L3PointVelocity(b, frontPt);
    f32 fy = GripDiv(L3Dot(axisF, v) * (-m / 2.0f), frontScale);
    f32 fx = 0.0f, demand;
    if (brake > 0.01f) {
      fx = Clamp(L3Dot(headF, v) * (-m / 2.0f), -brakeClamp, brakeClamp);
      G *= 1.0f + brake * brakeBonus;
      demand = Sqrt(fy * fy + fx * fx);
    } else {
      demand = Abs(fy);
    }
    const f32 excess = demand - G;
    t[0].fSkidIntensity = excess;
    fy *= frontScale;
    if (excess > 0.0f) {
      const f32 k = G / demand;
      t[0].fSkidIntensity = t[1].fSkidIntensity = excess / 2.0f;
      fy *= k;
      fx *= k;
      if (local) t[0].fSkidLevel = t[1].fSkidLevel = Min(excess / 2.0f, skidMax) / skidMax;
    }
    Lane3 f = L3Scale(axisF, fy);
    if (fx != 0.0f) f = L3Add(f, L3Scale(headF, Clamp(fx, -brakeMax, brakeMax)));
    if (surf[0] != 0) f = L3Add(f, L3Scale(headF, -surfaces.Roll(surf[0]) * fwdSpeed * kSurfaceDrag));
    acc.Apply(frontPt, f);
  }

  // 12. Rear axle.
  G = (g[2] + g[3]) * fR * cond * tireF;
  if (!(G > 0.0f)) {
    t[2].fSkidIntensity = t[3].fSkidIntensity = 0.0f;
  } else {
    const Lane3 v = L3PointVelocity(b, rearPt);
    f32 fx = (throttle > 0.0f && S->fRpm != 0.0f) ? drive * engineF * kDrivePerAxle : 0.0f;
    fx -= setup->fRollResist * fwdSpeed * 4.0f * 0.00027777781f;
    if (surf[2] != 0) {
      const Lane3 drag = L3Scale(headR, -surfaces.Roll(surf[2]) * fwdSpeed * kSurfaceDrag);
      acc.Apply(rearPt, drag);
    }
    f32 fy = GripDiv(L3Dot(axisR, v) * (-m / 2.0f), rearScale);
    f32 fb = 0.0f, demand;
    if (brake > 0.01f) {
      fb = Clamp(L3Dot(headR, v) * (-m / 2.0f), -brakeClamp, brakeClamp);
      G *= 1.0f + brake * (1.0f - brakeBonus);
      demand = Sqrt(fy * fy + fx * fx);
    } else {
      demand = Abs(fy);
    }
    const f32 excess = demand - G;
    t[2].fSkidIntensity = excess;
    fy *= rearScale;
    fx += fb;
    if (excess > 0.0f) {
      const f32 k = G / demand;
      t[2].fSkidIntensity = t[3].fSkidIntensity = excess / 2.0f;
      fy *= k;
      fx *= k;
      if (local) t[2].fSkidLevel = t[3].fSkidLevel = Min(excess / 2.0f, skidMax) / skidMax;
    }
    fx = Clamp(fx, -brakeMax, forwardLimit);
    const Lane3 f = L3Add(L3Scale(axisR, fy), L3Scale(headR, fx));
    acc.Apply(rearPt, f);
  }
  acc.Store(b);

  // 13. Tire wear, with the given damage record standing in for the car's;
  // with wear off (the demo race) the call would only return.
  if (CarPhysIsWearEnabled()) {
    const s32 w = _CarPhys_iTireWearIdx & 3;
    CarDamage_t* own = car->pDamage;
    car->pDamage = damage;
    UpdateTireWear(car, &t[w], S, w, w >= 2 ? P.fRearWearScale : 1.0f);
    car->pDamage = own;
  }
  // 14. Wheels roll at the car's speed.
  for (int i = 0; i < 4; ++i) t[i].fWheelSpeed = fwdSpeed * 0.85711837f;
  // 15. Rest request.
  b->uRestRequest = (Abs(fwdSpeed) < 5.8666668f && S->fThrottle < 0.2f && g[0] > 0.0f && g[1] > 0.0f && g[2] > 0.0f &&
                     g[3] > 0.0f)
                        ? 2u
                        : 0u;
}
