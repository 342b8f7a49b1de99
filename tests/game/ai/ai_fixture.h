// Shared set-up of the AI core tests: 44 car records with every sub-record
// the AI reads, the race monitor, and the generator's first sample track.
#pragma once
#include <cstring>

#include "../race/race_fixture.h"
#include "ai_records.h"
#include "game/ai/aicore.h"
#include "game/ai/airespect.h"
#include "game/ai/aiservices.h"
#include "game/flow/gsflow.h"
#include "game/race/racemon_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"

// Turns respect ratings on with every rating at the value.
inline void SetAllRatings(u32 rating) {
  if (!_AIRP_aRatings) {
    _AIRP_aRatings = new u8[44][44];
    _AIRP_aPaybackTime = new f32[4][44]();
  }
  _AIRP_bEnabled = _AIRP_bInit = 1;
  _AIRP_iAllowFlags = 15;
  for (s32 a = 0; a < 44; ++a)
    for (s32 b = 0; b < 44; ++b) _AIRP_aRatings[a][b] = u8(rating);
}

// Marks the speed-zone flow group started for the scope (its stage's
// modules are not started).
struct SpeedZoneGroupOn {
  SpeedZoneGroupOn() {
    flowManager.Init();
    flowManager.GetGroup(FG_SPEED_ZONE)->Start(-1);
  }
  ~SpeedZoneGroupOn() {
    flowManager.GetGroup(FG_SPEED_ZONE)->Stop();
    flowManager.Shutdown();
  }
};

class AICoreTest : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    ASSERT_TRUE(LoadSampleTrack());
    std::memset(_RMO_Cars, 0, sizeof _RMO_Cars);
    _gmData.numRacers = 43;
    _gmData.numCars = 44;
    _gmData.allStarRaceType = -1;  // a regular race, no required stops
    RMOInit();
    r = new AITestRecords{};
    cars = r->car;
    AICarInit(CAR_MAX);
    for (s32 i = 0; i < CAR_MAX; ++i) {
      AIWireCar(*r, i);
      r->body[i].vYAxis = Vec4_t{0.0f, 1.0f, 0.0f, 0.0f};
      r->body[i].vXAxis = Vec4_t{1.0f, 0.0f, 0.0f, 0.0f};
      for (s32 g = 0; g < 4; ++g) r->setup[i].afGearRatios[g] = 2.5f - 0.4f * f32(g);
      r->setup[i].fFinalDrive = 3.0f;
      r->setup[i].fReverseRatio = 2.8f;
      RMOSetCarActive(i, 1);
    }
    r->info[43].iCarType = CAR_TYPE_PACE;
    Physics_Constants[PHYSOBJ_TYPE_CAR].fMass = 100.0f;
    Physics_Constants[PHYSOBJ_TYPE_CAR].afInvInertia[2] = 0.001f;
    _rsInit = 1;
    AI_Globals = AIGlobals_t{};
  }
  void TearDown() override {
    AIRPDestructor();
    RSShutdown();
    RMOShutdown();
    AICarShutdown();
    cars = nullptr;
    CarLeader = nullptr;
    delete r;
    PtkSetModel(nullptr);
  }
  // Puts car i on a line at (segment, t), sideways by offset, facing along it.
  void PlaceOnLine(s32 i, s32 type, u32 index, u32 segment, f32 t, f32 offset = 0.0f) {
    AIPlaceOnLine(*r, i, type, index, segment, t, offset);
  }
  AITestRecords* r = nullptr;
};
