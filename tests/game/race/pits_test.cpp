// Pits: the stop model (service times by crew skill, repair time, fumble
// tables and sequences, computer cars' stops), the pit manager's timers,
// animated stops and player records, and the pit events of a stop.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "../world/world_fixture.h"
#include "race_fixture.h"
#include "game/modes/allstar_local.h"
#include "game/race/quickcaution_local.h"
#include "game/ai/aicore.h"
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue.h"
#include "game/race/pitmanager_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/render/pitaction_local.h"
#include "game/render/pitcamera.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "support/sound_trace.h"

namespace {

// Pit defaults (left and right tires, no repair, one and a half cans), the
// players' set-ups and the demo's for series 0 on physical track 7.
const char kPitSource[] = R"(table POPD 1
col RITL uint 8
col RITR uint 8
col RPER uint 8
col OLUF float 32
row 1 1 0 1.5
table TSCC 8
col SRES int 8
col DHPT uint 8
col DILP int 8
col RPIT uint 8
col GDEW int 8
row 0 7 0 18 24
table TSCD 8
col SRES int 8
col DHPT uint 8
col DILP int 8
col RPIT uint 8
col GDEW int 8
row 0 7 -1 15 -5
table DCLU 4
col NDRC int 32
col EDRC uint 8
col LVLC int 32
)";

// One received event, flattened for checking. The car is an index, or -1 when the slot in the
// payload resolves to no car, and the time is the game clock in seconds at the moment of dispatch,
// not of posting.
struct PitEvent {
  u16 type;
  s32 car;
  u32 word1, word2;
  f32 time;
};

// Observer that keeps the listed events in the order they are dispatched, so tests can check
// counts, order and payload words after the fact.
class PitRecorder : public CEventObserver {
 public:
  // The count must match the length of kTypes; a type added there is not heard until this number
  // grows with it.
  PitRecorder() { SetEventList(kTypes, 9); }
  void Notify(_VeltraEvent_t* e) override {
    const u8* p = EQPayload(e);
    PitEvent r{e->type, -1, 0, 0, f32(gameData.uTime) * 0.001f};
    if (e->type == EQ_PitNow) {
      r.car = p[1];
    } else {
      // The other recorded events begin with a 32-bit car slot. It is copied out with memcpy
      // because the payload is a plain byte buffer with no promise of alignment.
      u32 slot;
      std::memcpy(&slot, p, 4);
      Car_t* car = EQCarFromSlot(slot);
      r.car = car ? CarGetIndex(car) : -1;
      // Payloads differ in length, so each extra word is read only when the event carries it; a
      // shorter event leaves the words at 0.
      if (e->payloadBytes >= 8) std::memcpy(&r.word1, p + 4, 4);
      if (e->payloadBytes >= 12) std::memcpy(&r.word2, p + 8, 4);
    }
    events.push_back(r);
  }
  // The events of one car in arrival order, which lets a test check one car's sequence even when
  // several cars stop at the same time.
  std::vector<u16> TypesOf(s32 car) const {
    std::vector<u16> out;
    for (const PitEvent& e : events)
      if (e.car == car) out.push_back(e.type);
    return out;
  }
  std::vector<PitEvent> events;

 private:
  static inline EQEventType_e kTypes[9] = {EQ_PitStart,    EQ_PitEnd,       EQ_PitAbort,        EQ_PitEnterRow,
                                           EQ_PitExitRow,  EQ_PitRepairBody, EQ_PitApproachStall, EQ_FuelCellDamage,
                                           EQ_CarParticles};
};

// Backing store for a whole field: parallel arrays in which entry i belongs to car i. Field()
// points each Car_t at its own entries, so the cars are valid only as long as this block lives.
struct PitRecords {
  Car_t car[CAR_MAX];
  CarSetup_t setup[CAR_MAX];
  CarDamage_t damage[CAR_MAX];
  CarBodyDamage_t body[CAR_MAX];
  PhysObj_t phys[CAR_MAX];
  CarTire_t tires[CAR_MAX][4];
  CarPlayerInfo_t player[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  CarPhysics_t physics[CAR_MAX];
  CarModMom_t modMom[CAR_MAX];
};

// Fixture for the stop model and the pit manager. SetUp brings up the database, track, queue and
// race state, then a test calls Field() to create its cars, and TearDown undoes it in reverse.
// Tests that skip Field() have no cars.
class PitTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    if (HasFatalFailure()) return;
    // Track 7 matches the physical track number in the TSCC and TSCD rows, so the set-up lookups
    // find a row.
    LoadWithTrack(kPitSource, Oval(7));
    if (HasFatalFailure()) return;
    ASSERT_EQ(TrackGetTrackPhysicalID(), 7u);
    SetTrackColumn("PIOR", 0);  // pit road 0 without inside pits unless a test says otherwise
    Answer("GameGetActiveSeries", 0);
    // A fixed seed makes the fumble, grade and stay rolls the same on every run, so the
    // statistical checks below cannot fail at random.
    InitRand(1234);
    // The AI records live outside this fixture, so they are wiped here; otherwise request flags
    // and stop counts would carry over from the previous test.
    for (s32 i = 0; i < CAR_MAX; ++i) std::memset(static_cast<void*>(AICarGetDataByIndex(i)), 0, sizeof(AICarData_t));
    // The block comes from the game's allocator and is built in place, so TearDown has to call the
    // destructor itself and hand the memory to MemFree. The empty braces zero the records.
    r = new (MemAllocMem(sizeof(PitRecords), 0, 0)) PitRecords{};
    RMOInit();
    EQInitEventQueueSystem();
    // The observer can only be registered once the queue system is up; TearDown unregisters it
    // before killing the queue.
    EQObserverRegister(&rec, 1);
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.raceType = _rsRaceState.queuedRaceType = RS_RACETYPE_RACE;
    _rsRaceState.flag = RS_FLAG_GREEN;
    _rsInit = 1;
    // The clock counts milliseconds, so tests start at 100 s. Starting well above zero keeps a
    // running timer distinct from the 0 that marks an idle one.
    gameData.uTime = 100000;
    CrewRating(950);
    // Set last: TearDown releases the cars, queue and random generator only when SetUp got this
    // far, since the early returns above leave them uncreated.
    m_cars = true;
  }
  // The AI's pit-crew rating of every car, in thousandths.
  static void CrewRating(s32 thousandths) {
    for (s32 i = 0; i < CAR_MAX; ++i) AICarGetDataByIndex(i)->fDrvPitQuality = f32(thousandths) * 0.001f;
  }
  // The AI's pit request of every car.
  static void RequestFlags(u32 flags) {
    for (s32 i = 0; i < CAR_MAX; ++i) AICarGetDataByIndex(i)->uPitServiceFlags = flags;
  }
  void TearDown() override {
    if (m_cars) {
      EQObserverUnRegister(&rec);
      EQKillEventQueueSystem();
      RMOShutdown();
      // These globals point into the block freed just below, so they are cleared first to leave no
      // dangling car pointers for the next test.
      cars = nullptr;
      for (Car_t*& p : gPlayerCars) p = nullptr;
      r->~PitRecords();
      MemFree(r);
      DeInitRand();
      _rsInit = 0;
    }
    WorldTest::TearDown();
  }
  // n racers, the first `players` local players, all in the race.
  void Field(s32 n, s32 players) {
    // Local players take the first indices and computer cars the rest: Field(3, 1) gives player 0
    // in car 0 and computer cars 1 and 2.
    _gmData.numRacers = _gmData.numCars = s8(n);
    _gmData.numPlayers = _gmData.numPlayersLocal = s8(players);
    _gmData.numAI = s8(n - players);
    cars = r->car;
    for (s32 i = 0; i < n; ++i) {
      Car_t& c = r->car[i];
      c.iCarIndex = i;
      c.cPlayerIndex = i < players ? s8(i) : CAR_PLAYER_AI;
      c.iControllerKind = i < players ? 1 : 0;
      c.pSetup = &r->setup[i];
      c.pDamage = &r->damage[i];
      c.pBodyDamage = &r->body[i];
      c.pPhysObj = &r->phys[i];
      c.pTires = r->tires[i];
      c.pPlayerInfo = &r->player[i];
      c.pInfo = &r->info[i];
      c.pPhysics = &r->physics[i];
      c.pModMom = &r->modMom[i];
      c.iPitRow = 0;
      // Stall number equals car index, which is what lets a test look a car up by its stall.
      c.iPitStall = i;
      // Full health: engine and radiator at 1.0 and the fuel cell intact. With zeroed values the
      // radiator would fall below 0.85 and add 5 s to the repair time.
      r->damage[i].fEngine = 1.0f;
      r->damage[i].fRadiator = 1.0f;
      r->damage[i].uFuelCell = 1;
      if (i < players) gPlayerCars[i] = &c;
    }
    // Race logic is set up only after the cars are wired, because the per-car initialisation takes
    // the Car_t and its records.
    RMOInitLogicData();
    for (s32 i = 0; i < n; ++i) {
      RMOInitRaceLogicData(&r->car[i], s8(i), 2);
      RMOSetCarActive(i, 1);
      RMOSetCarState(i, AI_STATE_RACE);
    }
    // Loads the defaults from the database for the four player slots and cancels any wait left in
    // the pit manager, whose state is global and outlives a test.
    for (s32 p = 0; p < 4; ++p) PitManagerResetPlayer(p);
  }
  // Queues an event whose payload is the car's slot followed by zeros, cut to the length
  // registered for the type. Nothing is handled until EQProcessEvents or Frame() runs.
  void Post(u16 type, const Car_t* car) {
    u8 payload[12] = {};
    const u32 slot = EQCarToSlot(car);
    std::memcpy(payload, &slot, 4);
    ASSERT_EQ(EQEnqueueEvent(EQ_PayloadBytes[type], type, payload, 0), EQ_OK);
  }
  // One 60 Hz frame: the clock, the pit manager, the dispatch.
  void Frame() {
    // The clock moves first, so the pit manager compares its timers with the new time, and the
    // dispatch comes last, so an event posted by the update reaches its handlers in the same
    // frame. The 16 ms step and the 0.016 s passed on must agree.
    gameData.uTime += 16;
    PitManagerUpdate(0.016f);
    EQProcessEvents();
  }
  u32 CountEvents(u16 type) const {
    u32 n = 0;
    for (const PitEvent& e : rec.events) n += e.type == type ? 1 : 0;
    return n;
  }
  // Wedge is in turns and fuel in gallons; the order is left, right, fuel, wedge, repair, so
  // Opts(0, 0, 0, 1.0f) is a wedge-only stop.
  static PitManagerOptions_t Opts(u32 left, u32 right, f32 fuel, f32 wedge = 0.0f, u32 repair = 0) {
    PitManagerOptions_t o{};
    o.uLeftTires = left;
    o.uRightTires = right;
    o.fFuel = fuel;
    o.fWedge = wedge;
    o.uRepair = repair;
    return o;
  }

  PitRecords* r = nullptr;
  PitRecorder rec;
  bool m_cars = false;
};

// ---- stop model ----------------------------------------------------------------------------------

TEST_F(PitTest, ServiceTimesInterpolateTheCrewSkillAndTakeTheLongerOfFuelAndTires) {
  struct Case {
    const char* what;
    u32 rating;  // thousandths
    s32 locals;
    u32 inside;
    PitManagerOptions_t o;
    f32 want;
  };
  // Crew skill runs from 500 to 950 and is clamped outside that range. A rating of 725 is (725 -
  // 500) / 450 = 0.5 of the way, so four tires take the mean of 18.12 and 15.341. Fuel and tires
  // are done side by side, so the longer one counts rather than the sum.
  const Case cases[] = {
      {"four tires, best crew", 950, 1, 0, Opts(1, 1, 0), 15.341f},
      {"four tires, rating above the range", 1000, 1, 0, Opts(1, 1, 0), 15.341f},
      {"four tires, rating below the range", 200, 1, 0, Opts(1, 1, 0), 18.12f},
      {"four tires, middle crew", 725, 1, 0, Opts(1, 1, 0), (18.12f + 15.341f) * 0.5f},
      {"four tires, two players", 950, 2, 0, Opts(1, 1, 0), 16.507f},
      {"left, inside pits, slow", 500, 1, 1, Opts(1, 0, 0), 10.102f},
      {"left, no inside pits, fast", 950, 1, 0, Opts(1, 0, 0), 10.081f},
      {"right, inside pits, fast", 950, 1, 1, Opts(0, 1, 0), 10.081f},
      {"right, no inside pits, slow", 500, 1, 0, Opts(0, 1, 0), 10.102f},
      {"left, two players", 500, 2, 0, Opts(1, 0, 0), 10.878f},
      {"right, two players", 500, 2, 1, Opts(0, 1, 0), 9.122f},
      {"wedge only, fast", 950, 1, 0, Opts(0, 0, 0, 1.0f), 3.479f},
      {"wedge only, slow", 500, 1, 0, Opts(0, 0, 0, 1.0f), 4.369f},
      {"wedge only, two players", 500, 2, 0, Opts(0, 0, 0, 1.0f), 3.869f},
      {"nothing", 500, 1, 0, Opts(0, 0, 0), 0.0f},
      {"four tires and 22 gallons: the tires are longer", 950, 1, 0, Opts(1, 1, 22.0f), 15.341f},
      {"22 gallons alone, fast", 950, 1, 0, Opts(0, 0, 22.0f), 10.013f},
      {"22 gallons alone, slow", 500, 1, 0, Opts(0, 0, 22.0f), 11.978f},
      {"half a can, slow", 500, 1, 0, Opts(0, 0, 5.5f), 7.9f},
      {"just over half a can, slow", 500, 1, 0, Opts(0, 0, 5.6f), 9.604f},
      {"one and a half cans, middle crew", 725, 1, 0, Opts(0, 0, 16.5f), 10.1f},
      {"fuel and two tires on a two-player race: fuel is longer", 950, 2, 0, Opts(0, 1, 22.0f), 10.013f},
  };
  Field(2, 1);
  for (const Case& c : cases) {
    CrewRating(c.rating);
    // The number of local players selects a different set of times, so it is overridden on its
    // own; the car timed below is still the computer car.
    _gmData.numPlayersLocal = s8(c.locals);
    // With one local player, inside pits swap the times of the left and right sides, which is why
    // the two-tire cases name the pit layout.
    SetTrackColumn("PIOR", s32(c.inside));
    EXPECT_NEAR(_PitManagerEstTimeForFuelAndTires(&r->car[1], &c.o), c.want, 1e-3f) << c.what;
  }
}

TEST_F(PitTest, GasGroupsAreHalfCanSteps) {
  // A half can is 5.5 gallons. Part of one counts as a whole, so 5.51 already gives group 2; zero
  // and negative fuel give group 0, and 44 gallons, eight half cans, is held at 4.
  const std::pair<f32, u32> cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.1f, 1}, {5.5f, 1},  {5.51f, 2},
                                       {11.0f, 2}, {11.1f, 3}, {16.5f, 3}, {16.6f, 4}, {44.0f, 4}};
  Field(1, 0);
  for (const auto& [fuel, group] : cases) {
    const PitManagerOptions_t o = Opts(0, 0, fuel);
    EXPECT_EQ(_PitMgrGetGasGroup(&r->car[0], &o), group) << fuel;
  }
}

TEST_F(PitTest, RepairTimeCountsZonesAbove25CapsAt5AndAddsTheRadiator) {
  struct Case {
    const char* what;
    u8 zones[11];
    f32 radiator;
    f32 want;
  };
  // A zone counts its value / 128 seconds once it passes 25, so zones of 64 and 128 give 0.5 + 1.0
  // = 1.5 s. The zone sum is capped at 5 s before the radiator's flat 5 s is added, which is why
  // the worst case is 10 s and not 5.
  const Case cases[] = {
      {"all at 25", {25, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25}, 1.0f, 0.0f},
      {"one at 26", {26}, 1.0f, 26.0f / 128.0f},
      {"two zones", {0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 128}, 1.0f, 1.5f},
      {"eleven at 255", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 1.0f, 5.0f},
      {"eleven at 255 and the radiator", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 0.5f, 10.0f},
      {"radiator at exactly 0.85", {}, 0.85f, 0.0f},
      {"radiator just below", {}, 0.84f, 5.0f},
  };
  Field(1, 0);
  for (const Case& c : cases) {
    // Just the first 11 zones are body damage for the repair time; the zones from 11 up belong to
    // the tires and are left alone.
    std::memcpy(r->body[0].aZone, c.zones, 11);
    r->damage[0].fRadiator = c.radiator;
    EXPECT_FLOAT_EQ(PitManagerTimeForRepair(&r->car[0]), c.want) << c.what;
  }
}

TEST_F(PitTest, MaxHalfCansIsWhatTheCarNeedsUpToAFullCell) {
  Field(1, 0);
  _gmData.aiFuelWearPerLap = 0.1f;
  // The results fit the fuel used plus one lap's wear, in quarters of a 22 gallon cell, rounded
  // up: 0.5 + 0.1 is 2.4 half cans, so 3, while 0.95 + 0.1 would be 4.2 and is held at 4.
  const std::pair<f32, f32> cases[] = {{0.0f, 1.0f}, {0.5f, 3.0f}, {0.95f, 4.0f}, {1.0f, 4.0f}};
  for (const auto& [used, want] : cases) {
    r->damage[0].fFuelUsed = used;
    EXPECT_EQ(PitManagerCalculateMaxHalfCans(&r->car[0]), want) << used;
  }
  SetTrackColumn("LPRT", 1);  // restrictor plates: a 13.5 gallon cell, three half cans
  r->damage[0].fFuelUsed = 1.0f;
  // 13.5 / 5.5 is 2.45 half cans, which rounds up to 3 even with the cell empty.
  EXPECT_EQ(PitManagerCalculateMaxHalfCans(&r->car[0]), 3.0f);
}

TEST_F(PitTest, FumbleGroupsFollowTheServiceBitAndCostOneSecond) {
  // One stop and the full set of fumble groups it may draw. A player's car is judged by its chosen
  // options and a computer car by its request flags, so a case fills in one of the two.
  struct Case {
    const char* what;
    s32 player;  // 0: the player's options; -1: a computer car's request flags
    PitManagerOptions_t o;
    u32 flags;
    std::set<u32> groups;
  };
  const std::set<u32> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  const Case cases[] = {
      {"four tires, no fuel", 0, Opts(1, 1, 0), 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 18}},
      {"four tires, 22 gallons", 0, Opts(1, 1, 22.0f), 0, all},
      {"right tires, a can", 0, Opts(0, 1, 11.0f), 0, {0, 1, 4, 5, 10, 15, 17, 18}},
      {"left tires, a can", 0, Opts(1, 0, 11.0f), 0, {2, 3, 6, 7, 8, 9, 10}},
      {"fuel only, full", 0, Opts(0, 0, 22.0f), 0, {10}},
      {"wedge only: no group", 0, Opts(0, 0, 0, 1.0f), 0, {}},
      {"computer: four tires, full tank", -1, {}, 0x10 | 0x2, all},
      {"computer: left and right flags are four tires", -1, {}, 0x4 | 0x8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 18}},
      {"computer: left tires, half tank", -1, {}, 0x4 | 0x1, {2, 3, 6, 7, 8, 9, 10}},
      {"computer: right tires", -1, {}, 0x8, {0, 1, 4, 5, 15, 17, 18}},
      {"computer: half tank only", -1, {}, 0x1, {10}},
  };
  Field(2, 1);
  for (const Case& c : cases) {
    Car_t* car = c.player == 0 ? &r->car[0] : &r->car[1];
    PitManagerPlayerInfo[0].options = c.o;
    // Forgets the previous fumble, so the rule against repeating one does not carry over from the
    // case before.
    PitManagerPlayerInfo[0].uFumbleSeq = PIT_FUMBLE_SEQ_NONE;
    RequestFlags(c.flags);
    std::set<u32> seen;
    // The draw is random, so it is repeated until each allowed group has had ample chance to
    // appear; the comparison after the loop then catches both a missing group and a forbidden one.
    for (int i = 0; i < 400; ++i) {
      u32 res = 0, group = 0;
      const u32 seq = _PitManagerGetRandomFumble(car, &res, &group);
      // With no matching group the draw must return both NONE markers and cost no time. One draw
      // settles it, as there is nothing to collect.
      if (c.groups.empty()) {
        EXPECT_EQ(res, PIT_FUMBLE_SEQ_NONE) << c.what;
        EXPECT_EQ(group, PIT_FUMBLE_GROUP_NONE) << c.what;
        EXPECT_EQ(_PitManagerGetFumbleTime(res), 0.0f) << c.what;
        break;
      }
      seen.insert(group);
      // No inside pits on this track: the second list, resources 2 x index.
      ASSERT_LT(group, PIT_NUM_FUMBLE_GROUPS);
      // The group just passed its range check, so it can index the table; the returned sequence
      // must be one of that group's own entries.
      const PitMgrFumbSeqGroup_t& g = _PitMgr_FumbGrp[group];
      EXPECT_NE(std::find(g.auOutside, g.auOutside + g.uNumSeqs, seq), g.auOutside + g.uNumSeqs) << c.what;
      EXPECT_EQ(res, 2 * seq) << c.what;
      EXPECT_EQ(_PitManagerGetFumbleTime(res), 1.0f) << c.what;
    }
    if (!c.groups.empty()) {
      EXPECT_EQ(seen, c.groups) << c.what;
    }
  }
}

TEST_F(PitTest, FumbleTablesAsGiven) {
  // Inside-pit lists; the other list is each index + 1.
  const std::vector<std::vector<u32>> inside = {{58, 60},     {62, 64},     {66, 68},     {70, 72},  {74, 76, 78},
                                                {80, 82, 84}, {86, 88, 90}, {92, 94, 96}, {98},      {100},
                                                {102},        {104},        {106},        {108},     {110},
                                                {112},        {114},        {116},        {118}};
  const u32 masks[] = {0x3f, 0x3f, 0x1c7, 0x1c7, 0x3f, 0x3f, 0x1c7, 0x1c7, 0x1c7, 0x1c7,
                       0x3db6, 0x4, 0x7, 0x6, 0x4, 0x3f, 0x7, 0x3f, 0x3f};
  // The size is asserted rather than expected, because the inner loop reads the expected list up
  // to the table's count.
  for (u32 g = 0; g < PIT_NUM_FUMBLE_GROUPS; ++g) {
    const PitMgrFumbSeqGroup_t& t = _PitMgr_FumbGrp[g];
    ASSERT_EQ(t.uNumSeqs, inside[g].size()) << g;
    EXPECT_EQ(t.uMask, masks[g]) << g;
    for (u32 k = 0; k < t.uNumSeqs; ++k) {
      EXPECT_EQ(t.auInside[k], inside[g][k]) << g;
      EXPECT_EQ(t.auOutside[k], inside[g][k] + 1) << g;
    }
  }
  // Odd entries that trade places with the one six further on. Index 13 would be resource 26 and
  // 19 would be 38, but 13 holds 38 and 19 holds 26. Indices not listed here map to twice their
  // value.
  const std::map<u32, u32> swaps = {{13, 38}, {15, 42}, {17, 46}, {19, 26}, {21, 30},  {23, 34},
                                    {41, 94}, {43, 98}, {45, 102}, {47, 82}, {49, 86}, {51, 90}};
  for (u32 i = 0; i < PIT_NUM_SEQ_INDICES; ++i) {
    auto s = swaps.find(i);
    EXPECT_EQ(_PitMgrResIndex[i], s == swaps.end() ? 2 * i : s->second) << i;
  }
  // The fumble resources are twice the sequence indices 58 to 119 in the group lists, hence 116 to
  // 238 in steps of 2. Each costs one second.
  for (u32 res = 116; res <= 238; res += 2) EXPECT_EQ(_PitManagerGetFumbleTime(res), 1.0f) << res;
  EXPECT_EQ(_PitManagerGetFumbleTime(240), 0.0f);
  // A resource outside the fumble range reads nothing past the table.
  EXPECT_EQ(_PitManagerGetFumbleTime(20), 0.0f);
  EXPECT_EQ(_PitManagerGetFumbleTime(400), 0.0f);
}

TEST_F(PitTest, CrewSequenceFollowsServiceKindAndGasGroup) {
  struct Case {
    const char* what;
    PitManagerOptions_t o;
    u32 inside;
    u32 carType;
    u32 want;  // resource
  };
  // Without inside pits a single-side stop takes the swapped resource: left only gives 38, where
  // plain doubling of index 13 would give 26. A wedge changes the animation for car type 0 but not
  // for type 1, which falls back to the resource for no service.
  const Case cases[] = {
      {"nothing, inside", Opts(0, 0, 0), 1, 0, 4},
      {"four tires, 22 gallons, inside", Opts(1, 1, 22.0f), 1, 0, 56},
      {"left only, no inside pits: the other side's animation", Opts(1, 0, 0), 0, 0, 38},
      {"right only, a can, no inside pits", Opts(0, 1, 11.0f), 0, 0, 30},
      {"wedge, car type 0, inside", Opts(0, 0, 0, 1.0f), 1, 0, 60},
      {"wedge, car type 1: no wedge animation", Opts(0, 0, 0, 1.0f), 1, 1, 4},
      {"four tires and wedge, half a can, no inside pits", Opts(1, 1, 5.0f, 1.0f), 0, 0, 110},
  };
  Field(1, 1);
  for (const Case& c : cases) {
    SetTrackColumn("PIOR", s32(c.inside));
    // The car type is set directly because PMGetSeq reads it from the player's record, not from
    // the car.
    PitManagerPlayerInfo[0].uCarType = c.carType;
    u32 crew = 0, fumble = 0;
    // The 0 asks for a stop without a fumble, so the fumble result and the player's stored group
    // must both come back as NONE.
    PMGetSeq(&c.o, &r->car[0], 0, &crew, &fumble);
    EXPECT_EQ(crew, c.want) << c.what;
    EXPECT_EQ(fumble, PIT_FUMBLE_SEQ_NONE) << c.what;
    EXPECT_EQ(PitManagerPlayerInfo[0].uFumbleGroup, PIT_FUMBLE_GROUP_NONE) << c.what;
  }
}

TEST_F(PitTest, APlayerNeverSeesTheSameFumbleTwiceRunningWhenAnotherExists) {
  Field(1, 1);
  PitManagerPlayerInfo[0].options = Opts(1, 1, 0);
  const PitManagerOptions_t o = PitManagerPlayerInfo[0].options;
  for (int i = 0; i < 300; ++i) {
    // Read before the call, because PMGetSeq overwrites the stored sequence with its new choice,
    // and that stored value is what the next draw must avoid.
    const u32 before = PitManagerPlayerInfo[0].uFumbleSeq;
    u32 crew = 0, fumble = 0;
    PMGetSeq(&o, &r->car[0], 1, &crew, &fumble);
    // Asserted, so the loop stops at the first repeat and reports its index.
    ASSERT_NE(fumble, before) << i;
    EXPECT_EQ(PitManagerPlayerInfo[0].uFumbleSeq, fumble);
    EXPECT_TRUE(PitManagerGetFumbleStatus(PitManagerPlayerInfo[0].uFumbleGroup, 0));
  }
  // Only one fumble fits a full tank alone: it repeats.
  PitManagerPlayerInfo[0].options = Opts(0, 0, 22.0f);
  const PitManagerOptions_t fuel = PitManagerPlayerInfo[0].options;
  u32 crew = 0, a = 0, b = 0;
  PMGetSeq(&fuel, &r->car[0], 1, &crew, &a);
  PMGetSeq(&fuel, &r->car[0], 1, &crew, &b);
  // Fuel alone allows just group 10, whose single sequence is 102 with inside pits and 103
  // without. This track has none, so the resource is 2 x 103 = 206 on both calls.
  EXPECT_EQ(a, 206u);
  EXPECT_EQ(b, 206u);
}

TEST_F(PitTest, FumbleChanceAndPitGradeFollowTheirOdds) {
  Field(2, 1);
  struct Case {
    u32 rating;
    f32 chance;
  };
  // The chance falls in a straight line from 0.25 at a rating of 600 to 0.1 at 900 and is flat
  // outside. At 750, halfway, it is 0.25 - 0.15 / 2 = 0.175.
  for (const Case& c : {Case{0, 0.25f}, Case{600, 0.25f}, Case{750, 0.175f}, Case{900, 0.1f}, Case{1000, 0.1f}}) {
    CrewRating(c.rating);
    int n = 0;
    for (int i = 0; i < 20000; ++i) n += int(PitManagerFumbleThisPit(&r->car[1]));
    // Over 20000 rolls at a chance of 0.25 the standard deviation is about 0.003, so a margin of
    // 0.012 is about four of them: wide enough for noise, narrow enough to tell the cases apart.
    EXPECT_NEAR(f32(n) / 20000.0f, c.chance, 0.012f) << c.rating;
  }
  // The player's roll is kept.
  CrewRating(600);
  for (int i = 0; i < 50; ++i) {
    // A computer car's roll is just returned, but a player's is also stored, so later questions
    // about the stop get the same answer instead of a new roll.
    const u32 fumble = PitManagerFumbleThisPit(&r->car[0]);
    EXPECT_EQ(fumble, PitManagerPlayerHasFumble(0));
  }

  int grades[3] = {};
  for (int i = 0; i < 30000; ++i) {
    // The call returns a speed and also leaves the pit grade, 0 to 2, in aiPitStop[1]; that word
    // later travels in the PitEnd payload.
    const f32 speed = PitManagerGetPitCrewSpeed(&r->car[0]);
    ASSERT_GE(speed, 66.75f);
    ASSERT_LE(speed, 79.0f);
    // Asserted, not expected, because the grade indexes the three counters below.
    ASSERT_GE(r->car[0].aiPitStop[1], 0);
    ASSERT_LE(r->car[0].aiPitStop[1], 2);
    ++grades[r->car[0].aiPitStop[1]];
  }
  // The odds are in fifteenths, 2 for grade 0, 9 for grade 1 and 4 for grade 2, and add up to 15.
  EXPECT_NEAR(grades[2] / 30000.0, 4.0 / 15.0, 0.012);
  EXPECT_NEAR(grades[0] / 30000.0, 2.0 / 15.0, 0.012);
  EXPECT_NEAR(grades[1] / 30000.0, 9.0 / 15.0, 0.012);
}

TEST_F(PitTest, ComputerStopsTakeEightyFivePercentOfTheServiceTime) {
  struct Case {
    const char* what;
    u32 flags;
    f32 service;  // fuel-and-tire seconds of the best crew
    const char* tires;
  };
  // The request bits as used here: 0x1 half tank, 0x2 full tank, 0x4 left, 0x8 right, 0x10 four
  // tires, and 0x20 further down for repair. Left and right together mean the same as 0x10.
  const Case cases[] = {
      {"four tires, full tank", 0x10 | 0x2, 15.341f, "4"},
      {"left and right flags: four tires", 0x4 | 0x8, 15.341f, "4"},
      {"left tires, half tank", 0x4 | 0x1, 10.081f, "2"},
      {"right tires first when left is unset", 0x8, 8.837f, "2"},
      {"full tank only", 0x2, 10.013f, "0"},
      {"half tank only", 0x1, 7.993f, "0"},
  };
  Field(2, 1);
  for (const Case& c : cases) {
    RequestFlags(c.flags);
    // Each stop rolls for a fumble, so the case is repeated to let both outcomes turn up.
    for (int i = 0; i < 40; ++i) {
      AbsentClearJournal();
      const f32 t = _PitManagerCalcTimeForAIPit(&r->car[1]);
      // A fumble adds one second before the factor.
      EXPECT_TRUE(std::fabs(t - c.service * 0.85f) < 1e-3f || std::fabs(t - (c.service + 1.0f) * 0.85f) < 1e-3f)
          << c.what << " " << t;
      // Working out the time also records how many tires the stop changed, 4, 2 or 0, for the
      // all-star rules.
      EXPECT_EQ(std::to_string(allstar::AllStarLastStopTires(1)), c.tires) << c.what;
    }
  }
  // Repair asked: the repair time joins the service.
  r->damage[1].fRadiator = 0.5f;
  RequestFlags(0x20);
  CrewRating(900);  // fumbles 1 in 10
  const f32 t = _PitManagerCalcTimeForAIPit(&r->car[1]);
  EXPECT_TRUE(std::fabs(t - 5.0f * 0.85f) < 1e-3f || std::fabs(t - 6.0f * 0.85f) < 1e-3f) << t;

  // Practice and happy hour: a long stay whatever was asked.
  for (s32 type : {RS_RACETYPE_PRACTICE, RS_RACETYPE_HAPPYHOUR}) {
    _rsRaceState.raceType = type;
    for (int i = 0; i < 200; ++i) {
      // In these sessions the stay is drawn at random between one and five minutes; the request
      // flags left from above must not matter.
      const f32 stay = _PitManagerCalcTimeForAIPit(&r->car[1]);
      EXPECT_GE(stay, 60.0f);
      EXPECT_LE(stay, 300.0f);
    }
  }
}

TEST_F(PitTest, TimedPlayerStopAddsRepairFumbleAndTheSpeedingPenalty) {
  Field(2, 2);
  PitManagerPlayerInfo[0].options = Opts(0, 0, 0, 1.0f);  // wedge only: no fumble group
  CrewRating(950);
  // 3.869 s is the wedge-only time with two local players. A player's stop does not get the 0.85
  // factor of the computer cars.
  EXPECT_NEAR(_PitManagerCalcTimeForPlayerPit(&r->car[0]), 3.869f, 1e-3f);
  // This flag marks a car that was speeding on pit road; it adds 5 s to the stop.
  r->car[0].aPitFlags[2] = 1;
  // Set beforehand to show that a timed stop clears it, since the penalty box belongs to the
  // animated stops.
  PitManagerPlayerInfo[0].uPenaltyBox = 1;
  EXPECT_NEAR(_PitManagerCalcTimeForPlayerPit(&r->car[0]), 3.869f + 5.0f, 1e-3f);
  EXPECT_EQ(PitManagerPlayerInfo[0].uPenaltyBox, 0);
  r->car[0].aPitFlags[2] = 0;
  // The repair time counts whether or not repair was asked.
  r->damage[0].fRadiator = 0.5f;
  // The 5 s here comes from the radiator, not from speeding, whose flag was cleared above. The
  // estimate two lines on differs: it leaves the repair out until repair is asked for.
  EXPECT_NEAR(_PitManagerCalcTimeForPlayerPit(&r->car[0]), 3.869f + 5.0f, 1e-3f);
  EXPECT_NEAR(PitManagerEstTimeForStop(&r->car[0], &PitManagerPlayerInfo[0].options), 3.869f, 1e-3f);
  PitManagerPlayerInfo[0].options.uRepair = 1;
  EXPECT_NEAR(PitManagerEstTimeForStop(&r->car[0], &PitManagerPlayerInfo[0].options), 8.869f, 1e-3f);
}

// ---- pit manager ---------------------------------------------------------------------------------

TEST_F(PitTest, DefaultsComeFromTheDatabase) {
  Field(1, 1);
  _gmData.numPlayersLocal = 1;
  PitManagerInit();
  const PitManagerOptions_t& d = PitManagerPlayerInfo[0].defaults;
  EXPECT_EQ(d.uLeftTires, 1u);
  EXPECT_EQ(d.uRightTires, 1u);
  EXPECT_EQ(d.uRepair, 0u);
  // The database stores fuel in cans and the options hold gallons: 1.5 cans x 11 gallons = 16.5.
  EXPECT_FLOAT_EQ(d.fFuel, 16.5f);
  // Wedge is stored in tenths of a turn, so the row's 24 becomes 2.4 and the demo row's -5 becomes
  // -0.5.
  EXPECT_FLOAT_EQ(d.fWedge, 2.4f);
  EXPECT_EQ(d.uTirePressure, 18u);
  EXPECT_EQ(std::memcmp(&PitManagerPlayerInfo[0].options, &d, sizeof d), 0);
  EXPECT_EQ(PitManagerPlayerInfo[0].uFumbleSeq, PIT_FUMBLE_SEQ_NONE);
  EXPECT_EQ(PitManagerPlayerInfo[0].uFumbleGroup, PIT_FUMBLE_GROUP_NONE);
  // The demo reads the default set-ups; a reset always the players' own.
  GameSetGameMode(3);
  PitManagerInit();
  EXPECT_FLOAT_EQ(PitManagerPlayerInfo[0].defaults.fWedge, -0.5f);
  EXPECT_EQ(PitManagerPlayerInfo[0].defaults.uTirePressure, 15u);
  PitManagerResetPlayer(0);
  EXPECT_FLOAT_EQ(PitManagerPlayerInfo[0].defaults.fWedge, 2.4f);
  GameSetGameMode(GAMEMODE_NONE);
  // The sponsor crew: card unlocked (a row at level 0) and switched on.
  EXPECT_EQ(PitManagerIsPitCrewPellow(), 0u);
  // The insert leaves LVLC out, so it takes the default 0, which counts as unlocked. Before it the
  // table is empty and the answer is 0.
  ASSERT_EQ(QDbCompilePerformOp(nullptr, QDbStmt("insert into 'DCLU' set 'NDRC' = 300 and 'EDRC' = 1").c_str()), QDB_ERROR_NONE);
  EXPECT_EQ(PitManagerIsPitCrewPellow(), 1u);
  // Switched on but locked (no row reaches level 0).
  ASSERT_EQ(QDbCompilePerformOp(nullptr, QDbStmt("update 'DCLU' set 'LVLC' = -1 where 'NDRC' = 300").c_str()), QDB_ERROR_NONE);
  EXPECT_EQ(PitManagerIsPitCrewPellow(), 0u);
}

TEST_F(PitTest, PlayerStatesAndTheirRequests) {
  Field(1, 1);
  struct Case {
    s16 from;
    s32 set;
    s32 want;
  };
  // Most requests simply set the state. The exceptions are 1, which is ignored in state 6, and 8,
  // which returns to 0. An unknown value such as 77 is stored as it is.
  const Case cases[] = {{0, 1, 1}, {6, 1, 6}, {5, 8, 0}, {0, 4, 4}, {4, 5, 5}, {5, 6, 6}, {0, 3, 3}, {0, 77, 77}};
  for (const Case& c : cases) {
    PitManagerPlayerInfo[0].sState = c.from;
    // A non-zero time makes it visible that entering state 4 restarts the stop clock.
    PitManagerPlayerInfo[0].fStopTime = 9.0f;
    PitManagerSetPlayerState(0, c.set);
    EXPECT_EQ(PitManagerGetPlayerState(0), c.want) << c.from << " " << c.set;
    if (c.set == 4) {
      EXPECT_EQ(PitManagerGetPitTime(0), 0.0f);
    }
  }
  PitManagerPlayerInfo[0].sState = 5;
  // Negative players stand for cars without a local player: setting a state for them must not
  // touch player 0, and reading one gives 0.
  PitManagerSetPlayerState(-1, 0);
  PitManagerSetPlayerState(-2, 0);
  EXPECT_EQ(PitManagerGetPlayerState(0), 5);
  EXPECT_EQ(PitManagerGetPlayerState(-2), 0);
}

TEST_F(PitTest, OptionsRequireAStopForAnyServiceOrAWedgeChange) {
  Field(1, 1);
  r->setup[0].fWedge = CarPhysConvertWedgeTurnsToSetting(2.0f);
  // The wedge goes to the car's setting and back before it is used, so it equals what the pit
  // manager computes from the car. Using 2.0 directly could differ by a rounding step and look
  // like a change.
  const f32 wedge = CarPhysConvertWedgeSettingToTurns(r->setup[0].fWedge);
  const std::pair<PitManagerOptions_t, u32> cases[] = {
      {Opts(0, 0, 0, wedge), 0},    {Opts(1, 0, 0, wedge), 1},       {Opts(0, 1, 0, wedge), 1},
      {Opts(0, 0, 0.5f, wedge), 1}, {Opts(0, 0, 0, wedge, 1), 1},    {Opts(0, 0, 0, wedge + 0.1f), 1},
  };
  for (const auto& [o, want] : cases) {
    PitManagerPlayerInfo[0].options = o;
    PitManagerPlayerInfo[0].defaults = Opts(0, 0, 0, wedge);
    EXPECT_EQ(PitManagerPitOptionsRequireStop(0, 0), want);
    // With the second argument at 1 the answer is 0 for the same options that require a stop on
    // the line above.
    EXPECT_EQ(PitManagerPitOptionsRequireStop(0, 1), 0u);
  }
}

TEST_F(PitTest, ATimedStopEndsWithPitEndWhenItsTimerPasses) {
  Field(3, 1);
  // Two recognisable words, used further down to check that the PitEnd payload carries them, and
  // in which order.
  r->car[1].aiPitStop[0] = 77;
  r->car[1].aiPitStop[1] = 2;
  // Nothing timed: the update touches nothing, not even a player's stop clock.
  PitManagerUpdate(0.016f);
  EXPECT_EQ(PitManagerPlayerInfo[0].fStopStartTime, 0.0f);
  RequestFlags(0x10 | 0x2);
  AICarGetDataByIndex(1)->uPitServiceFlags = 0x10 | 0x2;  // the same request in the AI's record
  r->damage[1].fFuelUsed = 0.5f;
  const f32 start = _PMNow();
  // Starting the wait sets the car's bit in the mask and writes an absolute end time into its
  // timer; the update then compares that time with the clock.
  PitManagerStartWait(&r->car[1]);
  EXPECT_EQ(_AIPitMask, u64(1) << 1);
  const f32 end = _AIPitTimers[1];
  EXPECT_GE(end - start, 15.341f * 0.85f - 1e-3f);
  EXPECT_LE(end - start, 16.341f * 0.85f + 1e-3f);
  // The time limit keeps the loop from running for ever if the event never comes; the assertion
  // after it then reports the failure.
  while (CountEvents(EQ_PitEnd) == 0 && _PMNow() < end + 1.0f) {
    AbsentClearJournal();
    Frame();
  }
  ASSERT_EQ(CountEvents(EQ_PitEnd), 1u);
  // The loop stops in the frame that dispatched the PitEnd, so the last recorded event is that
  // one.
  const PitEvent& e = rec.events.back();
  EXPECT_GT(e.time, end);
  // The stop can end only on a frame boundary, so it is late by up to about 16 ms; 0.05 s leaves
  // three frames of room.
  EXPECT_LT(e.time, end + 0.05f);
  EXPECT_EQ(e.car, 1);
  // The payload swaps the order of aiPitStop: the grade in [1] comes first and the word in [0]
  // second.
  EXPECT_EQ(e.word1, 2u);   // the pit grade
  EXPECT_EQ(e.word2, 77u);  // the bookkeeping word, as it was
  EXPECT_EQ(_AIPitMask, 0u);
  EXPECT_EQ(_AIPitTimers[1], 0.0f);
  // The computer car's service is the AI's: its full tank.
  EXPECT_EQ(r->damage[1].fFuelUsed, 0.0f);

  // Where pitting for fuel and tires is not allowed the stop runs but posts no PitEnd.
  _gmData.series = 3;
  PitManagerStartWait(&r->car[2]);
  // 1800 frames of 16 ms are 28.8 s, well beyond the 13.9 s that the longest four-tire stop takes,
  // so the cleared mask proves that the stop ended, and the unchanged count proves that it ended
  // without the event.
  for (int i = 0; i < 60 * 30; ++i) Frame();
  EXPECT_EQ(_AIPitMask, 0u);
  EXPECT_EQ(CountEvents(EQ_PitEnd), 1u);
}

TEST_F(PitTest, AnimatedStopWaitsForTheCrewAndThenForTheRepair) {
  Field(2, 1);
  // Model 0 has an animated crew. Together with a single local player this makes the stop
  // animated, not timed.
  r->setup[0].uCarModel = 0;
  PitManagerPlayerInfo[0].options = Opts(1, 1, 11.0f, 0.0f, 0);
  PitManagerStartWait(&r->car[0]);
  // An animated stop gets a far-off end time, so the timer cannot end it before the crew's
  // sequence does.
  EXPECT_NEAR(_AIPitTimers[0] - _PMNow(), 99999.0f, 0.01f);
  EXPECT_EQ(PitManagerPlayerInfo[0].uPenaltyBox, 0);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_GT(PitManagerGetPitTime(0), 0.1f);
  EXPECT_EQ(CountEvents(EQ_PitEnd), 0u);
  // No repair, no penalty: the stop ends when the crew is done.
  _PitCamPlayerSettings[0].bInProgress = 1;
  // Signals that the crew is done. The PitEnd is checked at once, with no dispatch in between, so
  // it must reach the observers during this call.
  PitManagerSetCarStart(0);
  EXPECT_EQ(CountEvents(EQ_PitEnd), 1u);
  EXPECT_EQ(_AIPitMask, 0u);
  EXPECT_EQ(allstar::AllStarLastStopTires(0), 4);
  EXPECT_EQ(_PitCamPlayerSettings[0].bInProgress, 0) << "the pit camera ends with the stop";

  // Damage of 1.0 s or more: a penalty-box stop; repair asked: the stop
  // lasts the repair time after the crew, plus the speeding penalty.
  std::memset(r->body[0].aZone, 128, 11);  // 11 zones x 1.0 s, capped at 5
  r->car[0].aPitFlags[2] = 1;
  PitManagerPlayerInfo[0].options.uRepair = 1;
  PitManagerStartWait(&r->car[0]);
  // Decided when the wait starts, as is the speeding penalty on the next line; both are read again
  // when the crew finishes.
  EXPECT_EQ(PitManagerPlayerInfo[0].uPenaltyBox, 1);
  EXPECT_EQ(PitManagerPlayerInfo[0].uSpeedingPenalty, 1);
  Frame();
  const f32 crewDone = _PMNow();
  // With repair outstanding the same call no longer ends the stop. It starts the repair and
  // replaces the far-off timer with a real one: 5 s of repair plus 5 s for speeding, 10 s after
  // the crew.
  PitManagerSetCarStart(0);
  EXPECT_TRUE(PitManagerPlayerInPenaltyBox(0));
  EXPECT_EQ(PitManagerPlayerInfo[0].uRepairing, 1);
  EXPECT_NEAR(PitManagerPlayerInfo[0].fRepairEnd - crewDone, 5.0f, 1e-3f);
  EXPECT_NEAR(_AIPitTimers[0] - crewDone, 10.0f, 1e-3f);
  ASSERT_EQ(CountEvents(EQ_PitRepairBody), 1u);
  f32 amount;
  // The repair time travels as the raw bits of a float in the second payload word, so it is copied
  // back and not converted.
  std::memcpy(&amount, &rec.events.back().word1, 4);
  EXPECT_FLOAT_EQ(amount, 5.0f);
  _PitCamPlayerSettings[0].bInProgress = 1;
  while (_PMNow() <= crewDone + 1.5f) Frame();
  // The pit camera ends a second after the crew, before the stop does.
  EXPECT_EQ(_PitCamPlayerSettings[0].bInProgress, 0);
  EXPECT_EQ(CountEvents(EQ_PitEnd), 1u);
  while (_PMNow() <= crewDone + 10.0f) Frame();
  // One more frame, so that the clock is strictly past the timer, whose end value is a rounded
  // float.
  Frame();
  EXPECT_EQ(CountEvents(EQ_PitEnd), 2u);
  EXPECT_EQ(PitManagerPlayerInfo[0].uRepairing, 0);
  EXPECT_EQ(PitManagerPlayerInfo[0].uPenaltyBox, 0);
}

TEST_F(PitTest, TwoLocalPlayersAndCrewlessModelsAreTimedAndAResetCancelsWithoutPitEnd) {
  Field(3, 2);
  r->setup[0].uCarModel = 0;
  PitManagerPlayerInfo[0].options = Opts(1, 1, 0);
  PitManagerStartWait(&r->car[0]);
  // Four tires may draw a fumble, which adds exactly one second, so the tolerance is just above 1
  // s.
  EXPECT_NEAR(_AIPitTimers[0] - _PMNow(), 16.507f, 1.001f);
  PitManagerResetPlayer(0);
  EXPECT_EQ(_AIPitMask, 0u);
  // 1200 frames are 19.2 s, longer than the 17.507 s the stop could have lasted, so a timer left
  // running would have posted its event by now.
  for (int i = 0; i < 60 * 20; ++i) Frame();
  EXPECT_EQ(CountEvents(EQ_PitEnd), 0u);
  // One local player with a model that has no crew: timed too; with a crew
  // the sequence ends the stop.
  _gmData.numPlayersLocal = 1;
  // A wedge-only stop has no fumble group, so the timed cases have one exact length.
  PitManagerPlayerInfo[0].options = Opts(0, 0, 0, 1.0f);
  for (const auto& [model, wait] : {std::pair<u32, f32>{3, 3.479f}, {9, 3.479f}, {0, 99999.0f}, {8, 99999.0f}}) {
    r->setup[0].uCarModel = model;
    PitManagerStartWait(&r->car[0]);
    // A single-precision number near 100000 moves in steps of about 0.008, so the far-off timer
    // cannot be checked more finely than this.
    EXPECT_NEAR(_AIPitTimers[0] - _PMNow(), wait, 1e-2f) << model;
  }
  // An animated stop the crew cannot act is timed as a crewless one.
  r->setup[0].uCarModel = 0;
  PitManagerStartWait(&r->car[0]);
  // Turns a waiting animated stop into a timed one and returns 1; once the player has been reset
  // there is no stop to convert and it returns 0.
  EXPECT_EQ(PitManagerTimePlayerStop(&r->car[0]), 1);
  EXPECT_NEAR(_AIPitTimers[0] - _PMNow(), 3.479f, 1e-3f);
  PitManagerResetPlayer(0);
  EXPECT_EQ(PitManagerTimePlayerStop(&r->car[0]), 0) << "not waiting";
}

TEST_F(PitTest, PopupFlags) {
  Field(1, 1);
  // Loading the options popup marks the popup for reload and the pit stop as in progress.
  // Unloading clears the first mark and leaves the second.
  PitManagerLoadPitOptions(0);
  EXPECT_TRUE(PitManagerShouldPitOptionsBeReloaded(0));
  EXPECT_TRUE(PitManagerIsPitInProgress(0));
  PitManagerUnloadPitOptions(0);
  EXPECT_FALSE(PitManagerShouldPitOptionsBeReloaded(0));
  EXPECT_TRUE(PitManagerIsPitInProgress(0));  // cleared only at start and stop
  PitManagerLoadPitNow(1);
  EXPECT_TRUE(PitManagerShouldPitNowBeReloaded(1));
  PitManagerUnloadPitNow(1);
  EXPECT_FALSE(PitManagerShouldPitNowBeReloaded(1));
  PitManagerExit();
  EXPECT_FALSE(PitManagerIsPitInProgress(0));
  // The lookup goes through the cars, not through the pit manager's flags, so it still works after
  // PitManagerExit. A stall that no car owns gives null.
  EXPECT_EQ(PitManagerGetCarByPitStall(0), &r->car[0]);
  EXPECT_EQ(PitManagerGetCarByPitStall(30), nullptr);
}

// ---- pit events ----------------------------------------------------------------------------------

// A scripted stop of a computer car and a player's car, posted as the AI's
// pit driving would: every stop's events come in order and the stops last
// what the model says, never a minute.
TEST_F(PitTest, ScriptedStopsPostTheirEventsInOrderWithinTheModelsTimes) {
  Field(4, 1);
  gPlayerCars[0] = nullptr;   // the set-up is not re-applied to these bare records
  r->setup[0].uCarModel = 3;  // no animated crew: the player's stop is timed
  RequestFlags(0x10 | 0x2 | 0x20);
  // Set after the flags but before the first PitStart, because a stop's length is worked out from
  // the rating when its wait begins.
  CrewRating(500);
  PitManagerPlayerInfo[0].options = Opts(1, 1, 22.0f);
  for (s32 i = 0; i < 4; ++i) std::memset(r->body[i].aZone, 64, 11);  // repair 5.5 s, capped at 5
  std::vector<f32> starts(4, 0.0f);
  // The cars arrive three frames apart, so their stops overlap and the manager has to keep four
  // timers running at once.
  for (s32 i = 0; i < 4; ++i) {
    Post(EQ_PitEnterRow, &r->car[i]);
    Frame();
    Post(EQ_PitApproachStall, &r->car[i]);
    Frame();
    EXPECT_EQ(r->car[i].aPitFlags[0], 1);
    Post(EQ_PitStart, &r->car[i]);
    Frame();
    starts[i] = _PMNow();
  }
  EXPECT_EQ(PitManagerGetPlayerState(0), PIT_STATE_STOPPING);
  std::vector<f32> ends(4, 0.0f);
  // Ends as soon as no car is waiting. The limit of 3660 frames, about 58.6 s, stops the test from
  // hanging when a timer never expires.
  for (int f = 0; f < 60 * 61 && _AIPitMask; ++f) {
    // Several stops may end in one frame, so the position before the frame separates the new
    // events from those already handled.
    const size_t before = rec.events.size();
    Frame();
    for (size_t k = before; k < rec.events.size(); ++k)
      if (rec.events[k].type == EQ_PitEnd) {
        ends[rec.events[k].car] = _PMNow();
        // Leaving pit road is posted after this frame's dispatch, so it is delivered in the next
        // one. That is why one more Frame() follows the loop: it delivers the exit of the last
        // car.
        Post(EQ_PitExitRow, &r->car[rec.events[k].car]);
      }
  }
  Frame();
  EXPECT_EQ(_AIPitMask, 0u);
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_EQ(rec.TypesOf(i), (std::vector<u16>{EQ_PitEnterRow, EQ_PitApproachStall, EQ_PitStart, EQ_PitEnd,
                                                EQ_PitExitRow}))
        << i;
    const f32 stop = ends[i] - starts[i];
    EXPECT_LT(stop, 60.0f) << i;
    if (i == 0) {
      // Four tires of the slowest crew, 22 gallons, 5 s of repair, maybe a fumble.
      EXPECT_GE(stop, 18.12f + 5.0f - 0.05f);
      EXPECT_LE(stop, 18.12f + 5.0f + 1.0f + 0.05f);
    } else {
      // A computer car takes (18.12 + 5) x 0.85 = 19.65 s, or 20.50 s with a fumble. The 0.05 s on
      // either side allows for whole frames.
      EXPECT_GE(stop, (18.12f + 5.0f) * 0.85f - 0.05f) << i;
      EXPECT_LE(stop, (18.12f + 5.0f + 1.0f) * 0.85f + 0.05f) << i;
    }
  }
  // The player's service applied at the PitEnd: fuel and tires.
  EXPECT_EQ(r->damage[0].fFuelUsed, 0.0f);
  EXPECT_EQ(PitManagerGetPlayerState(0), PIT_STATE_IDLE);  // back to idle on leaving pit road
}

TEST_F(PitTest, PitEndAppliesAPlayersServiceAndWritesTheWedgeBack) {
  Field(2, 1);
  gPlayerCars[0] = nullptr;  // the set-up is not re-applied to these bare records
  r->damage[0].fFuelUsed = 0.75f;  // 5.5 of 22 gallons left
  r->damage[0].afTire[0] = r->damage[0].afTire[1] = 0.4f;
  r->body[0].aZone[11] = r->body[0].aZone[12] = 90;
  // The wedge is cut to tenths, not rounded: 2.49 is kept as 2.4 and stored as 24, where rounding
  // would store 25.
  PitManagerPlayerInfo[0].options = Opts(1, 0, 11.0f, 2.49f);
  PitManagerPlayerInfo[0].options.uTirePressure = 0x115;  // only the low byte counts
  Post(EQ_PitEnd, &r->car[0]);
  EQProcessEvents();
  // 11 gallons are half of the 22 gallon cell, so 0.75 used drops to 0.25.
  EXPECT_FLOAT_EQ(r->damage[0].fFuelUsed, 0.25f);
  EXPECT_EQ(r->damage[0].afTire[0], 0.0f);  // left tires (zones 11 and 13) only
  EXPECT_EQ(r->damage[0].afTire[1], 0.4f);
  EXPECT_EQ(r->body[0].aZone[12], 90);
  EXPECT_FLOAT_EQ(PitManagerPlayerInfo[0].defaults.fWedge, 2.4f);
  // The defaults keep the whole pressure value, 0x115, while the database column is 8 bits wide
  // and receives 0x15.
  EXPECT_EQ(PitManagerPlayerInfo[0].defaults.uTirePressure, 0x115u);
  s8 wedge = 0;
  u8 pressure = 0;
  // The two result variables come first, in the order of the select list, and then the values
  // bound to the where clause: series 0 and track 7.
  ASSERT_EQ(QDbCompilePerformOp(nullptr,
                                QDbStmt("select 'GDEW' into :i8 and 'RPIT' into :u8 from 'TSCC' where 'SRES' = :i32 "
                                        "and 'DHPT' = :i32")
                                    .c_str(),
                                &wedge, &pressure, 0, 7),
            QDB_ERROR_NONE);
  EXPECT_EQ(wedge, 24);
  EXPECT_EQ(pressure, 0x15);
  EXPECT_EQ(PitManagerGetPlayerState(0), PIT_STATE_DONE);

  // In a demo race the rows stay as they are.
  _rsRaceState.raceType = RS_RACETYPE_DEMO;
  // Values that differ from the stored row, so a write during the demo would show up as 10 and 30.
  PitManagerPlayerInfo[0].options = Opts(1, 1, 0.0f, 1.0f);
  PitManagerPlayerInfo[0].options.uTirePressure = 30;
  Post(EQ_PitEnd, &r->car[0]);
  EQProcessEvents();
  QDbCompilePerformOp(nullptr,
                      QDbStmt("select 'GDEW' into :i8 and 'RPIT' into :u8 from 'TSCC' where 'SRES' = :i32 and "
                              "'DHPT' = :i32")
                          .c_str(),
                      &wedge, &pressure, 0, 7);
  EXPECT_EQ(wedge, 24);
  EXPECT_EQ(pressure, 0x15);
}

TEST_F(PitTest, PitEndOutOfRaceAndInQualifying) {
  Field(2, 1);
  gPlayerCars[0] = nullptr;
  r->damage[0].fFuelUsed = 0.5f;
  PitManagerPlayerInfo[0].options = Opts(1, 1, 22.0f);
  // Out of the race: nothing at all.
  RMOSetCarState(1, AI_STATE_NONE);
  // A full-tank request is pending, so the unchanged fuel below shows that the event was ignored,
  // not that there was nothing to do.
  AICarGetDataByIndex(1)->uPitServiceFlags = 2;
  r->damage[1].fFuelUsed = 0.5f;
  Post(EQ_PitEnd, &r->car[1]);
  EQProcessEvents();
  EXPECT_EQ(AICarGetDataByIndex(1)->uNumPitStops, 0);
  EXPECT_EQ(r->damage[1].fFuelUsed, 0.5f);  // no service
  AICarGetDataByIndex(1)->uPitServiceFlags = 0;
  // Qualifying: counted, no pitted flag, no service.
  _rsRaceState.raceType = RS_RACETYPE_QUALIFY;
  Post(EQ_PitEnd, &r->car[0]);
  EQProcessEvents();
  EXPECT_EQ(AICarGetDataByIndex(0)->uNumPitStops, 1);
  EXPECT_EQ(AICarGetDataByIndex(0)->bLeaveStall, 0);
  EXPECT_EQ(r->damage[0].fFuelUsed, 0.5f);
  // In a race a computer car's stop ends with the crew's service and lets it
  // leave its stall.
  _rsRaceState.raceType = RS_RACETYPE_RACE;
  // Puts the car back into the race, waiting in its stall; in the state set above, its PitEnd
  // would be ignored again.
  RMOSetCarState(1, AI_STATE_PITWAIT);
  AICarGetDataByIndex(1)->uPitServiceFlags = 2;
  Post(EQ_PitEnd, &r->car[1]);
  EQProcessEvents();
  EXPECT_EQ(AICarGetDataByIndex(1)->uNumPitStops, 1);
  EXPECT_EQ(AICarGetDataByIndex(1)->bLeaveStall, 1);
  EXPECT_EQ(r->damage[1].fFuelUsed, 0.0f);  // a full tank
}

TEST_F(PitTest, ApproachingTheStallWithNothingToDoAbortsTheStop) {
  Field(2, 1);
  r->setup[0].uCarModel = 0;
  // The requested wedge equals the car's present one and nothing else is asked for, so the options
  // require no stop.
  PitManagerPlayerInfo[0].options = Opts(0, 0, 0, CarPhysConvertWedgeSettingToTurns(r->setup[0].fWedge));
  // A broken fuel cell and a dead engine: on approach the car is put out, which sets the engine to
  // 0.01 and leaves the fuel cell broken.
  r->damage[0].uFuelCell = 0;
  r->damage[0].fEngine = 0.0f;
  _bPitOptionsPopupLoaded[0] = 1;
  Post(EQ_PitApproachStall, &r->car[0]);
  EQProcessEvents();
  EXPECT_EQ(r->damage[0].fEngine, 0.01f);
  EXPECT_EQ(r->damage[0].uFuelCell, 0);
  EXPECT_EQ(CountEvents(EQ_FuelCellDamage), 1u);
  // The put-out's own particle event, then the fuel-cell handler's fire and smoke.
  EXPECT_EQ(CountEvents(EQ_CarParticles), 3u);
  EXPECT_EQ(CountEvents(EQ_PitAbort), 1u);
  const std::vector<std::string> calls = JournalCalls();
  EXPECT_EQ(_bPitOptionsPopupLoaded[0], 0) << "the HUD's abort closed the pit options";
  EXPECT_EQ(JournalArgs("Hint.Letterbox"), std::vector<std::string>{"0 1"});
  EXPECT_EQ(AICarGetDataByIndex(0)->bPitStopAborted, 1);  // the AI's abort ran
  AICarGetDataByIndex(0)->bPitStopAborted = 0;
  EXPECT_EQ(GaugesMgr_PlayerIsPitting(0), 0);
  EXPECT_EQ(PitManagerGetPlayerState(0), PIT_STATE_DONE);

  // With work to do the pit HUD comes up and the crew sequence is loaded.
  AbsentClearJournal();
  // The crew calls are counted in a global record, so it is cleared to count just the second
  // approach.
  _PitActionCalls = {};
  PitManagerPlayerInfo[0].options = Opts(1, 1, 0);
  Post(EQ_PitApproachStall, &r->car[0]);
  EQProcessEvents();
  EXPECT_EQ(PitManagerGetPlayerState(0), PIT_STATE_IN_STALL);
  EXPECT_EQ(GaugesMgr_PlayerIsPitting(0), 1);
  EXPECT_EQ(_PitActionCalls.LoadSequence, 1u);
}

TEST_F(PitTest, EnteringAndLeavingPitRoad) {
  SoundTraceScope sound;
  Field(2, 1);
  r->setup[0].uCarModel = 0;
  struct Case {
    s32 flag;
    const char* green;  // AllStarSetEnteredUnderGreen's argument
    int go;             // "GO!" shown on leaving
  };
  for (const Case& c : {Case{RS_FLAG_GREEN, "1", 1}, Case{RS_FLAG_WHITE, "1", 1}, Case{RS_FLAG_YELLOW, "0", 0}}) {
    _rsRaceState.flag = c.flag;
    AbsentClearJournal();
    _PitActionCalls = {};
    SoundTrace().clear();
    // Non-zero marker values, here and on the next line, so that the handler's clearing of them
    // can be seen. They are set again on each pass.
    r->car[0].fFakeRevEndTime = 5.0f;
    AICarGetDataByIndex(0)->uPitValue0 = 5;
    _bPitOptionsPopupLoaded[0] = 0;
    Post(EQ_PitEnterRow, &r->car[0]);
    EQProcessEvents();
    EXPECT_EQ(r->car[0].fFakeRevEndTime, 0.0f);
    EXPECT_EQ(std::to_string(allstar::AllStarEnteredUnderGreen(0)), c.green);
    EXPECT_EQ(_PitActionCalls.Request, 1u);  // one player, a model with a crew
    EXPECT_EQ(_bPitOptionsPopupLoaded[0], 1) << "the HUD opened the pit options";
    EXPECT_EQ(AICarGetDataByIndex(0)->uPitValue0, 0u);  // the AI's entry lap kept, the laps since cleared

    // Options that differ from the defaults, so the comparison at the end of the pass proves that
    // leaving pit road restores them.
    PitManagerPlayerInfo[0].options = Opts(0, 1, 3.0f);
    PitManagerPlayerInfo[0].sState = PIT_STATE_DONE;
    r->car[0].fFakeRevEndTime = 5.0f;
    AbsentClearJournal();
    SoundTrace().clear();
    Post(EQ_PitExitRow, &r->car[0]);
    EQProcessEvents();
    EXPECT_EQ(r->car[0].fFakeRevEndTime, 0.0f);
    // Leaving pit road shows the prompt once under green or white and not under yellow.
    EXPECT_EQ(JournalArgs("Hint.PrimaryText").size(), size_t(c.go));
    EXPECT_EQ(PitManagerGetPlayerState(0), PIT_STATE_IDLE);
    EXPECT_EQ(std::memcmp(&PitManagerPlayerInfo[0].options, &PitManagerPlayerInfo[0].defaults,
                          sizeof(PitManagerOptions_t)),
              0);
  }
  // In qualifying the player's pit-road popup stays shut; the AI's entry lap is still kept.
  _rsRaceState.raceType = RS_RACETYPE_QUALIFY;
  AbsentClearJournal();
  SoundTrace().clear();
  AICarGetDataByIndex(0)->uPitValue0 = 5;
  _bPitOptionsPopupLoaded[0] = 0;
  Post(EQ_PitEnterRow, &r->car[0]);
  EQProcessEvents();
  EXPECT_EQ(_bPitOptionsPopupLoaded[0], 0);
  EXPECT_EQ(AICarGetDataByIndex(0)->uPitValue0, 0u);
  // A car out of the race leaves pit road unnoticed, and its abort does nothing.
  RMOSetCarState(1, AI_STATE_NONE);
  AbsentClearJournal();
  SoundTrace().clear();
  Post(EQ_PitExitRow, &r->car[1]);
  // Posted after the exit for the same car; both wait in the queue and are handled by the one
  // dispatch below.
  Post(EQ_PitAbort, &r->car[1]);
  EQProcessEvents();
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayAIExitPitRow"), 0);
  EXPECT_EQ(AICarGetDataByIndex(1)->bPitStopAborted, 0);
}

TEST_F(PitTest, PitNowAnswers) {
  Field(2, 1);
  for (s32 car : {0, 1}) {
    AbsentClearJournal();
    QCSetCarPittedLastCaution(car, 0);
    // The answer, the asked flag and the pitted flag are set to the opposite of what the handler
    // should leave, so each check sees a real change.
    AICarGetDataByIndex(car)->uPitNowAnswer = 0;
    _QC_Data.pitQueries[car].asked = 1;
    // This event does not carry a car slot: its two bytes are the answer, 1 for yes, and the car
    // index.
    const u8 payload[2] = {1, u8(car)};
    ASSERT_EQ(EQEnqueueEvent(2, EQ_PitNow, payload, 0), EQ_OK);
    EQProcessEvents();
    const std::vector<std::string> calls = JournalCalls();
    EXPECT_EQ(AICarGetDataByIndex(car)->uPitNowAnswer, 1);
    EXPECT_EQ(_QC_Data.pitQueries[car].asked, 0) << "the query is over";
    // A yes from the player's car marks it as having pitted in the caution; the computer car's
    // answer is stored, but its mark stays off.
    EXPECT_EQ(QCGetCarPittedLastCaution(car), car == 0 ? 1 : 0);
    EXPECT_EQ(GaugesMgr_GetPlayerState(0)->letterboxPending, car == 0 ? 1 : 0) << "the player's answer only";
    // Cleared because the computer car's pass reads the same player state and expects it to be 0.
    GaugesMgr_EditPlayerState(0)->letterboxPending = 0;
    (void)calls;
  }
}

// The sample database carries the pit defaults the pit manager reads.
class PitSampleDb : public WorldTest {};
// Uses the plain world fixture because it loads the sample database instead of the small source
// above. No cars are needed: resetting a player is enough to read the defaults.
TEST_F(PitSampleDb, SampleDatabaseHasPitDefaults) {
  Load(dbbuild::kVeltraSource);
  PitManagerResetPlayer(0);
  const PitManagerOptions_t& d = PitManagerPlayerInfo[0].defaults;
  EXPECT_EQ(d.uLeftTires, 1u);
  EXPECT_EQ(d.uRightTires, 1u);
  EXPECT_EQ(d.uRepair, 1u);
  // Two full cans of 11 gallons each.
  EXPECT_FLOAT_EQ(d.fFuel, 22.0f);
}

}  // namespace
