// A full field of computer cars racing on the long sample oval on the car
// physics: manoeuvre selection, racing speed and the AI output through the
// real car update, the race monitor's traffic and its passing events. Cars
// change places only cleanly: passes are counted from the Passing events, no
// pair swaps places through each other and no car runs into the one ahead
// without slowing for it.
//
// The unit suite runs a short race; VELTRA_AI_RACE_LAPS sets the laps of the
// leader for the full run (20 in the long check).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "../world/cardyn_harness.h"
#include "../world/world_fixture.h"
#include "Source/Common/Memory/mem.h"
#include "game/ai/aibreakdown.h"
#include "game/ai/aicore.h"
#include "game/ai/aierrors.h"
#include "game/ai/aievents.h"
#include "game/ai/aimaneuver.h"
#include "game/ai/aiservices.h"
#include "game/flow/gsflowstages.h"
#include "game/world/collision.h"
#include "game/race/eventqueue.h"
#include "game/race/eventqueue_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "support/db_engine.h"

namespace {

int RaceFlowStage() { return FS_RACE_RACE; }
// The AI lap of a car on its first lap: past the start and its restrictions.
constexpr f32 kLapOffset = 2.0f;

struct Pass {
  s32 passer, passed;
  u32 tick;
  f32 start;  // game seconds the move began
};
std::vector<Pass> g_passes;
u32 g_tick = 0;

// Yellow-flag calls of the race monitor: the car and its cause.
struct Yellow {
  s32 car, cause;
  u32 tick;
};
std::vector<Yellow> g_yellows;

// The race's events as the tests see them; race control does not run here.
void Record(_VeltraEvent_t* e) {
  if (e->type == EQ_Passing) {
    u32 slots[2];
    f32 times[2];
    std::memcpy(slots, EQPayload(e), sizeof slots);
    std::memcpy(times, EQPayload(e) + 8, sizeof times);
    Car_t* a = EQCarFromSlot(slots[0]);
    Car_t* b = EQCarFromSlot(slots[1]);
    g_passes.push_back({a ? a->iCarIndex : -1, b ? b->iCarIndex : -1, g_tick, times[1]});
  } else if (e->type == EQ_Flag) {
    u32 slot;
    s32 cause;
    std::memcpy(&slot, EQPayload(e), sizeof slot);
    std::memcpy(&cause, EQPayload(e) + 16, sizeof cause);
    Car_t* c = EQCarFromSlot(slot);
    g_yellows.push_back({c ? c->iCarIndex : -1, cause, g_tick});
  } else if (e->type == EQ_Collision) {
    // A wall hit starts the computer driver's recovery, as in a race.
    HandleRaceEventCollision(e);
  }
}

class RaceOnPhysics : public WorldTest {
 protected:
  void TearDown() override {
    Stop();
    cars = nullptr;
    CarLeader = nullptr;
    DeInitRand();
    for (Car_t*& p : gPlayerCars) p = nullptr;
    PtkSetModel(nullptr);
    WorldTest::TearDown();
  }
  // Ends one race: the field, the event queue and the traffic.
  void Stop() {
    if (!run) return;
    AIErrorDestructor();
    AIBDDestructor();
    AIOBDestructor();
    if (walls) {
      for (s32 i = 0; i < num; ++i)
        if (Car_t& c = run->field.car[i]; c.pCollider) ColCarReleaseCollider(c.pCollider), c.pCollider = nullptr;
      ColShutdownConvexColliderSys();
    }
    run.reset();
    EQSetDispatchFunc(nullptr);
    EQKillEventQueueSystem();
    RSSetFlowStageQuery(nullptr);
    AISpeedsUnloadBlob();
    RMOPShutdown();
    RMOTrafficShutdown();
    start.clear();
  }
  // n computer cars in single file 40 ft apart, rolling at `speed`, drivers of
  // mixed speed and aggression drawn from `seed`.
  void Start(s32 n, f32 speed, u32 seed, int track = 1) {
    // The field lives on the game heap so that events can name its cars.
    void* mem = MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(cardyn::Run)), 0, 0);
    ASSERT_NE(mem, nullptr) << sizeof(cardyn::Run);
    run.reset(new (mem) cardyn::Run());
    std::string error;
    ASSERT_TRUE(run->Start(track, n, 0, track == 1 ? 4000.0f : 2000.0f, speed, &error, 1, 40.0f))
        << error;
    ASSERT_TRUE(AISpeedsLoadBlob(run->track.speeds.data(), u32(run->track.speeds.size())));
    RMOTrafficInit();
    _rsInit = 1;
    RSSetFlowStageQuery(RaceFlowStage);
    RSStartRaceType(RS_RACETYPE_RACE);
    RSTransition();
    RSSetRaceFlag(RS_FLAG_GREEN);
    RMOPInit();
    // Every car's passes are reported, not only a player's.
    _RMOP_bAllowFullFieldPassing = 1;
    EQInitEventQueueSystem();
    EQSetDispatchFunc(Record);
    g_passes.clear();
    g_yellows.clear();
    AI_Globals = AIGlobals_t{};
    AI_Globals.fTargetInOutDeltaLimit = 2.0f;
    AI_Globals.fLaneFactor = 16.2f / PtkGetTrackLength() * 1.25f;
    AI_Globals.uNumFastLanes = u32(std::sqrt(f32(2 * PtkGetNumLines(1))));
    AI_Globals.fPassingModifier = 1.0f;
    AI_Globals.fBlockingModifier = 1.0f;
    // The sample tracks' wall clearances, and the obstacle lists the avoid
    // manoeuvre reads.
    AI_Globals.fInsideWallClearance = AI_Globals.fOutsideWallClearance = 3.0f;
    AIOBConstructor();
    // Well after the green: each driver runs at the speed of his ability.
    AI_Globals.bLeaderPastStartMark = 1;
    _RMO_RaceHist.timeSinceGreen = 60.0f;
    gameData.uTime = 100000;
    num = n;
    // The harness drew from the global stream; the drivers draw from theirs.
    DeInitRand();
    InitRand(seed);
    for (s32 i = 0; i < n; ++i) {
      Car_t* car = &run->field.car[i];
      AICarData_t* d = AICarGetData(car);
      *d = AICarData_t{};
      AIManeuverDataInit(&d->CurManeuver);
      AIManeuverDataInit(&d->PrevManeuver);
      d->uLateralShiftClass = 1;
      d->fDrvSpeed = 0.6f + 0.4f * PosRandF();
      d->fDrvAggression = 0.5f + 0.5f * PosRandF();
      d->fDrvControl = d->fDrvDurability = 1.0f;
      car->ai.iLineType = AI_LINE_NONE;
      car->pSetup->fReverseRatio = -std::fabs(car->pSetup->fReverseRatio);
      RMOSetCarState(i, AI_STATE_RACE);
      RMOSetCarLastCautionLap(i, -1);
      RMOSetLapNum(i, 0);  // whatever an earlier race left
      RMOSetLapPctComplete(i, 0.5f);
      RMOSetRacePosition(i, i);
    }
    if (walls) {
      ColInitConvexColliderSys();
      for (s32 i = 0; i < n; ++i) {
        run->field.car[i].pCollider = ColCarNewCollider(0);
        ASSERT_NE(run->field.car[i].pCollider, nullptr);
      }
    }
    AIOutputResetMaxThrottle();
    Facts();
    for (s32 i = 0; i < n; ++i) start.push_back(Distance(i));
  }
  // What the race monitor keeps up to date for the AI, and its traffic and
  // passing checks for every car.
  void Facts() {
    Car_t* list[CAR_MAX + 1] = {};
    for (s32 i = 0; i < num; ++i) {
      Car_t* car = &run->field.car[i];
      // The box the collision pass keeps up to date in a race.
      UpdateBoundingBox_Generic(car->pPhysObj, car->pBB);
      const Vec4_t p = car->pPhysObj->vPosition;
      AILineCalcNearestPoint(i, 0, 0, car->ai.pRefLine, &p);
      AILineCalcNearestPoint(i, AI_LINE_NONE, 0, car->ai.pCurLine, &p);
      RMOHalfRate(i);
      const f32 before = RMOGetLapPctComplete(i);
      const f32 lap = PtkGetLapPos(car->ai.pRefLine->loc.segment, car->ai.pRefLine->loc.t);
      if (before > 0.9f && lap < 0.1f) RMOSetLapNum(i, s16(RMOGetLapNum(i) + 1));
      if (before < 0.1f && lap > 0.9f) RMOSetLapNum(i, s16(RMOGetLapNum(i) - 1));
      RMOSetLapPctComplete(i, lap);
      RMOSetCarAILap(i, kLapOffset + f32(RMOGetLapNum(i)) + lap);
      RMOSetCarTrackSpeed(i, car->pPhysics->fSpeed);
      list[i] = car;
    }
    for (s32 k = 0; k < num; k += 6) RMOTrafficUpdate(&list[k]);
  }
  // One tick; a decision update of each car every eighth tick (five or six
  // cars a tick, as the AI schedule takes a full field).
  void Tick() {
    Facts();
    Car_t* row[AIM_BUCKET_SIZE] = {};
    s32 k = 0;
    for (s32 i = 0; i < num; ++i) AICarGetData(&run->field.car[i])->iUpdateSlot = -1;
    for (s32 i = 0; i < num && k < AIM_BUCKET_SIZE - 1; ++i)
      if (u32(i) % 8 == run->tick % 8) {
        AICarGetData(&run->field.car[i])->iUpdateSlot = k;
        row[k++] = &run->field.car[i];
      }
    if (k > 0) {
      AIMBuckets_t buckets{};
      _AISRaceSelectManeuver(row, buckets);
      if (errors) {
        AIErrorUpdate();
        AIBDUpdate();
      }
      AICarExecuteManeuverMulti(buckets);
      for (s32 j = 0; j < k; ++j) {
        const s32 m = AICarGetData(row[j])->CurManeuver.eManeuver;
        if (m == AIM_DRIVE || m == AIM_PASS || m == AIM_MOVEASIDE || m == AIM_BLOCK) {
          AIManeuverUpdateSpeed(row[j]);
          AIMRacingSpeedSelection(row[j]);
        }
      }
    }
    for (s32 i = 0; i < num; ++i) {
      Car_t* car = &run->field.car[i];
      // A car updated this tick has its aim from its manoeuvre.
      const AICarData_t* d = AICarGetData(car);
      if (!d->CurManeuver.bHoldAim && d->iUpdateSlot == -1) AICarCalcAimPoint(car);
      AIOutput(car);
    }
    if (errors) AIErrorUpdateSteering();
    UpdateCars(1);
    if (walls)
      for (s32 i = 0; i < num; ++i) ColCarWallCollide(&run->field.car[i]);
    ++run->tick;
    g_tick = run->tick;
    gameData.uTime += 16;
    EQProcessEvents();
  }
  static f32 Distance(s32 i) { return f32(RMOGetLapNum(i)) + RMOGetLapPctComplete(i); }
  // Feet from car a forward to car b along the lap, -half..half a lap.
  static f32 Ahead(s32 a, s32 b) {
    f32 d = RMOGetLapPctComplete(b) - RMOGetLapPctComplete(a);
    d -= std::floor(d + 0.5f);
    return d * PtkGetTrackLength();
  }
  // The two cars share some of the track's width.
  static bool SameLane(s32 a, s32 b) {
    return !(RMOGetCarInExtent(a) > RMOGetCarOutExtent(b) || RMOGetCarInExtent(b) > RMOGetCarOutExtent(a));
  }
  // The two bodies' boxes overlap on the ground: no axis of either car
  // separates their corners.
  bool Touching(s32 a, s32 b) const {
    if (std::fabs(Ahead(a, b)) > 2.0f * AIM_CAR_LENGTH) return false;
    const PhysBB_t& A = *run->field.car[a].pBB;
    const PhysBB_t& B = *run->field.car[b].pBB;
    const PhysObj_t* bodies[2] = {run->field.car[a].pPhysObj, run->field.car[b].pPhysObj};
    for (const PhysObj_t* o : bodies)
      for (const Vec4_t* axis : {&o->vXAxis, &o->vYAxis}) {
        const f32 ax = axis->vx, ay = axis->vy;
        f32 lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (s32 k = 0; k < 8; ++k) {
          const f32 pa = A.aCorners[k].vx * ax + A.aCorners[k].vy * ay;
          const f32 pb = B.aCorners[k].vx * ax + B.aCorners[k].vy * ay;
          lo[0] = std::fmin(lo[0], pa), hi[0] = std::fmax(hi[0], pa);
          lo[1] = std::fmin(lo[1], pb), hi[1] = std::fmax(hi[1], pb);
        }
        if (hi[0] < lo[1] || hi[1] < lo[0]) return false;
      }
    return true;
  }

  bool errors = false;  // driver errors and breakdowns run
  bool walls = false;   // cars meet the walls, and a wall hit reaches the race's handler
  struct OnHeap {
    void operator()(cardyn::Run* r) const {
      r->~Run();
      MemFree(r);
    }
  };
  std::unique_ptr<cardyn::Run, OnHeap> run;
  s32 num = 0;
  std::vector<f32> start;
};

s32 RaceLaps(s32 unitSuite) {
  const char* env = std::getenv("VELTRA_AI_RACE_LAPS");
  return env ? std::atoi(env) : unitSuite;
}

TEST_F(RaceOnPhysics, AFullFieldChangesPlacesOnlyCleanly) {
  const s32 n = 43;
  const s32 laps = RaceLaps(2);
  Start(n, 180.0f, 20261215);
  std::vector<s8> order(size_t(n * n), 0);
  // Game seconds of each pair's last touch.
  std::vector<f32> touched(size_t(n * n), -1.0f);
  s32 swaps = 0, through = 0, touches = 0, unreacted = 0;
  std::vector<std::string> firstFaults;
  auto fault = [&](const std::string& what) {
    if (firstFaults.size() < 12) firstFaults.push_back("tick " + std::to_string(run->tick) + ": " + what);
  };
  auto leader = [&] {
    f32 most = -1e9f;
    for (s32 i = 0; i < n; ++i) most = std::fmax(most, Distance(i) - start[size_t(i)]);
    return most;
  };
  auto slowest = [&] {
    f32 least = 1e9f;
    for (s32 i = 0; i < n; ++i) least = std::fmin(least, Distance(i) - start[size_t(i)]);
    return least;
  };
  const u32 limit = u32(laps) * 60u * 90u;
  while (run->tick < limit && leader() < f32(laps)) {
    Tick();
    const f32 now = f32(gameData.uTime) * 0.001f;
    for (s32 a = 0; a < n; ++a)
      for (s32 b = a + 1; b < n; ++b) {
        if (Touching(a, b)) {
          ++touches;
          touched[size_t(a * n + b)] = now;
          // The car behind must be slowing for the one it touches.
          const s32 rear = Ahead(a, b) > 0.0f ? a : b;
          const Car_t& r = run->field.car[rear];
          if (r.ai.fTargetSpeed >= r.pPhysics->fSpeed)
            ++unreacted, fault("car " + std::to_string(rear) + " runs into car " + std::to_string(rear == a ? b : a) +
                               " at " + std::to_string(r.pPhysics->fSpeed) + " ft/s, told " +
                               std::to_string(r.ai.fTargetSpeed));
        }
        const s8 o = Distance(a) > Distance(b) ? 1 : -1;
        s8& was = order[size_t(a * n + b)];
        if (was != 0 && was != o) {
          ++swaps;
          if (SameLane(a, b)) {
            ++through;
            fault("cars " + std::to_string(a) + " and " + std::to_string(b) + " swap places in one lane");
          }
        }
        was = o;
      }
  }
  s32 passes = 0, dirtyPasses = 0;
  for (const Pass& p : g_passes) {
    ASSERT_GE(p.passer, 0);
    ASSERT_GE(p.passed, 0);
    ++passes;
    const s32 lo = std::min(p.passer, p.passed), hi = std::max(p.passer, p.passed);
    if (touched[size_t(lo * n + hi)] >= p.start) {
      ++dirtyPasses;
      fault("car " + std::to_string(p.passer) + " passed car " + std::to_string(p.passed) + " after a touch");
    }
  }
  std::printf("%d laps in %u ticks: %d passes reported (%d touching), %d places changed (%d in one lane), %d "
              "overlapping pair-ticks (%d with the car behind not slowing)\n",
              laps, run->tick, passes, dirtyPasses, swaps, through, touches, unreacted);
  for (const std::string& f : firstFaults) std::printf("  %s\n", f.c_str());
  EXPECT_GE(leader(), f32(laps));
  EXPECT_GT(slowest(), 0.5f * f32(laps)) << "a car stalled";
  EXPECT_GT(passes, 0);
  EXPECT_GT(swaps, 0);
  // No car goes through another, and none runs into the car ahead without
  // slowing for it. Soft touches of a car already braking (the safe gap is
  // 5.67 ft and speeds are chosen at decision updates) are counted above.
  EXPECT_EQ(through, 0);
  EXPECT_EQ(unreacted, 0);
  // Touches stay rare: far fewer pair-ticks than passes take.
  EXPECT_LT(touches, 20 * laps + passes);
}

// Driver errors planned from the sample database on the short oval: across
// the runs a car's error brings out at least one caution of itself, and no
// car stays stuck: every car gains ground in every minute of the race, and
// none stands (under 15 ft/s) for a minute on end outside its stall. The
// cars meet the walls, and a wall hit reaches the race's collision handler,
// which starts the driver's backing-away recovery as in a race; without it a
// car nosed into the wall backs for three updates and drives in again. VELTRA_AI_CAUTION_RUNS ("runs x laps",
// 10x50 for the full check) sizes it; the suite runs a short race.
class CautionsOnPhysics : public RaceOnPhysics {
 protected:
  static void SetUpTestSuite() { ASSERT_FALSE(TestSampleDbImage().empty()); }
};

TEST_F(CautionsOnPhysics, DriverErrorsBringOutCautionsAndNoCarStaysStuck) {
  // The unit suite: one short race on a seed whose errors wreck a car. The
  // full check runs seeds 1 on; "runs x laps @ first seed" repeats some of them.
  s32 runs = 1, laps = 3, first = 2;
  if (const char* env = std::getenv("VELTRA_AI_CAUTION_RUNS")) {
    first = 1;
    std::sscanf(env, "%dx%d@%d", &runs, &laps, &first);
  }
  ASSERT_TRUE(TestSampleDbLoad());
  const s32 n = 43;
  s32 incidents = 0, errorsFired = 0, breakdowns = 0;
  u32 worstSlow = 0;
  s32 stuck = 0;
  std::string slowest;
  walls = true;
  for (s32 seed = first; seed < first + runs; ++seed) {
    Start(n, 120.0f, u32(seed), 0);
    if (HasFatalFailure()) return;
    _gmData.numLaps = s16(laps);
    _gmData.raceLengthPct = 100;
    _gmData.numAI = s8(n);
    _gmData.allStarRaceType = -1;  // a points race: cautions up to the last lap
    for (s32 i = 0; i < n; ++i) {
      AICarData_t* d = AICarGetData(&run->field.car[i]);
      d->fDrvControl = 0.7f + 0.3f * PosRandF();
      d->fDrvDurability = 0.8f + 0.2f * PosRandF();
    }
    AIErrorConstructor();
    AIBDConstructor();
    errors = true;
    std::vector<u32> slow(size_t(n), 0);
    // Each car's race distance at its last check, a minute apart.
    std::vector<f32> checked(size_t(n), 0.0f);
    for (s32 i = 0; i < n; ++i) checked[size_t(i)] = Distance(i);
    std::vector<u32> lastYellow(size_t(n), 0);
    std::vector<u8> wasActive(size_t(n), 0);
    auto leader = [&] {
      f32 most = -1e9f;
      for (s32 i = 0; i < n; ++i) most = std::fmax(most, Distance(i) - start[size_t(i)]);
      return most;
    };
    const u32 limit = u32(laps) * 60u * 60u;
    while (run->tick < limit && leader() < f32(laps)) {
      Tick();
      for (s32 i = 0; i < n; ++i) {
        const u8 on = AIErrorIsActive(&run->field.car[i]);
        if (on && !wasActive[size_t(i)]) ++errorsFired;
        wasActive[size_t(i)] = on;
        // The race monitor's yellow check of every car; a car's incident is
        // counted once until it has run clean for five seconds.
        if (RMOCheckYellowFlagConditions(i)) {
          if (run->tick - lastYellow[size_t(i)] > 300 || lastYellow[size_t(i)] == 0) ++incidents;
          lastYellow[size_t(i)] = run->tick;
        }
        // Each car's unbroken time standing (under 15 ft/s), in ticks; a car
        // waiting in its stall or out of the race is not stuck.
        Car_t& car = run->field.car[i];
        const bool parked = RMOGetCarState(i) == AI_STATE_PITWAIT || AICarGetData(&car)->bOutOfRace;
        const u32 s = run->field.phys[i].fSpeed < 15.0f && !parked ? slow[size_t(i)] + 1 : 0;
        slow[size_t(i)] = s;
        if (s > worstSlow) worstSlow = s, slowest = "run " + std::to_string(seed) + " car " + std::to_string(i);
        // Stuck: less than 100 ft of the lap gained in a minute.
        if (run->tick % 3600 == 0) {
          if (Distance(i) - checked[size_t(i)] < 100.0f / PtkGetTrackLength())
            ++stuck, std::printf("run %d tick %u: car %d gained %.0f ft in a minute\n", seed, run->tick, i,
                                 (Distance(i) - checked[size_t(i)]) * PtkGetTrackLength());
          checked[size_t(i)] = Distance(i);
        }
      }
    }
    for (s32 i = 0; i < n; ++i) breakdowns += AIBDIsActive(&run->field.car[i]);
    std::printf("run %d: %u ticks, %u errors planned, leader %.2f laps, %d incidents so far\n", seed, run->tick,
                _AIE_uNumErrors, leader(), incidents);
    std::fflush(stdout);
    errors = false;
    Stop();
  }
  std::printf("%d runs x %d laps: %d errors fired, %d breakdowns, %d caution incidents, longest stretch under 15 ft/s "
              "%.1f s (%s), %d minutes a car stood\n",
              runs, laps, errorsFired, breakdowns, incidents, f32(worstSlow) / 60.0f, slowest.c_str(), stuck);
  EXPECT_GT(errorsFired, 0);
  EXPECT_GT(incidents, 0) << "no natural caution";
  EXPECT_EQ(stuck, 0) << "a car stood for a minute";
  EXPECT_LT(worstSlow, 60u * 60u) << "a car stood for a minute on end (" << slowest << ")";
}

}  // namespace
