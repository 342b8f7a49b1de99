// Race event handlers of collisions, damage and race logic, driven through
// the real event queue: the damage model and rumble run for real, every
// other subsystem's calls are read back from the absent journal.
#include <cmath>
#include <cstring>
#include <new>

#include "../world/damage_fixture.h"
#include "game/modes/lightning_local.h"
#include "game/modes/scenario.h"
#include "game/render/tracklights.h"
#include "game/race/quickcaution_local.h"
#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/ai/aimaneuver.h"
#include "game/audio/nsndcontacts.h"
#include "game/audio/nsound.h"
#include "game/camera/camdirector.h"
#include "game/camera/cammain.h"
#include "game/race/raceevents_local.h"
#include "game/race/respect.h"
#include "game/render/cameraflash.h"
#include "game/time/gametime_local.h"
#include "platform/os.h"
#include "ui/screens/uisutils.h"

namespace {
// This test-controlled clock counts milliseconds and moves only when a test adds to it, so
// intervals such as the five seconds between demo camera cuts can be hit to the millisecond. SetUp
// puts it back to 100000 before each test.
s64 g_clockMs = 100000;
// Converts milliseconds to time base ticks: the time base runs at a quarter of the bus clock, so
// OS_BUS_CLOCK / 4000 is the number of ticks in one millisecond. The division is done first, so
// each millisecond is the same whole number of ticks.
s64 TestClock() { return g_clockMs * (OS_BUS_CLOCK / 4000); }

// Car records of the heap, as the game's, but made without the car module's
// allocation: that also starts the AI's line records and their search
// cache, which would follow this binary's other tests.
struct EventCars {
  // Every array is indexed by car number: car i owns entry i of each, and MakeCars stores the
  // addresses in its Car_t. The whole block is one allocation, so no part may be freed on its own.
  Car_t car[CAR_MAX];
  CarSetup_t setup[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  CarTrackLoc_t loc[CAR_MAX];
  CarPlayerInfo_t player[CAR_MAX];
  CarDamage_t damage[CAR_MAX];
  PhysObj_t body[CAR_MAX];
  // Four tires per car in one run: car i owns entries 4 * i to 4 * i + 3, so car 2 has tires 8 to
  // 11.
  CarTire_t tires[4 * CAR_MAX];
  CarPhysics_t physics[CAR_MAX];
  CarBodyDamage_t bodyDamage[CAR_MAX];
  CarModMom_t modMom[CAR_MAX];
  PhysBB_t box[CAR_MAX];
  CarParticle_t particles[CAR_MAX];
  CarRaceLogic_t logic[CAR_MAX];
};

// A test sets up cars with MakeCars, Human and Place, posts one event through Handle, then reads
// what the handlers did. Args and Paint look at the recorded calls and Debris at the captured
// particle events. Handle clears all of these records first, so results must be read before the
// next Handle.
class RaceEventTest : public DamageTest {
 protected:
  // n intact computer cars of model 0, side by side 20 ft apart, racing.
  void MakeCars(s32 n) {
    // Freeing first lets a test call MakeCars again for a fresh, undamaged field, as the contact
    // classes test does for each row. Any player set by Human is dropped with the old cars.
    FreeCars();
    _gmData.numCars = s8(n);
    _gmData.numRacers = s8(n);
    // The record comes from the game's heap through placement new, and the empty braces zero every
    // field the loop below does not set. FreeCars must therefore run the destructor and MemFree in
    // turn; a plain delete would hand the block to the wrong heap.
    rec_ = new (MemAllocMem(sizeof(EventCars), 0, 0)) EventCars{};
    cars = rec_->car;
    for (s32 i = 0; i < n; ++i) {
      Car_t& c = cars[i];
      c.iCarIndex = i;
      c.cPlayerIndex = CAR_PLAYER_AI;
      c.pSetup = &rec_->setup[i];
      c.pInfo = &rec_->info[i];
      c.pTrackLoc = &rec_->loc[i];
      c.pPlayerInfo = &rec_->player[i];
      c.pDamage = &rec_->damage[i];
      c.pPhysObj = &rec_->body[i];
      c.pTires = &rec_->tires[4 * i];
      c.pPhysics = &rec_->physics[i];
      c.pBodyDamage = &rec_->bodyDamage[i];
      c.pModMom = &rec_->modMom[i];
      c.pBB = &rec_->box[i];
      c.pParticles = &rec_->particles[i];
      c.pRaceLogic = &rec_->logic[i];
      c.pInfo->uContact = 1;
      c.pInfo->uDamageAllowed = 1;
      c.pSetup->uCarModel = 0;
      PhysObj_t* b = c.pPhysObj;
      // The body is tied to its car before it gets mass and size. The bounding box is given the
      // same length, width and height as the body, and the two calls must stay in step when a size
      // changes.
      NewPhysObj(b, PHYSOBJ_TYPE_CAR, &c);
      InitPhysicsObject_Generic(b, kMass, kLength, 6.25f, 4.38f);
      InitBoundingBox_Generic(b, kLength, 6.25f, 4.38f);
      // No ground or wall polygon is under or beside the car, so ordinary wall hits in these tests
      // carry no wall geometry. The wall recovery tests fill in a real wall location themselves.
      c.pTrackLoc->ground = {0, PTK_POLY_NONE, 0, 0, 0};
      c.pTrackLoc->wall = {0, PTK_POLY_NONE, 0, 0, 0};
      RMOSetCarActive(i, 1);
      RMOSetCarIsInPits(i, 0);
      // Cars start at 0, 20 and 40 ft. Tests of car contacts move the partners closer, mostly to
      // 10 ft, before they post a hit.
      Place(i, f32(i) * 20.0f, 0.0f, 0.0f);
      Reset(i);
      // The AI data does not belong to the car record and would keep its values from the test
      // before. It is zeroed first and the two maneuver records are initialised afterwards; the
      // other way round the memset would wipe what the initialiser wrote.
      std::memset(static_cast<void*>(AICarGetDataByIndex(i)), 0, sizeof(AICarData_t));
      AIManeuverDataInit(&AICarGetDataByIndex(i)->CurManeuver);
      AIManeuverDataInit(&AICarGetDataByIndex(i)->PrevManeuver);
      // The race logic is initialised before state and lap are set, so that the values each test
      // starts from are the racing state and lap 0.
      RMOInitRaceLogicData(&c, s8(i), 2);
      RMOSetCarState(i, AI_STATE_RACE);
      RMOSetLapNum(i, 0);
    }
  }
  void FreeCars() {
    // Player pointers go first, so none is left pointing into the block freed below. With rec_
    // null the rest is skipped, which makes a call before the first MakeCars, or a second one in a
    // row, harmless.
    for (Car_t*& p : gPlayerCars) p = nullptr;
    cars = nullptr;
    if (rec_) {
      rec_->~EventCars();
      MemFree(rec_);
      rec_ = nullptr;
    }
  }
  EventCars* rec_ = nullptr;

  void SetUp() override {
    DamageTest::SetUp();
    EQSetDispatchFunc(nullptr);  // the real handlers
    LLTIME_SetTimeBaseSource(TestClock);
    g_clockMs = 100000;
    // These globals belong to the handlers and outlive a test. Left as they were, an earlier
    // test's crash time, flag or yellow count would decide what the next one sees. With the crash
    // time at 0 and the clock at 100000, a first crash is well past the five second wait.
    _uiLastCrashEventTime = 0;
    iPrevSoundFlag = 0;
    eRLYellowFlags = 0;
    bIntervalTime = 0;
    StylePointsIGMgrC::Create();
    Trace().clear();
    // The hook is a plain function pointer, so the lambda cannot capture the fixture. That is why
    // Trace() is static and holds its list in a function-local variable.
    g_pfnRaceEntryTrace = [](const char* call, const char* args) { Trace().emplace_back(call, args); };
    // Race audio's built families report to its own trace.
    NSndSetTrace([](const char* call, const char* args) { Trace().emplace_back(call, args); });
    MakeCars(3);
    _gmData.numLaps = 10;
    _gmData.useYellowFlags = 1;
    // Car 0 leads, so a test sets the leader's lap with RMOSetLapNum(0, ...). The pointer can only
    // be taken after MakeCars has allocated the cars.
    CarLeader = &cars[0];
  }
  void TearDown() override {
    // The hooks are removed before the modules and cars go, so nothing done during tear-down is
    // traced. CarLeader is cleared before FreeCars for the same reason as the player pointers: it
    // points into the block being freed.
    g_pfnRaceEntryTrace = nullptr;
    NSndSetTrace(nullptr);
    StylePointsIGMgrC::Destroy();
    CarLeader = nullptr;
    FreeCars();
    LLTIME_SetTimeBaseSource(nullptr);
    DamageTest::TearDown();
  }
  // Car i becomes the human's car of player p (remote when asked).
  static void Human(s32 i, s32 player = 0, bool remote = false) {
    cars[i].cPlayerIndex = s8(player);
    cars[i].iRemote = remote ? 1 : 0;
    cars[i].iControllerKind = remote ? 0 : 1;
    // Only a local player gets an entry in gPlayerCars and counts towards numPlayersLocal. The
    // count is simply player + 1, so local players have to be added in rising order: Human(0)
    // followed by Human(1, 1) gives 2, while a remote Human(1, 1, true) leaves it at 1.
    if (!remote) gPlayerCars[player] = &cars[i];
    if (!remote) _gmData.numPlayersLocal = s8(player + 1);
  }
  static void Replay(bool on) { g_collisionFlowStage = on ? FS_RACE_REPLAY : FS_RACE_RACE; }
  // Posts one event and runs the frame's dispatch; the calls journaled by
  // it, then the calls race audio traced.
  template <class T>
  std::vector<std::string> Handle(u16 type, const T& payload) {
    // Journal, trace and captured events are emptied before the post, so everything read
    // afterwards comes from this one event. The payload's size is taken from its type, so the
    // caller must pass the event struct that belongs to the event number.
    ClearJournal();
    Trace().clear();
    events.Clear();
    EXPECT_EQ(EQEnqueueEvent(sizeof payload, type, &payload, 0), EQ_OK);
    EQProcessEvents();
    std::vector<std::string> calls = JournalCalls();
    // The result holds the journal's calls, then the HUD hints, then the traced calls; it is not
    // in time order across the three. Comparing it with V{} therefore checks that none of the
    // three sources reported anything.
    for (const auto& [call, args] : Trace()) calls.push_back(call);
    return calls;
  }
  static RaceEventCollision Hit(s32 car, s32 other, s32 kind, f32 magnitude, Vec4_t point = {3.0f, 2.0f, 1.0f, 0.0f}) {
    RaceEventCollision e;
    e.car = EQCarToSlot(&cars[car]);
    // A negative other means there is no second car and becomes slot 0, the value the tests also
    // use for a slot that holds no car. The kinds used here are 0 for a wall, 1 for the ground and
    // 2 for another car.
    e.other = other >= 0 ? EQCarToSlot(&cars[other]) : 0;
    e.kind = kind;
    e.point[0] = point.vx, e.point[1] = point.vy, e.point[2] = point.vz;
    e.impulse[0] = -1.0f;
    e.magnitude = magnitude;
    return e;
  }
  // The general damage of a hit shows as its debris particles (outside replays).
  int Debris(s32 car) const {
    int n = 0;
    // The condition is added as 0 or 1, so this counts the type 9 particle events of this car
    // alone. Another car's debris from the same hit is left out, which lets a test check both cars
    // separately.
    for (const RaceEventCarParticles_T& p : events.particles)
      n += p.particleType == 9 && p.car == EQCarToSlot(&cars[car]);
    return n;
  }
  // Paint applied to a car: 0.7 for a tire mark, at most 0.015 for a scrape.
  static std::vector<f32> Paint(s32 car) {
    std::vector<f32> out;
    for (const std::string& a : JournalArgs("LLCarPDmgApplyPaletteDamage")) {
      int c = -1, first, last;
      float amount;
      // An entry counts only if all four numbers were read and the first is this car. The amounts
      // are returned in call order, so a single tire mark gives {0.7} and an unmarked car an empty
      // list.
      if (std::sscanf(a.c_str(), "%d %d %d %f", &c, &first, &last, &amount) == 4 && c == car) out.push_back(amount);
    }
    return out;
  }
  // The built style points and portraits report their entries to the trace.
  static std::vector<std::pair<std::string, std::string>>& Trace() {
    static std::vector<std::pair<std::string, std::string>> t;
    return t;
  }
  static std::vector<std::string> Args(const char* call) {
    // A call may be reported by the journal or by a trace, and both are searched, so a test need
    // not know which module is built and which is absent.
    std::vector<std::string> out = JournalArgs(call);
    for (const auto& [c, a] : Trace())
      if (c == call) out.push_back(a);
    return out;
  }
  static int CountCalls(const std::vector<std::string>& calls, const std::string& name) {
    int n = 0;
    for (const std::string& c : calls) n += c == name ? 1 : 0;
    return n;
  }
  using V = std::vector<std::string>;
};

// ---- collisions -------------------------------------------------------------------------------

TEST_F(RaceEventTest, GroundAndWallHitsDamageOnlyOutsideThePitsAndAlwaysSound) {
  struct Case {
    s32 kind;
    bool inPits, human;
  } cases[] = {{1, false, false}, {1, true, false}, {1, false, true}, {0, false, false},
               {0, true, false},  {0, false, true}, {0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " pits " << c.inPits << " human " << c.human);
    // Human from an earlier row would otherwise carry over: rows with human false need a computer
    // car again, or the shake and style point checks would see a player.
    cars[0].cPlayerIndex = CAR_PLAYER_AI;
    if (c.human) Human(0);
    RMOSetCarIsInPits(0, c.inPits ? 1 : 0);
    _gmData.cameraShake[0] = 1;
    const u32 calm[8] = {};
    // Zeros are stored before each row so that the jitter read after the event comes from this hit
    // and not from the human row before it. Shaking is also switched on for player 0 above,
    // without which the human rows could not show any.
    CamMainBlurParamSave(calm);
    const V calls = Handle(EQ_Collision, Hit(0, -1, c.kind, 120.0f));
    EXPECT_EQ(Debris(0), c.inPits ? 0 : 1);
    EXPECT_EQ(Args(c.kind == 1 ? "NSndCollisionCarGround" : "NSndCollisionCarWall"), V{"0 -1 120.0"});
    // Rumble shakes the human's camera in a race.
    EXPECT_EQ(CamMainGetJitter(0) > 0.0f, c.human);
    // Style points take a human's wall hits, in the pits or out, but not ground hits: the row with
    // kind 1 and human true expects none.
    EXPECT_EQ(Args("StylePointsIGMgrC::ProcessCollision"), c.human && c.kind == 0 ? V{"0 0 120.0"} : V{});
  }
}

TEST_F(RaceEventTest, CarsOutOfTheRaceAreLeftAloneExceptInAReplay) {
  RMOSetCarState(0, AI_STATE_NONE);
  EXPECT_EQ(CountCalls(Handle(EQ_Collision, Hit(0, -1, 1, 50.0f)), "NSndCollisionCarGround"), 0);
  Replay(true);
  EXPECT_EQ(CountCalls(Handle(EQ_Collision, Hit(0, -1, 1, 50.0f)), "NSndCollisionCarGround"), 1);
  Replay(false);
  RMOSetCarState(0, AI_STATE_RACE);
  // The other car out of the race: ignored, unless it is the pace car.
  RMOSetCarState(1, AI_STATE_NONE);
  // At 40 degrees the contact is a plain hit, not a scrape, so the sound depends only on whether
  // the other car takes part in the race.
  Place(1, 10.0f, 0.0f, 0.0f, 40.0f);
  EXPECT_EQ(CountCalls(Handle(EQ_Collision, Hit(0, 1, 2, 50.0f)), "NSndCollisionCarCar"), 0);
  cars[1].pInfo->iCarType = CAR_TYPE_PACE;
  EXPECT_EQ(CountCalls(Handle(EQ_Collision, Hit(0, 1, 2, 50.0f)), "NSndCollisionCarCar"), 1);
  // A kind the handler does not know, and a car slot that holds no car.
  EXPECT_EQ(Handle(EQ_Collision, Hit(0, 1, 7, 50.0f)), V{});
  RaceEventCollision none = Hit(0, 1, 1, 50.0f);
  none.car = 0;
  EXPECT_EQ(Handle(EQ_Collision, none), V{});
}

// At a 10 ft gap, up to and including 5 degrees of yaw is a scrape, 10 degrees a tire stamp and 30
// degrees a hit; at 17 ft even parallel cars count as a hit. A scrape damages the body only above
// magnitude 100, so 100 does not and 150 does, while a stamp or hit does so at 80.
TEST_F(RaceEventTest, CarContactsAreClassedByYawAndDistance) {
  struct Case {
    const char* name;
    f32 yawDeg, gap, magnitude;
    u8 started;  // the pair's scrape sound already runs
    int marks;   // tire marks per car
    bool scrapeSound, donut, damage;
  } cases[] = {
      {"side by side, rubbing", 4.0f, 10.0f, 80.0f, 0, 1, true, true, false},
      {"side by side, hard", 4.0f, 10.0f, 150.0f, 0, 1, true, true, true},
      {"side by side, at the damage threshold", 4.0f, 10.0f, 100.0f, 0, 1, true, true, false},
      {"side by side, a touch", 4.0f, 10.0f, 3.0f, 0, 0, true, false, false},
      {"side by side, scrape already running", 4.0f, 10.0f, 80.0f, 1, 1, true, true, false},
      {"exactly 5 degrees", 5.0f, 10.0f, 80.0f, 0, 1, true, true, false},
      {"10 degrees: tire stamp", 10.0f, 10.0f, 80.0f, 0, 1, false, true, true},
      {"30 degrees: a hit", 30.0f, 10.0f, 80.0f, 0, 0, false, false, true},
      {"parallel but far apart", 4.0f, 17.0f, 80.0f, 0, 0, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeCars(2);
    Place(1, c.gap, 0.0f, 0.0f, c.yawDeg);
    AbsentClearAnswers();
    // A car in the scrape slot is how the handler sees that the sound already runs. It must then
    // continue the scrape rather than start a second one, which the Start and Continue checks
    // below tell apart.
    _nsndScrapes.scrapes[NSND_SCRAPE_CAR].car = c.started ? &cars[0] : nullptr;
    // Car 1 is a player's, so the contact opens a run in the AI's records.
    cars[1].cPlayerIndex = 0;
    RMOSetCarState(1, AI_STATE_PLAYERCONTROL);
    _gmData.numPlayers = 1;
    // The AI's contact records must exist before the event, after the player count is set, and are
    // taken down at the end of each row. A run left open would add its impulse to the next row's
    // subtotal.
    AICLConstructor();
    Handle(EQ_Collision, Hit(0, 1, 2, c.magnitude));
    char mag[16];
    std::snprintf(mag, sizeof mag, "%.1f", double(c.magnitude));
    EXPECT_EQ(Args("NSndCollisionCarCar"), V{std::string("0 1 ") + mag});
    for (s32 i = 0; i < 2; ++i) {
      // The expected list is 0.7 repeated marks times, so this checks the number of marks and
      // their strength together. The lighter paint of a scrape would make the lists differ.
      EXPECT_EQ(Paint(i), std::vector<f32>(size_t(c.marks), 0.7f)) << "car " << i;
      EXPECT_EQ(Debris(i), c.damage ? 1 : 0) << "car " << i;
    }
    EXPECT_EQ(Args("NSndScrapesCarCarDonut").size(), c.donut ? 1u : 0u);
    EXPECT_EQ(Args("NSndScrapesStartCarCar").size(), c.scrapeSound && !c.started ? 1u : 0u);
    EXPECT_EQ(Args("NSndScrapesContinueCarScrape").size(), c.scrapeSound && c.started ? 1u : 0u);
    // One contact opens the run, so its subtotal is exactly that hit's magnitude: a hit of 80
    // gives 80. It is recorded for every class, even for a touch of 3 that leaves no mark.
    EXPECT_FLOAT_EQ(AICLGetImpulseSubTotal(&cars[1], &cars[0]), c.magnitude);
    AICLDestructor();
    RMOSetCarState(1, 0);
  }
  // The scrape slot is global and must not keep pointing at a car record that TearDown frees.
  _nsndScrapes.scrapes[NSND_SCRAPE_CAR].car = nullptr;
}

TEST_F(RaceEventTest, TireStampsAndCarDamageArePitProtectedButScrapesAreNot) {
  Place(1, 10.0f, 0.0f, 0.0f, 10.0f);
  RMOSetCarIsInPits(0, 1);
  RMOSetCarIsInPits(1, 1);
  // At 10 degrees and 150 this would be a tire stamp with damage to both cars. With both in the
  // pits only the collision sound is left.
  Handle(EQ_Collision, Hit(0, 1, 2, 150.0f));
  EXPECT_TRUE(Paint(0).empty());
  EXPECT_EQ(Debris(0) + Debris(1), 0);
  EXPECT_TRUE(Args("NSndScrapesCarCarDonut").empty());
  EXPECT_EQ(Args("NSndCollisionCarCar").size(), 1u);
  // Replayed, the same stamp marks both cars.
  Replay(true);
  Handle(EQ_Collision, Hit(0, 1, 2, 150.0f));
  EXPECT_EQ(Paint(0).size(), 1u);
  EXPECT_EQ(Paint(1).size(), 1u);
  EXPECT_EQ(Args("NSndScrapesCarCarDonut").size(), 1u);
  Replay(false);
  // A scrape in the pits still marks the paint.
  Place(1, 10.0f, 0.0f, 0.0f, 2.0f);
  Handle(EQ_Collision, Hit(0, 1, 2, 80.0f));
  EXPECT_EQ(Paint(0).size(), 1u);
  EXPECT_EQ(Args("NSndScrapesStartCarCar").size(), 1u);
}

TEST_F(RaceEventTest, ContactsBetweenAHumanAndTheAIReachRespectAndStylePoints) {
  Human(1);
  Place(1, 10.0f, 0.0f, 0.0f, 40.0f);
  Place(2, -10.0f, 0.0f, 0.0f, 40.0f);
  // Car 1 is player 0's. Respect gets the same entry, "1 0 0.0", whether the AI car hits the human
  // or the human hits the AI car, so the order of the cars in the event does not matter to it.
  Handle(EQ_Collision, Hit(0, 1, 2, 60.0f));  // the AI car hits the human
  EXPECT_EQ(Args("RespectPortraitRegisterCollision"), V{"1 0 0.0"});
  EXPECT_EQ(Args("StylePointsIGMgrC::ProcessCollision"), V{"1 2 60.0"});
  Handle(EQ_Collision, Hit(1, 0, 2, 60.0f));  // the human hits the AI car
  EXPECT_EQ(Args("RespectPortraitRegisterCollision"), V{"1 0 0.0"});
  Handle(EQ_Collision, Hit(0, 2, 2, 60.0f));  // two AI cars
  EXPECT_TRUE(Args("RespectPortraitRegisterCollision").empty());
  EXPECT_TRUE(Args("StylePointsIGMgrC::ProcessCollision").empty());
}

TEST_F(RaceEventTest, TheDemoCameraCutsOnlyToTheFirstOfTwoCrashesFiveSecondsApart) {
  SetRaceType(RS_RACETYPE_DEMO);
  Place(1, 10.0f, 0.0f, 0.0f, 40.0f);
  Place(2, -10.0f, 0.0f, 0.0f, 40.0f);
  // The call trace is a plain function pointer whose lambda cannot capture, so the counter has to
  // be static. It is zeroed at once because it would keep its value if the test were repeated in
  // one process.
  static int cuts = 0;
  cuts = 0;
  CamDemoSetCallTrace([](const char* call, const char*) {
    cuts += std::string(call) == "CamDemoDirectorForceTargets" ? 1 : 0;
  });
  auto crash = [&](s32 a, s32 b, f32 magnitude) { Handle(EQ_Collision, Hit(a, b, 2, magnitude)); };
  crash(0, 1, 120.0f);
  EXPECT_EQ(cuts, 1);
  g_clockMs += 3000;
  crash(0, 2, 120.0f);
  EXPECT_EQ(cuts, 1);
  g_clockMs += 2001;  // 5001 ms after the first cut
  // The crash at 3000 ms did not restart the wait: counted from there only 2001 ms would have
  // passed and the cut below would be refused. Nor does this one, too weak at 99.9, use up the
  // turn, since 100.0 at the same instant still cuts.
  crash(0, 2, 99.9f);
  EXPECT_EQ(cuts, 1);  // too small to cut to
  crash(0, 2, 100.0f);
  EXPECT_EQ(cuts, 2);
  // In a race of the player's, never.
  SetRaceType(RS_RACETYPE_RACE);
  // A full minute and a magnitude of 500 rule out the wait and the threshold, leaving the race
  // type as the only reason for no cut.
  g_clockMs += 60000;
  crash(0, 1, 500.0f);
  EXPECT_EQ(cuts, 2);
  CamDemoSetCallTrace(nullptr);
}

// ---- the AI's wall recovery -------------------------------------------------------------------

class WallRecoverTest : public RaceEventTest {
 protected:
  void SetUp() override {
    RaceEventTest::SetUp();
    LoadTrack(1);  // the speedway has walls of every kind
    // A wall quad of the first kind, and its normal.
    const ptrack_t& m = *PTrack_pHdr;
    for (u32 k = 0; k < m.numSlices && !quad; ++k)
      if (PtkGetSlice(k)->numQuads[0]) {
        // The location counts slices from one while PtkGetSlice counts from zero, so the first
        // slice is stored as 1. Setting quad ends the search at the first slice that has such a
        // wall.
        wall = {k + 1, PTK_POLY_WALL4, 0, 0, 0};
        quad = PtkGetWallQuadFromLoc(&wall);
      }
    // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a null
    // quad.
    ASSERT_NE(quad, nullptr);
    Vec3_t n;
    PtkGetNormal(&wall, &n);
    normal = {n.vx, n.vy, n.vz, 0.0f};
  }
  // Car 0 against the wall, facing into it (or along it), maneuver records cleared.
  void Against(bool facing, u8 holdAim = 0) {
    Car_t& c = cars[0];
    c.pTrackLoc->wall = wall;
    c.pPhysObj->vPosition = {100.0f, 200.0f, 3.0f, 0.0f};
    // Facing the wall means the nose points against its normal. Otherwise the normal is turned a
    // quarter in plan, which makes the dot product zero: a normal of (1, 0, 0) gives (-1, 0, 0)
    // when facing and (0, 1, 0) when along.
    c.pPhysObj->vYAxis = facing ? Vec4_t{-normal.vx, -normal.vy, -normal.vz, 0.0f}
                                : Vec4_t{-normal.vy, normal.vx, 0.0f, 0.0f};
    AICarData_t* ai = AICarGetData(&c);
    AIManeuverDataInit(&ai->CurManeuver);
    AIManeuverDataInit(&ai->PrevManeuver);
    // The flag is set after the records are initialised, so that the initialiser cannot overwrite
    // the value whose survival the test checks.
    ai->CurManeuver.bHoldAim = holdAim;
    ai->PrevManeuver.bHoldAim = holdAim;
  }
  static bool Recovering(s32 i) { return AICarGetDataByIndex(i)->CurManeuver.eManeuver == AIM_RECOVER; }

  PTrackLoc_t wall{};
  PtkQuad_t* quad = nullptr;
  Vec4_t normal{};
};

TEST_F(WallRecoverTest, AWallHitWritesTheRecoverRecordTheAIReads) {
  Against(true, 0);
  Handle(EQ_Collision, Hit(0, -1, 0, 200.0f));
  const AICarData_t* ai = AICarGetDataByIndex(0);
  // Both the current and the previous maneuver must become the same recover record. Its point is
  // the car's own position (100, 200, 3), not the event's contact point (3, 2, 1), and its
  // direction is the wall's normal, which leads away from the wall.
  for (const AIManeuver_t* m : {&ai->CurManeuver, &ai->PrevManeuver}) {
    EXPECT_EQ(m->eManeuver, AIM_RECOVER);
    EXPECT_EQ(m->bHoldAim, 0);  // left as it was
    EXPECT_EQ(m->iTargetCar, -1);
    const AIMRecoverData_t d = AIMGetRecoverData(m);
    EXPECT_EQ(d.uFlags, 1u);
    EXPECT_EQ(d.uCount, 0u);
    EXPECT_EQ(d.iBlocker, -1);
    EXPECT_EQ(d.bToPoint, 1);
    EXPECT_EQ(d.vPoint.vx, 100.0f);
    EXPECT_EQ(d.vPoint.vy, 200.0f);
    EXPECT_EQ(d.vPoint.vz, 3.0f);
    EXPECT_EQ(d.vDir.vx, normal.vx);
    EXPECT_EQ(d.vDir.vy, normal.vy);
    EXPECT_EQ(d.vDir.vz, normal.vz);
  }
  Against(true, 1);
  Handle(EQ_Collision, Hit(0, -1, 0, 200.0f));
  EXPECT_EQ(AICarGetDataByIndex(0)->CurManeuver.bHoldAim, 1);
}

TEST_F(WallRecoverTest, OnlyCarsTheAIDrivesAndThatFaceTheWallRecover) {
  AILine_t ref{};
  struct Case {
    const char* name;
    s8 player;
    bool remote;
    s32 state;
    bool facing;
    u16 surface;  // of the quad for the hit
    s32 kind;     // of the wall location
    bool wrongWay;
    bool recovers;
  } cases[] = {
      {"AI facing the wall", -1, false, AI_STATE_RACE, true, 0, 4, false, true},
      {"AI along the wall", -1, false, AI_STATE_RACE, false, 0, 4, false, false},
      {"AI along a wall of surface 1", -1, false, AI_STATE_RACE, false, 1, 4, false, true},
      {"AI at a wall of the second kind", -1, false, AI_STATE_RACE, true, 0, 5, false, false},
      {"AI facing the wrong way", -1, false, AI_STATE_RACE, true, 0, 4, true, false},
      {"player driving", 0, false, AI_STATE_PLAYERCONTROL, true, 0, 4, false, false},
      {"player's car in the AI's hands", 0, false, AI_STATE_COOLDOWN, true, 0, 4, false, true},
      {"remote player's car", 1, true, AI_STATE_COOLDOWN, true, 0, 4, false, false},
  };
  // The quad is part of the loaded track, so a row's surface is put in only for its event and this
  // saved value is restored straight after. Otherwise surface 1 would let later rows recover for
  // the wrong reason.
  const u16 surface = quad->surface;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cars[0].cPlayerIndex = c.player;
    cars[0].iRemote = c.remote ? 1 : 0;
    RMOSetCarState(0, c.state);
    Against(c.facing);
    // Against copies the whole wall location into the car, so the row's kind has to be written
    // after it.
    cars[0].pTrackLoc->wall.kind = c.kind;
    quad->surface = c.surface;
    // The reference line runs along the car's nose, or against it.
    const Vec4_t& f = cars[0].pPhysObj->vYAxis;
    // With the tangent along the nose the car faces the right way; negated, the two point in
    // opposite directions and the car counts as going the wrong way. Only the wrong-way row may
    // fail to recover because of this.
    ref.afTangent[0] = c.wrongWay ? -f.vx : f.vx;
    ref.afTangent[1] = c.wrongWay ? -f.vy : f.vy;
    cars[0].ai.pRefLine = &ref;
    Handle(EQ_Collision, Hit(0, -1, 0, 200.0f));
    quad->surface = surface;
    EXPECT_EQ(Recovering(0), c.recovers);
  }
  // ref is local to this test, so the car must let go of it before it goes out of scope.
  cars[0].ai.pRefLine = nullptr;
}

// ---- damage, fuel cell and expulsion --------------------------------------------------------

TEST_F(RaceEventTest, BodyDamageOfAHumansCarIsSpokenByZone) {
  Human(0);
  // Each zone maps to one location bit, and zones can share one: 8 and 9 both give 16, 1 and 6
  // both give 64. Severity turns from 1 to 2 between 75.9 and 76. Zones 3 and 10 have no line, nor
  // have zones 15, 17 and 19 at 0.5.
  struct Case {
    s32 zone;
    f32 level;
    const char* line;  // "car location severity", or none
  } cases[] = {
      {7, 10.0f, "0 1 1"}, {0, 10.0f, "0 2 1"}, {5, 10.0f, "0 4 1"},  {2, 10.0f, "0 8 1"},
      {8, 10.0f, "0 16 1"}, {9, 76.0f, "0 16 2"}, {4, 80.0f, "0 32 2"}, {1, 75.9f, "0 64 1"},
      {6, 10.0f, "0 64 1"}, {3, 10.0f, nullptr},  {10, 10.0f, nullptr}, {15, 0.5f, nullptr},
      {17, 0.5f, nullptr}, {19, 0.5f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zone " << c.zone);
    RaceEventDamageBody_T e;
    e.car = EQCarToSlot(&cars[0]);
    e.zone = c.zone;
    e.level = c.level;
    Handle(EQ_DamageBody, e);
    EXPECT_EQ(Args("NSpeechPlayDamageStatus"), c.line ? V{c.line} : V{});
  }
  // Computer cars have nobody to talk to.
  RaceEventDamageBody_T e;
  e.car = EQCarToSlot(&cars[1]);
  e.zone = 7;
  EXPECT_EQ(Handle(EQ_DamageBody, e), V{});
}

TEST_F(RaceEventTest, TireDamageGivesTheSpottersStatusAndBurstsBlownTires) {
  Human(0);
  Human(1, 1, true);
  // Zones 11 to 14 are tires 0 to 3, and the spoken location is the bit 1 << (zone - 11), so zone
  // 14 gives 8. Level 0.05 is silent, 0.1 gives code 8, 0.3 code 256 and 0.495 code 4 with a
  // burst. A remote player's tire bursts without a status, and a replay drops only the debris.
  struct Case {
    s32 car;
    s32 zone;
    f32 level;
    bool replay;
    const char* status;  // "car location code"
    bool burst, debris;
  } cases[] = {
      {0, 11, 0.05f, false, nullptr, false, false},  {0, 12, 0.1f, false, "0 2 8", false, false},
      {0, 13, 0.3f, false, "0 4 256", false, false},  {0, 14, 0.495f, false, "0 8 4", true, true},
      {0, 11, 0.9f, true, "0 1 4", true, false},      {1, 12, 0.3f, false, nullptr, false, false},
      {1, 12, 0.6f, false, nullptr, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "car " << c.car << " zone " << c.zone << " level " << c.level);
    Replay(c.replay);
    RaceEventDamageBody_T e;
    e.car = EQCarToSlot(&cars[c.car]);
    e.zone = c.zone;
    e.level = c.level;
    Handle(EQ_DamageBody, e);
    EXPECT_EQ(Args("NSpeechPlayTireStatus"), c.status ? V{c.status} : V{});
    char burst[16];
    std::snprintf(burst, sizeof burst, "%d %d", int(c.car), int(c.zone - 11));
    EXPECT_EQ(Args("NSndTiresBlownTire"), c.burst ? V{burst} : V{});
    // This check must stop the test on failure, because the next one reads the first captured
    // particle and there would be none in an empty list.
    ASSERT_EQ(Types(21, 1), c.debris ? 1 : 0);
    if (c.debris) {
      EXPECT_EQ(events.particles[0].tire, u8(c.zone - 11));
    }
  }
  Replay(false);
}

TEST_F(RaceEventTest, ABlownFuelCellBurnsAndEmptiesTheTankWithPitStopsOn) {
  RaceEventFuelCellDamage_T e;
  e.car = EQCarToSlot(&cars[0]);
  e.blown = 1;
  _gmData.pitMode = 1;
  Handle(EQ_FuelCellDamage, e);
  EXPECT_EQ(Types(7, 1), 1);
  EXPECT_EQ(Types(8, 1), 1);
  // A blown cell counts the whole tank as used, so the used share jumps to 1.0 at once. Car 1 is
  // taken next because its share is still 0.
  EXPECT_EQ(cars[0].pDamage->fFuelUsed, 1.0f);
  // Without pit stops the tank keeps its fuel.
  e.car = EQCarToSlot(&cars[1]);
  _gmData.pitMode = 0;
  Handle(EQ_FuelCellDamage, e);
  EXPECT_EQ(Types(7, 1), 1);
  EXPECT_EQ(cars[1].pDamage->fFuelUsed, 0.0f);
  // A repaired cell puts both out.
  e.blown = 0;
  Handle(EQ_FuelCellDamage, e);
  EXPECT_EQ(Types(7, 0), 1);
  EXPECT_EQ(Types(8, 0), 1);
  // A car already out of the race neither burns nor smokes.
  RMOSetCarState(2, AI_STATE_NONE);
  e.car = EQCarToSlot(&cars[2]);
  e.blown = 1;
  Handle(EQ_FuelCellDamage, e);
  EXPECT_TRUE(events.particles.empty());
}

TEST_F(RaceEventTest, AHumansCarTakenOutOfTheRaceIsAnnounced) {
  Human(0);
  RaceEventDriverExpunged_T e;
  e.car = EQCarToSlot(&cars[0]);
  e.type = 2;
  e.cause = 3;
  Handle(EQ_DriverExpunged, e);
  EXPECT_EQ(Args("NSpeechPlayOutOfRace"), V{"0 2 3"});
  e.car = EQCarToSlot(&cars[1]);
  EXPECT_EQ(Handle(EQ_DriverExpunged, e), V{});
}

// ---- flags ----------------------------------------------------------------------------------------

class FlagTest : public RaceEventTest {
 protected:
  void SetUp() override {
    RaceEventTest::SetUp();
    // Car 0 is both the leader and player 0, so with the race type and the green flag set below, a
    // test starts from a normal race in which every flag reaches a human's HUD.
    Human(0);
    SetRaceType(RS_RACETYPE_RACE);
    RSSetRaceFlag(RS_FLAG_GREEN);
  }
  V Flag(s32 flag, s32 car = 1, s32 cause = 2, u32 tick = 600) {
    RaceEventFlag e;
    // A negative car gives slot 0, for a flag that is waved for no car, such as the green that
    // ends a caution.
    e.car = car >= 0 ? EQCarToSlot(&cars[car]) : 0;
    e.flag = flag;
    e.lap = 3;
    e.tick = tick;
    e.cause = cause;
    return Handle(EQ_Flag, e);
  }
};

// In a race the yellow needs yellow flags switched on, a lap before the last and no checkered flag
// or wreck replay. A challenge goes by its pending caution instead: with one pending it is raised
// even on lap 10 of 10, without one it is refused on lap 3.
TEST_F(FlagTest, TheYellowGate) {
  struct Case {
    const char* name;
    s32 type;
    u8 pending;     // the challenge's scripted caution
    s32 prev;
    s32 flowStage;
    u8 yellowFlags;
    s16 leaderLap;  // of 10
    s32 car;        // the car the yellow is for
    bool raised;
  } cases[] = {
      {"race", RS_RACETYPE_RACE, 0, RS_FLAG_GREEN, FS_RACE_RACE, 1, 3, 1, true},
      {"practice", RS_RACETYPE_PRACTICE, 0, RS_FLAG_GREEN, FS_RACE_RACE, 1, 3, 1, false},
      {"qualifying", RS_RACETYPE_QUALIFY, 0, RS_FLAG_GREEN, FS_RACE_RACE, 1, 3, 1, false},
      {"already checkered", RS_RACETYPE_RACE, 0, RS_FLAG_CHECKERED, FS_RACE_RACE, 1, 3, 1, false},
      {"wreck replay", RS_RACETYPE_RACE, 0, RS_FLAG_GREEN, FS_RACE_QC_WRECKREPLAY, 1, 3, 1, false},
      {"yellow flags off", RS_RACETYPE_RACE, 0, RS_FLAG_GREEN, FS_RACE_RACE, 0, 3, 1, false},
      {"yellow flags off, the lone player's car", RS_RACETYPE_RACE, 0, RS_FLAG_GREEN, FS_RACE_RACE, 0, 3, 0, false},
      {"last lap", RS_RACETYPE_RACE, 0, RS_FLAG_GREEN, FS_RACE_RACE, 1, 10, 1, false},
      {"challenge, caution pending", RS_RACETYPE_LIGHTNING, 1, RS_FLAG_GREEN, FS_RACE_RACE, 1, 3, 1, true},
      {"challenge, last lap", RS_RACETYPE_LIGHTNING, 1, RS_FLAG_GREEN, FS_RACE_RACE, 1, 10, 1, true},
      {"challenge, none pending", RS_RACETYPE_LIGHTNING, 0, RS_FLAG_GREEN, FS_RACE_RACE, 1, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRaceType(c.type);
    RSSetRaceFlag(c.prev);
    g_collisionFlowStage = c.flowStage;
    _gmData.useYellowFlags = c.yellowFlags;
    RMOSetLapNum(0, c.leaderLap);
    AbsentClearAnswers();
    // A challenge whose scripted caution is pending or not.
    const lightning::ChallengeRowT challenge = {};
    lightning::BuildDefinition(challenge, nullptr, 0, nullptr, 0);
    // The pending mark lives in the definition, so it can only be set once that is built. Each row
    // builds its own and ends with ScenarioDefKillStruct, so no mark reaches the next row.
    ScenarioDefSetIsCautionEventPending(c.pending);
    eRLYellowFlags = 0;
    iPrevSoundFlag = 0;
    TrackLightsSetCaution(0);
    const V calls = Flag(RS_FLAG_YELLOW, c.car);
    // With yellow flags off only the sound flag remembers the yellow.
    EXPECT_EQ(iPrevSoundFlag, c.yellowFlags || c.car == 0 ? 0 : 1);
    EXPECT_EQ(RSGetRaceFlag(), c.raised ? RS_FLAG_YELLOW : c.prev);
    EXPECT_EQ(eRLYellowFlags, c.raised ? 1 : 0);
    EXPECT_EQ(CountCalls(calls, "NSpeechPlayFlagEvent"), c.raised ? 1 : 0);
    EXPECT_EQ(Args("Hint.UpdateFlag"), c.raised ? V{"0 yellow"} : V{});
    EXPECT_EQ(TrackLightsGetCaution(), c.raised ? 1 : 0);
    // A raised yellow of a challenge takes the pending caution.
    EXPECT_EQ(ScenarioDefGetIsCautionEventPending(), c.raised && c.type == RS_RACETYPE_LIGHTNING ? 0 : c.pending);
    ScenarioDefKillStruct();
  }
  g_collisionFlowStage = FS_RACE_RACE;
}

TEST_F(FlagTest, YellowRecordsAndTheFirstYellowsWork) {
  RMOSetLapPctComplete(1, 0.25f);
  RMOSetLapNum(0, 4);
  // The caution's snapshot of the field is taken at the first yellow only.
  _QC_Data.snapshotPositions[1] = 99;
  // The counter runs on through the whole process, so the tests compare it with its value before
  // the flag and never with a fixed number.
  const u32 pictures = CameraFlashGetPictureCount();
  const V first = Flag(RS_FLAG_YELLOW, 1, 3, 700);
  // 99 stands in the snapshot as a value no place can have here. The first yellow must replace it
  // with the car's race position, and in the loop below it must survive.
  EXPECT_EQ(_QC_Data.snapshotPositions[1], u8(RMOGetRacePosition(1)));
  EXPECT_EQ(CameraFlashGetPictureCount(), pictures + 1);
  ASSERT_EQ(eRLYellowFlags, 1);
  EXPECT_EQ(eRLYellowFlag[0].cause, 3);
  EXPECT_EQ(eRLYellowFlag[0].car, EQCarToSlot(&cars[1]));
  EXPECT_EQ(eRLYellowFlag[0].tick, 700.0f);
  EXPECT_EQ(eRLYellowFlag[0].lapPct, 0.25f);
  // A yellow while the yellow is out is only recorded; a ninth is dropped.
  _QC_Data.snapshotPositions[1] = 99;
  for (s32 k = 2; k <= 9; ++k) {
    const V more = Flag(RS_FLAG_YELLOW, 2, 10 + k);
    EXPECT_EQ(CountCalls(more, "NSpeechPlayFlagEvent"), 0);
    EXPECT_EQ(_QC_Data.snapshotPositions[1], 99);
  }
  EXPECT_EQ(eRLYellowFlags, 8);
  EXPECT_EQ(eRLYellowFlag[0].cause, 3);
  // The first yellow fills entry 0 and k = 2 to 8 fill entries 1 to 7. Entry 7 thus holds cause 10
  // + 8 = 18, and the yellow of k = 9, with cause 19, finds no room.
  EXPECT_EQ(eRLYellowFlag[7].cause, 18);
  // The green clears them, sets the green-flag time and tells every racer's AI.
  EXPECT_EQ(TrackLightsGetCaution(), 1);
  for (s32 i = 0; i < 3; ++i) AICarGetData(&cars[i])->bLeftSections = 1;
  const V green = Flag(RS_FLAG_GREEN, -1, 14, 1234);
  EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_GREEN);
  EXPECT_EQ(RSGetGreenFlagTime(), 1234u);
  EXPECT_EQ(eRLYellowFlags, 0);
  EXPECT_EQ(Args("Hint.UpdateFlag"), V{"0 green"});
  EXPECT_EQ(TrackLightsGetCaution(), 0);
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(AICarGetData(&cars[i])->bLeftSections, 0) << "car " << i;
  EXPECT_EQ(CountCalls(green, "NSpeechPlayFlagEvent"), 1);
}

TEST_F(FlagTest, WhiteNeverReplacesYellowOrCheckered) {
  RSSetRaceFlag(RS_FLAG_YELLOW);
  Flag(RS_FLAG_WHITE);
  EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_YELLOW);
  EXPECT_EQ(Args("Hint.UpdateFlag"), V{});
  RSSetRaceFlag(RS_FLAG_GREEN);
  // The flag is back to green here, so this white is accepted: it changes the race flag, reaches
  // the HUD and takes one more picture.
  const u32 pictures = CameraFlashGetPictureCount();
  const V white = Flag(RS_FLAG_WHITE);
  EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_WHITE);
  EXPECT_EQ(Args("Hint.UpdateFlag"), V{"0 white"});
  EXPECT_EQ(CameraFlashGetPictureCount(), pictures + 1);
  EXPECT_EQ(Flag(RS_FLAG_WHITE), V{});  // shown once
  // In qualifying the white flag is the car's own.
  SetRaceType(RS_RACETYPE_QUALIFY);
  Human(1, 1);
  const V qualifying = Flag(RS_FLAG_WHITE, 1);
  EXPECT_EQ(Args("Hint.UpdateFlag"), V{"1 white"});
  EXPECT_EQ(CountCalls(qualifying, "NSpeechPlayFlagEvent"), 1);
}

TEST_F(FlagTest, ASecondCheckeredFlagOnlySpeaksTheFinish) {
  TrackLightsSetCaution(1);
  const u32 pictures = CameraFlashGetPictureCount();
  const V first = Flag(RS_FLAG_CHECKERED, 0);
  EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_CHECKERED);
  EXPECT_EQ(CameraFlashGetPictureCount(), pictures + 1);
  EXPECT_EQ(Args("Hint.UpdateFlag"), V{"0 checkered"});
  EXPECT_EQ(TrackLightsGetCaution(), 0);
  EXPECT_EQ(Args("NSpeechPlayRaceFinish"), V{"0"});
  // The race flag is already checkered, so the picture, the HUD hint and the lights are skipped.
  // The finish is still spoken, because each player's car crosses the line at its own time.
  const V second = Flag(RS_FLAG_CHECKERED, 0);
  EXPECT_EQ(CameraFlashGetPictureCount(), pictures + 1);
  EXPECT_EQ(Args("Hint.UpdateFlag"), V{});
  EXPECT_EQ(Args("NSpeechPlayRaceFinish"), V{"0"});
  // A computer car's finish is not spoken; the black flag goes to its module.
  EXPECT_EQ(Flag(RS_FLAG_CHECKERED, 1), V{});
  Flag(RS_FLAG_BLACK, 0);
  EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_BLACK);
  // A flag byte no race knows changes nothing.
  EXPECT_EQ(Flag(9, 0), V{});
  EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_BLACK);
  // An unknown flag must leave the sound flag alone too. Otherwise the next real flag would be
  // compared with a value that was never shown.
  EXPECT_EQ(iPrevSoundFlag, RS_FLAG_BLACK);
}

// ---- crossings, places, passes, respect and rivals -------------------------------------------

TEST_F(FlagTest, LineCrossingsSpeakLapTimesAndAlternateBonusAndInterval) {
  RaceEventCrossLine_T e;
  e.car = EQCarToSlot(&cars[0]);
  e.laps = 2;
  e.lapTime = 31.257f;
  e.time = 62.5f;
  // With no lap time on record, any lap is the fastest, so the check below shows that the crossing
  // handed the lap to the race monitor.
  RMOSetFastestLapTime(0, RMO_NO_LAP_TIME);
  // The player's leaderboard is on (a race with it chosen).
  GaugesMgr_EditPlayerState(0)->leaderboard = 1;
  const V first = Handle(EQ_CrossLine, e);
  EXPECT_EQ(RMOGetFastestLapTime(0), 31.257f);  // the lap went to the race monitor
  // The time is spoken as whole seconds and hundredths that are cut, not rounded: 31.257 gives 31
  // and 25, where rounding would give 26.
  EXPECT_EQ(Args("NSpeechPlayLapTime"), V{"0 31 25"});
  EXPECT_EQ(CountCalls(first, "NSpeechPlayBonus"), 1);
  EXPECT_EQ(CountCalls(first, "NSpeechPlayLapCounts"), 1);
  EXPECT_EQ(Args("Hint.UpdateLeaderboard"), V{"0"});
  e.laps = 3;
  e.lapTime = 100.0f;  // commented, not read out
  const V second = Handle(EQ_CrossLine, e);
  EXPECT_EQ(Args("NSpeechPlayLapTimeCommentary"), V{"0"});
  EXPECT_EQ(CountCalls(second, "NSpeechPlayInterval"), 1);
  // The last lap is not read out; under the checkered flag the finish is.
  e.laps = 10;
  RSSetRaceFlag(RS_FLAG_CHECKERED);
  const V last = Handle(EQ_CrossLine, e);
  // Neither count can be negative, so a sum of 0 means that both calls are missing.
  EXPECT_EQ(CountCalls(last, "NSpeechPlayLapTime") + CountCalls(last, "NSpeechPlayLapTimeCommentary"), 0);
  EXPECT_EQ(Args("NSpeechPlayRaceFinish"), V{"0"});
  // A computer car only updates the tower; a car out of the race nothing.
  e.car = EQCarToSlot(&cars[1]);
  const V ai = Handle(EQ_CrossLine, e);
  EXPECT_EQ(CountCalls(ai, "Hint.UpdateLap"), 0);
  RMOSetCarState(1, AI_STATE_NONE);
  EXPECT_EQ(Handle(EQ_CrossLine, e), V{});
}

TEST_F(FlagTest, QualifyingCrossingsStartTheTimedLapAndShowTheTime) {
  SetRaceType(RS_RACETYPE_QUALIFY);
  RSSetRaceFlag(RS_FLAG_NONE);
  RaceEventCrossLine_T e;
  e.car = EQCarToSlot(&cars[0]);
  // Zero laps done means the car is just starting its timed lap. The flag was set to none before,
  // so the green seen below can only come from this crossing.
  e.laps = 0;
  Handle(EQ_CrossLine, e);
  // Starting the timed lap waves the green flag at once.
  EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_GREEN);
  EXPECT_EQ(Args("NSpeechPlayLapCounts"), V{"0"});
  e.laps = 2;
  e.lapTime = 29.5f;
  Handle(EQ_CrossLine, e);
  // The stored time is shown as the HUD formats it.
  char stored[16];
  // The expected text is built from the time stored on the car, so the check ties the HUD line to
  // the stored value and does not repeat the formatting rules.
  UISUtils_FormatTimeString(CarGetQualifyingTime(&cars[0]), stored);
  EXPECT_EQ(Args("Hint.PrimaryText"), V{std::string("0 Qualifying Time: ") + stored + " 6666"});
}

TEST_F(FlagTest, TheHalfwayLineComesInRacesOfAnOddNumberOfLaps) {
  // Half of 9 laps is 4.5, which is reached at tenth 5 of lap 5: four full laps and a half. Half
  // of 10 laps is 5.0 and falls on the line itself, so no tenth of any lap announces it.
  struct Case {
    s16 laps, lap;
    s32 tenth;
    bool halfway;
  } cases[] = {{9, 5, 5, true}, {9, 5, 4, false}, {9, 4, 5, false}, {10, 6, 5, false}, {10, 5, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.laps << " laps, lap " << c.lap << " tenth " << c.tenth);
    _gmData.numLaps = c.laps;
    RMOSetLapNum(0, c.lap);
    RaceEventCrossTenth_T e;
    e.car = EQCarToSlot(&cars[0]);
    e.lap = c.lap;
    e.tenth = c.tenth;
    Handle(EQ_CrossTenth, e);
    EXPECT_EQ(Args("NSpeechPlayHalfway"), c.halfway ? V{"0"} : V{});
  }
}

TEST_F(FlagTest, PlaceChangesAreShownAndSpokenOnlyWhenRacing) {
  // A human's change is shown in every row but spoken only after the first lap, off pit road and
  // under green. An engine at 0.1 keeps the spotter silent while one at exactly 0.0 does not, so
  // zero is a case of its own and not merely the low end.
  struct Case {
    const char* name;
    s32 car, lap, state;
    f32 engine;
    s32 flag;
    bool shown, spoken;
  } cases[] = {
      {"racing", 0, 3, AI_STATE_PLAYERCONTROL, 1.0f, RS_FLAG_GREEN, true, true},
      {"first lap", 0, 0, AI_STATE_PLAYERCONTROL, 1.0f, RS_FLAG_GREEN, true, false},
      {"on pit road", 0, 3, AI_STATE_PITDRIVING, 1.0f, RS_FLAG_GREEN, true, false},
      {"caution pit", 0, 3, AI_STATE_QCPIT, 1.0f, RS_FLAG_GREEN, true, false},
      {"smoking engine", 0, 3, AI_STATE_PLAYERCONTROL, 0.1f, RS_FLAG_GREEN, true, false},
      {"dead engine", 0, 3, AI_STATE_PLAYERCONTROL, 0.0f, RS_FLAG_GREEN, true, true},
      {"under yellow", 0, 3, AI_STATE_PLAYERCONTROL, 1.0f, RS_FLAG_YELLOW, true, false},
      {"computer car", 1, 3, AI_STATE_RACE, 1.0f, RS_FLAG_GREEN, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RMOSetCarState(c.car, c.state);
    cars[c.car].pDamage->fEngine = c.engine;
    RSSetRaceFlag(c.flag);
    RaceEventChangePlace_T e;
    e.car = EQCarToSlot(&cars[c.car]);
    e.lap = c.lap;
    e.prevPlace = 4;
    e.newPlace = 2;
    const V calls = Handle(EQ_ChangePlace, e);
    EXPECT_EQ(CountCalls(calls, "Hint.SwitchPosition"), c.shown ? 1 : 0);
    // The arguments are car, new place and previous place: moving from 4 to 2 gives "0 2 4".
    EXPECT_EQ(Args("StylePointsIGMgrC::ProcessPositionChange"), c.shown ? V{"0 2 4"} : V{});
    EXPECT_EQ(Args("NSpeechPlayChangedRacePos"), c.spoken ? V{"0 2 4"} : V{});
  }
}

TEST_F(FlagTest, PassesCountOnlyInARaceBetweenRacingCars) {
  RaceEventPassing_T e;
  e.passing = EQCarToSlot(&cars[0]);
  e.passed = EQCarToSlot(&cars[1]);
  e.time = 12.0f;
  e.measure = 0.5f;
  Handle(EQ_Passing, e);
  EXPECT_EQ(Args("NSpeechPlayPassing"), V{"0 1"});
  EXPECT_EQ(Args("StylePointsIGMgrC::ProcessPassEvent"), V{"0 1 0.5"});
  // From here each step breaks one condition and the next restores it, so every empty result has a
  // single cause: the passed car waiting in the pits, the replay, and then the practice session.
  RMOSetCarState(1, AI_STATE_PITWAIT);
  EXPECT_EQ(Handle(EQ_Passing, e), V{});
  RMOSetCarState(1, AI_STATE_RACE);
  Replay(true);
  EXPECT_EQ(Handle(EQ_Passing, e), V{});
  Replay(false);
  SetRaceType(RS_RACETYPE_PRACTICE);
  EXPECT_EQ(Handle(EQ_Passing, e), V{});
}

TEST_F(FlagTest, RespectChangesAndRivalManeuversAreSpoken) {
  RaceEventRespectChange_T r;
  r.rating = EQCarToSlot(&cars[1]);
  r.human = EQCarToSlot(&cars[0]);
  r.oldRating = 50;
  r.newRating = 25;
  Handle(EQ_RespectChange, r);
  // A rating that falls from 50 to 25 is passed old value first, to the speech and to the style
  // points alike.
  EXPECT_EQ(Args("NSpeechPlayRespectChange"), V{"50 25"});
  EXPECT_EQ(Args("StylePointsIGMgrC::ProcessRespectChange"), V{"50 25 0"});
  // The last number depends on role and maneuver together: blocking is 1 in role 1 but 4 in role
  // 2. Pairs without a line, such as moving aside in role 1 or anything tried in role 3, must stay
  // silent.
  struct Case {
    s32 role, maneuver;
    const char* line;
  } cases[] = {{1, AIM_SIDESWIPE, "1 1 2"}, {1, AIM_REAREND, "1 1 4"}, {1, AIM_QUARTERPANEL, "1 1 8"},
               {1, AIM_BLOCK, "1 1 1"},     {2, AIM_MOVEASIDE, "1 2 1"}, {2, AIM_BLOCK, "1 2 4"},
               {1, AIM_MOVEASIDE, nullptr}, {2, AIM_SIDESWIPE, nullptr}, {3, AIM_BLOCK, nullptr}};
  for (const Case& c : cases) {
    RaceEventRivalActionSpeech_T e;
    e.maneuver = c.maneuver;
    e.role = c.role;
    e.car = EQCarToSlot(&cars[1]);
    Handle(EQ_RivalActionSpeech, e);
    EXPECT_EQ(Args("NSpeechPlayRivalAction"), c.line ? V{c.line} : V{}) << c.role << " " << c.maneuver;
  }
}
}  // namespace
