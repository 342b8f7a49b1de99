// Shared set-up of the damage tests: the collision fixture's cars with their
// damage records reset, the sample damage configuration, a fixed race random
// stream whose position can be read, and an observer that keeps every
// damage, fuel-cell, flying-part and car-particle event.
#pragma once
#include <cstring>
#include <vector>

#include "Source/Common/maths/maths.h"
#include "collision_fixture.h"
#include "dmgcfg/dmgcfg.h"
#include "game/render/damageconfig.h"
#include "game/time/gamerand.h"
#include "game/world/bodydamage_local.h"
#include "game/world/caranim.h"
#include "game/world/careffects.h"

class DamageObserver : public CEventObserver {
 public:
  DamageObserver() : CEventObserver(types_, 5) {}
  void Notify(_VeltraEvent_t* event) override {
    const u8* p = EQPayload(event);
    if (event->type == EQ_DamageBody) {
      RaceEventDamageBody_T e;
      std::memcpy(&e, p, sizeof e);
      body.push_back(e);
    } else if (event->type == EQ_FuelCellDamage) {
      RaceEventFuelCellDamage_T e;
      std::memcpy(&e, p, sizeof e);
      fuelCell.push_back(e);
    } else if (event->type == EQ_FlyingPart) {
      RaceEventFlyingPart_T e;
      std::memcpy(&e, p, sizeof e);
      parts.push_back(e);
    } else if (event->type == EQ_Skid) {
      RaceEventSkid_T e;
      std::memcpy(&e, p, sizeof e);
      skids.push_back(e);
    } else {
      RaceEventCarParticles_T e;
      std::memcpy(&e, p, sizeof e);
      particles.push_back(e);
    }
  }
  void Clear() {
    body.clear();
    fuelCell.clear();
    parts.clear();
    particles.clear();
    skids.clear();
  }
  // "car tire" of each posted skid start (on 1) or stop (on 0).
  std::vector<std::string> Skids(u8 on) const {
    std::vector<std::string> out;
    for (const RaceEventSkid_T& e : skids)
      if (e.skidding == on) out.push_back(std::to_string(e.carIndex) + " " + std::to_string(e.tire));
    return out;
  }
  std::vector<RaceEventDamageBody_T> body;
  std::vector<RaceEventFuelCellDamage_T> fuelCell;
  std::vector<RaceEventFlyingPart_T> parts;
  std::vector<RaceEventCarParticles_T> particles;
  std::vector<RaceEventSkid_T> skids;

 private:
  EQEventType_e types_[5] = {EQ_DamageBody, EQ_FuelCellDamage, EQ_FlyingPart, EQ_CarParticles, EQ_Skid};
};

class DamageTest : public CollisionTest {
 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    ASSERT_EQ(EQObserverRegister(&events, 1), 0u);
    _gmData.damage = 1;
    _gmData.tireWear = 1.0f;
    const std::vector<u8> entry = dmgcfg::SampleEntry();
    ASSERT_TRUE(DamageConfigC::LoadFromMemory(entry.data(), u32(entry.size())));
    InitRand(12345);
    CarAnimInit();
    mark_ = MathNewRandomStream(MATH_RAND_FASTLINEAR, 0);
  }
  void TearDown() override {
    _CarAnim_Def = {};  // its parts name this test's cars
    if (mark_) MathDelRandomStream(mark_);
    DeInitRand();
    DamageConfigC::Unload();
    for (Car_t*& p : gPlayerCars) p = nullptr;
    EQObserverUnRegister(&events);
    CollisionTest::TearDown();
  }
  // n intact cars of the models given (0 when the list is short).
  void MakeDamageCars(s32 n, std::vector<s32> models = {}) {
    if (cars) CarFree(CAR_MAX);
    for (Car_t*& p : gPlayerCars) p = nullptr;
    MakeCars(n, models);
    for (s32 i = 0; i < n; ++i) Reset(i);
  }
  static void Reset(s32 i) {
    Car_t& c = cars[i];
    c.pDamage->uTireFlags = 0;
    InitPhysicsDamage(&c);
    BDInitCar(&c, 0);
    for (s32 t = 0; t < 4; ++t) c.pTires[t].fCondition = 1.0f;
  }
  // Car i becomes local player 0's car.
  static void MakeHuman(s32 i) {
    cars[i].cPlayerIndex = 0;
    cars[i].iControllerKind = 1;
    gPlayerCars[0] = &cars[i];
  }
  // No room for hanging parts: a broken panel takes its own path.
  static void FillHangingPools() {
    _CarAnim_Def = {};
    _CarAnim_Def.numAI = CARANIM_AI_PARTS;
    for (s32& n : _CarAnim_Def.numHuman) n = CARANIM_HUMAN_PARTS;
  }
  // Marks the random stream's position; Draws() counts the draws since.
  void Mark() { MathCopyRandomStream(mark_, ThisRandomStream); }
  int Draws() const {
    const u32 now = static_cast<MathRandFastLinear_t*>(ThisRandomStream)->idum;
    MathRandFastLinear_t copy = *static_cast<MathRandFastLinear_t*>(mark_);
    for (int n = 0; n < 64; ++n) {
      if (copy.idum == now) return n;
      MathGetRandom(&copy);
    }
    return -1;
  }
  // Makes the next draw of the race stream come out at r (a searched seed).
  static void NextDrawBelow(f32 limit, bool below = true) {
    for (u32 seed = 1; seed < 100000; ++seed) {
      InitRand(seed);
      MathRandFastLinear_t probe = *static_cast<MathRandFastLinear_t*>(ThisRandomStream);
      const f32 r = MathGetRandom(&probe);
      DeInitRand();
      if ((r < limit) == below) {
        InitRand(seed);
        return;
      }
    }
    FAIL() << "no seed";
  }
  static u8 Zone(s32 i, s32 z) { return cars[i].pBodyDamage->aZone[z]; }
  static u8 Target(s32 i, s32 t) { return cars[i].pBodyDamage->aTarget[t]; }
  static void SetZone(s32 i, s32 z, u8 v) { cars[i].pBodyDamage->aZone[z] = v; }
  static Vec4_t P(f32 x, f32 y, f32 z = 1.0f) { return {x, y, z, 0.0f}; }
  int Types(s32 type, u8 on) const {
    int n = 0;
    for (const RaceEventCarParticles_T& p : events.particles) n += p.particleType == type && p.on == on;
    return n;
  }

  DamageObserver events;
  void* mark_ = nullptr;
};
