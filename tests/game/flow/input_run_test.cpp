// Whole scripted runs through the controller ports: a quick race set up on
// the screens and driven with a pad through the real input path (the race hands the player's car to
// player control; it drives off, brakes and selects reverse), a pad
// unplugged mid-race (the pause menu and the reconnect popup until it is
// plugged back), and a pad plugged in during the demo race, which ends it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/hostalloc.h"

#include "Source/Common/absent/absent.h"
#include "game/flow/gsmain.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "platform/vi.h"
#include "support/engine_state.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"

namespace {

struct Sample {
  u32 retrace;
  CarInput_t input;
  s32 state;
  Vec4_t position;
  f32 speed;
};
std::vector<Sample>* g_samples = nullptr;

// Traced timings. The short oval's night race is set up on the screens by the
// controller in port 0 and started from the weekend hub at retrace 1340; the
// player's car comes under control some retraces later. kGo is when the
// scripts take the controls, with the checks' windows after it.
constexpr u32 kGo = 2240;  // after the track's intro (540 frames)

// The route to the race, the menus steered by the controller in port 0 (a pad
// or a wheel, whose buttons steer them alike), then `lines` (each with its
// retrace after kGo: "40 pad 0 trigger r 0").
std::string RaceScript(const char* device, const std::string& lines) {
  std::string route = QuickRaceNightRoute().Text();
  const std::string kind = device;
  if (kind != "pad") {
    for (size_t at = 0; (at = route.find(" pad 0 ", at)) != std::string::npos; at += kind.size() + 2)
      route.replace(at, 7, " " + kind + " 0 ");
    const size_t plug = route.find("plug 0 pad");
    route.replace(plug, 10, "plug 0 " + kind);
  }
  std::string rest = lines;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    const std::string line = rest.substr(0, nl);
    rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
    if (line.empty()) continue;
    const size_t sp = line.find(' ');
    route += std::to_string(kGo + std::stoul(line.substr(0, sp))) + line.substr(sp) + "\n";
  }
  return route;
}

// Each frame: player 1's car's control inputs, AI state, position and speed.
// Until the pad takes it the car is held where the grid put it: the grid's
// rolling start would still carry it when the brake and reverse checks come.
void Record(s64) {
  Car_t* car = g_samples && cars ? CarGetPlayerCar(0) : nullptr;
  if (!car || !car->pInput || !car->pPhysObj || !car->pPhysics) return;
  if (VIGetRetraceCount() < kGo) CARZeroSpeed(car);
  // The samples outlive the run's heaps.
  plat::HostAllocScope host;
  g_samples->push_back({VIGetRetraceCount(), *car->pInput, RMOGetCarState(car->iCarIndex), car->pPhysObj->vPosition,
                        car->pPhysics->fSpeed});
}

f32 Distance(const Vec4_t& a, const Vec4_t& b) {
  const f32 x = a.vx - b.vx, y = a.vy - b.vy, z = a.vz - b.vz;
  return std::sqrt(x * x + y * y + z * z);
}

std::string RunScript(const std::string& script, s64 frames, std::vector<Sample>* samples, int* rc,
                      bool verbose = false) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.verbose = verbose;  // the wheel's force lines are for --verbose
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  o.frameHook = Record;
  g_samples = samples;
  std::string log = TestRunVeltra(o, script, rc);
  g_samples = nullptr;
  return log;
}

// The last sample taken before a retrace.
const Sample* Before(const std::vector<Sample>& s, u32 retrace) {
  const Sample* last = nullptr;
  for (const Sample& x : s)
    if (x.retrace < retrace) last = &x;
  return last;
}

TEST(InputRun, ScriptedPadDrivesThePlayersCarAndUnplugPausesUntilPlug) {
  const std::string kScript = RaceScript("pad", R"(0 pad 0 trigger r 255
0 pad 0 stick 127 0
40 pad 0 trigger r 0
40 pad 0 stick 0 0
45 pad 0 trigger l 255
95 pad 0 trigger l 0
100 pad 0 x down
120 pad 0 x up
)");
  // The pad is pulled while the car still rolls, in a run of its own: a car
  // left standing on the track brings out the yellow. Plugged back, the
  // pause menu's B resumes.
  const std::string kUnplug = RaceScript("pad", R"(0 pad 0 trigger r 255
30 pad 0 trigger r 0
40 unplug 0
100 plug 0 pad
140 pad 0 b down
142 pad 0 b up
)");
  std::vector<Sample> s;
  int rc = -1;
  const std::string log = RunScript(kUnplug, kGo + 170, &s, &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"27 \"RacePreGreen\" -> 28 \"Race\"",
                              "input: popup \"The Controller in Controller Socket 1 has been disconnected. Please "
                              "reconnect to continue.\"",
                              "28 \"Race\" -> 46 \"Pause\"", "-> 12 \"Interface Pause\"", "input: popup hidden",
                              "48 \"Resume\" -> 28 \"Race\""},
                             &missing))
      << missing << "\n"
      << log;
  s.clear();
  const std::string driven = RunScript(kScript, kGo + 130, &s, &rc);
  ASSERT_EQ(rc, 0) << driven;
  // The race hands the player's car to player control by itself.
  const Sample* start = Before(s, kGo);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->state, 3) << "the player's car is under player control at the green flag";
  // Throttle and steering arrive in the car's control inputs while held,
  // and the car drives off.
  const Sample* held = Before(s, kGo + 40);
  ASSERT_NE(held, nullptr);
  EXPECT_FLOAT_EQ(held->input.fThrottle, 1.0f);
  EXPECT_FLOAT_EQ(held->input.fSteering, 1.0f);
  EXPECT_GT(held->speed, 3.0f);
  EXPECT_GT(Distance(held->position, start->position), 1.0f) << "the car moved";
  // Released: both spring back to rest; the brake stops the car.
  const Sample* released = Before(s, kGo + 60);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->input.fThrottle, 0.0f);
  EXPECT_EQ(released->input.fSteering, 0.0f);
  const Sample* stopped = Before(s, kGo + 100);
  ASSERT_NE(stopped, nullptr);
  EXPECT_LT(std::fabs(stopped->speed), 1.0f);
  // X at a standstill selects reverse with the throttle open.
  const Sample* reverse = Before(s, kGo + 120);
  ASSERT_NE(reverse, nullptr);
  EXPECT_EQ(reverse->input.iGear, 5);
  EXPECT_FLOAT_EQ(reverse->input.fThrottle, 1.0f);
}

TEST(InputRun, ScriptedWheelSteersAndTakesForces) {
  const std::string kScript = RaceScript("wheel", R"(0 wheel 0 turn 64
0 wheel 0 accel 176
)");
  std::vector<Sample> s;
  int rc = -1;
  const std::string log = RunScript(kScript, kGo + 60, &s, &rc, true);
  ASSERT_EQ(rc, 0) << log;
  ASSERT_FALSE(s.empty());
  EXPECT_FLOAT_EQ(s.back().input.fSteering, 1.0f);
  EXPECT_FLOAT_EQ(s.back().input.fThrottle, 1.0f);
  const Sample* before = Before(s, kGo);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->state, 3);
  EXPECT_GT(Distance(s.back().position, before->position), 1.0f) << "the wheel's pedal drives the car";
  // The wheel's effects send forces once force feedback has settled in.
  EXPECT_NE(log.find("input: wheel 0 force"), std::string::npos) << log;
}

TEST(InputRun, PluggingAPadDuringTheDemoEndsIt) {
  const char kScript[] = R"(20 popup 0
40 popup 0
60 test demo
200 plug 1 pad
)";
  int rc = -1;
  const std::string log = RunScript(kScript, 320, nullptr, &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log, {"frontend: demo race", "start group 2 \"Race_Group\" at stage 26 \"RaceIntro\"",
                                   "-> 47 \"Quit\""},
                             &missing))
      << missing << "\n"
      << log;
}

}  // namespace
