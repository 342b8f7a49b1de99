// A 43-car race with yellows on the short oval: a tyre that blows mid-race
// (and any wreck of the race's own) brings out the caution, the field is
// frozen and lined up behind the pace car, the laps under caution are
// simulated, cars pit, the lucky dog gets its lap back and the race restarts
// in the order of the restart lines.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <set>
#include <vector>

#include "game/ai/ai.h"
#include "game/ai/aicore.h"
#include "game/ai/aistates.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/eventqueue.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/flow/gsmain.h"
#include "game/world/bodydamage.h"
#include "game/world/cardamage.h"
#include "game/world/physobj.h"
#include "caution_watch.h"
#include "support/long_tests.h"

namespace {

// The cleaner racing of the sample oval wrecks no car mid-race on most
// seeds, so the race gets an incident of its own: from lap 7 on, car 10's first
// tyre blows a fifth of the way round under green, as a cut tyre does.
TEST(RaceWithYellows, ABlownTyreBringsTheCautionAndTheFieldRestartsInLineOrder) {
  CautionSeen seen;
  RaceRunConfig config;
  config.race = 18;  // the short oval
  config.laps = 16;  // long enough for lapped cars, stops and a restart
  // A 12-lap tank: every car needs a stop, and a caution from the seventh
  // lap on saves it one, so the field pits under the caution.
  config.aiFuelPerLap = 1.0f / 12.0f;
  config.frames = 60000;
  constexpr s32 kBlownCar = 10, kBlownLap = 7;
  u32 blownMs = 0;
  const RaceRunResult r = RunRace(config, [&](s64 frame) {
    WatchCautions(seen, frame);
    if (blownMs == 0 && RSGetRaceFlag() == RS_FLAG_GREEN && RMOGetLapNum(kBlownCar) >= kBlownLap &&
        RMOGetLapPctComplete(kBlownCar) >= 0.2f && RMOGetCarState(kBlownCar) == AI_STATE_RACE) {
      BDBlowTire(CarGetByIndex(kBlownCar), DZ_TIRE0);
      blownMs = gameData.uTime;
    }
  });
  QCSetCautionLapsOverride(-1);
  ASSERT_EQ(r.rc, 0) << r.log;
  EXPECT_EQ(r.numCars, 44);
  EXPECT_TRUE(r.reachedPostRace) << FlowStageTrail(r);
  ASSERT_GE(r.cautions, 1) << FlowStageTrail(r);
  // The stages of a caution, back to green; the crash reel the recorder kept
  // brings the wreck replay between the pace car and the pits.
  EXPECT_NE(FlowStageTrail(r).find("28 32 33 34 35 36 38 28"), std::string::npos) << FlowStageTrail(r);
  // The yellows came from the cars' own state (spun, disabled, backwards),
  // none forced; the flat tyre brought one out at once, for its car.
  ASSERT_GT(blownMs, 0u) << "the tyre never blew";
  int yellows = 0, forTheTyre = 0;
  for (const RaceRunEvent& e : r.events)
    if (e.type == EQ_Flag && e.flag == RS_FLAG_YELLOW) {
      ++yellows;
      EXPECT_GE(e.car, 0);
      EXPECT_TRUE(e.cause == 0 || e.cause == 2 || e.cause == 3) << e.cause;
      if (e.car == kBlownCar && e.cause == 2 && e.ms >= blownMs && e.ms <= blownMs + 1000) ++forTheTyre;
    }
  EXPECT_GE(yellows, 1);
  EXPECT_EQ(forTheTyre, 1);
  // The laps under caution move the race clock on, in a caution stage.
  EXPECT_EQ(seen.zeroLaps, 0);
  EXPECT_GT(seen.maxStepMs, 1000u);
  EXPECT_TRUE(seen.maxStepStage >= FS_RACE_QC_COOLDOWN && seen.maxStepStage <= FS_RACE_QC_FINISH) << seen.maxStepStage;
  // Behind the pace car, then restarted in the order of the restart lines.
  EXPECT_GE(seen.lineUps, 1);
  EXPECT_EQ(seen.paceBehind, 0);
  EXPECT_GE(seen.restarts, 1);
  EXPECT_EQ(seen.unsortedLines, 0);
  EXPECT_EQ(seen.rowsOutOfOrder, 0);
  // Cars pitted under caution, and each lucky dog is a lap closer to the leader.
  EXPECT_FALSE(seen.pittedUnderCaution.empty());
  // The pace car, off after the restart, parks within a foot of its stall.
  EXPECT_GE(seen.paceParkedFt, 0.0f);
  EXPECT_LE(seen.paceParkedFt, 1.0f);
  for (const auto& d : seen.dogs) EXPECT_EQ(d.second, d.first - 1);
  EXPECT_EQ(r.nanFrames, 0) << r.firstNan;
  EXPECT_EQ(r.clockBackwards, 0) << r.firstBackwards;
  std::printf("pace car parked %.2f ft from its stall; ", double(seen.paceParkedFt));
  std::printf("cautions %d, restarts %d (%d with a lapped line), lucky dogs %zu, pitted under caution %zu, "
              "largest clock step %u ms (stage %d, zero-lap %d); trail %s\n",
              r.cautions, seen.restarts, seen.lappedLines, seen.dogs.size(), seen.pittedUnderCaution.size(),
              seen.maxStepMs, seen.maxStepStage, seen.zeroLaps, FlowStageTrail(r).c_str());
}

// A car wedged in the pace line as the player is asked whether to pit: the
// cars behind it follow it, the player's among them, and the pit phase waits
// for the player's car to pass the end of the question. The line gets by the
// wedged car (it is pushed aside), so the phase ends; a car still wedged once
// the race monitor has seen it stand while the car ahead pulled away (30 s
// apart) is taken out.
TEST(RaceWithYellows, ACarWedgedInThePaceLineHoldsNoPitPhase) {
  VELTRA_LONG_TEST();
  RaceRunConfig config;
  config.race = 18;  // the short oval
  config.laps = 8;
  config.frames = 17000;
  constexpr s32 kBlownCar = 10, kBlownLap = 2;
  bool blown = false;
  s32 wedged = -1;
  u32 askedMs = 0, outMs = 0, endMs = 0;
  Vec3_t at{};
  Orient3_t facing{};
  const RaceRunResult r = RunRace(config, [&](s64) {
    const int stage = QCActiveStage();
    if (!blown && RSGetRaceFlag() == RS_FLAG_GREEN && RMOGetLapNum(kBlownCar) >= kBlownLap &&
        RMOGetLapPctComplete(kBlownCar) >= 0.2f && RMOGetCarState(kBlownCar) == AI_STATE_RACE) {
      BDBlowTire(CarGetByIndex(kBlownCar), DZ_TIRE0);
      blown = true;
    }
    // As the question is put, the car the player's keeps its place by stalls.
    if (stage == FS_RACE_QC_PITTING && wedged < 0 && askedMs == 0 && _QC_Data.pitQueries[0].asked) {
      askedMs = gameData.uTime;
      const AISPaceInfo_t* info = AISPaceGetInfo(0);
      Car_t* ahead = info ? (info->uBeside ? info->pPartner : info->pLeader) : nullptr;
      if (ahead && ahead != CarPace && ahead->cPlayerIndex == CAR_PLAYER_AI) {
        wedged = ahead->iCarIndex;
        SetPhysicsDamage(ahead, DZ_FUEL, 1.0f);
        const Vec4_t& p = ahead->pPhysObj->vPosition;
        at = Vec3_t{p.vx, p.vy, p.vz};
        facing = ahead->pPhysObj->oAngles;
      }
    }
    // Wedged where it stalled for the rest of the phase.
    if (wedged >= 0 && stage == FS_RACE_QC_PITTING && !AICarIsOutOfRace(wedged)) {
      PhysObj_t* body = CarGetByIndex(wedged)->pPhysObj;
      PhysSetPositionAndOrientation(body, &at, &facing);
      body->vMomentum = body->vAngMomentum = body->vVelocity = body->vAngVelocity = Vec4_t{};
    }
    if (wedged >= 0 && outMs == 0 && AICarIsOutOfRace(wedged)) outMs = gameData.uTime;
    if (askedMs && endMs == 0 && stage != FS_RACE_QC_PITTING) {
      endMs = gameData.uTime;
      QuitVeltra(0);
    }
  });
  ASSERT_EQ(r.rc, 0) << r.log;
  ASSERT_TRUE(blown);
  ASSERT_GT(askedMs, 0u) << FlowStageTrail(r);
  ASSERT_GE(wedged, 0) << "the player's car leads the line";
  // The phase is over well within the frame limit (a 42 s step of the clock
  // for the caution's laps included).
  ASSERT_GT(endMs, askedMs) << FlowStageTrail(r);
  EXPECT_LT(endMs - askedMs, 120000u);
  // Taken out only after the monitor's two looks.
  if (outMs) {
    EXPECT_GT(outMs, askedMs + 29000u);
  }
  std::printf("car %d wedged; %s; pit phase over after %.1f s; trail %s\n", int(wedged),
              outMs ? ("out after " + std::to_string((outMs - askedMs) / 1000) + " s").c_str() : "not taken out",
              double(endMs - askedMs) / 1000.0, FlowStageTrail(r).c_str());
}

}  // namespace
