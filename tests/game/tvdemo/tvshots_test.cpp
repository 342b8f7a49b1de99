// What the television shows of whole demo races and a quick race, headless: at every frame of
// the racing stage the picture layout 0 last presented (its saved projection
// and view) holds a car within 2 s of the last one it held, and a following
// zoom never narrows its view below its longest lens. A shot mounted on a car
// counts that car as shown. The finish camera the
// demo locks on its last tenth of a lap waits for the leader by design and
// is left out.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/camera/camdemo.h"
#include "game/camera/camdirector.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/quickrace_route.h"
#include "support/veltra_run.h"

namespace {
constexpr u32 kMostWithoutACarMs = 2000;

struct Watch {
  u32 frames = 0;         // racing frames watched on a television shot
  u32 lastCarMs = 0;      // when a car was last in the picture
  bool seen = false;      // a car was in the picture since the last reset
  u32 longestMs = 0;      // the longest stretch without a car
  // Where it ended. No heap here: the game's heaps come and go with each
  // run, and this record outlives them.
  char longestAt[96] = {};
  u32 longestEndMs = 0;
  f32 narrowest = 0;      // the narrowest view below a zoom's lens, and its least
  f32 lensLeast = 0;
  u32 narrowFrames = 0;
} g_watch;

const VptManagerStack_t* FullScreen() {
  VptManagerStack_t* list[8];
  const u32 n = VptManagerGetList(list, 8);
  for (u32 i = 0; i < n; ++i)
    if (list[i] && list[i]->type == VPT_FULL) return list[i];
  return nullptr;
}

bool InPicture(const Mat_t& m, const Car_t* car) {
  if (!car || !car->pPhysObj || !CarObjGetVisibility(car)) return false;
  const Vec4_t& p = car->pPhysObj->vPosition;
  f32 c[4];
  for (u32 r = 0; r < 4; ++r) c[r] = m.m[4 * r] * p.vx + m.m[4 * r + 1] * p.vy + m.m[4 * r + 2] * (p.vz + 2.0f) + m.m[4 * r + 3];
  return c[3] > 0.0f && c[0] >= -c[3] && c[0] <= c[3] && c[1] >= -c[3] && c[1] <= c[3];
}

void Reset() { g_watch.seen = false; }

void Frame(s64) {
  Watch& w = g_watch;
  CamMain_t* cam = CamGameGetCamera(0);
  const s32 stage = RSGetRaceStage();
  if (!cam || !CamDemoIsActive() || stage != RS_STAGE_RACE || !cars) return Reset();
  const s32 type = CamGetType(cam);
  const CamDirector_t* d = CamDemoDirectorRecord();
  if (type == 10 || type == 22 || type == 23 || (d->camId == 99 && d->bCamLock)) return Reset();
  const VptManagerStack_t* r = FullScreen();
  if (!r) return Reset();
  ++w.frames;
  const u32 now = TIMEGetTime();
  const Mat_t& m = r->aSaved[VPT_SLOT_PROJ_CAMERA - 1];
  // A shot mounted on a car (bumper 16, roof 17) shows that car's own body.
  bool any = (type == 16 || type == 17) && d->pPrimary && CarObjGetVisibility(d->pPrimary);
  for (s32 i = 0; i < GameGetNumCars() && !any; ++i) any = InPicture(m, &cars[i]);
  if (any || !w.seen) {
    w.seen = true;
    w.lastCarMs = now;
  } else if (now - w.lastCarMs > w.longestMs) {
    w.longestMs = now - w.lastCarMs;
    std::snprintf(w.longestAt, sizeof w.longestAt, "at %u ms on camera %d (type %d)", unsigned(now), int(d->camId),
                  int(type));
    w.longestEndMs = now;
  }
  if (CamDemo_t* demo = CamMainDemo(cam); demo && demo->pTrackCam && type == 6) {
    const f32 lens = CamDemoFocalToFov(demo->pTrackCam->focalMax), fov = CamMainHdr(cam)->Fovy;
    if (fov < lens - 0.01f) {
      ++w.narrowFrames;
      if (w.narrowest == 0.0f || fov < w.narrowest) w.narrowest = fov, w.lensLeast = lens;
    }
  }
}

// Runs a script and checks the television shots it aired: at least
// minFrames watched, none without a car for over 2 s, no zoom below its lens.
void CheckShots(const std::string& script, u32 minFrames) {
  g_watch = Watch{};
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 200000;
  o.frameHook = Frame;
  AbsentResetAll();
  int rc = -1;
  const std::string log = TestRunVeltra(o, script, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_GT(g_watch.frames, minFrames) << "the race was watched";
  // The cuts up to the longest stretch without a car, to tell the shot.
  std::string cuts;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    unsigned ms = 0;
    if (std::sscanf(line.c_str(), "camera: cut at %u ms", &ms) == 1 && ms + 20000 >= g_watch.longestEndMs &&
        ms <= g_watch.longestEndMs)
      cuts += line + "\n";
  }
  EXPECT_LE(g_watch.longestMs, kMostWithoutACarMs) << g_watch.longestAt << "\n" << cuts;
  EXPECT_EQ(g_watch.narrowFrames, 0u) << "a zoom at " << g_watch.narrowest << " degrees, its lens " << g_watch.lensLeast;
}

void CheckRace(int race) {
  SCOPED_TRACE(race);
  CheckShots("1 plug 0 pad\n20 popup 0\n40 popup 0\n60 test demo " + std::to_string(race) + "\n61 test exit\n", 600);
}
}  // namespace

TEST(TvShots, TheShortOvalDemoAlwaysShowsACar) { CheckRace(3); }
TEST(TvShots, TheSuperspeedwayDemoAlwaysShowsACar) {
  VELTRA_LONG_TEST();
  CheckRace(1);
}
TEST(TvShots, TheRoadCourseDemoAlwaysShowsACar) {
  VELTRA_LONG_TEST();
  CheckRace(2);
}
// A player's quick race airs television shots only in its cautions, after
// its flag and in the highlights that follow: the short oval's night race
// with the player's stored settings over eight laps, the computer at the
// player's wheel (about 500 watched frames on the sample disc).
TEST(TvShots, TheQuickRaceAlwaysShowsACar) {
  VELTRA_LONG_TEST();
  QuickRaceT q = QuickRaceStored(3);
  q.before = "test laps 8\ntest drive ai";
  CheckShots(QuickRaceScriptOrDie(q) + "1400 test exit\n", 300);
}
