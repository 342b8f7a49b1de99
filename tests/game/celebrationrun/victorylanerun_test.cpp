// A victory lane in a whole run: a one-lap quick race driven by the computer
// with `vlane 16` said before it; the race's end plays scene 16 (stage and
// car) straight after the post-race stage, its sequence loads from the
// sample disc, the car stands at the scene's place, the shown driver's last
// frame ends the segment, and the race group takes over again. Some 20 s
// under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/render/victorylane.h"
#include "game/render/vlanim.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"

namespace {

struct SeenT {
  u32 playingFrames = 0;  // frames a segment's sequence played
  u32 sceneAtPlay = 99;
  Vec3_t carPos{};
  Vec3_t carX{};
  bool carPlaced = false;
  u8 stageShown = 0, carShown = 0;
};
SeenT g_seen;

void Watch(s64) {
  if (!flowManager.IsGroupStarted(FG_VICTORY_LANE)) return;
  const VLAnimState_t* a = VLAnimGetState();
  if (!a->pPlaying || a->pPlaying->State != ANMS_PLAYING) return;
  if (g_seen.playingFrames++ == 0) {
    g_seen.sceneAtPlay = VictoryLaneGetCurrentScene();
    g_seen.stageShown = VictoryLaneIsStageVisible();
    g_seen.carShown = VictoryLaneIsCarVisible();
  }
  if (const Car_t* car = VictoryLaneGetWinningCar(); car && car->pPhysObj && g_seen.playingFrames == 10) {
    const PhysObj_t* o = car->pPhysObj;
    g_seen.carPos = {o->vPosition.vx, o->vPosition.vy, o->vPosition.vz};
    g_seen.carX = {o->vXAxis.vx, o->vXAxis.vy, o->vXAxis.vz};
    g_seen.carPlaced = true;
  }
}

TEST(VictoryLaneRun, AScriptedSceneFollowsTheRaceAndHandsBackToTheRaceGroup) {
  g_seen = SeenT{};
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 14000;
  o.frameHook = Watch;
  int rc = -1;
  const std::string log = TestRunVeltra(
      o, "1 plug 0 pad\n20 popup 0\n40 popup 0\n50 test laps 1\n55 fe drive ai\n58 vlane 16\n60 fe quickrace 3 1\n", &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"-> 40 \"PostRace\"", "victory lane: scene 16 by script", "-> 42 \"TransitionToVictoryLane\"",
                              "-> 43 \"VictoryLane\"", "start group 8 \"Victory Lane Group\"",
                              "-> 182 \"Victory Lane anim seg #1\"", "182 \"Victory Lane anim seg #1\" -> 185",
                              "-> 44 \"VictoryLane_PostRaceMenu\"", "-> 45 \"VictoryLane_Quit\""},
                             &missing))
      << missing << "\n" << log;
  EXPECT_EQ(log.find("cannot load, its segment ends"), std::string::npos) << log;
  // The sequence played (the key actor's last frame ended it, not a failure).
  EXPECT_GT(g_seen.playingFrames, 60u);
  EXPECT_EQ(g_seen.sceneAtPlay, 16u);
  EXPECT_EQ(g_seen.stageShown, 1);
  EXPECT_EQ(g_seen.carShown, 1);
  // Scene 16's car: (-19.5, 0, 25.5) in the scene's frame is (25.5, -19.5, 0)
  // in the world, its X axis along the world's Y.
  ASSERT_TRUE(g_seen.carPlaced);
  EXPECT_NEAR(g_seen.carPos.vx, 25.5f, 0.01f);
  EXPECT_NEAR(g_seen.carPos.vy, -19.5f, 0.01f);
  EXPECT_NEAR(g_seen.carPos.vz, 0.0f, 0.01f);
  EXPECT_NEAR(g_seen.carX.vy, 1.0f, 0.001f);
}

}  // namespace
