// Aerodynamics (downforce and drag from setup, damage and draft), speed
// compensation of trailing human cars, and momentum changes over ticks.
#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/cardamage.h"
#include "game/world/cardyn.h"
#include "game/world/carphys_local.h"
#include "game/world/ptrack_query.h"

using namespace carphys;

namespace {
// Feet along the body's y axis. fAeroBalance slides the aero force between them: 0 puts it at the
// front axle, 1 at the rear, and 0.5 at about 0.75 ft.
constexpr f32 kFrontAxleY = 5.328958f;
constexpr f32 kRearAxleY = -3.8325f;
constexpr f32 kModMomMphToFtPerTick = 0.024450002f;
}  // namespace

// Scales a loss per damage point by the game's damage setting. Setting 0 makes damage cost no
// downforce or drag, and values outside 0..2 get the full rate.
f32 _CarPhysModifyDamagePenalty(f32 rate) {
  switch (GameGetDamageSetting()) {
    case 0: return rate * 0.0f;
    case 1: return rate * 0.25f;
    case 2: return rate * 0.3f;
    default: return rate * 1.0f;
  }
}

void _CarPhysUpdateAero(s32 count, u64 mask, f32 refFraction, s32 refPosition) {
  for (s32 i = 0; i < count; ++i) {
    if (!(mask >> i & 1)) continue;
    Car_t* car = &cars[i];
    PhysObj_t* b = car->pPhysObj;
    CarPhysics_t* S = car->pPhysics;
    // One car in four recomputes its force for a given counter value. The others apply the stored
    // one again at their present position.
    if ((i + _CarPhys_iIdx15Hz) % 4 == 3) {
      const f32 p = Length(b->vMomentum);
      // Below this momentum there is no direction for the drag, and the division by p further down
      // would blow up.
      if (p <= 1e-4f) {
        S->afAeroForce[0] = S->afAeroForce[1] = S->afAeroForce[2] = 0.0f;
        S->fAeroBalance = 0.5f;
      } else {
        const VehiclePhysicsParameters_t& P = Params(car);
        const CarSetup_t* s = car->pSetup;
        const CarDamage_t* D = car->pDamage;
        const f32 d1 = f32(D->uArea1), d2 = f32(D->uArea2), d = f32(D->uTotal);
        // The factor may turn negative, so a badly damaged end lifts. At the full rate that starts
        // above 222 points, and the floor stops it at -1.5.
        f32 F = s->fFrontAero * Max(1.0f - d1 * _CarPhysModifyDamagePenalty(0.0045f), -1.5f);
        f32 R = s->fRearAero * Max(1.0f - d2 * _CarPhysModifyDamagePenalty(0.0035f), -1.5f);
        const f32 M = s->fBodyAero * Max(1.0f - d * _CarPhysModifyDamagePenalty(0.0012f), -1.5f);
        const f32 ds = S->fDraftStrength, push = S->fDraftPushShare;
        // The draft takes downforce from both ends by share. With strength 1 and share 0.25 the
        // front keeps 0.4 and the rear 0.8.
        F *= 1.0f - (1.0f - push) * ds * 0.8f;
        R *= 1.0f - push * ds * 0.8f;
        const f32 dragTerm = (s->fFrontAero + s->fBodyAero + s->fRearAero) * s->fDragMult *
                             (1.0f + d * _CarPhysModifyDamagePenalty(0.0006f)) *
                             (1.0f - ds * (UpgradeFactor(s->acUpgrades[3]) * 100.0f) * 0.7f / 200.0f);
        // Summed before the shifts below, which therefore change the balance but not the amount of
        // downforce.
        const f32 downTerm = (F + M + R) * UpgradeFactor(s->acUpgrades[2]);
        // Raises both ends equally until neither is negative, which keeps the balance within 0..1.
        // For example F = -2, R = 3 becomes 0 and 5, and with M = 1 the balance is 5.5 / 6.
        const f32 a = Min(F, 0.0f);
        F -= a;
        R -= a;
        const f32 c = Min(R, 0.0f);
        F -= c;
        R -= c;
        const f32 m2 = Max(M, 1e-6f);
        S->fAeroBalance = (0.5f * m2 + R) / (F + m2 + R);
        const f32 v = S->fSpeedMag;
        const f32 down = v * v * downTerm * P.fDownforceCoef;
        f32 drag = v * v * dragTerm * P.fDragCoef;
        drag = UpdateSpeedComp(car, refFraction, refPosition, drag);
        const Vec4_t f = Add(Scale(b->vZAxis, -down), Scale(b->vMomentum, -drag / p));
        S->afAeroForce[0] = f.vx;
        S->afAeroForce[1] = f.vy;
        S->afAeroForce[2] = f.vz;
      }
    }
    const f32 y = kFrontAxleY + (kRearAxleY - kFrontAxleY) * S->fAeroBalance;
    const Lane3 at =
        L3Add(L3Add(L3Load(b->vPosition), L3Scale(L3Load(b->vYAxis), y)), L3Scale(L3Load(b->vZAxis), b->vComOffset.vz));
    ForceSum3 acc(b);
    acc.Apply(at, L3Set(S->afAeroForce[0], S->afAeroForce[1], S->afAeroForce[2]));
    acc.Store(b);
  }
}

// Returns the drag unchanged unless a human car runs behind the reference position by more than
// 165 ft and is not already closing the gap quickly. Then 32% of the drag remains.
f32 UpdateSpeedComp(Car_t* car, f32 refFraction, s32 refPosition, f32 drag) {
  if (GameGetNumPlayers() < 2 || refPosition == -1) return drag;
  const s32 raceType = RSGetRaceType();
  if (raceType == 0 || raceType == 1 || raceType == 2 || raceType == 4 || raceType == 6) return drag;
  if (!CarIsHuman(car) || RMOGetRacePosition(car->iCarIndex) <= refPosition || GameGetSpeedCompensation() == 0)
    return drag;
  const f32 gap = (refFraction - RMOGetAmtRaceCompleted(car->iCarIndex)) * PtkGetTrackLength();
  if (gap <= 165.0f) return drag;
  const Car_t* ref = AIGetReferenceCar();
  if (!ref) return drag;
  if ((car->pPhysics->fSpeed - ref->pPhysics->fSpeed) * 15.0f >= gap) return drag;
  car->pPhysics->uSpeedCompensated = 1;
  return drag * 0.32f;
}

// Starts a change from the car's present speed and replaces one still running. With zero ticks the
// update skips the car.
void CarModifyMomentum(Car_t* car, f32 targetMph, u32 ticks) {
  CarModMom_t* m = car->pModMom;
  m->fStartSpeed = car->pPhysics->fSpeedMag;
  m->fTargetSpeed = targetMph * kModMomMphToFtPerTick;
  m->uTotalTicks = ticks;
  m->uRemainingTicks = ticks;
}

void _CarModifyMomentumUpdate(u64 mask, s32 count, u32 ticks) {
  for (s32 i = 0; i < count && i < CAR_MAX; ++i) {
    if (!(mask >> i & 1)) continue;
    Car_t* car = &cars[i];
    CarModMom_t* m = car->pModMom;
    if (m->uRemainingTicks == 0) continue;
    // More ticks than remain end the change instead of wrapping the count.
    m->uRemainingTicks = ticks >= m->uRemainingTicks ? 0u : m->uRemainingTicks - ticks;
    // Runs from 10 down to 0 as the ticks run out. With 45 of 60 ticks left x is 7.5, halfway
    // between curve points 7 and 8.
    const f32 x = m->uTotalTicks ? f32(m->uRemainingTicks) / f32(m->uTotalTicks) * 10.0f : 0.0f;
    s32 k = s32(x);
    if (k > 9) k = 9;
    const f32 c = MomentumCurve(k) + (MomentumCurve(k + 1) - MomentumCurve(k)) * (x - f32(k));
    const f32 s = m->fTargetSpeed + (m->fStartSpeed - m->fTargetSpeed) * c;
    PhysObj_t* b = car->pPhysObj;
    const f32 speed = car->pPhysics->fSpeedMag;
    // Scaling by a speed ratio keeps the direction of travel. A car that is almost standing gets
    // zero momentum instead of a division by nearly zero.
    const f32 scale = Abs(speed) >= 0.001f ? s / speed : 0.0f;
    b->vMomentum = Scale(b->vMomentum, scale);
  }
}
