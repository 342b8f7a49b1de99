// Race-logic tests: a field of car records on the generator's first sample
// track, moved kinematically along the reference line at set speeds. The
// race events are recorded as they are posted and handled by the real
// handlers after each tick, as the frame's dispatch does.
#pragma once
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Source/Common/sort/sort.h"
#include "game/flow/gsflowstages.h"
#include "game/ai/aicore.h"
#include "game/ai/ai.h"
#include "game/race/eventobserver.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "race_fixture.h"

struct RLEvent {
  u16 type;
  s32 car;  // index, -1 none
  s32 a, b, c;
  f32 f;
  u32 tick;
};

class RLRecorder : public CEventObserver {
 public:
  RLRecorder() { SetEventList(kTypes, 5); }
  void Notify(_VeltraEvent_t* e) override {
    const u8* p = EQPayload(e);
    u32 slot;
    std::memcpy(&slot, p, 4);
    Car_t* car = EQCarFromSlot(slot);
    RLEvent r{e->type, car ? CarGetIndex(car) : -1, 0, 0, 0, 0.0f, _RM_uActualTicks};
    std::memcpy(&r.a, p + 4, 4);
    std::memcpy(&r.b, p + 8, 4);
    if (e->type == EQ_CrossLine || e->type == EQ_CrossTenth) std::memcpy(&r.f, p + 12, 4);
    if (e->type == EQ_Flag) std::memcpy(&r.c, p + 16, 4);  // the cause
    if (e->type == EQ_ChangePlace) {
      std::memcpy(&r.c, p + 12, 4);
      std::memcpy(&r.f, p + 16, 4);
    }
    events.push_back(r);
    pending.push_back(r);
  }
  // The frame's dispatch: the real handlers of the events posted so far.
  void Dispatch(f32 (*)(s32)) {
    pending.clear();
    EQProcessEvents();
  }
  std::vector<RLEvent> Of(u16 type) const {
    std::vector<RLEvent> out;
    for (const RLEvent& r : events)
      if (r.type == type) out.push_back(r);
    return out;
  }
  std::vector<RLEvent> events;
  std::vector<RLEvent> pending;

 private:
  static inline EQEventType_e kTypes[5] = {EQ_Flag, EQ_CrossLine, EQ_CrossTenth, EQ_ChangePlace, EQ_DriverExpunged};
};

struct RLRecords {
  Car_t car[CAR_MAX];
  PhysObj_t body[CAR_MAX];
  PhysBB_t box[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  CarPlayerInfo_t player[CAR_MAX];
  CarRaceLogic_t logic[CAR_MAX];
  CarDamage_t damage[CAR_MAX];
  CarPhysics_t physics[CAR_MAX];
  AILine_t ref[CAR_MAX];
  AILine_t cur[CAR_MAX];
  LineLocId_t loc[CAR_MAX];
  f32 speed[CAR_MAX];  // ft per tick along the reference line
  CarInput_t input[CAR_MAX];
};

// A test driver: writes a player car's controls before each tick.
using RLDriverT = void (*)(Car_t* car, CarInput_t* controls);

inline std::vector<int> g_rlStages;
inline int g_rlFlowStage = FS_RACE_RACE;
inline int RLTestFlowStage() { return g_rlFlowStage; }
// Stage requests are taken at once, as the flow would at the next frame.
inline u8 RLTestRequest(int stage) {
  g_rlStages.push_back(stage);
  g_rlFlowStage = stage;
  return 1;
}

class RaceLogicTest : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    ASSERT_TRUE(LoadSampleTrack());
    SortInit();
    // No AI state (out of the game, a state's data) is carried over from an
    // earlier test.
    for (s32 i = 0; i < CAR_MAX; ++i) std::memset(static_cast<void*>(AICarGetDataByIndex(i)), 0, sizeof(AICarData_t));
    std::memset(_RMO_Cars, 0, sizeof _RMO_Cars);
    // Cars live in the engine's heap, as the game's do, so events can carry them.
    r = new (MemAllocMem(sizeof(RLRecords), 0, 0)) RLRecords{};
    RMOInit();
    EQInitEventQueueSystem();
    EQObserverRegister(&rec, 1);
    g_rlStages.clear();
    g_rlFlowStage = FS_RACE_RACE;
    RSSetFlowStageQuery(RLTestFlowStage);
    RLSetStageRequest(RLTestRequest);
    // A flag or caution left by an earlier test would change every crossing.
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.flag = RS_FLAG_NONE;
    _rsRaceState.raceType = _rsRaceState.queuedRaceType = RS_RACETYPE_NONE;
    _rsInit = 1;
    gameData.uTime = 1000;
    _RM_uActualTicks = 60;
    tick = 60;
    // The race exit plays out the rest of a race with the game's random stream.
    InitRand(1);
  }
  void TearDown() override {
    DeInitRand();
    RLSetStageRequest(nullptr);
    RSSetFlowStageQuery(nullptr);
    EQObserverUnRegister(&rec);
    EQKillEventQueueSystem();
    RSShutdown();
    RMOShutdown();
    SortShutdown();
    cars = nullptr;
    CarLeader = nullptr;
    CarPace = nullptr;
    for (Car_t*& p : gPlayerCars) p = nullptr;
    r->~RLRecords();
    MemFree(r);
    PtkSetModel(nullptr);
  }
  // A field of n racers (the first `players` local players) in race type
  // `type` over `laps` laps, lined up behind the line 30 ft apart.
  void Field(s32 n, s32 players, s32 type, s32 laps) {
    _gmData.allStarRaceType = -1;  // no special format unless a test sets one
    _gmData.numRacers = s8(n);
    _gmData.numCars = s8(n);
    _gmData.numPlayers = _gmData.numPlayersLocal = s8(players);
    _gmData.numAI = s8(n - players);
    _gmData.numLaps = s16(laps);
    _gmData.damage = 1;
    _rsRaceState.raceType = type;
    cars = r->car;
    for (s32 i = 0; i < n; ++i) {
      Car_t& c = r->car[i];
      c.iCarIndex = i;
      c.cPlayerIndex = i < players ? s8(i) : CAR_PLAYER_AI;
      c.iControllerKind = i < players ? 1 : 0;
      c.pPhysObj = &r->body[i];
      c.pBB = &r->box[i];
      c.pInfo = &r->info[i];
      c.pPlayerInfo = &r->player[i];
      c.pRaceLogic = &r->logic[i];
      c.pDamage = &r->damage[i];
      c.pPhysics = &r->physics[i];
      c.ai.pRefLine = &r->ref[i];
      c.ai.pCurLine = &r->cur[i];
      r->player[i] = {};
      r->logic[i] = {};
      r->damage[i] = {};
      r->body[i] = {};
      r->physics[i] = {};
      r->info[i].iDriverId = 100 + i;
      r->input[i] = {};
      c.pInput = i < players ? &r->input[i] : nullptr;
      r->damage[i].uFuelCell = 1;
      r->damage[i].fEngine = 1.0f;
      r->body[i].vZAxis.vz = 1.0f;
      if (i < players) gPlayerCars[i] = &c;
      LineLocId_t start{};
      f32 moved = 0.0f;
      LineTravel(&start, -30.0f * f32(i + 1), &r->loc[i], &moved);
      r->ref[i].loc = r->loc[i];
    }
    RMOInitLogicData();
    for (s32 i = 0; i < n; ++i) {
      RMOInitRaceLogicData(&r->car[i], s8(i), 2);
      const f32 lp = PtkGetLapPos(r->loc[i].segment, r->loc[i].t);
      RMOSetLapPctComplete(i, lp);
      RMOSetPrevLapPctComplete(i, lp);
      RMOSetCarActive(i, 1);
    }
    RMORaceStatsInit();
  }
  // One race tick: cars moved, the clocks on, race logic, then the frame's
  // dispatch of the events.
  template <class Update>
  void Tick(Update update) {
    ++tick;
    _RM_uActualTicks = tick;
    gameData.uTime = u32(u64(tick) * 1000 / 60);
    const s32 n = GameGetNumRacers();
    for (s32 i = 0; i < n; ++i) {
      // A player car in the player's hands runs on its controls.
      f32 speed = r->speed[i];
      Car_t* car = &r->car[i];
      if (driver && car->pInput && RMOGetCarState(i) == RL_AI_PLAYERCONTROL) {
        driver(car, car->pInput);
        speed = (car->pInput->fThrottle - car->pInput->fBrake) * playerTopSpeed;
        if (speed < 0.0f) speed = 0.0f;
      }
      if (speed != 0.0f) {
        f32 moved = 0.0f;
        LineTravel(&r->loc[i], speed, &r->loc[i], &moved);
        r->ref[i].loc = r->loc[i];
      }
      r->physics[i].fSpeed = speed * 60.0f;
      RMOSetPrevLapPctComplete(i, RMOGetLapPctComplete(i));
      RMOSetLapPctComplete(i, PtkGetLapPos(r->loc[i].segment, r->loc[i].t));
    }
    update();
    rec.Dispatch([](s32 c) { return RMOGetLapTime(c); });
    EQProcessEvents();
  }
  // Sets a car's lap fractions for one step of the crossing test.
  static void Fractions(s32 car, f32 prev, f32 now) {
    RMOSetPrevLapPctComplete(car, prev);
    RMOSetLapPctComplete(car, now);
  }

  RLRecords* r = nullptr;
  RLRecorder rec;
  RLDriverT driver = nullptr;
  f32 playerTopSpeed = 3.0f;  // ft per tick at full throttle
  u32 tick = 0;
};
