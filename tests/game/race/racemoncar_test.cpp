// The race monitor over real car records on the generator's first sample
// track: bounding-box extents and the road, track and sound sections, the
// pace car's warning to a pitting player, the leader's change of sound
// section and whether any car is on the track.
#include <cstring>
#include <string>
#include <vector>

#include "game/flow/gsflowstages.h"
#include "game/ai/ai.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "game/world/car.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
#include "race_fixture.h"
#include "support/sound_trace.h"

namespace {

int g_flowStage = FS_RACE_RACE;
int FlowStage() { return g_flowStage; }

struct Records {
  Car_t car[CAR_MAX];
  PhysObj_t body[CAR_MAX];
  PhysBB_t box[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  CarPlayerInfo_t player[CAR_MAX];
  AILine_t ref[CAR_MAX];
  AILine_t cur[CAR_MAX];
};

class MonitorCars : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    ASSERT_TRUE(LoadSampleTrack());
    std::memset(_RMO_Cars, 0, sizeof _RMO_Cars);
    _gmData.numRacers = 43;
    _gmData.numCars = 44;
    RMOInit();
    r = new Records{};
    for (s32 i = 0; i < CAR_MAX; ++i) {
      Car_t& c = r->car[i];
      c.iCarIndex = i;
      c.cPlayerIndex = CAR_PLAYER_AI;
      c.pPhysObj = &r->body[i];
      c.pBB = &r->box[i];
      c.pInfo = &r->info[i];
      c.pPlayerInfo = &r->player[i];
      c.ai.pRefLine = &r->ref[i];
      c.ai.pCurLine = &r->cur[i];
      c.ai.iSoundSection = c.ai.iPrevSoundSection = -1;
      r->ref[i].afLateral[1] = 1.0f;
      RMOSetCarActive(i, 1);
      RMOSetCarState(i, 2);  // racing: the AI counts cars in no state out of the race
    }
    r->info[43].iCarType = CAR_TYPE_PACE;
    cars = r->car;
    _rsInit = 1;
    g_flowStage = FS_RACE_RACE;
    RSSetFlowStageQuery(FlowStage);
  }
  void TearDown() override {
    RSSetFlowStageQuery(nullptr);
    RSShutdown();
    RMOShutdown();
    cars = nullptr;
    CarLeader = nullptr;
    gPlayerCars[0] = nullptr;
    delete r;
    PtkSetModel(nullptr);
  }
  // A box half a car wide (w) and long (l), centred on the body at the
  // origin, turned by the given axes.
  void PutBox(s32 c, f32 w, f32 l, f32 ax, f32 ay) {
    s32 k = 0;
    for (f32 sx : {-1.0f, 1.0f})
      for (f32 sy : {-1.0f, 1.0f})
        for (f32 z : {0.0f, 4.0f}) {
          // x across the car, y along it, rotated so y points along (ax, ay).
          const f32 x = sx * w;
          const f32 y = sy * l;
          r->box[c].aCorners[k++] = {x * ay + y * ax, -x * ax + y * ay, z, 0.0f};
        }
  }
  // The record, and with moveBody the body too: the race monitor's tick has
  // the AI find the record again from the body's position.
  void PlaceOnReference(s32 c, u8 segment, f32 t, bool moveBody = false) {
    r->ref[c].loc.line.type = 0;
    r->ref[c].loc.line.index = 0;
    r->ref[c].loc.segment = segment;
    r->ref[c].loc.t = t;
    if (moveBody && segment < PtkGetNumLineSegs(0, 0)) {
      Vec3_t p;
      LineGetPos(&r->ref[c].loc, &p);
      r->body[c].vPosition = Vec4_t{p.vx, p.vy, p.vz, 0.0f};
    }
  }
  Records* r = nullptr;
};

TEST_F(MonitorCars, BoundingBoxExtentsGiveTheRoadAndTheTrackSectionMovesOn) {
  struct Case {
    const char* what;
    f32 w, l, ax, ay;  // half sizes and the car's direction
    f32 inOut;         // the car's in-out at its reference point
    f32 in, out;
    u8 onRoad;
  };
  // In-outs are given from the inner curb (0) with the outer curb at 40; the
  // line's lateral axis is +y. The track's own curbs at the reference point
  // are what the half-rate work reads, so the cases are shifted onto them.
  const Case cases[] = {
      {"straight, mid-road", 3.0f, 8.0f, 1.0f, 0.0f, 20.0f, 17.0f, 23.0f, 1},
      {"straight, over the inner curb", 3.0f, 8.0f, 1.0f, 0.0f, -2.0f, -5.0f, 1.0f, 1},
      {"straight, on the infield", 3.0f, 8.0f, 1.0f, 0.0f, -4.0f, -7.0f, -1.0f, 0},
      {"across the track", 3.0f, 8.0f, 0.0f, 1.0f, 20.0f, 12.0f, 28.0f, 1},
      {"across, beyond the outer curb", 3.0f, 8.0f, 0.0f, 1.0f, 48.5f, 40.5f, 56.5f, 0},
  };
  PlaceOnReference(5, 1, 0.5f);
  RMOHalfRate(5);
  const f32 inner = RMOGetCarInnerCurbInOut(5);
  const f32 outer = RMOGetCarOuterCurbInOut(5);
  ASSERT_LT(inner + 40.0f, outer + 1.0f) << "the sample track's road is narrower than the cases";
  f32 lastOut = 0.0f;
  for (const Case& k : cases) {
    const f32 base = k.onRoad || k.inOut < 0.0f ? inner : outer - 40.0f;
    PutBox(5, k.w, k.l, k.ax, k.ay);
    r->ref[5].fInOut = base + k.inOut;
    PlaceOnReference(5, 1, 0.5f);
    RMOHalfRate(5);
    EXPECT_FLOAT_EQ(RMOGetCarInExtent(5), base + k.in) << k.what;
    EXPECT_FLOAT_EQ(RMOGetCarOutExtent(5), base + k.out) << k.what;
    EXPECT_EQ(RMOGetCarIsOnRoad(5), k.onRoad) << k.what;
    lastOut = base + k.out;
  }

  // The section where the car is becomes current, the one before last.
  const u32 segs = PtkGetNumLineSegs(0, 0);
  PtkTrackSectionInfo_t first{}, second{}, got{};
  PtkGetTrackSectionInfo(&r->ref[5].loc, &first);
  PlaceOnReference(5, u8(segs / 2), 0.25f);
  PtkGetTrackSectionInfo(&r->ref[5].loc, &second);
  RMOHalfRate(5);
  RMOGetCarTrackSectionInfo(5, &got);
  EXPECT_EQ(got.section, second.section);
  EXPECT_FLOAT_EQ(got.distance, second.distance);
  RMOGetCarLastTrackSectionInfo(5, &got);
  EXPECT_EQ(got.section, first.section);
  EXPECT_FLOAT_EQ(got.distance, first.distance);

  // A reference record naming no line of this track is not read.
  PlaceOnReference(5, u8(segs), 0.0f);
  r->ref[5].fInOut = 100.0f;
  RMOHalfRate(5);
  EXPECT_FLOAT_EQ(RMOGetCarOutExtent(5), lastOut);
  RMOGetCarTrackSectionInfo(5, &got);
  EXPECT_EQ(got.section, second.section);
}

TEST_F(MonitorCars, LapFractionsComeFromTheReferenceLineAndATeleportHidesTheCrossing) {
  const u32 segs = PtkGetNumLineSegs(0, 0);
  PlaceOnReference(4, u8(segs - 1), 0.9f, true);
  RMOSetLapNum(4, 2);
  RMOProcess();
  const f32 before = PtkGetLapPos(segs - 1, 0.9f);
  EXPECT_FLOAT_EQ(RMOGetLapPctComplete(4), before);
  EXPECT_FLOAT_EQ(RMOGetCarAILap(4), 2.0f + before);
  // Across the line: the previous tick's fraction is kept for race logic.
  PlaceOnReference(4, 0, 0.1f, true);
  RMOProcess();
  EXPECT_FLOAT_EQ(RMOGetPrevLapPctComplete(4), before);
  // Near, not exact: the line search's cache may reach the point another way.
  EXPECT_NEAR(RMOGetLapPctComplete(4), PtkGetLapPos(0, 0.1f), 1e-7f);
  // Teleported half a lap on: both fractions at the new place.
  PlaceOnReference(4, u8(segs / 2), 0.0f, true);
  RMOResetLapPctForTeleport(4);
  EXPECT_FLOAT_EQ(RMOGetPrevLapPctComplete(4), PtkGetLapPos(segs / 2, 0.0f));
  EXPECT_FLOAT_EQ(RMOGetLapPctComplete(4), PtkGetLapPos(segs / 2, 0.0f));
}

// The first segment start on the reference line whose sound section differs
// from that of segment 0.
u8 OtherSoundSegment() {
  const s32 first = PtkGetSoundSection(0, 0, 0, 0.0f);
  for (u32 s = 1; s < PtkGetNumLineSegs(0, 0); ++s)
    if (PtkGetSoundSection(0, 0, s, 0.0f) != first) return u8(s);
  return 0;
}

TEST_F(MonitorCars, TheLeaderMovingIntoAnotherSoundSectionRaisesTheAIsFlagOnce) {
  const u8 other = OtherSoundSegment();
  ASSERT_NE(other, 0) << "the sample track has one sound section";
  CarLeader = &r->car[2];
  PlaceOnReference(2, 0, 0.0f, true);
  PlaceOnReference(3, 0, 0.0f, true);
  RMOInit();
  for (s32 c = 0; c < CAR_MAX; ++c) RMOSetCarState(c, 2);
  AISetLeaderChangedSoundSection(0);
  // Tick 0 runs every car: sections known, but nothing before them.
  RMOProcess();
  EXPECT_EQ(r->car[2].ai.iSoundSection, PtkGetSoundSection(0, 0, 0, 0.0f));
  EXPECT_EQ(AIGetLeaderChangedSoundSection(), 0);
  // Leader and another car move on; only the leader raises the flag, at its
  // own eighth-rate tick (tick 2 for car 2, tick 3 for car 3).
  PlaceOnReference(2, other, 0.0f, true);
  PlaceOnReference(3, other, 0.0f, true);
  RMOProcess();
  RMOProcess();
  EXPECT_EQ(r->car[2].ai.iSoundSection, PtkGetSoundSection(0, 0, other, 0.0f));
  EXPECT_EQ(AIGetLeaderChangedSoundSection(), 1);
  AISetLeaderChangedSoundSection(0);
  RMOProcess();
  EXPECT_EQ(r->car[3].ai.iSoundSection, PtkGetSoundSection(0, 0, other, 0.0f));
  EXPECT_EQ(AIGetLeaderChangedSoundSection(), 0);
  // While the AI has not cleared it, it is raised only once: it stays set.
  AISetLeaderChangedSoundSection(1);
  PlaceOnReference(2, 0, 0.0f, true);
  for (s32 t = 0; t < 8; ++t) RMOProcess();
  EXPECT_EQ(r->car[2].ai.iSoundSection, PtkGetSoundSection(0, 0, 0, 0.0f));
  EXPECT_EQ(AIGetLeaderChangedSoundSection(), 1);
}

TEST_F(MonitorCars, ThePaceCarWarnsAPittingPlayerAboutToBeLapped) {
  SoundTraceScope sound;
  _gmData.numPlayersLocal = 1;
  r->car[0].cPlayerIndex = 0;
  gPlayerCars[0] = &r->car[0];
  PlaceOnReference(43, 0, 0.0f);
  struct Case {
    const char* what;
    int flowStage;
    u8 playerInPits;
    u8 raceLogicFlag;
    s16 paceLap;
    f32 pacePct;
    s16 playerLap;
    f32 playerPct;
    bool spoken;
  };
  const Case cases[] = {
      // Five thousandths of a lap short of lapping the player.
      {"pace car about to lap the pitting player", FS_RACE_QC_PITTING, 1, 0, 2, 0.995f, 2, 0.0f, true},
      {"a lap and a bit ahead", FS_RACE_QC_PITTING, 1, 0, 3, 0.995f, 2, 0.0f, true},
      {"pace car behind the player", FS_RACE_QC_PITTING, 1, 0, 2, 0.25f, 2, 0.5f, false},
      {"level with the player", FS_RACE_QC_PITTING, 1, 0, 2, 0.5f, 2, 0.5f, false},
      {"player not in the pits", FS_RACE_QC_PITTING, 0, 0, 2, 0.5f, 2, 0.25f, false},
      {"race logic has the player flagged", FS_RACE_QC_PITTING, 1, 1, 2, 0.5f, 2, 0.25f, false},
      {"not the pitting stage", FS_RACE_QC_PACECAR, 1, 0, 2, 0.5f, 2, 0.25f, false},
  };
  for (const Case& k : cases) {
    AbsentResetAll();
    SoundTrace().clear();
    g_flowStage = k.flowStage;
    RMOSetCarIsInPits(0, k.playerInPits);
    r->player[0].aFlags[1] = k.raceLogicFlag;
    RMOSetCarCurrentCautionLap(43, k.paceLap);
    RMOSetLapPctComplete(43, k.pacePct);
    RMOSetCarCurrentCautionLap(0, k.playerLap);
    RMOSetLapPctComplete(0, k.playerPct);
    RMOSoundSection(43);
    const std::vector<std::string> spoken = SoundArgs("NSpeechPlayPaceCar");
    EXPECT_EQ(spoken, k.spoken ? std::vector<std::string>{"2 0"} : std::vector<std::string>{}) << k.what;
  }
}

TEST_F(MonitorCars, AnyCarOnTrackForTheCameras) {
  struct Case {
    const char* what;
    int flowStage;
    s32 state;
    f32 inOut;  // of car 7; every other car is in the pits' state
    u8 onTrack;
  };
  PlaceOnReference(7, 2, 0.5f);
  const f32 inside = PtkGetInsideAICurbInOut(2, 0.5f);
  const f32 outside = PtkGetOutsideAICurbInOut(2, 0.5f);
  ASSERT_LT(inside, outside);
  const Case cases[] = {
      {"racing between the curbs", FS_RACE_RACE, 2, (inside + outside) / 2, 1},
      {"pacing on the inner curb", FS_RACE_RACE, 10, inside, 1},
      {"racing on the outer curb", FS_RACE_RACE, 2, outside, 1},
      {"racing beyond the outer curb", FS_RACE_RACE, 2, outside + 1.0f, 0},
      {"racing inside the inner curb", FS_RACE_RACE, 2, inside - 1.0f, 0},
      {"pit driving between the curbs", FS_RACE_RACE, 5, (inside + outside) / 2, 0},
      {"a replay shows the track anyway", FS_RACE_REPLAY, 5, outside + 1.0f, 1},
  };
  for (s32 c = 0; c < 43; ++c) RMOSetCarState(c, 5);
  for (const Case& k : cases) {
    g_flowStage = k.flowStage;
    RMOSetCarState(7, k.state);
    r->ref[7].fInOut = k.inOut;
    EXPECT_EQ(RMOAnyCarOnTrack(), k.onTrack) << k.what;
  }
}

}  // namespace
