// Shared set-up of the AI state tests: the manoeuvre fixture with a race
// stage chosen by the test, the race event queue with a recorder of the pit
// and retirement events, and the sample track's recorded speeds.
#pragma once
#include <new>
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "game/ai/aiservices.h"
#include "game/ai/aistates.h"
#include "game/flow/gsflowstages.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue.h"
#include "game/race/racemanager.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/track.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "support/db_engine.h"
#include "trackgen/trackgen.h"

struct StateEvent {
  u16 type;
  s32 car;
  u32 a, b;
};

class StateRecorder : public CEventObserver {
 public:
  StateRecorder() { SetEventList(kTypes, 6); }
  void Notify(_VeltraEvent_t* e) override {
    const u8* p = EQPayload(e);
    u32 slot = 0, a = 0, b = 0;
    std::memcpy(&slot, p, 4);
    if (e->type == EQ_DriverExpunged) {
      std::memcpy(&a, p + 4, 4);
      std::memcpy(&b, p + 8, 4);
    }
    Car_t* car = EQCarFromSlot(slot);
    events.push_back(StateEvent{e->type, car ? car->iCarIndex : -1, a, b});
  }
  int Count(u16 type) const {
    int n = 0;
    for (const StateEvent& e : events) n += e.type == type ? 1 : 0;
    return n;
  }
  std::vector<StateEvent> events;

 private:
  EQEventType_e kTypes[6] = {EQ_PitStart, EQ_PitEnterRow, EQ_PitExitRow, EQ_PitApproachStall, EQ_DriverExpunged,
                             EQ_PitAbort};
};

inline int g_stateTestFlowStage = FS_RACE_RACE;

class StateTest : public ManeuverTest {
 protected:
  void SetUp() override {
    ManeuverTest::SetUp();
    // Cars in the engine's heap, so events can carry them.
    recs = new (MemAllocMem(sizeof(AITestRecords), 0, 0)) AITestRecords{};
    std::memcpy(static_cast<void*>(recs), static_cast<const void*>(r), sizeof(AITestRecords));
    Relink();
    static std::vector<u8> speeds;
    if (speeds.empty()) {
      trackgen::Track info;
      std::string error;
      ptrack_t generated;
      ASSERT_TRUE(trackgen::BuildModel(trackgen::SampleTracks()[0], &generated, &speeds, &info, &error)) << error;
    }
    blob = speeds;
    ASSERT_TRUE(AISpeedsLoadBlob(blob.data(), u32(blob.size())));
    EQInitEventQueueSystem();
    EQObserverRegister(&rec, 1);
    g_stateTestFlowStage = FS_RACE_RACE;
    RSSetFlowStageQuery([] { return g_stateTestFlowStage; });
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    _rsRaceState.flag = RS_FLAG_GREEN;
    gameData.uTime = 100000;
    // The pace wander and the pit crew's fumbles draw from the global stream.
    InitRand(1);
    CarPace = &cars[43];
    AI_Globals.uBypassLinesPerPitRoad = 2;
    AISPlayerResetPitEntries();
    AISPitDrivingResetJackass();
    for (s32 i = 0; i < CAR_MAX; ++i) {
      cars[i].iPitStall = i;
      cars[i].iPitRow = 0;
      RMOSetCarRaceState(i, RS_STAGE_RACE);
    }
  }
  void TearDown() override {
    DeInitRand();
    EQObserverUnRegister(&rec);
    EQKillEventQueueSystem();
    RSSetFlowStageQuery(nullptr);
    AISpeedsUnloadBlob();
    CarPace = nullptr;
    for (Car_t*& p : gPlayerCars) p = nullptr;
    r = saved;
    ManeuverTest::TearDown();
    MemFree(recs);
  }
  // Points the car records at the heap copy of the sub-records.
  void Relink() {
    saved = r;
    r = recs;
    for (s32 i = 0; i < CAR_MAX; ++i) {
      Car_t& c = r->car[i];
      c.pPhysObj = &r->body[i];
      c.pBB = &r->box[i];
      c.pInfo = &r->info[i];
      c.pPlayerInfo = &r->player[i];
      c.pPhysics = &r->phys[i];
      c.pSetup = &r->setup[i];
      c.pInput = &r->input[i];
      c.pDamage = &r->damage[i];
      c.pTires = r->tires[i];
      c.pTrackLoc = &r->loc[i];
      c.pModMom = &r->modMom[i];
      c.ai.pRefLine = AILineGetReference(i);
      c.ai.pCurLine = AILineGetCurrent(i);
    }
    cars = r->car;
  }
  // The race stage the race state reports: the first flow stage mapping to it.
  static void Stage(s32 raceStage) {
    for (int f = 0; f < 200; ++f)
      if (RSRaceStageOfFlowStage(f) == raceStage) {
        g_stateTestFlowStage = f;
        return;
      }
    FAIL() << "no flow stage for race stage " << raceStage;
  }
  void Human(s32 i, s8 player = 0) {
    cars[i].cPlayerIndex = player;
    cars[i].iRemote = 0;
    gPlayerCars[player] = &cars[i];
  }
  // A fresh global stream with that seed.
  static void Reseed(u32 seed) {
    DeInitRand();
    InitRand(seed);
  }
  AISPitDrivingData_t* Pit(s32 i) { return AISStateData<AISPitDrivingData_t>(&cars[i]); }
  // Puts car i on a line at (segment, t) and gives it that line as current.
  void OnLine(s32 i, s32 type, u32 index, u32 segment, f32 t, f32 offset = 0.0f) {
    PlaceOnLine(i, type, index, segment, t, offset);
    Box(i);
  }

  AITestRecords* recs = nullptr;
  AITestRecords* saved = nullptr;
  StateRecorder rec;
  std::vector<u8> blob;
};

// The state tests with the sample track's own database rows read into the
// current-track record: one pit road of 44 stalls, its length and walls.
class TrackRecordStateTest : public StateTest {
 protected:
  static void SetUpTestSuite() {
    StateTest::SetUpTestSuite();
    up = false;
    trackgen::Track t;
    std::string error;
    const trackgen::Params p = trackgen::SampleTracks()[0];
    ASSERT_TRUE(trackgen::Generate(p, &t, &error)) << error;
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    ASSERT_TRUE(TestDbLoadSource(trackgen::DbSource({t}) + "table FNIG 1\ncol DIRT int 32\ncol SRES int 8\nrow " +
                                 std::to_string(p.trackId) + " 0\n"));
    up = true;
  }
  static void TearDownTestSuite() {
    if (up) {
      TrackShutdown();
      QDbSQLShutdown();
      QDbShutdown();
      QDbExtShutdown();
    }
    StateTest::TearDownTestSuite();
  }
  void SetUp() override {
    ASSERT_TRUE(up);
    StateTest::SetUp();
    TrackInit();
    ASSERT_EQ(TrackGetNumPitRoads(), 1u);
  }
  static inline bool up = false;
};
