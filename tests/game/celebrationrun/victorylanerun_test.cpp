// A victory lane in a whole run: a one-lap quick race on the night oval,
// reached through the menus by pad and driven by the computer, with
// `vlane 16` said before it; the race's end plays scene 16 (stage and
// car) straight after the post-race stage, its sequence loads from the
// sample disc, the car stands at the scene's place, the shown driver's last
// frame ends the segment, and the race group takes over again. Some 20 s
// under the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/render/victorylane.h"
#include "game/render/vlanim.h"
#include "game/render/vlcrew.h"
#include "game/render/vlprop.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "support/engine_state.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {

// The menus' way to the night oval's race, one lap, the computer driving.
std::string RaceScript(const std::string& before) {
  return QuickRaceNightRoute("test laps 1\ntest drive ai\n" + before).Text();
}
// The route reaches the green some 1,400 frames after boot.
constexpr s64 kRunFrames = 15500;

struct SeenT {
  u32 playingFrames = 0;  // frames a segment's sequence played
  u32 sceneAtPlay = 99;
  Vec3_t carPos{};
  Vec3_t carX{};
  bool carPlaced = false;
  u8 stageShown = 0, carShown = 0;
  VLCrewLoadInfo_t crew{};
  VLPropLoadInfo_t props{};
  const TMTexture_t *driverFace = nullptr, *jackFace = nullptr, *chiefFace = nullptr;
  f32 trophyRootY[2] = {-1, -1};  // early and late in the segment
  char menuAtPlay[32] = "?";      // the in-game menu open as the segment plays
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
    g_seen.crew = VLCrewGetLoadInfo();
    g_seen.props = VLPropGetLoadInfo();
    g_seen.driverFace = VLCrewBoundTexture(VLGetCrewObj(0), 0);
    g_seen.chiefFace = VLCrewBoundTexture(VLGetCrewObj(1), 0);
    g_seen.jackFace = VLCrewBoundTexture(VLGetCrewObj(2), 0);
    if (VuiIsStarted())
      IvoxCallFunctionSized("_global.IGMenuName", g_seen.menuAtPlay, sizeof g_seen.menuAtPlay, nullptr, 0);
  }
  // The trophy prop (record 2) is lifted onto its pedestal by its own poses.
  if (const VLPropObj_t* t = VLGetPropObj(2); t && (g_seen.playingFrames == 2 || g_seen.playingFrames == 60))
    g_seen.trophyRootY[g_seen.playingFrames == 60] = t->Mot.Def.Frame.RootTrans.vy;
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
  o.frames = kRunFrames;
  o.frameHook = Watch;
  int rc = -1;
  const std::string log = TestRunVeltra(o, RaceScript("vlane 16"), &rc);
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
  // The race's results screen, opened as the race ended, is put away: no
  // menu was answered, none is shown over the scene.
  EXPECT_STREQ(g_seen.menuAtPlay, "");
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
  // The figures wear the disc's textures: the crew's uniform (785, the
  // sample teams' set 0) recoloured in the team's colours, a head for each
  // crew type from the texture file, the drivers' own heads; each member's
  // face is its own head's.
  const VLCrewLoadInfo_t& c = g_seen.crew;
  EXPECT_TRUE(c.bCrewUniform && c.bRivalUniform && c.bOtherUniform && c.bCrewMaterials);
  EXPECT_EQ(c.uTypeHeads, 9u);
  EXPECT_TRUE(c.bDriverHead && c.bRivalHead && c.bOtherHead);
  EXPECT_GT(c.uRecoloured, 0u);
  ASSERT_NE(g_seen.driverFace, nullptr);
  ASSERT_NE(g_seen.jackFace, nullptr);
  EXPECT_NE(g_seen.driverFace, g_seen.jackFace);
  EXPECT_NE(g_seen.chiefFace, g_seen.jackFace);
  // The props: stage, pedestal and trophy textures; the track's stage
  // texture copied where alike (seven of eight: its board is larger); the
  // hat from the crew's uniform.
  const VLPropLoadInfo_t& p = g_seen.props;
  EXPECT_TRUE(p.bStageTexture && p.bTrackTexture && p.bPedestalTexture && p.bTrophyTexture && p.bHatFromUniform);
  EXPECT_EQ(p.uTrackCopies, 7u);
  EXPECT_LT(g_seen.trophyRootY[0] + 0.1f, g_seen.trophyRootY[1]);
}


// The skip button in the scene: pressed on the shown player's channel 40
// frames into the segment, it ends the segment at once, stops the scene's
// music stream (scene 16: effect 20, started with the segment), and the race
// group resumes. The run stops once the race group has left the ceremony.
struct SkipSeenT {
  u32 playingFrames = 0;  // frames of stage 182 from the segment's start
  u32 framesAfterSkip = 0, framesGone = 0;
  bool skipped = false, quit = false;
};
SkipSeenT g_skip;

void SkipWatch(s64) {
  if (g_skip.quit) return;
  // Some frames after the ceremony's group has gone the race group has quit
  // the ceremony; the run need not go on.
  if (g_skip.skipped && !flowManager.IsGroupStarted(FG_VICTORY_LANE) && ++g_skip.framesGone == 30) {
    g_skip.quit = true;
    QuitVeltra(0);
    return;
  }
  if (!flowManager.IsGroupStarted(FG_VICTORY_LANE) ||
      flowManager.GetActiveStage(FG_VICTORY_LANE) != FS_VICTORYLANE_ANIM_SEG_1)
    return;
  const VLAnimState_t* a = VLAnimGetState();
  if (!g_skip.playingFrames && (!a->pPlaying || a->pPlaying->State != ANMS_PLAYING)) return;
  ++g_skip.playingFrames;
  if (g_skip.skipped) ++g_skip.framesAfterSkip;
  if (g_skip.playingFrames == 40) {
    VictoryLaneInputHandler(0, 66, 1.0f);  // the confirm button, as the intro's input context sends it
    g_skip.skipped = true;
  }
}

TEST(VictoryLaneRun, ASkipEndsTheSegmentAndItsMusicAndTheRaceGroupResumes) {
  g_skip = SkipSeenT{};
  AbsentResetAll();
  const std::string trace = TestTempFolder("vlaneskip") + "/trace.txt";
  std::remove(trace.c_str());
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = kRunFrames;
  o.frameHook = SkipWatch;
  int rc = -1;
  const std::string log = TestRunVeltra(o, RaceScript("nsnd trace " + trace + "\nvlane 16"), &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"victory lane: scene 16 by script", "-> 182 \"Victory Lane anim seg #1\"",
                              "182 \"Victory Lane anim seg #1\" -> 185", "-> 44 \"VictoryLane_PostRaceMenu\"",
                              "-> 45 \"VictoryLane_Quit\""},
                             &missing))
      << missing << "\n" << log;
  ASSERT_TRUE(g_skip.skipped);
  EXPECT_TRUE(g_skip.quit);
  // The segment (longer than 60 frames) ended on the frame after the press.
  EXPECT_LE(g_skip.framesAfterSkip, 2u);
  std::ifstream in(trace);
  const std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t start = t.find("NSndFXStreamStart 20\n");
  ASSERT_NE(start, std::string::npos) << t.substr(0, 2000);
  EXPECT_NE(t.find("NSndFXStreamStop", start), std::string::npos);
  // One start: the scene's stream is not started again after the skip.
  EXPECT_EQ(t.find("NSndFXStreamStart 20\n", start + 1), std::string::npos);
}

// A disc without the character file: the scene's sequence cannot load, so
// its segment ends at once (with a log line) instead of holding its stage,
// and the race group takes over again.
u32 g_segmentFrames = 0;
void CountSegmentFrames(s64) {
  if (flowManager.IsGroupStarted(FG_VICTORY_LANE) &&
      flowManager.GetActiveStage(FG_VICTORY_LANE) == FS_VICTORYLANE_ANIM_SEG_1)
    ++g_segmentFrames;
}

TEST(VictoryLaneRun, ASegmentWhoseSequenceCannotLoadEndsAtOnce) {
  namespace fs = std::filesystem;
  g_segmentFrames = 0;
  AbsentResetAll();
  const std::string disc = TestTempFolder("vlanenochars") + "/disc";
  fs::remove_all(disc);
  fs::copy(TestDiscRoot(), disc, fs::copy_options::recursive | fs::copy_options::create_hard_links);
  ASSERT_TRUE(fs::remove(disc + "/chardat.dat"));
  VeltraOptionsT o;
  o.disc = disc;
  o.virtualClock = true;
  o.frames = kRunFrames;
  o.frameHook = CountSegmentFrames;
  int rc = -1;
  const std::string log = TestRunVeltra(o, RaceScript("vlane 16"), &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"victory lane: scene 16 by script", "-> 182 \"Victory Lane anim seg #1\"",
                              "victory lane: scene 16 cannot load, its segment ends",
                              "182 \"Victory Lane anim seg #1\" -> 185", "-> 44 \"VictoryLane_PostRaceMenu\"",
                              "-> 45 \"VictoryLane_Quit\""},
                             &missing))
      << missing << "\n" << log;
  EXPECT_GE(g_segmentFrames, 1u);
  EXPECT_LE(g_segmentFrames, 3u);
  if (!HasFailure()) fs::remove_all(disc);
}

}  // namespace
