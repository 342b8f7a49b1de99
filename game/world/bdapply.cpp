// Collision damage: a contact's zone and targets, the failures a heavy hit
// can cause, torn-off panels, and paint marks and scrapes.
//
// Every random draw is taken even where it cannot change the outcome: the
// stream is the race's own, and skipping one would change the race.
#include <cmath>

#include "game/flow/gamemanager.h"
#include "game/race/gauges.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/render/damageconfig.h"
#include "game/time/gamerand.h"
#include "game/world/bodydamage_local.h"
#include "game/world/carphys.h"
#include "game/world/ptrackloc.h"

using namespace bd;

namespace {
// A zone counts as broken six steps before the broken level itself, so a panel can come loose on a
// hit that leaves the level at heavy.
constexpr u8 kBreakAt = BD_BROKEN_THRESHOLD - 6;  // 122
// With damage setting 0, a local human's car calls for limited repairs once an area passes this
// sum, or its total passes the next one.
constexpr u32 kCosmeticArea = BD_COSMETIC_THRESHOLD * 4;    // 176
constexpr u32 kCosmeticTotal = BD_COSMETIC_THRESHOLD * 10;  // 440

// Least add a zone or target takes at its level (level 3 takes nothing).
s32 MinimumAdd(s32 level) { return level == 0 ? 1 : (level == 1 ? 6 : 25); }
// The sum is made in s32 so that it cannot wrap a u8 before the cap is applied.
u8 AddCapped(u8 v, s32 add) {
  const s32 r = s32(v) + add;
  return u8(r > kFullDamage ? kFullDamage : r);
}
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Damage multiplier from 0 to 2: an upgrade value of 50 gives 1.5, -100 gives 0 and no damage at
// all. A car without a setup gets 1.
f32 Strength(const Car_t* car) {
  s32 u = car->pSetup ? car->pSetup->acUpgrades[7] : 0;
  if (u < -100) u = -100;
  if (u > 100) u = 100;
  return f32(u + 100) / 100.0f;
}
bool Replay() { return RSRaceStageIsReplay() != 0; }
bool AiCar(const Car_t* car) { return !Human(car); }
s32 Setting() { return GameGetDamageSetting(); }
u8 State(const Car_t* car, s32 zone) { return u8(car->pBodyDamage->aiZoneState[zone]); }
void LimitedRepairs(Car_t* car) { RaceLogicHandleLimitedRepairs(car); }

// A negative dot product means the car's up axis points more than 90 degrees away from the ground
// normal. A car without physics or track location counts as upright.
bool OnRoof(const Car_t* car) {
  if (!car->pPhysObj || !car->pTrackLoc) return false;
  const Vec4_t& z = car->pPhysObj->vZAxis;
  const Vec4_t& n = car->pTrackLoc->vGroundPlane;
  return z.vx * n.vx + z.vy * n.vy + z.vz * n.vz < 0.0f;
}

// The first palette record of the pair whose y range holds y, or -1.
s32 RecordFor(f32 y, s32 a, s32 b) {
  // Bounds are inclusive and a is tried first, so it wins where the two ranges meet.
  for (s32 r : {a, b})
    if (y <= kPalette[r].yUpper && y >= kPalette[r].yLower) return r;
  return -1;
}
// The record is not checked, so callers must rule out -1 first. The effect flag set here is what
// BDTurnOffPaletteEffect needs to find before it clears the paint.
void Paint(Car_t* car, s32 record, f32 amount) {
  const PaletteRecord& p = kPalette[record];
  LLCarPDmgApplyPaletteDamage(car->iCarIndex, s32(p.first), s32(p.last), amount, 0);
  car->pBodyDamage->aPaletteEffects[p.effect] = 1;
}
}  // namespace

// ---- [SECTION] Zone and target damage ---------------------------------------------------------
u8 bd::_BDSetZoneTargetDamage(Car_t* car, s32 zone, const Vec4_t* point, s32 kind, f32 m) {
  // Adds the hit to the zone, then spreads it over the zone's targets unless the zone breaks.
  // Returns 1 when the caller must refresh the blend model.
  CarBodyDamage_t* b = car->pBodyDamage;
  const f32 k = Strength(car);
  const f32 full = kind == 2 ? 900.0f : (kind == 1 ? 500.0f : 450.0f);
  // The hit as a share of the full magnitude for its kind, in 128ths. For kind 0, magnitude 225
  // and strength 1, f is 0.5 and a is 64.
  f32 f = Clamp(m, 0.0f, full) / full * k;
  const s32 a = s32(f * 128.0f);
  const s32 level = BDDamageLevel(b->aZone[zone]);
  // Worn zones ignore small hits: an add of 5 counts at level 0 but is dropped at level 1. Passing
  // this test also means m is above zero, which the division by m below relies on.
  if (level == BD_LEVEL_BROKEN || a < MinimumAdd(level)) return 0;
  b->aZone[zone] = AddCapped(b->aZone[zone], a);
  // The factor is 1/128, so a zone value of 64 reaches the physics as 0.5.
  SetPhysicsDamage(car, zone, f32(b->aZone[zone]) * 0.0078125f);
  // Zones 3 and 10 never break here; they go on to their targets however high they climb.
  if (b->aZone[zone] >= kBreakAt && zone != 3 && zone != 10) {
    if (zone == 9) {
      // The detached bit makes this happen once. Later hits on a full zone 9 return without
      // touching the targets.
      if (CarAnimCarHasHIDPs(car) && !(b->uDetachedZones & (1u << 9))) {
        BDSetCarZoneHIDPDetached(car, 9);
        s32 part = 22;
        if (ValidMapZoneToPartType(&part, 9, Model(car))) BDGenerateFlyingPart(car, u8(part), 9);
        BDRebuildCarParts(car);
      }
      return 0;
    }
    // Model 8 does not break its panels here, so its zones carry on to the target loop.
    if (Model(car) != 8) {
      b->aiZoneState[zone] = 1;
      BDForceBlendTargetsForIDP(car, zone);
      return 0;
    }
  }
  // Human cars refresh after every hit that gets this far; an AI car only when some target gains
  // 20 or more, which saves rebuilding its model for small knocks.
  u8 changed = Human(car) ? 1 : 0;
  const DamageZone_t* rec = DamageConfigC::GetZone(car, u8(zone));
  u32 shape = car->pSetup ? car->pSetup->uShapeIndex : 0;
  if (shape > 3) shape = 0;
  bool raised3 = false, raised9 = false;
  // The table's own count is also held to the array size.
  for (s32 i = 0; i < rec->uNumTargets && i < DC_ZONE_TARGETS; ++i) {
    const u8 t = rec->auTargets[i];
    if (t >= DC_NUM_TARGETS) continue;
    const DamageTarget_t* T = DamageConfigC::GetTarget(car, t);
    const f32 dx = point->vx - T->afCentre[0], dy = point->vy - T->afCentre[1], dz = point->vz - T->afCentre[2];
    const f32 d = sqrtf(dx * dx + dy * dy + dz * dz);
    // Reach narrows towards two radii as the hit gets harder, but 7 is its floor, not its ceiling:
    // radius 1 at magnitude 100 gives 3 and becomes 7, while radius 3 gives 9 and stays.
    f32 reach = T->fRadius * (100.0f / m + 2.0f);
    if (!(reach > 7.0f)) reach = 7.0f;
    if (d > reach) continue;
    // Strength drops 7.5 percent per unit of distance: magnitude 200 at distance 2 leaves 170. Far
    // enough out it turns negative, and the clamps below make that zero.
    const f32 v = m * (1.0f - 0.075f * d);
    f32 n;
    // Each kind has its own scale. The same 170 gives about 0.73 for kind 2, 0.05 for kind 1 and
    // 0.425 for the rest.
    if (kind == 2) n = (Clamp(v, 10.0f, 230.0f) - 10.0f) / 220.0f;
    else if (kind == 1) n = Clamp(v, 0.0f, 3500.0f) / 3500.0f;
    else n = Clamp(v, 0.0f, 400.0f) / 400.0f;
    const f32 x = n * k * T->afShapeWeight[shape];
    const s32 add = s32(x * 128.0f);
    const s32 tl = BDDamageLevel(b->aTarget[t]);
    if (tl == BD_LEVEL_BROKEN || add < MinimumAdd(tl)) continue;
    // Every target that takes damage shrinks f to 35 percent, so the later zone 9 or zone 3 is
    // first raised, the less it gets: from 0.5 the first target passes on 22, the second 7.
    f = Clamp(f * 0.35f, 0.0f, 1.0f);
    const s32 side = s32(f * 128.0f);
    // Several targets may ask for zone 9 or zone 3, but each zone is raised at most once per hit.
    if (T->uAddsZone9 && !raised9) {
      b->aZone[9] = AddCapped(b->aZone[9], side);
      raised9 = true;
    }
    if (T->uAddsZone3 && !raised3) {
      b->aZone[3] = AddCapped(b->aZone[3], side);
      raised3 = true;
    }
    // The underside takes one and a half times the target's share: x of 0.25 adds 32 to the target
    // and 48 here. A negative index means the target has none.
    if (T->cUnderside >= 0 && T->cUnderside < 12)
      b->aUnderside[T->cUnderside] = AddCapped(b->aUnderside[T->cUnderside], s32(x * 192.0f));
    if (AiCar(car) && add > 19) changed = 1;
    b->aTarget[t] = AddCapped(b->aTarget[t], add);
  }
  return changed;
}

// ---- [SECTION] Failures of a heavy hit -------------------------------------------------------------
void bd::_BDHandleFrontEndDamage(Car_t* car, s32 zone) {
  // Called when a hit first takes a zone to level 2 or beyond. At most one of radiator and engine
  // fails per call.
  if (zone != 0 && zone != 7 && zone != 8 && zone != 9) return;
  CarBodyDamage_t* b = car->pBodyDamage;
  if (b->aZone[zone] <= 25 || Replay()) return;
  const bool allowed = Setting() != 0 || AiCar(car);
  if (b->aZone[zone] < 115) {
    // The draw comes before the other conditions, so the number taken does not depend on the
    // radiator's state. A miss goes on to the engine draw.
    const f32 r = PosRandF();
    if (r < 0.2f && car->pDamage->fRadiator == 1.0f && allowed) {
      BDBlowUpRadiator(car);
      return;
    }
  }
  const f32 r = PosRandF();
  if (r < 0.25f && car->pDamage->fEngine >= 0.2f && allowed) {
    // A local human's engine only burns; other cars take one more draw to choose between blowing
    // up and burning.
    if (LocalHuman(car)) {
      BDBurnEngine(car);
      if (Setting() != 2) LimitedRepairs(car);
    } else if (PosRandF() >= 0.5f) {
      BDBlowUpEngine(car);
    } else {
      BDBurnEngine(car);
    }
    return;
  }
  if (LocalHuman(car) && Setting() == 0 && car->pDamage->uArea1 > kCosmeticArea) LimitedRepairs(car);
  if ((zone == 0 || zone == 7) && Model(car) == 8) {
    const f32 w = PosRandF();
    if (w < 0.2f && !Replay()) {
      // Adding a half before truncation rounds to the nearest whole degree, from 1 to 5.
      const s32 degrees = s32(RangeRandF(1.0f, 5.0f) + 0.5f);
      _BDTireWobble(car, BDConvQPanelToTireZone(zone), degrees);
    }
  }
}

u8 bd::_BDHandleRearEndDamage(Car_t* car, s32 zone, s32 oldLevel) {
  // Returns 1 only when the fuel cell blows, a 40 percent chance.
  if (zone < 2 || zone > 5) return 0;
  const f32 r = PosRandF();
  if (r < 0.4f && car->pDamage->uFuelCell != 0 && oldLevel != 2 && (Setting() != 0 || AiCar(car))) {
    BDBlowUpFuelCell(car, Replay() ? 0 : 1);
    if (Setting() != 2 && LocalHuman(car) && !Replay()) LimitedRepairs(car);
    return 1;
  }
  if (LocalHuman(car) && Setting() == 0 && car->pDamage->uArea2 > kCosmeticArea) LimitedRepairs(car);
  return 0;
}

// Runs on every rise in level. Hanging parts get the first chance at the contact; only a broken
// zone with no such part there loses its panel.
u8 bd::_BDHandleHeavyDamage(Car_t* car, s32 zone, const Vec4_t* point, s32 newLevel) {
  const Vec3_t at{point->vx, point->vy, point->vz};
  if (newLevel == BD_LEVEL_HEAVY) {
    (void)Rand32(1000);
    // Returning 0 is enough, because activating a part refreshes the blend model itself.
    BDHandleHIDPStateChangesByColPt(car, &at);
    return 0;
  }
  if (newLevel == BD_LEVEL_BROKEN) {
    if (!BDHandleHIDPStateChangesByColPt(car, &at) && zone != 9) return _BDApplyIDPDamage(car, zone);
    return 0;
  }
  if (newLevel == BD_LEVEL_LIGHT && LocalHuman(car) && Setting() == 0 && car->pDamage->uTotal > kCosmeticTotal)
    LimitedRepairs(car);
  return 0;
}

// ---- [SECTION] Broken panels ----------------------------------------------------------------------
u8 bd::_BDApplyIDPGrillDamage(Car_t* car, u8 withTarget) {
  // Flying parts are not generated in a replay, so the zone is set to full here as well.
  // withTarget is 0 when the grille goes along with a quarter panel, which leaves target 9 alone.
  CarBodyDamage_t* b = car->pBodyDamage;
  if (b->aiZoneState[8] != 2) {
    BDGenerateFlyingPart(car, 0, 8);
    b->aUnderside[3] = 44;
    b->aZone[8] = kFullDamage;
  }
  if (withTarget && b->aTarget[9] < BD_HEAVY_THRESHOLD) {
    b->aTarget[9] = 30;
    return 1;
  }
  return 0;
}

void bd::_BDApplyIDPDetachQuarterPanel(Car_t* car, s32 zone) {
  const u8 part = zone == 0 ? 2 : 1;
  if (State(car, zone) != 2) BDGenerateFlyingPart(car, part, zone);
  // With the grille already off, or in a replay, no draw is taken.
  if (State(car, 8) == 2 || Replay()) return;
  if (PosRandF() <= 0.5f) _BDApplyIDPGrillDamage(car, 0);
}

u8 bd::_BDApplyIDPQuarterPanelDamage(Car_t* car, s32 zone) {
  CarBodyDamage_t* b = car->pBodyDamage;
  // Zone 0 works on targets 8 and 16 and side zone 1; zone 7 on their opposites 5, 11 and 6.
  const s32 first = zone == 0 ? 8 : 5, second = zone == 0 ? 16 : 11, side = zone == 0 ? 1 : 6;
  u8 changed = 0;
  if (b->aTarget[first] < BD_HEAVY_THRESHOLD) {
    b->aTarget[first] = 30;
    changed = 1;
  }
  if (b->aTarget[second] < BD_HEAVY_THRESHOLD) {
    b->aTarget[second] = 30;
    b->aZone[side] = 76;
    changed = 1;
  }
  return changed;
}

u8 bd::_BDApplyIDPDamage(Car_t* car, s32 zone) {
  const bool model8 = Model(car) == 8;
  u8 changed = 0;
  if (zone == 8) {
    // Leaves before the rebuild below, since nothing has changed.
    if (model8) return 0;
    changed = _BDApplyIDPGrillDamage(car, 1);
  } else if (zone == 0 || zone == 7) {
    const s32 tire = BDConvQPanelToTireZone(zone);
    if (!model8) {
      _BDApplyIDPDetachQuarterPanel(car, zone);
      if (Setting() != 0) {
        (void)PosRandF();
        if (!Replay()) BDBlowTire(car, tire);
      }
    } else {
      (void)PosRandF();
      if (!Replay()) {
        const s32 d1 = s32(RangeRandF(5.0f, 11.0f) + 0.5f);
        // A first draw that rounds to 11 is used as it is, without a second. Any lower value is
        // thrown away and drawn again: 7 then 9 wobbles by 9.
        const s32 w = d1 > 10 ? 11 : s32(RangeRandF(5.0f, 11.0f) + 0.5f);
        _BDTireWobble(car, tire, w);
      }
    }
    changed = _BDApplyIDPQuarterPanelDamage(car, zone);
  } else if (zone == 2 || zone == 5) {
    if (Setting() != 0) {
      (void)PosRandF();
      if (!Replay()) BDBlowTire(car, BDConvQPanelToTireZone(zone));
    }
  }
  // Once both quarter panels and the grille are gone, zone 9 goes too, unless a hanging part
  // covers it.
  if (!model8 && State(car, 0) == 2 && State(car, 7) == 2 && State(car, 8) == 2 && State(car, 9) != 2 &&
      !CarAnimGetHIDPFromBDZone(car, 9)) {
    BDGenerateFlyingPart(car, 3, 9);
    car->pBodyDamage->aiZoneState[9] = 2;
  }
  // Must follow all the state changes above, so that the parts are rebuilt from the final states.
  BDRebuildCarParts(car);
  return changed;
}

// ---- [SECTION] The contact ----------------------------------------------------------------------------
void BDApplyGeneralDamage(Car_t* car, const Vec4_t* point, s32 kind, f32 magnitude) {
  if (!car || !point || !car->pBodyDamage || !car->pDamage || !car->pInfo) return;
  if (Remote(car) || car->pInfo->iCarType == CAR_TYPE_PACE || !BDIsStockModel(car)) return;
  if (RMOGetCarIsInPits(car->iCarIndex)) return;
  // Has to come before the old level is read, or the comparison below would use damage that the
  // reset replaces.
  if (car->pBodyDamage->uRepairMorph) BDForceDamageReset(car);
  const s32 zone = BDGetZoneHit(point);
  const s32 oldLevel = BDGetZoneDamageLevel(car, zone);
  u8 changed = _BDSetZoneTargetDamage(car, zone, point, kind, magnitude);
  const s32 newLevel = BDGetZoneDamageLevel(car, zone);
  if (newLevel > oldLevel) {
    // Only the crossing from below 2 can cause failures: a jump from 1 to 3 does, a step from 2 to
    // 3 does not.
    if (newLevel > 1 && oldLevel < 2) {
      _BDHandleFrontEndDamage(car, zone);
      changed |= _BDHandleRearEndDamage(car, zone, oldLevel);
    }
    changed |= _BDHandleHeavyDamage(car, zone, point, newLevel);
  }
  if (changed) BDUpdateCarBlendModel(car);
  // Tested on every contact, whichever zone was hit.
  if (OnRoof(car) && LocalHuman(car)) {
    BDHandleHIDPStateChangesByZone(car, 3);
    BDHandleHIDPStateChangesByZone(car, 9);
  }
  if (Human(car)) GaugesMgr_UpdateDamage(car->cPlayerIndex);
  if (magnitude > 1.0f && !Replay()) {
    Particles p;
    p.zone = u8(zone);
    p.intensity = magnitude;
    PostParticles(car, 1, 9, p);
  }
}

// ---- [SECTION] Marks and scrapes ------------------------------------------------------------------------
s32 BDApplyTireMark(Car_t* car, const Vec4_t* point) {
  if (!car || !point || Remote(car) || !car->pInfo || car->pInfo->iCarType == CAR_TYPE_PACE) return -1;
  const s32 zone = BDGetZoneHit(point);
  s32 record;
  // Zones 0 to 2 and 5 to 7 are the two sides; the contact's height picks one of the side's two
  // records. Other zones take no mark.
  if (zone >= 0 && zone <= 2) record = RecordFor(point->vy, 2, 3);
  else if (zone >= 5 && zone <= 7) record = RecordFor(point->vy, 0, 1);
  else return -1;
  if (record < 0) return -1;
  Paint(car, record, 0.7f);
  return s32(kPalette[record].effect);
}

s32 BDApplyScrapeDamage(Car_t* car, const Vec4_t* point, f32 magnitude) {
  if (!car || !point || Remote(car) || !BDIsStockModel(car) || magnitude < 10.0f) return -1;
  const s32 zone = BDGetZoneHit(point);
  s32 target, side, a, b;
  if (zone >= 0 && zone <= 2) target = 18, side = 1, a = 6, b = 7;
  else if (zone >= 5 && zone <= 7) target = 13, side = 6, a = 4, b = 5;
  else return -1;
  // Magnitudes of 10 to 30 paint 0.005 to 0.015; 20 gives 0.01.
  const f32 strength = Clamp(magnitude, 0.0f, 30.0f) * 0.015f / 30.0f;
  CarBodyDamage_t* bd = car->pBodyDamage;
  // A local human's car gets only the paint; others are also dented, up to a floor of 19.
  if (!LocalHuman(car) && bd->aTarget[target] < 19) {
    bd->aTarget[target] = 19;
    bd->aZone[side] = 19;
    BDUpdateCarBlendModel(car);
  }
  const s32 record = RecordFor(point->vy, a, b);
  if (record < 0) return -1;
  Paint(car, record, strength);
  return s32(kPalette[record].effect);
}

s32 BDApplyWallScrapeDamage(Car_t* car, const Vec3_t* worldPoint, f32 magnitude) {
  // Unlike BDApplyScrapeDamage, this takes a world point, dents local human cars too and always
  // paints the side's first record, whatever the height.
  if (!car || !worldPoint || magnitude <= 4000.0f || !BDIsStockModel(car)) return -1;
  // Magnitude 50000 paints 0.0075.
  const f32 strength = Clamp(magnitude, 0.0f, 100000.0f) * 0.015f / 100000.0f;
  Vec4_t p{worldPoint->vx, worldPoint->vy, worldPoint->vz, 0.0f};
  CarPointFromWorldToLocalSpace(&p, car);
  // Each side paints and reports its own record.
  const bool right = p.vx >= 0.0f;
  const s32 target = right ? 18 : 13, zone = right ? 1 : 6, record = right ? 6 : 4;
  CarBodyDamage_t* b = car->pBodyDamage;
  if (b->aTarget[target] <= 18) {
    b->aTarget[target] = 19;
    b->aZone[zone] = 19;
    BDUpdateCarBlendModel(car);
  }
  Paint(car, record, strength);
  return s32(kPalette[record].effect);
}

// An effect already on is left alone, so repeated calls do not build up paint.
void BDTurnOnPaletteEffect(Car_t* car, s32 e) {
  if (!car || e < 0 || e > 7 || car->pBodyDamage->aPaletteEffects[e]) return;
  Paint(car, e, 1.0f);
}
void BDTurnOffPaletteEffect(Car_t* car, s32 e) {
  if (!car || e < 0 || e > 7 || !car->pBodyDamage->aPaletteEffects[e]) return;
  car->pBodyDamage->aPaletteEffects[e] = 0;
  LLCarPDmgResetPaletteDamage(car->iCarIndex, s32(kPalette[e].first), s32(kPalette[e].last));
}
// The flags are cleared for any car with body damage, the paint only on stock models.
void BDResetPaletteDamage(Car_t* car) {
  if (!car || !car->pBodyDamage) return;
  for (u8& p : car->pBodyDamage->aPaletteEffects) p = 0;
  if (!BDIsStockModel(car)) return;
  for (const PaletteRecord& r : kPalette) LLCarPDmgResetPaletteDamage(car->iCarIndex, s32(r.first), s32(r.last));
}
