// A whole 30-lap race with one local player recorded twice: the reels
// (hashed) and the recorder's trace lines come out the same, and every key
// frame holds its car's live position and angles at its stamp. A second race
// in one process starts from what the first left in some statics, so each
// run is a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "game/ai/aicore.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/replay.h"
#include "game/world/car.h"
#include "support/engine_state.h"
#include "support/quickrace_route.h"
#include "support/replay_reels.h"
#include "support/veltra_run.h"
#include "support/long_tests.h"

namespace {

struct Outcome {
  int rc = -1;
  bool postRace = false;
  u64 hash = 0;
  u32 reels = 0;
  u32 frames = 0;       // key frames checked against the live poses
  u32 mismatches = 0;
  s32 laps = 0;  // the race's laps and the most any racer began
  s32 leaderLap = 0;
  std::string firstMismatch;
  std::vector<std::string> trace;
};

Outcome* g_out = nullptr;
bool g_checked = false;

void CheckReels(Outcome& o) {
  o.hash = ReplayReelsHash();
  o.laps = GameGetNumLaps();
  for (s32 i = 0; i < GameGetNumRacers(); ++i) o.leaderLap = std::max<s32>(o.leaderLap, RMOGetLapNum(i));
  const auto& poses = ReplayPoseLog();
  for (u32 slot = 0; slot < REPLAY_NUM_REELS; ++slot) {
    if (IsReelEmpty(s32(slot))) continue;
    ++o.reels;
    const ReplayReel reel = ReplayDecodeReel(slot);
    for (u32 s = 0; s < reel.samples; ++s) {
      const auto it = poses.find(reel.stamps[s]);
      for (u32 c = 0; c < reel.frames[s].size(); ++c) {
        const ReplayKeyFrame& k = reel.frames[s][c];
        ++o.frames;
        const bool same = it != poses.end() && c < it->second.size() &&
                          std::memcmp(k.pos, it->second[c].pos, sizeof k.pos) == 0 &&
                          std::memcmp(k.angles, it->second[c].angles, sizeof k.angles) == 0;
        if (!same && o.mismatches++ == 0) {
          char text[128];
          std::snprintf(text, sizeof text, "slot %u sample %u car %u stamp %u%s", slot, s, c, reel.stamps[s],
                        it == poses.end() ? " (no pose logged)" : "");
          o.firstMismatch = text;
        }
      }
    }
  }
  o.trace = ReplayTraceLines();
}

void Frame(s64) {
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const int stage = flowManager.GetActiveStage(FG_RACE);
  if (stage < FS_RACE_RACE) _gmData.numLaps = 30;
  // The player's car is driven by the AI, as the game does when it takes a
  // car from its player.
  if (stage == FS_RACE_RACE && gPlayerCars[0] && RMOGetCarState(gPlayerCars[0]->iCarIndex) == AI_STATE_PLAYERCONTROL)
    RLTakeControlFromPlayer(gPlayerCars[0], AI_STATE_RACE);
  if (stage == FS_RACE_POSTRACE && !g_checked) {
    g_checked = true;
    g_out->postRace = true;
    CheckReels(*g_out);
    QuitVeltra(0);
  }
}

Outcome RunHere(int race, u32 seed) {
  Outcome o;
  g_out = &o;
  g_checked = false;
  AbsentResetAll();
  ReplayTraceStart();
  ReplayPoseLogStart();
  VeltraOptionsT opt;
  opt.disc = TestDiscRoot();
  opt.virtualClock = true;
  opt.frames = 200000;
  opt.seed = seed;
  opt.frameHook = Frame;
  const std::string log = TestRunVeltra(opt, QuickRaceScriptOrDie(QuickRaceStored(race)), &o.rc);
  ReplayPoseLogStop();
  ReplayTraceStop();
  if (!o.postRace) std::fprintf(stderr, "%s\n", log.substr(log.size() > 4000 ? log.size() - 4000 : 0).c_str());
  g_out = nullptr;
  return o;
}

// One race in a child process; its outcome comes back through a file.
Outcome RunInChild(int race, u32 seed) {
  const std::string path = TestTempFolder("replayrace") + "/outcome" + std::to_string(getpid());
  std::remove(path.c_str());
  const bool ran = TestInChild([&] {
    const Outcome o = RunHere(race, seed);
    std::ofstream f(path);
    f << o.rc << ' ' << o.postRace << ' ' << o.hash << ' ' << o.reels << ' ' << o.frames << ' ' << o.mismatches
      << ' ' << o.laps << ' ' << o.leaderLap << '\n'
      << o.firstMismatch << '\n';
    for (const std::string& line : o.trace) f << line << '\n';
    return f.good();
  });
  Outcome o;
  if (!ran) return o;
  std::ifstream f(path);
  f >> o.rc >> o.postRace >> o.hash >> o.reels >> o.frames >> o.mismatches >> o.laps >> o.leaderLap;
  std::string line;
  std::getline(f, line);
  std::getline(f, o.firstMismatch);
  while (std::getline(f, line)) o.trace.push_back(line);
  std::remove(path.c_str());
  return o;
}

TEST(ReplayRace, ThirtyLapsRecordTheSameReelsTwice) {
  VELTRA_LONG_TEST();
  const int race = 3;  // the short oval
  const u32 seed = 11;
  const Outcome a = RunInChild(race, seed);
  ASSERT_EQ(a.rc, 0);
  ASSERT_TRUE(a.postRace);
  EXPECT_EQ(a.laps, 30);
  EXPECT_GE(a.leaderLap, 30);
  EXPECT_GE(a.reels, 2u);
  EXPECT_GT(a.frames, 0u);
  EXPECT_EQ(a.mismatches, 0u) << a.firstMismatch;
  int opened = 0, stored = 0;
  for (const std::string& l : a.trace) {
    opened += l.rfind("open reel", 0) == 0;
    stored += l.rfind("store reel", 0) == 0;
  }
  EXPECT_GE(opened, 2);
  EXPECT_GE(stored, 1);
  const Outcome b = RunInChild(race, seed);
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(a.hash, b.hash);
  EXPECT_EQ(a.trace, b.trace);
  std::printf("reels %u, key frames %u, trace lines %zu (opened %d, stored %d), reel hash %016" PRIx64 "\n", a.reels,
              a.frames, a.trace.size(), opened, stored, a.hash);
}

}  // namespace
