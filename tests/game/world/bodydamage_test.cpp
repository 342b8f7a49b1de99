// Body damage: zones, levels and the damage map; collision damage with its
// random draws; vital parts, tires and repairs; particles and parts; the
// damage configuration; a scripted wall hit.
#include <algorithm>
#include <cmath>

#include "game/audio/nsound.h"
#include "damage_fixture.h"
#include "game/race/racelogic_local.h"
#include "ptrack_fixture.h"

namespace {
using BodyDamageTest = DamageTest;
// A race stream seed whose draws, in the scripted wall hit, spare the
// radiator and take the engine.
constexpr u32 kEngineSeed = 8;

// ---- [SECTION] Body damage model -----------------------------------------------------------------
TEST_F(BodyDamageTest, ZonesOfCarLocalPoints) {
  // The points test both sides of the borders. At mid-car, x = 2.0 is still zone 9 and 2.1 is side
  // zone 1. At the front, (1.5, 6.5) is still nose zone 8 and (1.6, 7.0) is corner 0. The point
  // (-3, 5) lies beyond the side border yet gives 8, so the front takes precedence over the side
  // there.
  struct Case {
    f32 x, y;
    s32 zone;
  } cases[] = {{0.0f, 5.0f, 8},   {2.1f, 0.0f, 1},   {0.0f, -5.0f, 4},  {-1.6f, 7.0f, 7},  {1.6f, 7.0f, 0},
               {0.0f, 7.0f, 8},   {-3.0f, 5.0f, 8},  {-1.6f, -7.0f, 5}, {1.6f, -7.0f, 2},  {0.0f, -7.0f, 4},
               {-2.1f, 0.0f, 6},  {2.0f, 0.0f, 9},   {-2.0f, 4.0f, 9},  {0.0f, 6.0f, 8},   {0.0f, -6.0f, 4},
               {1.5f, 6.5f, 8},   {-1.5f, -6.5f, 4}};
  for (const Case& c : cases) {
    const Vec4_t p = P(c.x, c.y);
    EXPECT_EQ(BDGetZoneHit(&p), c.zone) << c.x << " " << c.y;
  }
}

TEST_F(BodyDamageTest, LevelsAndTheDamageMap) {
  // The pairs straddle the borders of the zone scale: level 1 starts at 44, level 2 at 102 and
  // level 3 at 128.
  const std::pair<u32, s32> levels[] = {{0, 0}, {43, 0}, {44, 1}, {101, 1}, {102, 2}, {127, 2}, {128, 3}};
  for (auto [v, l] : levels) EXPECT_EQ(BDDamageLevel(v), l) << v;
  MakeDamageCars(1);
  // The damage map has borders of its own, 19, 76 and 115, not the 44, 102 and 128 of
  // BDDamageLevel. Map entries 11 to 14 are the tires, where 0.1 gives level 1 and 0.2 gives level
  // 2.
  const u8 zones[11] = {18, 19, 75, 76, 114, 115, 128, 0, 0, 0, 0};
  for (s32 z = 0; z < 11; ++z) SetZone(0, z, zones[z]);
  cars[0].pDamage->afTire[0] = 0.09f;
  cars[0].pDamage->afTire[1] = 0.1f;
  cars[0].pDamage->afTire[2] = 0.2f;
  cars[0].pDamage->afTire[3] = 0.0f;
  cars[0].pDamage->uTireFlags = 8;  // tire 3 blown, whatever its damage value
  s32 map[15];
  BDGetDamageMap(&cars[0], map);
  const s32 expected[15] = {0, 1, 1, 2, 2, 3, 3, 0, 0, 0, 0, 0, 1, 2, 3};
  for (s32 z = 0; z < 15; ++z) EXPECT_EQ(map[z], expected[z]) << z;
  // The same 101 reads differently by function: the map would put it in level 2, which runs from
  // 76 to 114, but BDGetZoneDamageLevel gives 1 because its level 2 starts at 102.
  SetZone(0, 3, 101);
  EXPECT_EQ(BDGetZoneDamageLevel(&cars[0], 3), 1);
}

TEST_F(BodyDamageTest, InitCarSetsTheFloorAndTheShapeSelector) {
  MakeDamageCars(3, {0, 2, 5});
  MakeHuman(0);
  for (s32 i = 0; i < 3; ++i) {
    // Leftover values go in first, so the zeros checked below show that BDInitCar clears old
    // damage and a running repair.
    cars[i].pBodyDamage->aTarget[20] = 90;
    cars[i].pBodyDamage->uRepairMorph = 1;
    BDInitCar(&cars[i], 0);
  }
  EXPECT_EQ(cars[0].pBodyDamage->uRepairFloor, 25);
  EXPECT_EQ(cars[1].pBodyDamage->uRepairFloor, 0);
  EXPECT_EQ(Target(0, 0), 128);
  EXPECT_EQ(cars[0].pBodyDamage->aUnderside[0], 128);
  // The shape selector is the blend target numbered like the car's model: model 2 raises target 2
  // and leaves target 0 alone.
  EXPECT_EQ(Target(1, 2), 128);
  EXPECT_EQ(Target(1, 0), 0);
  for (s32 t = 0; t < 3; ++t) EXPECT_EQ(Target(2, t), 0);  // model 5: no selector
  EXPECT_EQ(Target(0, 20), 0);
  EXPECT_EQ(cars[0].pBodyDamage->uRepairMorph, 0);
}

TEST_F(BodyDamageTest, BrokenPanelTargetsFollowTheZoneState) {
  MakeDamageCars(2);
  MakeHuman(1);
  cars[0].pSetup->uShapeIndex = 1;
  cars[1].pSetup->uShapeIndex = 1;
  for (s32 i = 0; i < 2; ++i) {
    // Both directions are tried: state 1 raises the broken-panel target and three underside
    // targets to 128, and state 0 takes them back. The underside of the human car falls only to
    // 64, while the computer car's falls to 0.
    cars[i].pBodyDamage->aiZoneState[4] = 1;
    BDForceBlendTargetsForIDP(&cars[i], 4);
    EXPECT_EQ(Target(i, 46 + 8), 128);
    for (s32 u : {10, 11, 9}) EXPECT_EQ(cars[i].pBodyDamage->aUnderside[u], 128);
    cars[i].pBodyDamage->aiZoneState[4] = 0;
    BDForceBlendTargetsForIDP(&cars[i], 4);
    EXPECT_EQ(Target(i, 46 + 8), 0);
    EXPECT_EQ(cars[i].pBodyDamage->aUnderside[10], i == 1 ? 64 : 0);  // humans keep a trace
  }
  ClearJournal();
  // The rebuild bit is cleared on both cars first, so finding it on car 0 alone proves that this
  // call set it and touched no other car.
  for (s32 i = 0; i < 2; ++i) cars[i].render.uFlags &= ~0x8u;
  BDForceBlendTargetsForIDP(&cars[0], 9);  // no broken-panel target, still a rebuild
  EXPECT_EQ(cars[0].render.uFlags & 0x8u, 0x8u);  // the renderer rebuilds car 0's part lists
  EXPECT_EQ(cars[1].render.uFlags & 0x8u, 0u);
}

// ---- [SECTION] Collision damage -------------------------------------------------------------------
TEST_F(BodyDamageTest, ZoneAddsByKindMagnitudeAndLevel) {
  // Kind 0 is a wall, 1 the ground and 2 another car. The add is the magnitude over a full-damage
  // value for its kind, times 128, cut to a whole number: ground 100 gives 100 / 500 x 128 = 25.6,
  // so 25. The more damaged a zone is, the larger an add must be to count: an intact zone takes 1,
  // a light one ignores 5 and a heavy one ignores 24 but takes 25.
  struct Case {
    const char* name;
    u8 before;
    s32 kind;
    f32 m;
    u8 after;
  } cases[] = {
      {"wall 450: capped, broken", 0, 0, 450.0f, 128},
      {"ground 100 adds 25", 0, 1, 100.0f, 25},
      {"car 900 on a light zone", 50, 2, 900.0f, 128},
      {"heavy ignores 24", 102, 1, 96.0f, 102},   // 96/500 x 128 = 24.6
      {"heavy takes 25", 102, 1, 100.0f, 127},
      {"light ignores 5", 44, 0, 20.0f, 44},      // 20/450 x 128 = 5.7
      {"intact takes 1", 0, 0, 3.6f, 1},
      {"broken takes nothing", 128, 0, 450.0f, 128},
      {"nothing below 1", 0, 2, 7.0f, 0},
  };
  for (const Case& c : cases) {
    MakeDamageCars(1);
    SetZone(0, 1, c.before);
    const Vec4_t p = P(3.0f, 0.0f);
    bd::_BDSetZoneTargetDamage(&cars[0], 1, &p, c.kind, c.m);
    EXPECT_EQ(Zone(0, 1), c.after) << c.name;
    if (c.after != c.before) {
      // The car's damage record holds the zone on a 0 to 255 scale: 25 / 128 x 255 = 49.8, cut to
      // 49, and a full 128 becomes 255.
      EXPECT_EQ(cars[0].pDamage->aZone[1], u8(f32(c.after) * 0.0078125f * 255.0f)) << c.name;
    }
    CarFree(CAR_MAX);
  }
}

TEST_F(BodyDamageTest, AZoneReaching122BreaksItsPanel) {
  // Rows with state 0 also reach 122, so the value alone does not break a panel; the zone and the
  // car model must allow it. Zones 3, 9 and 10 stay unbroken on model 0, and zone 1 does on model
  // 8.
  struct Case {
    s32 zone;
    s32 model;
    s32 state;
  } cases[] = {{1, 0, 1}, {0, 5, 1}, {3, 0, 0}, {10, 0, 0}, {1, 8, 0}, {9, 0, 0}};
  for (const Case& c : cases) {
    MakeDamageCars(1, {c.model});
    // The start is chosen to land exactly on the limit: 80 / 450 x 128 = 22.8, cut to 22, and 100
    // + 22 = 122.
    SetZone(0, c.zone, 100);
    const Vec4_t p = P(0.0f, 0.0f);
    EXPECT_EQ(bd::_BDSetZoneTargetDamage(&cars[0], c.zone, &p, 0, 80.0f), 0);  // +22
    EXPECT_GE(Zone(0, c.zone), 122);  // zone 3 also takes its own targets' side amount
    EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[c.zone], c.state) << c.zone << " model " << c.model;
    CarFree(CAR_MAX);
  }
}

TEST_F(BodyDamageTest, TargetsNearTheContactDent) {
  MakeDamageCars(1);
  const Vec4_t p = P(3.1f, 0.0f, 1.6f);  // on target 18, side of zone 1
  EXPECT_EQ(bd::_BDSetZoneTargetDamage(&cars[0], 1, &p, 0, 200.0f), 1);  // 200 x ... an AI car: target add > 19
  // Target 18 at distance 0: v = 200, n = 0.5, x = 0.5, add 64.
  EXPECT_EQ(Target(0, 18), 64);
  // Its underside target 5 takes x x 192 = 96.
  EXPECT_EQ(cars[0].pBodyDamage->aUnderside[5], 96);
  // Target 32 lies 5.5 ft away: v = 200 x (1 - 0.075 x 5.5018) = 117.5, add 37;
  // target 15 lies 7.4 ft away, beyond its reach of 7.
  EXPECT_EQ(Target(0, 32), 37);
  EXPECT_EQ(Target(0, 15), 0);
  // An AI car with only small adds keeps the blend model.
  MakeDamageCars(1);
  EXPECT_EQ(bd::_BDSetZoneTargetDamage(&cars[0], 1, &p, 0, 40.0f), 0);
  EXPECT_GT(Target(0, 18), 0);
  // The return value depends on who drives: the hit of 40 that gave 0 for the computer car gives 1
  // once the car is human, however small the adds.
  MakeHuman(0);
  EXPECT_EQ(bd::_BDSetZoneTargetDamage(&cars[0], 1, &p, 0, 40.0f), 1);
}

TEST_F(BodyDamageTest, NoDamageInThePitsForThePaceCarRemoteOrOtherModels) {
  // Each row names one exemption. The hit is a wall contact of 450 on the nose, which would take
  // an ordinary car's zone 8 to 128, so a zone left at 0 shows that the exemption held.
  struct Case {
    const char* name;
    s32 model;
    s32 type;
    s32 remote;
    u8 inPits;
  } cases[] = {{"pit stall", 0, 0, 0, 1}, {"pace car", 0, CAR_TYPE_PACE, 0, 0}, {"remote", 0, 0, 1, 0},
               {"model 3", 3, 0, 0, 0},   {"model 9", 9, 0, 0, 0}};
  for (const Case& c : cases) {
    MakeDamageCars(1, {c.model});
    cars[0].pInfo->iCarType = c.type;
    cars[0].iRemote = c.remote;
    RMOSetCarIsInPits(0, c.inPits);
    const Vec4_t p = P(0.0f, 7.0f);
    events.Clear();
    BDApplyGeneralDamage(&cars[0], &p, 0, 450.0f);
    EXPECT_EQ(Zone(0, 8), 0) << c.name;
    EXPECT_TRUE(events.particles.empty()) << c.name;
    // The pit flag is kept by slot, outside the car, so it is put back by hand or it would outlast
    // this car.
    RMOSetCarIsInPits(0, 0);
    CarFree(CAR_MAX);
  }
}

TEST_F(BodyDamageTest, AHitPostsDebrisWithItsZoneAndMagnitude) {
  MakeDamageCars(1);
  const Vec4_t p = P(0.0f, -2.0f);
  BDApplyGeneralDamage(&cars[0], &p, 1, 200.0f);
  ASSERT_EQ(events.particles.size(), 1u);
  EXPECT_EQ(events.particles[0].particleType, 9);
  EXPECT_EQ(events.particles[0].zone, 9);
  EXPECT_EQ(events.particles[0].intensity, 200.0f);
  EXPECT_EQ(events.particles[0].car, EQCarToSlot(&cars[0]));
  events.Clear();
  // A hit of 1.0 is too weak for debris, so no particle event may follow.
  BDApplyGeneralDamage(&cars[0], &p, 1, 1.0f);
  EXPECT_TRUE(events.particles.empty());
}

// Every path takes its fixed number of draws from the race stream, whatever
// the outcome, and the outcome follows the draw.
TEST_F(BodyDamageTest, RandomDrawsPerPath) {
  // The starting value of 80 steers the path. A wall hit of 100 adds 28 and gives 108, which is
  // heavy (102 or more) but below 115, so the radiator draw still happens. A hit of 450 gives 128,
  // which skips it. A new or dropped draw shifts every later result from the same stream, so these
  // counts must change only on purpose.
  struct Case {
    const char* name;
    s32 model;
    bool human;
    s32 setting;
    s32 zone;
    u8 before;      // zone damage before
    f32 m;          // wall hit on the zone
    int draws;
  } cases[] = {
      // Front zones: radiator draw (damage below 115), engine draw, then
      // for computer cars a third to choose blow-up or burn when it fires.
      {"nose light to heavy, human, damage off", 0, true, 0, 8, 80, 100.0f, 3},  // radiator, engine, heavy
      {"nose to broken, human, damage off", 0, true, 0, 8, 80, 450.0f, 1},       // engine; the grill draws none
      {"front corner to broken, human", 0, true, 1, 0, 80, 450.0f, 3},           // engine, grill chance, tire
      {"side zone 1 to heavy", 0, false, 1, 1, 80, 100.0f, 1},                    // heavy only
      {"rear to heavy, AI", 0, false, 0, 4, 80, 100.0f, 2},                       // fuel cell, heavy
      {"light only", 0, false, 1, 1, 0, 100.0f, 0},
  };
  for (const Case& c : cases) {
    MakeDamageCars(1, {c.model});
    if (c.human) MakeHuman(0);
    _gmData.damage = c.setting;
    SetZone(0, c.zone, c.before);
    // One contact point for each zone index, so the hit lands in the zone that was prepared.
    // Indices 3, 9 and 10 share the car's centre, and no row uses them.
    const Vec4_t points[11] = {P(2, 7), P(3, 0), P(2, -7), P(0, 0), P(0, -7), P(-2, -7), P(-3, 0), P(-2, 7),
                               P(0, 7), P(0, 0), P(0, 0)};
    FillHangingPools();  // the broken panels' own path, not a hanging part
    // Mark comes after the set-up, so Draws counts only what the hit itself takes from the stream.
    Mark();
    BDApplyGeneralDamage(&cars[0], &points[c.zone], 0, c.m);
    EXPECT_EQ(Draws(), c.draws) << c.name;
    // The player pointers are cleared before the cars are freed, so none of them is left pointing
    // at a freed car when the next row starts.
    for (Car_t*& p : gPlayerCars) p = nullptr;
    CarFree(CAR_MAX);
  }
}

TEST_F(BodyDamageTest, FrontEndFailuresFollowTheirDraws) {
  // Radiator: the first draw below 0.2 on a zone below 115.
  MakeDamageCars(1);
  SetZone(0, 8, 80);
  NextDrawBelow(0.2f);
  Mark();
  bd::_BDHandleFrontEndDamage(&cars[0], 8);
  // A radiator that fails ends the path: one draw and no engine draw. When it survives, the engine
  // draw follows.
  EXPECT_EQ(Draws(), 1);
  EXPECT_FLOAT_EQ(cars[0].pDamage->fRadiator, 0.95f);
  ASSERT_EQ(events.body.size(), 1u);
  EXPECT_EQ(events.body[0].zone, 17);
  EXPECT_EQ(events.body[0].level, 1.0f);
  // A zone at 115 or more skips the radiator draw; a computer car then
  // draws a third time between blowing and burning its engine.
  Reset(0);
  SetZone(0, 8, 120);
  NextDrawBelow(0.25f);
  Mark();
  bd::_BDHandleFrontEndDamage(&cars[0], 8);
  // The two draws are the engine's chance and the choice of how it fails. The result 0.1 is a
  // blown engine; a burnt one would read 0.01.
  EXPECT_EQ(Draws(), 2);
  EXPECT_FLOAT_EQ(cars[0].pDamage->fEngine, 0.1f);
  // Model 8 corners wobble their wheel.
  MakeDamageCars(1, {8});
  SetZone(0, 0, 120);
  NextDrawBelow(0.25f, false);
  Mark();
  bd::_BDHandleFrontEndDamage(&cars[0], 0);
  const int draws = Draws();
  // Both counts are valid because the wobble's size is drawn only when its chance comes up. The
  // wheel is tire 1, since corner zone 0 stands over tire zone 12 and tire zones start at 11.
  EXPECT_TRUE(draws == 2 || draws == 3) << draws;  // engine, wobble chance, wobble size
  if (draws == 3) {
    EXPECT_GT(cars[0].pTires[1].iWobble, 0);
  }
}

TEST_F(BodyDamageTest, ARearHitBlowsTheFuelCellOfAComputerCarWhichIsThenWrecked) {
  MakeDamageCars(1);
  _gmData.damage = 0;  // computer cars take failures whatever the setting
  FillHangingPools();
  NextDrawBelow(0.4f);
  const Vec4_t p = P(0.0f, -7.0f);
  BDApplyGeneralDamage(&cars[0], &p, 0, 450.0f);
  // Here 0 means blown; BDFixFuelCell sets it back to 1.
  EXPECT_EQ(cars[0].pDamage->uFuelCell, 0);
  ASSERT_EQ(events.fuelCell.size(), 1u);
  EXPECT_EQ(events.fuelCell[0].blown, 1);
  EXPECT_EQ(events.fuelCell[0].car, EQCarToSlot(&cars[0]));
  // The contact was on zone 4 alone, but a blown fuel cell breaks the whole rear, so corner zones
  // 2 and 5 go to 128 as well.
  for (s32 z : {4, 2, 5}) {
    EXPECT_EQ(Zone(0, z), 128);
    EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[z], 1);
  }
  EXPECT_TRUE(CarIsWrecked(&cars[0]));
  _gmData.damage = 1;
  // Both start at -1, a value neither check accepts, so the call must fill them in.
  s32 type = -1, cause = -1;
  EXPECT_TRUE(RLCarShouldBeExpunged(&cars[0], &type, &cause));
  EXPECT_EQ(type, EXPUNGE_TYPE_WRECKED);
  EXPECT_EQ(cause, EXPUNGE_WRECKED);
}

TEST_F(BodyDamageTest, BrokenPanelsComeOffAndTheHoodFollows) {
  MakeDamageCars(1);
  _gmData.damage = 0;  // no blown tires
  // Both front corners and the nose broken: each posts its part.
  for (s32 zone : {0, 7, 8}) {
    // The zones are broken one after another because the hood leaves only when both corners and
    // the nose are gone. That makes it the last part posted, while zone 0, handled first, posts
    // its quarter panel first.
    SetZone(0, zone, 128);
    bd::_BDApplyIDPDamage(&cars[0], zone);
  }
  std::vector<u32> parts;
  for (const RaceEventFlyingPart_T& e : events.parts) parts.push_back(e.partType);
  // Quarter panel 2 (zone 0) with perhaps the grill, 1 (zone 7), then the
  // grill once, and with all three gone the hood (3).
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(parts.front(), 2u);
  // A corner may already have taken the grill along by chance, so the count matters here: the nose
  // must not post it a second time.
  EXPECT_EQ(std::count(parts.begin(), parts.end(), 0u), 1);
  EXPECT_EQ(std::count(parts.begin(), parts.end(), 3u), 1);
  EXPECT_EQ(parts.back(), 3u);
  // State 2 means the part is gone, where state 1 means broken but still on the car. The hood is
  // zone 9.
  EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[9], 2);
  for (s32 z : {0, 7, 8}) EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[z], 2);
  // Quarter-panel dents.
  EXPECT_EQ(Target(0, 8), 30);
  EXPECT_EQ(Target(0, 16), 30);
  // Nobody hit side zone 1; losing the quarter panel in front of it raises it to 76, the value at
  // which the damage map shows level 2.
  EXPECT_EQ(Zone(0, 1), 76);
}

TEST_F(BodyDamageTest, ModifiedsLoseNoGrill) {
  MakeDamageCars(1, {8});
  ClearJournal();
  cars[0].render.uFlags &= ~0x8u;
  EXPECT_EQ(bd::_BDApplyIDPDamage(&cars[0], 8), 0);
  EXPECT_TRUE(events.parts.empty());
  EXPECT_EQ(cars[0].render.uFlags & 0x8u, 0u);  // no part-list rebuild asked
}

TEST_F(BodyDamageTest, ReplaysTearNothingOff) {
  MakeDamageCars(1);
  // The flow stage is a global, so it is set back to the race before the second call. That call is
  // identical and does tear the part off, which shows that the stage alone stopped the first one.
  g_collisionFlowStage = FS_RACE_REPLAY;
  BDGenerateFlyingPart(&cars[0], 0, 8);
  g_collisionFlowStage = FS_RACE_RACE;
  EXPECT_TRUE(events.parts.empty());
  EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[8], 0);
  BDGenerateFlyingPart(&cars[0], 0, 8);
  ASSERT_EQ(events.parts.size(), 1u);
  EXPECT_EQ(events.parts[0].car, EQCarToSlot(&cars[0]));
  EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[8], 2);
  EXPECT_EQ(Zone(0, 8), 128);
}

TEST_F(BodyDamageTest, MarksAndScrapes) {
  MakeDamageCars(1);
  // The result is the index of a palette effect, or -1 when nothing is painted. The painted range
  // starts at 32 times that index: effect 6 starts at 192 and effect 5 at 160. The fourth value is
  // the strength, which stays 0.0150 for scrapes of 30 and 90 alike, and a scrape of 9 is too weak
  // to paint.
  struct Case {
    const char* name;
    int which;  // 0 tire mark, 1 scrape
    f32 x, y, m;
    s32 result;
    const char* paint;
  } cases[] = {
      {"mark, +x front", 0, 3.0f, 2.0f, 0.0f, 2, "0 64 95 0.7000 0"},
      {"mark, -x rear", 0, -3.0f, -2.0f, 0.0f, 1, "0 32 47 0.7000 0"},
      {"mark, outside the ranges", 0, -3.0f, -3.5f, 0.0f, -1, nullptr},
      {"mark, nose", 0, 0.0f, 7.0f, 0.0f, -1, nullptr},
      {"scrape of 9", 1, 3.0f, 2.0f, 9.0f, -1, nullptr},
      {"scrape of 30", 1, 3.0f, 2.0f, 30.0f, 6, "0 192 223 0.0150 0"},
      {"scrape of 90, -x rear", 1, -3.0f, -3.5f, 90.0f, 5, "0 160 191 0.0150 0"},
  };
  for (const Case& c : cases) {
    ClearJournal();
    const Vec4_t p = P(c.x, c.y);
    const s32 r = c.which == 0 ? BDApplyTireMark(&cars[0], &p) : BDApplyScrapeDamage(&cars[0], &p, c.m);
    EXPECT_EQ(r, c.result) << c.name;
    const std::vector<std::string> paint = JournalArgs("LLCarPDmgApplyPaletteDamage");
    EXPECT_EQ(paint, c.paint ? std::vector<std::string>{c.paint} : std::vector<std::string>{}) << c.name;
    if (r >= 0) {
      EXPECT_EQ(cars[0].pBodyDamage->aPaletteEffects[r], 1) << c.name;
    }
  }
  // A computer car's scrape also dents its side.
  EXPECT_EQ(Target(0, 18), 19);
  // Side zone 1 takes the same 19 as its dent target, so the scrape counts as damage and not just
  // as paint.
  EXPECT_EQ(Zone(0, 1), 19);
}

TEST_F(BodyDamageTest, AWallScrapeUsesTheRecordOfItsSide) {
  MakeDamageCars(1);
  struct Case {
    f32 x;
    s32 result;
    const char* paint;
  } cases[] = {{2.0f, 6, "0 192 223 0.0045 0"}, {-2.0f, 4, "0 128 159 0.0045 0"}};
  for (const Case& c : cases) {
    // The reset removes the first side's flag and dent; without it, the check that exactly one of
    // the eight effects is on would fail for the second side.
    Reset(0);
    ClearJournal();
    const Vec3_t world{c.x, 0.0f, 1.0f};  // the car sits at the origin facing +y
    EXPECT_EQ(BDApplyWallScrapeDamage(&cars[0], &world, 30000.0f), c.result);
    EXPECT_EQ(JournalArgs("LLCarPDmgApplyPaletteDamage"), std::vector<std::string>{c.paint});
    for (s32 e = 0; e < 8; ++e) EXPECT_EQ(cars[0].pBodyDamage->aPaletteEffects[e], e == c.result ? 1 : 0) << c.x;
    EXPECT_EQ(Target(0, c.x > 0 ? 18 : 13), 19);
  }
  const Vec3_t world{2.0f, 0.0f, 1.0f};
  // At 4000 the scrape is below the limit and returns -1, while 30000 painted at the same spot.
  EXPECT_EQ(BDApplyWallScrapeDamage(&cars[0], &world, 4000.0f), -1);
}

TEST_F(BodyDamageTest, PaletteEffectsTurnOnceAndReset) {
  MakeDamageCars(1);
  ClearJournal();
  // Switching an effect on twice must paint once, and -1, the value the mark and scrape functions
  // return for no effect, must be ignored. Effect 3 covers entries 96 to 127, since 3 x 32 = 96.
  BDTurnOnPaletteEffect(&cars[0], 3);
  BDTurnOnPaletteEffect(&cars[0], 3);
  BDTurnOnPaletteEffect(&cars[0], -1);
  EXPECT_EQ(JournalArgs("LLCarPDmgApplyPaletteDamage"), std::vector<std::string>{"0 96 127 1.0000 0"});
  BDTurnOffPaletteEffect(&cars[0], 3);
  BDTurnOffPaletteEffect(&cars[0], 3);
  EXPECT_EQ(JournalArgs("LLCarPDmgResetPaletteDamage"), std::vector<std::string>{"0 96 127"});
  ClearJournal();
  // The full reset does not look at the flags: effect 3 is already off, yet eight reset calls go
  // out, one for each effect.
  BDResetPaletteDamage(&cars[0]);
  EXPECT_EQ(JournalArgs("LLCarPDmgResetPaletteDamage").size(), 8u);
}

// ---- [SECTION] Vital parts, tires and repairs -----------------------------------------------------------
TEST_F(BodyDamageTest, VitalPartsPostWhatTheySet) {
  MakeDamageCars(1);
  MakeHuman(0);
  BDBlowUpRadiator(&cars[0]);
  BDFixRadiator(&cars[0]);
  BDBurnEngine(&cars[0]);
  EXPECT_FLOAT_EQ(cars[0].pDamage->fEngine, 0.01f);
  // The over-rev count is given a value so that the zero below shows that a new engine also starts
  // with a clean count.
  cars[0].pPhysics->uOverRev = 99;
  BDFixEngine(&cars[0]);
  EXPECT_EQ(cars[0].pPhysics->uOverRev, 0);
  // Zone 17 stands for the radiator and 15 for the engine in these events. A failure posts the
  // level it has set, and a repair posts 0.
  struct Posted {
    s32 zone;
    f32 level;
  } expected[] = {{17, 1.0f}, {17, 0.0f}, {15, 0.01f}, {15, 0.0f}};
  ASSERT_EQ(events.body.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events.body[i].zone, expected[i].zone) << i;
    EXPECT_FLOAT_EQ(events.body[i].level, expected[i].level) << i;
  }
  // With 0 as the second argument the blow-up posts no event, while the repair after it does post
  // one.
  BDBlowUpFuelCell(&cars[0], 0);
  EXPECT_TRUE(events.fuelCell.empty());
  BDFixFuelCell(&cars[0]);
  ASSERT_EQ(events.fuelCell.size(), 1u);
  EXPECT_EQ(events.fuelCell[0].blown, 0);
  EXPECT_EQ(cars[0].pDamage->uFuelCell, 1);
}

TEST_F(BodyDamageTest, EachTireChangeClearsItsOwnBlownBit) {
  MakeDamageCars(1);
  for (s32 z = 11; z <= 14; ++z) {
    BDBlowTire(&cars[0], z);
    // Tire zones 11 to 14 map to bits 0 to 3, so zone 13 gives 1 << 2 = 4. Comparing the whole
    // value also proves that the earlier tires' bits are gone.
    EXPECT_EQ(cars[0].pDamage->uTireFlags, 1 << (z - 11)) << z;
    EXPECT_FLOAT_EQ(cars[0].pTires[z - 11].fCondition, 0.505f);
    EXPECT_EQ(Zone(0, z), 128);
    BDReplaceTire(&cars[0], z);
    EXPECT_EQ(cars[0].pDamage->uTireFlags, 0) << z;
    EXPECT_EQ(cars[0].pTires[z - 11].fCondition, 1.0f);
    EXPECT_EQ(cars[0].pDamage->afTire[z - 11], 0.0f);
  }
  // The corners name the tires under them.
  const std::pair<s32, s32> corners[] = {{0, 12}, {5, 13}, {7, 11}, {2, 14}, {8, -1}};
  for (auto [zone, tire] : corners) EXPECT_EQ(BDConvQPanelToTireZone(zone), tire);
}

TEST_F(BodyDamageTest, WheelWobble) {
  MakeDamageCars(1);
  bd::_BDTireWobble(&cars[0], 12, 6);
  // The wobble is stored as an angle at 46603.38 units to the degree, so 6 degrees become 279620.
  EXPECT_EQ(cars[0].pTires[1].iWobble, s32(6.0f * 46603.38f));
  EXPECT_EQ(Zone(0, 12), 99);  // 76 + 6 x 3.9
  EXPECT_FLOAT_EQ(cars[0].pDamage->afTire[1], 0.2f);
  EXPECT_TRUE(BDAnyAxleIsSignificantlyBent(&cars[0]));
  events.Clear();
  // A wobble smaller than the current one must neither lower it nor post an event.
  bd::_BDTireWobble(&cars[0], 12, 3);  // smaller: nothing
  EXPECT_EQ(cars[0].pTires[1].iWobble, s32(6.0f * 46603.38f));
  EXPECT_TRUE(events.body.empty());
  bd::_BDTireWobble(&cars[0], 12, 12);  // above 10: blown at 11 degrees
  // The request for 12 degrees is cut to 11: 11 x 46603.38 = 512637. The flag value 2 is the bit
  // of tire 1.
  EXPECT_EQ(cars[0].pTires[1].iWobble, 512637);
  EXPECT_EQ(cars[0].pDamage->uTireFlags, 2);
  bd::_BDTireWobble(&cars[0], 11, 4);
  EXPECT_EQ(cars[0].pDamage->uTireFlags, 2);
  // Repairs straighten every wheel and change the blown tire.
  BDRepairTires(&cars[0], 0);
  EXPECT_EQ(cars[0].pDamage->uTireFlags, 0);
  for (s32 t = 0; t < 4; ++t) EXPECT_EQ(cars[0].pTires[t].iWobble, 0);
  EXPECT_EQ(cars[0].pTires[1].fCondition, 1.0f);
  EXPECT_FALSE(BDAnyAxleIsSignificantlyBent(&cars[0]));
}

TEST_F(BodyDamageTest, RepairTiresKeepsTheWearOfGoodTires) {
  MakeDamageCars(1);
  cars[0].pTires[0].fCondition = 0.8f;
  BDBlowTire(&cars[0], 12);
  BDRepairTires(&cars[0], 0);
  // Tire 0 never blew, so the repair leaves its wear at 0.8 and puts a new tire only on the wheel
  // that did.
  EXPECT_FLOAT_EQ(cars[0].pTires[0].fCondition, 0.8f);
  EXPECT_EQ(cars[0].pTires[1].fCondition, 1.0f);
  // All four blown: all four new.
  for (s32 z = 11; z <= 14; ++z) BDBlowTire(&cars[0], z);
  BDRepairTires(&cars[0], 0);
  for (s32 t = 0; t < 4; ++t) EXPECT_EQ(cars[0].pTires[t].fCondition, 1.0f);
}

TEST_F(BodyDamageTest, RepairMorphOfAHumanCar) {
  MakeDamageCars(1);
  MakeHuman(0);
  BDInitCar(&cars[0], 0);
  for (s32 t = 3; t <= 38; ++t) cars[0].pBodyDamage->aTarget[t] = 128;
  SetZone(0, 2, 128);
  cars[0].pBodyDamage->aiZoneState[2] = 1;
  ClearJournal();
  // The trace callback is a lambda without captures, so it can reach the counter only because that
  // is static. A static keeps its value between runs, hence the separate zero.
  static int repairs;
  repairs = 0;
  NSndSetTrace([](const char* call, const char*) { repairs += std::string(call) == "NSndStartDamageRepairSound"; });
  BDRepairCar(&cars[0], 2.0f);
  // The trace hook is global and would otherwise keep firing in later tests.
  NSndSetTrace(nullptr);
  EXPECT_EQ(cars[0].pBodyDamage->uRepairStep, 1);
  EXPECT_EQ(cars[0].pBodyDamage->uRepairMorph, 1);
  EXPECT_EQ(repairs, 1);
  // The zone drops at once to the human car's floor of 25, while the visible dents take the frames
  // counted below.
  EXPECT_EQ(Zone(0, 2), 25);
  EXPECT_EQ(cars[0].pBodyDamage->aiZoneState[2], 0);
  int frames = 0;
  // BDRepairCar only starts the morph, and each BDUpdatePlayerRepairs call then lowers the targets
  // by one: from 128 to the floor of 25 takes 103 calls. The limit of 1000 turns a morph that
  // never ends into a failed check, not a hang.
  while (cars[0].pBodyDamage->uRepairMorph && frames < 1000) {
    BDUpdatePlayerRepairs();
    ++frames;
  }
  EXPECT_EQ(frames, 103);
  EXPECT_EQ(Target(0, 20), 25);
  EXPECT_EQ(cars[0].pBodyDamage->uRepairFloor, 37);  // raised by 12 at the end
}

TEST_F(BodyDamageTest, AComputerCarIsRepairedAtOnceAndTheFloorStays) {
  MakeDamageCars(1);
  cars[0].pBodyDamage->aTarget[20] = 100;
  cars[0].pBodyDamage->aUnderside[5] = 100;
  SetZone(0, 1, 90);
  BDRepairCar(&cars[0], 2.0f);
  // A computer car has no morph: its targets, underside and zones are already 0 when BDRepairCar
  // returns, as its floor is 0.
  EXPECT_EQ(cars[0].pBodyDamage->uRepairMorph, 0);
  EXPECT_EQ(Target(0, 20), 0);
  EXPECT_EQ(cars[0].pBodyDamage->aUnderside[5], 0);
  EXPECT_EQ(Zone(0, 1), 0);
  EXPECT_EQ(cars[0].pBodyDamage->uRepairFloor, 0);
}

TEST_F(BodyDamageTest, FloorRisesTo64AndDamageOffCleansTheBody) {
  MakeDamageCars(1);
  MakeHuman(0);
  BDInitCar(&cars[0], 0);
  // The floor starts at 25. At the 12 a repair adds, five rounds would reach 85, so 64 is a cap.
  for (int i = 0; i < 5; ++i) BDForceDamageReset(&cars[0]);
  EXPECT_EQ(cars[0].pBodyDamage->uRepairFloor, 64);
  cars[0].pBodyDamage->aTarget[20] = 100;
  _gmData.damage = 0;
  BDRepairCar(&cars[0], 0.0f);
  // With the damage setting off the dents go to 0, below the floor that would otherwise hold them.
  EXPECT_EQ(Target(0, 20), 0);
  EXPECT_EQ(cars[0].pBodyDamage->uRepairFloor, 25);  // a clean body starts again
}

TEST_F(BodyDamageTest, PlayerTireZonesFollowWearAndBlowOuts) {
  MakeDamageCars(1);
  MakeHuman(0);
  cars[0].pTires[0].fCondition = 0.75f;
  cars[0].pTires[1].fCondition = 0.85f;
  // Bit value 4 marks tire 2 as blown, so zone 13 reads 64 whatever its wear. Worn tires read in
  // steps: condition 0.75 gives 25 and 0.85 gives 12.
  cars[0].pDamage->uTireFlags = 4;
  BDUpdatePlayerRepairs();
  EXPECT_EQ(Zone(0, 11), 25);
  EXPECT_EQ(Zone(0, 12), 12);
  EXPECT_EQ(Zone(0, 13), 64);
  EXPECT_EQ(Zone(0, 14), 0);
}

// ---- [SECTION] Particles, skids and parts -------------------------------------------------------------
TEST_F(BodyDamageTest, TireSmokeStopsOnTheSurfaceItStartedOn) {
  MakeDamageCars(1);
  cars[0].pTires[2].uSurface = 5;
  BDTurnOnTireParticles(&cars[0], 2);
  // The test notes surface 5 by hand as the one the smoke started on, then moves the tire to
  // surface 1. The stop event must carry the noted 5, or the smoke that is running would not be
  // the one switched off.
  cars[0].pParticles->auTireSmokeSurface[2] = 5;
  cars[0].pTires[2].uSurface = 1;
  ClearJournal();
  BDTurnOffTireParticles(&cars[0], 2);
  ASSERT_EQ(events.particles.size(), 2u);
  EXPECT_EQ(events.particles[1].on, 0);
  EXPECT_EQ(events.particles[1].tire, 2);
  EXPECT_EQ(events.particles[1].surface, 5);
  EXPECT_EQ(events.particles[1].particleType, 22);
}

TEST_F(BodyDamageTest, RemoteCarsTakeTheirSkidsFromTheCalls) {
  MakeDamageCars(1);
  cars[0].iRemote = 1;
  CarTire_t& t = cars[0].pTires[3];
  BDStopSkid(&cars[0], 3);  // never skidded: still cleared
  EXPECT_EQ(t.fSkidLevel, 0.0f);
  BDStartSkid(&cars[0], 3);
  EXPECT_EQ(t.fSkidLevel, 0.5f);
  EXPECT_EQ(t.afEffect[1], 0.5f);
  // Within auSkid[2], bit 1 marks a skid and bit 4 a peel. The peel calls below must change only
  // their own bit.
  EXPECT_EQ(t.auSkid[2] & 1, 1);
  BDTurnOnTireParticlesPeel(&cars[0], 3);
  EXPECT_EQ(t.auSkid[2] & 4, 4);
  BDTurnOffTireParticlesPeel(&cars[0], 3);
  EXPECT_EQ(t.auSkid[2] & 4, 0);
  t.afEffect[2] = 0.7f;
  BDStopSkid(&cars[0], 3);
  EXPECT_EQ(t.fSkidLevel, 0.0f);
  EXPECT_EQ(t.afEffect[2], 0.0f);
  EXPECT_EQ(t.auSkid[2] & 1, 0);
  EXPECT_EQ(events.Skids(1), std::vector<std::string>{"0 3"});
}

// ---- [SECTION] The damage configuration ----------------------------------------------------------------
TEST_F(BodyDamageTest, TheConfigurationRoundTripsAndRefusesDamage) {
  const std::vector<u8> good = dmgcfg::SampleEntry();
  ASSERT_EQ(good.size(), DC_FILE_BYTES);
  DamageConfig_t c;
  ASSERT_TRUE(DamageConfigParse(good.data(), u32(good.size()), &c));
  EXPECT_EQ(DamageConfigSerialise(c), good);
  // The entry starts with 8 header bytes, then 80 bytes of classes from offset 8, 120 bytes of
  // zones from 88, and the targets from 208.
  const u32 cls = 8, zones = cls + 80, targets = zones + 120;
  struct Case {
    const char* name;
    u32 at;
    u8 value;
  } cases[] = {{"magic", 0, 'X'}, {"version", 5, 2},          {"classes", 7, 5},
               {"zone count 8", zones, 8}, {"zone target 63", zones + 1, 63},
               {"underside 12", targets + 18, 12}, {"flag 2", targets + 16, 2},
               {"channel out of range", cls + 4 + 62, 63}};
  for (const Case& k : cases) {
    // Every row spoils one byte of a fresh copy, so a refusal can have only that one cause.
    std::vector<u8> bad = good;
    bad[k.at] = k.value;
    std::string why;
    EXPECT_FALSE(DamageConfigParse(bad.data(), u32(bad.size()), &c, &why)) << k.name;
    EXPECT_FALSE(why.empty()) << k.name;
  }
  std::vector<u8> nan = good;
  // The bytes 7F C0, high byte first, turn the radius into a NaN. A NaN compares false with every
  // bound, so a plain range test could let it through.
  nan[targets + 12] = 0x7F, nan[targets + 13] = 0xC0;  // radius NaN
  EXPECT_FALSE(DamageConfigParse(nan.data(), u32(nan.size()), &c));
  EXPECT_FALSE(DamageConfigParse(good.data(), u32(good.size()) - 1, &c));
}

TEST_F(BodyDamageTest, EachSeriesClassHasItsLists) {
  // Models 0, 4, 8 and 12 fall into four different classes, whose lists differ in length: zone 0
  // has 7 targets in the first, 5 in the second and none in the last.
  MakeDamageCars(4, {0, 4, 8, 12});
  EXPECT_EQ(DamageConfigC::GetZone(&cars[0], 0)->uNumTargets, 7);
  EXPECT_EQ(DamageConfigC::GetZone(&cars[0], 0)->auTargets[0], 15);
  EXPECT_EQ(DamageConfigC::GetZone(&cars[0], 10)->uNumTargets, 0);
  EXPECT_EQ(DamageConfigC::GetZone(&cars[1], 0)->uNumTargets, 5);
  EXPECT_EQ(DamageConfigC::GetZone(&cars[2], 1)->uNumTargets, 1);
  EXPECT_EQ(DamageConfigC::GetZone(&cars[3], 0)->uNumTargets, 0);
  EXPECT_EQ(DamageConfigC::GetSeriesBlendDamageChannel(&cars[1], 32), 28);
  EXPECT_EQ(DamageConfigC::GetSeriesBlendDamageChannel(&cars[2], 28), 9);
  EXPECT_EQ(DamageConfigC::GetSeriesBlendDamageChannelCount(&cars[1]), 41);
  EXPECT_EQ(DamageConfigC::GetSeriesBlendDamageUndersideChannelCount(&cars[2]), 1);
  EXPECT_EQ(DamageConfigC::GetTarget(&cars[0], 18)->cUnderside, 5);
  EXPECT_EQ(DamageConfigC::GetTarget(&cars[0], 63)->cUnderside, -1);  // outside the table
  DamageConfigC::Unload();
  // After unloading, GetZone still returns a zone that can be read, one with no targets, so
  // callers need no null check.
  EXPECT_EQ(DamageConfigC::GetZone(&cars[0], 0)->uNumTargets, 0);
}

// ---- [SECTION] A scripted wall hit -----------------------------------------------------------------------
class WallHitTest : public DamageTest {
 protected:
  // A computer car at 150 mph straight into a wall across its path; each
  // wall contact goes to body damage as the wall-contact handler sends it.
  void Crash(u32 seed) {
    TrackFixture f;
    for (s32 kind : {4, 5, 6}) f.Quad(0, kind, -50.0f, 0.0f, 50.0f, 0.0f);
    // The model is static because PtkSetModel gets its address and the track is still set when
    // Crash returns.
    static ptrack_t m;
    m = f.Load();
    m.quads[1][0].surface = 8;
    PtkSetModel(&m);
    MakeDamageCars(1);
    // The stream is seeded after the cars are built, so the run's draws start from the seed
    // whatever the set-up used.
    InitRand(seed);
    // The car starts 12 ft short of the wall at y = 0, and 150 mph x 1.4666667 is 220 ft/s. The
    // tire positions are then recomputed, since they still belong to the old place.
    Place(0, 0.0f, -12.0f, 0.0f, 0.0f, 0.0f, 150.0f * 1.4666667f);
    cars[0].pTrackLoc->wall = {1, 5, 0, 0, 0};
    _CarPhysUpdateTirePositions(cars[0].pTires, cars[0].pPhysObj);
    capture.Clear();
    hits = 0;
    size_t seen = 0;
    for (int tick = 0; tick < 20; ++tick) {
      Tick();
      // The counter seen lives across ticks, so a captured contact is passed on once. Contacts
      // that are not with the wall are skipped but still count as seen.
      for (; seen < capture.collisions.size(); ++seen) {
        const RaceEventCollision& e = capture.collisions[seen];
        if (e.kind != COL_WALL) continue;
        const Vec4_t at{e.point[0], e.point[1], e.point[2], 0.0f};
        BDApplyGeneralDamage(EQCarFromSlot(e.car), &at, COL_WALL, e.magnitude);
        ++hits;
      }
    }
  }
  int hits = 0;
};

TEST_F(WallHitTest, A150MphWallHitDamagesTheFrontAndTheEngine) {
  // The seed's draws fail the radiator and take the engine.
  Crash(kEngineSeed);
  ASSERT_GT(hits, 0);
  // Square on the nose: zone 8 goes heavy, nothing else is touched but the
  // hood's share of the nose targets.
  EXPECT_GE(Zone(0, 8), BD_HEAVY_THRESHOLD);
  for (s32 z : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(Zone(0, z), 0) << z;
  EXPECT_GT(Target(0, 3), 0);
  EXPECT_GT(cars[0].pDamage->uArea1, 0);
  EXPECT_FLOAT_EQ(cars[0].pDamage->fEngine, 0.1f);  // a computer car's blown engine
  // An untouched radiator reads 1.0, where a failed one would read 0.95.
  EXPECT_EQ(cars[0].pDamage->fRadiator, 1.0f);
  EXPECT_FALSE(events.particles.empty());
}

TEST_F(WallHitTest, EveryWallHitDentsTheFrontWhateverTheDraws) {
  for (u32 seed : {1u, 2u, 3u}) {
    Crash(seed);
    // Only the highest of the two corners and the nose has to be heavy, so the check holds
    // wherever on the front the damage gathers.
    EXPECT_GE(std::max({Zone(0, 0), Zone(0, 7), Zone(0, 8)}), BD_HEAVY_THRESHOLD) << seed;
    EXPECT_EQ(Zone(0, 4), 0) << seed;
    CarFree(CAR_MAX);
    PtkSetModel(nullptr);
  }
}
}  // namespace
