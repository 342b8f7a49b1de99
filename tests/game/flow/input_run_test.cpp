// Whole scripted runs through the controller ports: a quick race driven with
// a pad through the real input path (the race hands the player's car to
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

// Traced timings. The quick race is chosen once the front end is up (about
// retrace 108, after the loading screens) and has scanned the ports: a choice
// taken on its first frame finds no pad to give player 1. The player's car
// then comes under control a little after retrace 400; kGo is when the scripts
// take the controls, with the checks' windows after it.
constexpr u32 kGo = 430;

// Each frame: the player's car's control inputs, AI state, position and speed.
// Until the pad takes it the car is held where the grid put it: the grid's
// rolling start would still carry it when the brake and reverse checks come.
void Record(s64) {
  if (!g_samples || !cars || !cars[0].pInput || !cars[0].pPhysObj || !cars[0].pPhysics) return;
  if (VIGetRetraceCount() < kGo) CARZeroSpeed(&cars[0]);
  // The samples outlive the run's heaps.
  plat::HostAllocScope host;
  g_samples->push_back({VIGetRetraceCount(), *cars[0].pInput, RMOGetCarState(0), cars[0].pPhysObj->vPosition,
                        cars[0].pPhysics->fSpeed});
}

f32 Distance(const Vec4_t& a, const Vec4_t& b) {
  const f32 x = a.vx - b.vx, y = a.vy - b.vy, z = a.vz - b.vz;
  return std::sqrt(x * x + y * y + z * z);
}

std::string RunScript(const char* script, s64 frames, std::vector<Sample>* samples, int* rc) {
  AbsentResetAll();
  VeltraOptionsT o;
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
  const char kScript[] = R"(1 plug 0 pad
20 popup 0
40 popup 0
120 fe quickrace 18 1
430 pad 0 trigger r 255
430 pad 0 stick 127 0
470 pad 0 trigger r 0
470 pad 0 stick 0 0
475 pad 0 trigger l 255
525 pad 0 trigger l 0
530 pad 0 x down
550 pad 0 x up
)";
  // The pad is pulled while the car still rolls, in a run of its own: a car
  // left standing on the track brings out the yellow.
  const char kUnplug[] = R"(1 plug 0 pad
20 popup 0
40 popup 0
120 fe quickrace 18 1
430 pad 0 trigger r 255
460 pad 0 trigger r 0
470 unplug 0
530 plug 0 pad
570 fe resume
)";
  std::vector<Sample> s;
  int rc = -1;
  const std::string log = RunScript(kUnplug, 500, &s, &rc);
  ASSERT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"frontend: quick race 18 with 1 player(s)", "27 \"RacePreGreen\" -> 28 \"Race\"",
                              "input: popup \"The Controller in Controller Socket 1 has been disconnected. Please "
                              "reconnect to continue.\"",
                              "28 \"Race\" -> 46 \"Pause\"", "-> 12 \"Interface Pause\"", "input: popup hidden",
                              "frontend: resume", "48 \"Resume\" -> 28 \"Race\""},
                             &missing))
      << missing << "\n"
      << log;
  s.clear();
  const std::string driven = RunScript(kScript, 380, &s, &rc);
  ASSERT_EQ(rc, 0) << driven;
  // The race hands the player's car to player control by itself.
  const Sample* start = Before(s, kGo);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->state, 3) << "the player's car is under player control at the green flag";
  // Throttle and steering arrive in the car's control inputs while held,
  // and the car drives off.
  const Sample* held = Before(s, 470);
  ASSERT_NE(held, nullptr);
  EXPECT_FLOAT_EQ(held->input.fThrottle, 1.0f);
  EXPECT_FLOAT_EQ(held->input.fSteering, 1.0f);
  EXPECT_GT(held->speed, 3.0f);
  EXPECT_GT(Distance(held->position, start->position), 1.0f) << "the car moved";
  // Released: both spring back to rest; the brake stops the car.
  const Sample* released = Before(s, 490);
  ASSERT_NE(released, nullptr);
  EXPECT_EQ(released->input.fThrottle, 0.0f);
  EXPECT_EQ(released->input.fSteering, 0.0f);
  const Sample* stopped = Before(s, 530);
  ASSERT_NE(stopped, nullptr);
  EXPECT_LT(std::fabs(stopped->speed), 1.0f);
  // X at a standstill selects reverse with the throttle open.
  const Sample* reverse = Before(s, 550);
  ASSERT_NE(reverse, nullptr);
  EXPECT_EQ(reverse->input.iGear, 5);
  EXPECT_FLOAT_EQ(reverse->input.fThrottle, 1.0f);
}

TEST(InputRun, ScriptedWheelSteersAndTakesForces) {
  const char kScript[] = R"(1 plug 0 wheel
20 popup 0
40 popup 0
120 fe quickrace 18 1
430 wheel 0 turn 64
430 wheel 0 accel 176
)";
  std::vector<Sample> s;
  int rc = -1;
  const std::string log = RunScript(kScript, 350, &s, &rc);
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
