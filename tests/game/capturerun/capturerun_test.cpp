// A whole marketing run: a short race recorded as one reel, then the
// capture mode driven through the script word "capture" (fixed camera, car
// switch, orbit from the chase camera, track cameras, fast forward, rewind,
// swap, hide, the free camera's waypoint path, lock and orbit, the position
// read-out, clear and restart). Every capture frame's camera (type,
// position, angles) and a hash of every car's pose make a track that is the
// same over two runs and equals the golden track kept with the tests (the
// same in release and sanitizer builds). Each run is a child process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "game/ai/aicore.h"
#include "game/camera/camgame.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/replay/hlr.h"
#include "game/replay/marketing.h"
#include "game/world/car.h"
#include "platform/script.h"
#include "platform/vi.h"
#include "build_paths.h"
#include "support/engine_state.h"
#include "support/quickrace_route.h"
#include "support/veltra_run.h"

namespace {

constexpr s64 kCaptureFrames = 1300;

// The capture session, in retraces after the first capture frame.
constexpr const char* kSession[] = {
    "10 capture mode 0",          "20 capture car 1",         "30 capture orbit",
    "300 capture trackcam next",  "340 capture trackcam next", "380 capture trackcam prev",
    "420 capture ff",             "450 capture rewind",       "460 capture rewind",
    "480 capture source -1",      "490 capture swap",         "500 capture visibility",
    "510 capture mode 1",         "520 capture cam up 1.0 20", "545 capture cam waypoint",
    "550 capture cam forward 1.0 30", "585 capture cam waypoint", "590 capture cam turnright 1.0 10",
    "600 capture cam right 1.0 30", "635 capture cam waypoint", "640 capture cam play",
    "800 capture lock",           "810 capture orbit",        "1100 capture campos 1",
    "1110 capture clear",         "1120 capture restart",     "1130 capture mode 0",
    "1140 capture car -1",        "1150 capture swap",
};

struct Outcome {
  int rc = -1;
  bool reached = false;
  std::vector<std::string> track;
  std::string log;
};
Outcome* g_out = nullptr;
s64 g_captureFrames = 0;

void Record() {
  const CamMain_t* cam = CamGameGetCamera(0);
  char line[256];
  if (!cam) {
    std::snprintf(line, sizeof line, "%lld none", static_cast<long long>(g_captureFrames));
  } else {
    const CamHdr_t& h = cam->cam.CamHeader;
    std::snprintf(line, sizeof line, "%lld type %d pos %.3f %.3f %.3f ang %d %d %d clock %u cars %016llx",
                  static_cast<long long>(g_captureFrames), int(cam->type), double(h.ObjHdr.Pos.vx),
                  double(h.ObjHdr.Pos.vy), double(h.ObjHdr.Pos.vz), int(h.Angle.vx & 0xFFFFFF),
                  int(h.Angle.vy & 0xFFFFFF), int(h.Angle.vz & 0xFFFFFF), unsigned(_uRaceTicks),
                  static_cast<unsigned long long>(HlrHashCars(_HlrNumCars)));
  }
  g_out->track.push_back(line);
}

void Frame(s64) {
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const int stage = flowManager.GetActiveStage(FG_RACE);
  if (stage < FS_RACE_RACE) _gmData.numLaps = 1;
  if (stage == FS_RACE_RACE && gPlayerCars[0] && RMOGetCarState(gPlayerCars[0]->iCarIndex) == AI_STATE_PLAYERCONTROL)
    RLTakeControlFromPlayer(gPlayerCars[0], AI_STATE_RACE);
  if (stage != FS_RACE_MARKETING) return;
  if (!g_out->reached) {
    g_out->reached = true;
    // The session is said through the script device, from now on.
    const u32 now = VIGetRetraceCount();
    std::string text;
    for (const char* l : kSession) {
      const u32 at = u32(std::atoi(l));
      text += std::to_string(now + at) + std::string(std::strchr(l, ' ')) + "\n";
    }
    std::string error;
    if (!PlatScriptLoad(text, &error)) g_out->track.push_back("script refused: " + error);
  }
  Record();
  if (++g_captureFrames >= kCaptureFrames) QuitVeltra(0);
}

Outcome RunHere(u32 seed) {
  Outcome o;
  g_out = &o;
  g_captureFrames = 0;
  AbsentResetAll();
  VeltraOptionsT opt;
  opt.disc = TestDiscRoot();
  opt.virtualClock = true;
  opt.frames = 40000;
  opt.seed = seed;
  opt.marketing = true;
  opt.frameHook = Frame;
  // By hand: VELTRA_CAPTURE_DUMP=DIR writes each run's frames to DIR/<pid>.
  if (const char* dump = std::getenv("VELTRA_CAPTURE_DUMP")) {
    opt.video.dumpDir = std::string(dump) + "/" + std::to_string(getpid());
    std::filesystem::create_directories(opt.video.dumpDir);
  }
  o.log = TestRunVeltra(opt, QuickRaceScriptOrDie(QuickRaceStored(3)), &o.rc);
  g_out = nullptr;
  return o;
}

Outcome RunInChild(u32 seed) {
  const std::string path = TestTempFolder("capturerun") + "/outcome" + std::to_string(getpid());
  std::remove(path.c_str());
  const bool ran = TestInChild([&] {
    const Outcome o = RunHere(seed);
    std::ofstream f(path);
    f << o.rc << ' ' << o.reached << '\n';
    for (const std::string& line : o.track) f << line << '\n';
    f << "--log--\n" << o.log;
    return f.good();
  });
  Outcome o;
  if (!ran) return o;
  std::ifstream f(path);
  f >> o.rc >> o.reached;
  std::string line;
  std::getline(f, line);
  bool inLog = false;
  while (std::getline(f, line)) {
    if (line == "--log--") {
      inLog = true;
      continue;
    }
    if (inLog)
      o.log += line + "\n";
    else
      o.track.push_back(line);
  }
  std::remove(path.c_str());
  return o;
}

std::string GoldenPath() { return std::string(VELTRA_SOURCE_DIR) + "/tests/game/capturerun/golden/capture_track.txt"; }

TEST(CaptureRun, ScriptedCaptureSessionRepeatsAndMatchesItsGoldenTrack) {
  const u32 seed = 7;
  const Outcome a = RunInChild(seed);
  ASSERT_EQ(a.rc, 0);
  ASSERT_TRUE(a.reached) << a.log.substr(a.log.size() > 3000 ? a.log.size() - 3000 : 0);
  ASSERT_EQ(a.track.size(), size_t(kCaptureFrames));
  // The session ran: every operation was taken, the orbits handed back.
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(a.log, {"capture: mode 0", "capture: orbit", "capture: trackcam", "capture: ff",
                                     "capture: rewind", "capture: swap", "capture: visibility", "capture: mode 1",
                                     "capture: cam play", "capture: lock", "capture: campos 1", "capture: restart"},
                             &missing))
      << missing;
  bool free = false, chase = false;
  for (const std::string& l : a.track) {
    free = free || l.find(" type 11 ") != std::string::npos;
    chase = chase || l.find(" type 0 ") != std::string::npos;
    EXPECT_EQ(l.find("nan"), std::string::npos) << l;
  }
  EXPECT_TRUE(free);
  EXPECT_TRUE(chase);
  const Outcome b = RunInChild(seed);
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(a.track, b.track);
  if (std::getenv("VELTRA_REGEN_CAMERA_GOLDEN")) {
    std::ofstream g(GoldenPath());
    for (const std::string& l : a.track) g << l << '\n';
    return;
  }
  std::ifstream g(GoldenPath());
  ASSERT_TRUE(g.good()) << "no golden track; write it with VELTRA_REGEN_CAMERA_GOLDEN=1";
  std::vector<std::string> golden;
  for (std::string l; std::getline(g, l);) golden.push_back(l);
  ASSERT_EQ(golden.size(), a.track.size());
  for (size_t i = 0; i < golden.size(); ++i) ASSERT_EQ(golden[i], a.track[i]) << "frame " << i;
}

}  // namespace
