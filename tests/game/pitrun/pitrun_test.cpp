// A player's own pit stop in a whole run (tours/pitstop): a one-player
// quick race on the short oval reached through the menus, the computer at
// the wheel, in for four tires and fuel on lap 2. The player's crew serves
// it: the waiting sequence, the crew sequence for four tires and a can of
// fuel, the states of an animated stop, the release; the crew's and tools'
// sounds start at the crew's places in the stall, in the order the
// sequence fires them. The trace and the sounds repeat over runs and
// builds; the crew wears its team's uniform. The long test runs the race to its results twice and once with
// every frame drawn and the track's intro shown: the same results, the
// same trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "game/audio/nsndcontacts.h"
#include "game/render/anms.h"
#include "game/render/pitcrew_local.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/veltra_run.h"

extern NSndPit_t _nsndPit;

namespace {

// The stop is over by frame 7,900 of the tour.
constexpr s64 kStopFrames = 8600;

struct SoundT {
  s64 frame;
  s32 kind;
  Vec3_t at;
  f32 fromStall;  // feet from the stall's first point
};
SoundT g_sounds[256];
u32 g_crewTexture = 0;  // the crew's uniform at the stop
size_t g_numSounds = 0;
s32 g_prev[NSND_PIT_KINDS][2];

void WatchSounds(s64 frame) {
  if (PAAnms.pCar) g_crewTexture = PitCrew_uTexResID;
  for (s32 k = 0; k < NSND_PIT_KINDS; ++k)
    for (s32 i = 0; i < 2; ++i) {
      const NSndPitInstanceT& n = _nsndPit.kinds[k].instances[i];
      const bool started = n.state != NSND_PIT_FREE && g_prev[k][i] == NSND_PIT_FREE;
      g_prev[k][i] = n.state;
      // Positional sounds only: the pit-lane loop plays at the listener.
      if (!started || !n.positional || g_numSounds >= std::size(g_sounds)) continue;
      const f32 dx = n.position.vx - PAAnms.Pos.vx, dy = n.position.vy - PAAnms.Pos.vy;
      g_sounds[g_numSounds++] = {frame, k, n.position, std::sqrt(dx * dx + dy * dy)};
    }
}

std::string Tour() {
  std::ifstream s(std::string(VELTRA_SOURCE_DIR) + "/tours/pitstop");
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

// The lines of the stop: the script's and the pit actions' trace.
std::string PitTrace(const std::string& log) {
  std::istringstream in(log);
  std::string out, line;
  while (std::getline(in, line))
    if (line.rfind("pit script:", 0) == 0 || line.rfind("pit actions:", 0) == 0) out += line + "\n";
  return out;
}

struct RunT {
  int rc = -1;
  std::string log;
  std::vector<SoundT> sounds;
  std::string results;
  u32 crewTexture = 0;
};

RunT RunTour(s64 frames, const std::string& extra, const std::string& dump, const std::string& results) {
  RunT r;
  AbsentResetAll();
  g_numSounds = 0;
  g_crewTexture = 0;
  for (auto& k : g_prev)
    for (s32& s : k) s = NSND_PIT_FREE;
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  o.frameHook = WatchSounds;
  o.results = results;
  if (!dump.empty()) {
    std::filesystem::remove_all(dump);
    std::filesystem::create_directories(dump);
    o.video.dumpDir = dump;
  }
  r.log = TestRunVeltra(o, Tour() + extra, &r.rc);
  r.sounds.assign(g_sounds, g_sounds + g_numSounds);
  r.crewTexture = g_crewTexture;
  if (!results.empty()) {
    std::ifstream f(results);
    r.results.assign((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  if (!dump.empty()) std::filesystem::remove_all(dump);
  return r;
}

// The stop's trace as the crew plays it: waiting at the stall, the crew
// sequence for four tires and fuel loading (1), playing (2), the stall
// reached (4), playing again, released (5), done (6), and over.
const char* const kTraceStates[] = {
    "pit script: player 0 pits on lap 2 for four tires and 5.5 gallons",
    "pit actions: sequence 0 state 2",
    "pit actions: sequence 108 state 1",
    "pit actions: sequence 108 state 2",
    "pit actions: sequence 108 state 4",
    "pit actions: sequence 108 state 2",
    "pit actions: sequence 108 state 5",
    "pit actions: sequence 108 state 6",
    "pit actions: the stop is over",
    "pit script: player 0's stop is over",
};

const char kTrace[] =
    "pit script: player 0 pits on lap 2 for four tires and 5.5 gallons\n"
    "pit actions: sequence 0 state 2 at 65.251 s\n"
    "pit actions: sequence 108 state 1 at 83.884 s\n"
    "pit actions: sequence 108 state 2 at 83.984 s\n"
    "pit actions: sequence 108 state 4 at 84.301 s\n"
    "pit actions: sequence 108 state 2 at 88.401 s\n"
    "pit actions: sequence 108 state 5 at 106.667 s\n"
    "pit actions: sequence 108 state 6 at 107.667 s\n"
    "pit actions: the stop is over at 112.634 s\n"
    "pit script: player 0's stop is over\n";

// The pit sounds' kinds as they start during the stop.
const char kSoundOrder[] = "0 2 8 4 5 6 10 7 9 4 5 6 7 ";

TEST(PitRun, APlayersScriptedStopIsActedOutByItsCrewWithItsSoundsAtTheStall) {
  const RunT run = RunTour(kStopFrames, "", "", "");
  ASSERT_EQ(run.rc, 0) << run.log;
  const std::string trace = PitTrace(run.log);
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(trace,
                             {kTraceStates[0], kTraceStates[1], kTraceStates[2], kTraceStates[3], kTraceStates[4],
                              kTraceStates[5], kTraceStates[6], kTraceStates[7], kTraceStates[8], kTraceStates[9]},
                             &missing))
      << missing << "\n" << trace;
  EXPECT_EQ(run.log.find("abandoned"), std::string::npos) << trace;
  // The whole trace, the same in release and sanitizer builds.
  EXPECT_EQ(trace, kTrace);
  // The release of the crew at the middle crew speed lies some 16-17 s
  // after the crew sequence starts playing (the timed model's 16.7 s).
  auto at = [&](const char* what) {
    const size_t p = trace.find(what);
    return p == std::string::npos ? -1.0 : std::atof(trace.c_str() + trace.find(" at ", p) + 4);
  };
  const double played = at("sequence 108 state 2"), released = at("sequence 108 state 5");
  EXPECT_GT(released - played, 12.0) << trace;
  EXPECT_LT(released - played, 25.0) << trace;
  // The crew's and tools' sounds: each at a crew member's or a tool's place
  // in the stall (the stall is some 20 ft long), not all at one place, in
  // the order the sequence fires them.
  ASSERT_GE(run.sounds.size(), 4u) << trace;
  std::string kinds;
  for (const SoundT& s : run.sounds) {
    SCOPED_TRACE(testing::Message() << "kind " << s.kind << " at frame " << s.frame);
    EXPECT_LT(s.fromStall, 30.0f);
    kinds += std::to_string(s.kind) + " ";
  }
  bool placesDiffer = false;
  for (const SoundT& s : run.sounds)
    placesDiffer |= s.at.vx != run.sounds[0].at.vx || s.at.vy != run.sounds[0].at.vy;
  EXPECT_TRUE(placesDiffer) << "every sound at one place";
  EXPECT_EQ(kinds, kSoundOrder);
  // The player's car belongs to sample team 1: its crew wears uniform 791.
  EXPECT_EQ(run.crewTexture, 791u);
}

TEST(PitRun, TheRaceAndItsStopRepeatOverRunsAndWithPicturesAndTheIntroDrawn) {
  VELTRA_LONG_TEST();  // three whole races, one drawn: many minutes under the sanitizers
  const std::string dir = TestTempFolder("pitrun");
  const std::string exit = "14000 test exit\n";
  const RunT a = RunTour(15000, exit, "", dir + "/a.json");
  const RunT b = RunTour(15000, exit, "", dir + "/b.json");
  const RunT drawn = RunTour(15000, exit, dir + "/frames", dir + "/drawn.json");
  for (const RunT* r : {&a, &b, &drawn}) {
    ASSERT_EQ(r->rc, 0) << r->log;
    ASSERT_FALSE(r->results.empty()) << r->log;
  }
  // Drawn or not, the intro plays whole.
  for (const RunT* r : {&a, &drawn})
    EXPECT_NE(r->log.find("pre-race: the intro plays sequence 256"), std::string::npos) << r->log;
  EXPECT_EQ(a.results, b.results);
  EXPECT_EQ(a.results, drawn.results);
  EXPECT_EQ(PitTrace(a.log), PitTrace(b.log));
  EXPECT_EQ(PitTrace(a.log), PitTrace(drawn.log));
  ASSERT_EQ(a.sounds.size(), drawn.sounds.size());
  for (size_t i = 0; i < a.sounds.size(); ++i) EXPECT_EQ(a.sounds[i].kind, drawn.sounds[i].kind);
}

}  // namespace
