// A winner's celebration in a whole run: a one-lap quick race on the night
// oval, reached through the menus by pad, with the computer at the player's
// wheel, the player given first place when the race
// ends, Start pressed in the post-race wait; then the free drive alone on the
// track, the leaving camera, the post-race stage and the interface's call.
// Some 25 s under the sanitizers (one car drives the two minutes).
//
// The interface's post-race function is defined here as a native function of
// `_global`: the runtime keeps no record of the calls it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/ai/aicore.h"
#include "game/camera/camgame.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/input.h"
#include "game/race/racemonitor.h"
#include "game/render/carobj.h"
#include "game/render/celebration.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "support/engine_state.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"
#include "ui/host/vui.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"
#include "ui/runtime/ivoxext.h"

namespace {

// What the run saw; plain values only (the hook runs on the game's heaps).
struct SeenT {
  bool gaveFirst = false;
  bool pressed = false;
  bool requested = false;
  u32 postRaceMs = 0;
  bool celebrated = false;
  u32 celebrationMs = 0;
  s32 othersVisibleAtStart = -1;  // racers still on the track and shown
  s32 paceShownOrColliding = -1;  // the pace car shown or colliding at the start, or later in the drive
  f32 startError = -1.0f;  // distance of the car from grid position 0 on the stage's first frame
  f32 startSpeed = -1.0f;  // the car's speed then (ft/s)
  s32 celebrationCameraAtStart = -1;
  u32 leaveCameraMs = 0;    // first frame camera 0 shows type 21
  u32 postRaceStageMs = 0;  // first frame of stage 23 after the drive
  s32 calls = 0;            // the post-race function's calls during the celebration
  u32 callMs = 0;
  s32 callsOutside = 0;
  bool streamStarted = false;
};
SeenT g_seen;
IvoxNativeFunction* g_postRaceFn = nullptr;

IvoxValue* AdvanceToPostRaceMenu(IvoxValue*, int) {
  if (flowManager.IsGroupStarted(FG_RACE) && flowManager.GetActiveStage(FG_RACE) == FS_RACE_CELEBRATION) {
    if (g_seen.calls++ == 0) g_seen.callMs = gameData.uTime;
  } else {
    ++g_seen.callsOutside;
  }
  return IvoxExtObject::GetUndefinedValue();
}

// Keeps the test's function in `_global` (a movie may define its own).
void DefinePostRaceFunction() {
  if (!VuiIsStarted()) return;
  const KivStringC name("AdvanceToPostRaceMenu");
  if (g_postRaceFn && IvoxExtObject::GetVariable(gpGlobalGlobalObject, &name) == g_postRaceFn) return;
  g_postRaceFn = IvoxExtObject::CreateNewIvoxFunction(AdvanceToPostRaceMenu);
  IvoxExtObject::SetVariable(gpGlobalGlobalObject, &name, g_postRaceFn);
}

f32 DistanceToGridPosition0(const Car_t* car) {
  PtkStartPos_t pos{};
  if (!car || !car->pPhysObj || !PtkGetInitPos(0, 3, 1, &pos)) return -1.0f;
  const f32 dx = car->pPhysObj->vPosition.vx - pos.pos.vx;
  const f32 dy = car->pPhysObj->vPosition.vy - pos.pos.vy;
  const f32 dz = car->pPhysObj->vPosition.vz - pos.pos.vz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Watch(s64) {
  DefinePostRaceFunction();
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const s32 stage = flowManager.GetActiveStage(FG_RACE);
  Car_t* mine = CarGetPlayerCar(0);
  if (!mine) return;
  if (stage == FS_RACE_POSTRACE) {
    if (!g_seen.postRaceMs) g_seen.postRaceMs = gameData.uTime;
    // Start, once the offer is open (a second after the finish), with the
    // player given first place: the race's winner steps back. The finishing
    // order still moves while the field runs out its lap, so the place is
    // given in the frame the button is pressed.
    if (!g_seen.pressed && CelebrationEnabled()) {
      Car_t* leader = RMOGetCarByPosition(0);
      s32 place = -1;
      for (s32 p = 0; p < CAR_MAX && place < 0; ++p)
        if (RMOGetCarByPosition(p) == mine) place = p;
      if (leader && leader != mine && place > 0) RMOUpdatePositionForLeaderboard(leader, u8(place));
      RMOUpdatePositionForLeaderboard(mine, 0);
      g_seen.gaveFirst = RMOGetCarByPosition(0) == mine;
      InputHandlerPostRace(u32(InputMgrGetChannelFromPlayer(0)), EVENT_MSG_PAUSE, 1.0f);
      g_seen.pressed = true;
      g_seen.requested = CelebrationShouldStart() != 0;
    }
    return;
  }
  if (stage == FS_RACE_CELEBRATION) {
    if (!g_seen.celebrated) {
      g_seen.celebrated = true;
      g_seen.celebrationMs = gameData.uTime;
      g_seen.startError = DistanceToGridPosition0(mine);
      g_seen.startSpeed = mine->pPhysics ? std::fabs(CARGetSpeed(mine)) : -1.0f;
      g_seen.celebrationCameraAtStart = CamGameGetType(0);
      s32 others = 0;
      for (s32 i = 0; i < CAR_MAX; ++i) {
        const Car_t* car = CarGetByIndex(i);
        if (!car || car == mine || car == CarPace || car->cPlayerIndex == CAR_PLAYER_NONE) continue;
        const AICarData_t* d = AICarGetData(car);
        if (CarObjGetVisibility(car) || !d || !d->bOutOfRace) ++others;
      }
      g_seen.othersVisibleAtStart = others;
      g_seen.paceShownOrColliding = CarPace ? 0 : -2;
      s32 stream = -1;
      g_seen.streamStarted = CelebrationMusicStream(&stream) != 0;
    }
    if (CarPace && (CarObjGetVisibility(CarPace) || RMOGetCarCollidable(CarPace->iCarIndex)))
      ++g_seen.paceShownOrColliding;
    if (!g_seen.leaveCameraMs && CamGameGetType(0) == 21) g_seen.leaveCameraMs = gameData.uTime;
    return;
  }
  if (stage == FS_RACE_REPLAY && g_seen.celebrated && !g_seen.postRaceStageMs) g_seen.postRaceStageMs = gameData.uTime;
}

TEST(CelebrationRun, AWinnerDrivesAloneThenTheGameMovesToThePostRaceMenu) {
  g_seen = SeenT{};
  g_postRaceFn = nullptr;
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 21500;  // the route reaches the green some 1,400 frames after boot
  o.frameHook = Watch;
  int rc = -1;
  const std::string log =
      TestRunVeltra(o, QuickRaceNightRoute("test laps 1\ntest drive ai").Text(), &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log, {"-> 28 \"Race\"", "-> 40 \"PostRace\"", "-> 41 \"Celebration\"", "-> 23 \"Replay\""},
                             &missing))
      << missing << "\n" << log;
  ASSERT_TRUE(g_seen.pressed) << log;
  ASSERT_TRUE(g_seen.gaveFirst);
  ASSERT_TRUE(g_seen.requested) << "the winner's Start asks for the celebration";
  ASSERT_TRUE(g_seen.celebrated) << log;
  EXPECT_EQ(g_seen.othersVisibleAtStart, 0);
  EXPECT_EQ(g_seen.paceShownOrColliding, 0) << "the pace car is hidden and collides with nothing";
  EXPECT_GE(g_seen.startError, 0.0f);
  EXPECT_LT(g_seen.startError, 2.0f);
  EXPECT_GE(g_seen.startSpeed, 0.0f);
  EXPECT_LT(g_seen.startSpeed, 1.0f) << "the drive starts from rest";
  EXPECT_NE(g_seen.celebrationCameraAtStart, 21);
  // The drive lasts 120 s unless the car is wrecked; the leaving camera then
  // holds for 5 s before the post-race stage and the interface's call.
  ASSERT_GT(g_seen.leaveCameraMs, 0u);
  const f32 drive = f32(g_seen.leaveCameraMs - g_seen.celebrationMs) * 0.001f;
  EXPECT_GT(drive, 119.0f);
  EXPECT_LT(drive, 121.0f);
  ASSERT_EQ(g_seen.calls, 1) << log;
  const f32 leave = f32(g_seen.callMs - g_seen.leaveCameraMs) * 0.001f;
  EXPECT_GT(leave, 4.9f);
  EXPECT_LT(leave, 5.2f);
  ASSERT_GT(g_seen.postRaceStageMs, 0u);
  EXPECT_GE(g_seen.postRaceStageMs, g_seen.callMs);
  EXPECT_EQ(CelebrationShouldStart(), 0);
}

}  // namespace
