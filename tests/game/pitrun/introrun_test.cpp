// The track's intro plays whole whether or not anybody watches: the
// countdown waits for its 9 s flight in a drawn race and in a headless one
// alike, and both reach the green on the same frame and race the same first
// seconds. The night race of the quick-race tour's route, drawn (the
// recording back end turning draws into pictures, as --dump does) against
// the same run with nothing drawn: the same log (the intro's lines too), the
// same HUD hints, the same race clock at the green and the same car
// positions once the field is under way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Source/Common/absent/absent.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/world/car.h"
#include "platform/gx_backend.h"
#include "support/engine_state.h"
#include "support/hud_hints.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"

namespace {

// The intro's 9 s and some five seconds of racing after the green (main-loop
// frames: a load's retraces are not among them).
constexpr s64 kFrames = 2190;

struct WatchT {
  s64 greenFrame = -1;
  u32 greenTicks = 0;
  std::string positions;  // every car's body at the last frame
};
WatchT g_watch;
s64 g_last = 0;
bool g_draw = false;
bool g_counting = false;

void Watch(s64 frame) {
  // Drawn from the race's load on: the intro is decided as the pre-green
  // stage starts (the menus before are not the race's).
  if (g_draw && flowManager.GetActiveStage(FG_RACE) == FS_RACE_TRANSITIONTORACE)
    plat::gx::DefaultRecorder().recordDraws = true;
  // The countdown counting (1), then done (2): the green flag.
  const s32 countdown = RacePreGreenGetState();
  if (countdown == 1) g_counting = true;
  if (g_watch.greenFrame < 0 && g_counting && countdown == 2) {
    g_watch.greenFrame = frame;
    g_watch.greenTicks = _RM_uActualTicks;
  }
  if (frame != g_last) return;
  std::ostringstream s;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    f32 p[3] = {};
    if (!CarGetPosition(CarGetByIndex(i), p)) continue;
    u32 bits[3];
    std::memcpy(bits, p, sizeof bits);
    s << i << " " << std::hex << bits[0] << " " << bits[1] << " " << bits[2] << std::dec << "\n";
  }
  g_watch.positions = s.str();
}

std::string ReadFile(const std::string& path) {
  std::ifstream s(path);
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

struct RunT {
  int rc = -1;
  std::string log, hints, positions;
  s64 greenFrame = -1;
  u32 greenTicks = 0;
};

RunT RunRace(bool draw, const std::string& tag) {
  const std::string out = TestTempFolder("introrun") + "/" + tag;
  for (const char* f : {".rc", ".log", ".hints", ".pos"}) std::remove((out + f).c_str());
  TestInChild([&] {
    AbsentResetAll();
    HudHintsClear();
    g_draw = draw;
    g_counting = false;
    g_watch = WatchT{};
    g_last = kFrames - 1;
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = kFrames;
    o.frameHook = Watch;
    int rc = -1;
    const std::string log = TestRunVeltra(o, QuickRaceNightRoute("test laps 2").Text(), &rc);
    std::ofstream(out + ".rc") << rc << " " << g_watch.greenFrame << " " << g_watch.greenTicks;
    std::ofstream(out + ".log") << log;
    std::ofstream h(out + ".hints");
    for (const std::string& l : HudHintLines()) h << l << "\n";
    std::ofstream(out + ".pos") << g_watch.positions;
    return true;
  });
  RunT r;
  std::istringstream(ReadFile(out + ".rc")) >> r.rc >> r.greenFrame >> r.greenTicks;
  r.log = ReadFile(out + ".log");
  r.hints = ReadFile(out + ".hints");
  r.positions = ReadFile(out + ".pos");
  return r;
}

TEST(IntroRun, ADrawnRaceWithItsIntroSeesWhatAHeadlessOneSees) {
  const RunT plain = RunRace(false, "plain");
  const RunT drawn = RunRace(true, "drawn");
  ASSERT_EQ(plain.rc, 0) << plain.log;
  ASSERT_EQ(drawn.rc, 0) << drawn.log;
  // Both play the whole intro.
  for (const RunT* r : {&plain, &drawn}) {
    EXPECT_NE(r->log.find("pre-race: the intro plays sequence"), std::string::npos) << r->log;
    EXPECT_NE(r->log.find("pre-race: the intro ends after 9.0"), std::string::npos) << r->log;
  }
  ASSERT_GT(plain.greenFrame, 0) << "no green in " << kFrames << " frames\n" << plain.log;
  EXPECT_EQ(drawn.greenFrame, plain.greenFrame);
  EXPECT_EQ(drawn.greenTicks, plain.greenTicks);
  EXPECT_EQ(TestFirstDifference(plain.log, drawn.log), "");
  EXPECT_NE(plain.hints.find("UpdateLap 0 "), std::string::npos) << "the race tells its HUD";
  EXPECT_EQ(TestFirstDifference(plain.hints, drawn.hints), "");
  ASSERT_FALSE(plain.positions.empty());
  EXPECT_EQ(TestFirstDifference(plain.positions, drawn.positions), "");
}

}  // namespace
