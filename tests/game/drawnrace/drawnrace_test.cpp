// What is drawn never moves the race: a short quick race on the night oval,
// set up on the screens by pad,
// (lamp glows, crowd flashes, the sun's and lights' glows, car particles)
// run without pictures, with every frame drawn and dumped, and with the
// player switching cameras, gives the same cars on every frame and the same
// race log. Drawing has its own random stream and its own pools; if a
// picture, a flash or a camera drew the race's numbers, the cars would part.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/physobj.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"

namespace {

// Race 3 (the night oval), one lap, the player's car driven by the computer,
// stopped a few seconds after the green flag (the pre-green begins near
// frame 1,170, the green near 1,320; the weekend hub's Start Race is at
// retrace 1,340).
constexpr s64 kFrames = 1500;
std::string Race() { return QuickRaceNightRoute("test laps 1\ntest drive ai\nintro off").Text(); }

// One digest a frame of every car's place, speed and damage. Kept in a
// fixed array: inside a run, allocations come from the game's own heaps.
u64 g_digests[kFrames + 8];
size_t g_numDigests = 0;

void Mix(u64* h, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  for (size_t i = 0; i < n; ++i) *h = (*h ^ b[i]) * 0x100000001b3ull;
}

void DigestCars(s64 frame) {
  u64 h = 0xcbf29ce484222325ull;
  Mix(&h, &frame, sizeof frame);
  if (cars && _CarInit)
    for (s32 i = 0; i < CAR_MAX; ++i) {
      const Car_t& c = cars[i];
      if (c.pPhysObj) {
        Mix(&h, &c.pPhysObj->vPosition, sizeof(Vec4_t));
        Mix(&h, &c.pPhysObj->vVelocity, sizeof(Vec4_t));
      }
      if (c.pDamage) Mix(&h, c.pDamage, sizeof(CarDamage_t));
    }
  if (g_numDigests < std::size(g_digests)) g_digests[g_numDigests++] = h;
}

struct RunT {
  int rc = -1;
  std::string log;
  std::vector<u64> digests;
};

RunT RunRace(const std::string& extraScript, const std::string& dump) {
  RunT r;
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = kFrames;
  o.frameHook = DigestCars;
  if (!dump.empty()) {
    std::filesystem::remove_all(dump);
    std::filesystem::create_directories(dump);
    o.video.dumpDir = dump;
  }
  g_numDigests = 0;
  AbsentResetAll();
  r.log = TestRunVeltra(o, Race() + extraScript, &r.rc);
  r.digests.assign(g_digests, g_digests + g_numDigests);
  if (!dump.empty()) std::filesystem::remove_all(dump);
  return r;
}

// The log without what only pictures and cameras write.
std::string RaceLines(const std::string& log) {
  std::istringstream in(log);
  std::string out, line;
  while (std::getline(in, line))
    if (line.find("camera:") == std::string::npos && line.find("dump") == std::string::npos) out += line + "\n";
  return out;
}

void ExpectSameRace(const RunT& a, const RunT& b) {
  ASSERT_EQ(a.rc, 0) << a.log;
  ASSERT_EQ(b.rc, 0) << b.log;
  ASSERT_EQ(a.digests.size(), b.digests.size());
  for (size_t f = 0; f < a.digests.size(); ++f) ASSERT_EQ(a.digests[f], b.digests[f]) << "the cars part at frame " << f;
  EXPECT_EQ(RaceLines(a.log), RaceLines(b.log));
}

TEST(DrawnRace, PicturesAndCamerasLeaveTheRaceAsItWas) {
  VELTRA_LONG_TEST();  // every frame drawn and written: minutes under the sanitizers
  const std::string dir = TestTempFolder("drawnrace");
  // The camera button, pressed through the pre-green laps and after the green.
  std::string cameras;
  for (int f = 1500; f < 1950; f += 30)
    cameras += std::to_string(f) + " pad 0 y down\n" + std::to_string(f + 2) + " pad 0 y up\n";
  const RunT plain = RunRace("", "");
  ASSERT_EQ(plain.rc, 0) << plain.log;
  ASSERT_NE(plain.log.find("-> 28 \"Race\""), std::string::npos) << "the race reaches the green flag\n" << plain.log;
  {
    SCOPED_TRACE("drawn");
    ExpectSameRace(plain, RunRace("", dir + "/drawn"));
  }
  {
    SCOPED_TRACE("cameras switched, drawn");
    ExpectSameRace(plain, RunRace(cameras, dir + "/cameras"));
  }
}

}  // namespace
