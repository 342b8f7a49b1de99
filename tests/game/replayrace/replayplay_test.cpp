// A whole race with one local player, its cautions' wreck replays and then
// the highlights, run twice: playback's per-frame trace comes out the same,
// every car stands on its key frame (and within a hair of its live pose)
// whenever the clock meets a stamp, and after each wreck replay the race is
// as it was before it (random streams, monitor records and AI data
// included). A third run skips every wreck replay at once, as the player
// may, and its replays too leave the race as they found it. Each run is a
// child process, and the runs go side by side.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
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
#include "game/world/bodydamage.h"
#include "game/race/pitmanager.h"
#include "game/race/raceevents_local.h"
#include "game/race/racelogic.h"
#include "game/race/racemon_local.h"
#include "game/race/racemonitor.h"
#include "game/race/quickcaution_local.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/replay/hlr.h"
#include "platform/hostalloc.h"
#include "game/replay/hlr_local.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/caranim.h"
#include "Source/Common/maths/maths.h"
#include "support/engine_state.h"
#include "support/quickrace_route.h"
#include "support/replay_reels.h"
#include "support/veltra_run.h"

namespace {

struct Outcome {
  int rc = -1;
  bool menu = false;
  u32 wreckFrames = 0;
  u32 highlightFrames = 0;
  u32 wreckReplays = 0;
  u32 restoreChecks = 0;
  u32 restoreMismatches = 0;
  u32 keyChecks = 0;
  u32 keyMismatches = 0;
  std::string firstProblem;
  std::vector<std::string> trace;
  // One line per race frame outside the replays: hashes of the random
  // streams and flag, then of every car's pose, lap state, AI state, damage
  // and tyres.
  std::vector<std::string> raceFrames;
};

struct RunConfig {
  int race = 3;  // the short oval
  u32 seed = 11;
  s16 laps = 30;
  bool skipWrecks = false;  // the player skips each wreck replay at its first frame
  s64 highlightFrames = 1500;  // watched before the player quits them
  // A provoked incident: this car's first tyre blows a fifth of the way
  // round this lap under green (none with -1), as a cut tyre does.
  s32 blowCar = -1;
  s16 blowLap = 2;
  s32 cautionLaps = -1;  // laps behind the pace car; -1: the race table's
};
RunConfig g_cfg;
bool g_blown = false;

Outcome* g_out = nullptr;

// What the wreck replay must leave as it found it. Taken every race frame,
// so nothing here allocates once the buffers have grown.
struct RaceState {
  enum What { kDamage, kBodyDamage, kTyres, kLap, kAIState, kMonitor, kAIData };
  enum RaceWhat { kStreams, kFlag, kCautions, kCarBase = 100 };
  std::vector<u8> bytes;
  std::vector<std::pair<size_t, s32>> labels;  // where each value starts: kCarBase + car * 8 + What, or RaceWhat
  void Take() {
    bytes.clear();
    labels.clear();
    s32 what = 0;
    const auto add = [&](const void* p, size_t n) {
      labels.emplace_back(bytes.size(), what);
      const u8* b = static_cast<const u8*>(p);
      bytes.insert(bytes.end(), b, b + n);
    };
    for (s32 c = 0; c < GameGetNumRacers(); ++c) {
      const Car_t* car = CarGetByIndex(c);
      if (!car) continue;
      what = kCarBase + 8 * c + kDamage;
      if (car->pDamage) add(car->pDamage, sizeof(CarDamage_t));
      what = kCarBase + 8 * c + kBodyDamage;
      if (car->pBodyDamage) add(car->pBodyDamage, sizeof(CarBodyDamage_t));
      what = kCarBase + 8 * c + kTyres;
      for (s32 t = 0; car->pTires && t < 4; ++t) {
        add(&car->pTires[t].fCondition, sizeof(f32));
        add(&car->pTires[t].fWearRate, sizeof(f32));
      }
      what = kCarBase + 8 * c + kLap;
      const s16 lap = RMOGetLapNum(c);
      const s32 pos = RMOGetRacePosition(c);
      const f32 last = RMOGetPrevLapTime(c), cur = RMOGetLapTime(c);
      add(&lap, sizeof lap);
      add(&pos, sizeof pos);
      add(&last, sizeof last);
      add(&cur, sizeof cur);
      const u8 out = AICarIsOutOfRace(c);
      add(&out, 1);
      // A player's car is handed to the replay's post-race state; the pit
      // phase that follows sets every car's state again.
      what = kCarBase + 8 * c + kAIState;
      const s32 st = car->cPlayerIndex == CAR_PLAYER_AI ? RMOGetCarState(c) : 0;
      add(&st, sizeof st);
      if (car->cPlayerIndex == CAR_PLAYER_AI)
        if (const AICarData_t* d = AICarGetData(car)) {
          what = kCarBase + 8 * c + kAIData;
          add(d, sizeof *d);
          add(&car->ai, sizeof car->ai);
        }
      // The race monitor's record of the car but its AI state (above).
      what = kCarBase + 8 * c + kMonitor;
      add(reinterpret_cast<const u8*>(&_RMO_pCars[c]) + sizeof(s32), sizeof(RMOCar_t) - sizeof(s32));
      // All but the under-caution mark, which the caution sets on every car
      // as the replay stage begins.
      add(&_RMO_CarHist[c], offsetof(RMOCarHist_t, wasUnderCaution));
      add(&_RMO_CarHistDb[c], sizeof _RMO_CarHistDb[c]);
    }
    what = kStreams;
    if (ThisRandomStream) add(ThisRandomStream, sizeof(MathRandFastLinear_t));
    add(CarAnimRandomStream(), sizeof(MathRandFastLinear_t));
    what = kFlag;
    const s32 flag = RSGetRaceFlag();
    add(&flag, sizeof flag);
    add(&eRLYellowFlags, sizeof eRLYellowFlags);
    add(eRLYellowFlag, sizeof eRLYellowFlag);
    what = kCautions;
    add(&_QC_Data, sizeof _QC_Data);
  }
  static std::string Name(s32 what) {
    static const char* const kCar[] = {"damage", "body damage", "tyres", "lap, place, lap times, out",
                                       "AI state", "race monitor record", "AI data"};
    static const char* const kRace[] = {"random streams", "flag and yellow records", "quick cautions"};
    if (what >= kCarBase) return "car " + std::to_string((what - kCarBase) / 8) + " " + kCar[(what - kCarBase) % 8];
    return kRace[what];
  }
  // The parts that differ (at most eight), or "none".
  std::string FirstDifference(const RaceState& o) const {
    if (bytes.size() != o.bytes.size() || labels != o.labels) return "layout";
    std::string out;
    int parts = 0;
    for (size_t k = 0; k < labels.size() && parts < 8; ++k) {
      const size_t from = labels[k].first, to = k + 1 < labels.size() ? labels[k + 1].first : bytes.size();
      if (std::memcmp(bytes.data() + from, o.bytes.data() + from, to - from) == 0) continue;
      size_t at = from;
      while (bytes[at] == o.bytes[at]) ++at;
      out += (out.empty() ? "" : ", ") + Name(labels[k].second) + " +" + std::to_string(at - from);
      ++parts;
    }
    return out.empty() ? "none" : out;
  }
};
RaceState g_before;
bool g_inWreck = false;
bool g_compared = false;
s64 g_replayFrames = 0;

void Problem(const std::string& what) {
  plat::HostAllocScope host;  // a long run would fill the game heap
  if (g_out->firstProblem.empty()) g_out->firstProblem = what;
}

s32 AngleDiff(s32 a, s32 b) {
  s32 d = (a - b) & 0xFFFFFF;
  if (d > 0x800000) d -= 0x1000000;
  return d < 0 ? -d : d;
}

void Trace(const char* line) {
  plat::HostAllocScope host;
  g_out->trace.push_back(line);
  const s32 stage = RSGetRaceStage();
  if (stage == RS_STAGE_QC_WRECKREPLAY) ++g_out->wreckFrames;
  if (stage == RS_STAGE_REPLAY) ++g_out->highlightFrames;
  // When the clock meets a stamp every car stands on that key frame.
  if (HlrChunkIndex < 0 || !posHLRTicks) return;
  const u32 stamp = posHLRTicks[_HlrPrevTicks];
  if (_uRaceTicks != stamp) return;
  const u32 slot = HlrEntrySlot(HlrChunkIndex);
  const auto& poses = ReplayPoseLog();
  const auto live = poses.find(stamp);
  for (s32 c = 0; c < _HlrNumCars; ++c) {
    const Car_t* car = CarGetByIndex(c);
    if (!car || !car->pPhysObj) continue;
    const KeyFrameDataT& n = posHighlight[slot][_HlrNextPkt + u32(c)];
    const Vec3_t* stall = PitManagerGetStallPosition(car);
    const Vec3_t np{n.afPos[0], n.afPos[1], n.afPos[2]};
    if (stall && Vec3Equal(&np, stall, 0.01f)) continue;  // parked: snaps to the next
    const KeyFrameDataT& k = posHighlight[slot][_HlrPrevPkt + u32(c)];
    const Vec4_t& p = car->pPhysObj->vPosition;
    ++g_out->keyChecks;
    bool ok = p.vx == k.afPos[0] && p.vy == k.afPos[1] && p.vz == k.afPos[2];
    if (live != poses.end() && u32(c) < live->second.size()) {
      const ReplayPose& lp = live->second[c];
      ok = ok && std::abs(p.vx - lp.pos[0]) <= 0.001f && std::abs(p.vy - lp.pos[1]) <= 0.001f &&
           std::abs(p.vz - lp.pos[2]) <= 0.001f;
      const Orient3_t& a = car->pPhysObj->oAngles;
      ok = ok && AngleDiff(a.vx, lp.angles[0]) <= 2 && AngleDiff(a.vy, lp.angles[1]) <= 2 &&
           AngleDiff(a.vz, lp.angles[2]) <= 2;
    }
    if (!ok && g_out->keyMismatches++ == 0) {
      char text[160];
      std::snprintf(text, sizeof text, "car %d at stamp %u in slot %u: %.4f %.4f %.4f vs %.4f %.4f %.4f", int(c),
                    stamp, slot, double(p.vx), double(p.vy), double(p.vz), double(k.afPos[0]),
                    double(k.afPos[1]), double(k.afPos[2]));
      Problem(text);
    }
  }
}

u64 Fnv(u64 h, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

void RecordRaceFrame(int stage) {
  constexpr u64 kStart = 1469598103934665603ull;
  u64 streams = kStart, pose = kStart, lap = kStart, times = kStart, place = kStart, ai = kStart, damage = kStart,
      tyres = kStart;
  if (ThisRandomStream) streams = Fnv(streams, ThisRandomStream, sizeof(MathRandFastLinear_t));
  streams = Fnv(streams, CarAnimRandomStream(), sizeof(MathRandFastLinear_t));
  const s32 flag = RSGetRaceFlag();
  streams = Fnv(streams, &flag, sizeof flag);
  streams = Fnv(streams, &stage, sizeof stage);
  for (s32 c = 0; c < CAR_MAX; ++c) {
    const Car_t* car = CarGetByIndex(c);
    if (!car) continue;
    if (const PhysObj_t* b = car->pPhysObj) {
      pose = Fnv(pose, &b->vPosition, sizeof b->vPosition);
      pose = Fnv(pose, &b->oAngles, sizeof b->oAngles);
      pose = Fnv(pose, &b->vVelocity, sizeof b->vVelocity);
    }
    if (c < GameGetNumRacers()) {
      const s16 l = RMOGetLapNum(c);
      const f32 pct = RMOGetLapPctComplete(c), cur = RMOGetLapTime(c);
      const s32 pos = RMOGetRacePosition(c);
      lap = Fnv(lap, &l, sizeof l);
      lap = Fnv(lap, &pct, sizeof pct);
      times = Fnv(times, &cur, sizeof cur);
      place = Fnv(place, &pos, sizeof pos);
    }
    const s32 st = RMOGetCarState(c);
    ai = Fnv(ai, &st, sizeof st);
    if (car->pDamage) damage = Fnv(damage, car->pDamage, sizeof(CarDamage_t));
    for (s32 t = 0; car->pTires && t < 4; ++t) {
      tyres = Fnv(tyres, &car->pTires[t].fCondition, sizeof(f32));
      tyres = Fnv(tyres, &car->pTires[t].fWearRate, sizeof(f32));
    }
  }
  char text[224];
  std::snprintf(text, sizeof text,
                "streams %016" PRIx64 " pose %016" PRIx64 " lap %016" PRIx64 " times %016" PRIx64 " place %016" PRIx64
                " ai %016" PRIx64 " damage %016" PRIx64 " tyres %016" PRIx64,
                streams, pose, lap, times, place, ai, damage, tyres);
  plat::HostAllocScope host;
  g_out->raceFrames.push_back(text);
}

void Frame(s64) {
  if (!flowManager.IsGroupStarted(FG_RACE)) return;
  const int stage = flowManager.GetActiveStage(FG_RACE);
  if (stage < FS_RACE_RACE) _gmData.numLaps = g_cfg.laps;
  if (stage == FS_RACE_RACE && gPlayerCars[0] && RMOGetCarState(gPlayerCars[0]->iCarIndex) == AI_STATE_PLAYERCONTROL)
    RLTakeControlFromPlayer(gPlayerCars[0], AI_STATE_RACE);
  if (stage == FS_RACE_RACE && g_cfg.blowCar >= 0 && !g_blown && RSGetRaceFlag() == RS_FLAG_GREEN &&
      RMOGetLapNum(g_cfg.blowCar) >= g_cfg.blowLap && RMOGetLapPctComplete(g_cfg.blowCar) >= 0.2f &&
      RMOGetCarState(g_cfg.blowCar) == AI_STATE_RACE) {
    BDBlowTire(CarGetByIndex(g_cfg.blowCar), DZ_TIRE0);
    g_blown = true;
  }
  if (stage == FS_RACE_QC_WRECKREPLAY) {
    if (!g_inWreck) {
      g_inWreck = true;
      g_compared = false;
      ++g_out->wreckReplays;
      if (g_cfg.skipWrecks) WreckReplayQuit();
    }
    // Ended: the quick cautions have queued their next stage.
    if (!g_compared && flowManager.GetQueuedTransition(FG_RACE) != -1) {
      g_compared = true;
      RaceState after;
      after.Take();
      ++g_out->restoreChecks;
      if (after.bytes != g_before.bytes) {
        ++g_out->restoreMismatches;
        Problem("race state changed by the wreck replay " + std::to_string(g_out->wreckReplays) + ": " +
                g_before.FirstDifference(after));
      }
    }
  } else {
    g_inWreck = false;
    if (stage >= FS_RACE_RACE && stage != FS_RACE_REPLAY) g_before.Take();
    if (stage >= FS_RACE_RACE && stage <= FS_RACE_QC_FINISH) RecordRaceFrame(stage);
  }
  // The player quits the highlights (again while the change waits).
  if (stage == FS_RACE_REPLAY && ++g_replayFrames >= g_cfg.highlightFrames && flowManager.GetNumQueuedTransitions() == 0)
    HlrGameFlowQuit();
  if (stage == FS_RACE_POSTRACEMENU && !g_out->menu) {
    g_out->menu = true;
    QuitVeltra(0);
  }
}

Outcome RunHere(const RunConfig& cfg) {
  Outcome o;
  g_cfg = cfg;
  g_out = &o;
  g_inWreck = false;
  g_blown = false;
  g_replayFrames = 0;
  AbsentResetAll();
  ReplayPoseLogStart();
  HlrSetTraceFunc(Trace);
  VeltraOptionsT opt;
  opt.disc = TestDiscRoot();
  opt.virtualClock = true;
  opt.frames = 200000;
  opt.seed = cfg.seed;
  opt.frameHook = Frame;
  QCSetCautionLapsOverride(cfg.cautionLaps);
  const std::string log = TestRunVeltra(opt, QuickRaceScriptOrDie(QuickRaceStored(cfg.race)), &o.rc);
  QCSetCautionLapsOverride(-1);
  HlrSetTraceFunc(nullptr);
  ReplayPoseLogStop();
  if (!o.menu) std::fprintf(stderr, "%s\n", log.substr(log.size() > 4000 ? log.size() - 4000 : 0).c_str());
  g_out = nullptr;
  return o;
}

// A run in a child process of its own; the runs go side by side.
struct Child {
  pid_t pid = -1;
  std::string path;
};

Child StartChild(const RunConfig& cfg, int which) {
  Child ch;
  ch.path = TestTempFolder("replayplay") + "/outcome" + std::to_string(getpid()) + "_" + std::to_string(which);
  std::remove(ch.path.c_str());
  std::fflush(nullptr);
  ch.pid = fork();
  if (ch.pid == 0) {
    const std::string& path = ch.path;
    const Outcome o = RunHere(cfg);
    std::ofstream f(path);
    f << o.rc << ' ' << o.menu << ' ' << o.wreckFrames << ' ' << o.highlightFrames << ' ' << o.wreckReplays << ' '
      << o.restoreChecks << ' ' << o.restoreMismatches << ' ' << o.keyChecks << ' ' << o.keyMismatches << '\n'
      << o.firstProblem << '\n';
    f << o.trace.size() << '\n';
    for (const std::string& line : o.trace) f << line << '\n';
    for (const std::string& line : o.raceFrames) f << line << '\n';
    f.close();
    _exit(0);
  }
  return ch;
}

Outcome FinishChild(const Child& ch) {
  Outcome o;
  int status = -1;
  if (ch.pid < 0 || waitpid(ch.pid, &status, 0) != ch.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return o;
  const std::string& path = ch.path;
  std::ifstream f(path);
  f >> o.rc >> o.menu >> o.wreckFrames >> o.highlightFrames >> o.wreckReplays >> o.restoreChecks >>
      o.restoreMismatches >> o.keyChecks >> o.keyMismatches;
  std::string line;
  std::getline(f, line);
  std::getline(f, o.firstProblem);
  size_t traceLines = 0;
  f >> traceLines;
  std::getline(f, line);
  for (size_t i = 0; i < traceLines && std::getline(f, line); ++i) o.trace.push_back(line);
  while (std::getline(f, line)) o.raceFrames.push_back(line);
  std::remove(path.c_str());
  return o;
}

// The first frame where two runs' race frames differ, and the first frame of
// each part that differs; "none" when they are the same.
std::string FirstRaceDifference(const Outcome& a, const Outcome& b, bool detail = true) {
  std::string first, parts;
  std::set<std::string> seen;
  for (size_t i = 0; i < a.raceFrames.size() && i < b.raceFrames.size(); ++i) {
    if (a.raceFrames[i] == b.raceFrames[i]) continue;
    if (first.empty()) first = "race frame " + std::to_string(i) + ": " + a.raceFrames[i] + " vs " + b.raceFrames[i];
    std::istringstream x(a.raceFrames[i]), y(b.raceFrames[i]);
    std::string nx, vx, ny, vy;
    while (x >> nx >> vx && y >> ny >> vy)
      if (vx != vy && seen.insert(nx).second) parts += " " + nx + " from frame " + std::to_string(i) + ";";
  }
  if (first.empty()) return a.raceFrames.size() == b.raceFrames.size() ? "none" : "frame counts";
  return detail ? first + "; parts:" + parts : "parts:" + parts;
}

void CheckRuns(const RunConfig& cfg) {
  RunConfig skip = cfg;
  skip.skipWrecks = true;
  const Child ca = StartChild(cfg, 0), cb = StartChild(cfg, 1), cc = StartChild(skip, 2);
  const Outcome a = FinishChild(ca);
  const Outcome b = FinishChild(cb);
  const Outcome c = FinishChild(cc);
  ASSERT_EQ(a.rc, 0);
  ASSERT_TRUE(a.menu);
  EXPECT_GE(a.wreckReplays, 1u);
  EXPECT_GT(a.wreckFrames, 0u);
  EXPECT_GT(a.highlightFrames, 0u);
  EXPECT_EQ(a.restoreChecks, a.wreckReplays);
  EXPECT_EQ(a.restoreMismatches, 0u) << a.firstProblem;
  EXPECT_GT(a.keyChecks, 0u);
  EXPECT_EQ(a.keyMismatches, 0u) << a.firstProblem;
  ASSERT_EQ(b.rc, 0);
  EXPECT_EQ(a.trace.size(), b.trace.size());
  EXPECT_TRUE(a.trace == b.trace);
  EXPECT_TRUE(a.raceFrames == b.raceFrames) << FirstRaceDifference(a, b);
  // Skipped at once, the wreck replays leave the race where watching them does.
  ASSERT_EQ(c.rc, 0);
  ASSERT_TRUE(c.menu);
  // Only the first replay is sure to come: after it the two races part (see
  // below) and may see other wrecks.
  EXPECT_GT(c.wreckReplays, 0u);
  EXPECT_EQ(c.restoreMismatches, 0u) << c.firstProblem;
  EXPECT_GT(a.raceFrames.size(), 0u);
  // The game clock runs on through a wreck replay (lap times and timers see
  // its length, and the ticks fall in other frames), so the race goes on
  // from the same state but not in step with the skipped run.
  std::printf("watched and skipped wreck replays: %s\n", FirstRaceDifference(a, c, false).c_str());
  // VELTRA_REPLAYPLAY_TRACE=FILE keeps the trace and race frames, to set a
  // release build's run beside a sanitizer build's.
  if (const char* path = std::getenv("VELTRA_REPLAYPLAY_TRACE")) {
    std::ofstream f(path);
    for (const std::string& line : a.trace) f << line << '\n';
    for (const std::string& line : a.raceFrames) f << line << '\n';
  }
  std::printf("wreck replays %u (%u frames), highlight frames %u, key-frame checks %u, trace lines %zu, race frames %zu\n",
              a.wreckReplays, a.wreckFrames, a.highlightFrames, a.keyChecks, a.trace.size(), a.raceFrames.size());
}

RunConfig ConfigFromEnv(RunConfig cfg) {
  if (const char* s = std::getenv("VELTRA_REPLAYPLAY_SEED")) cfg.seed = u32(std::atoi(s));
  if (const char* s = std::getenv("VELTRA_REPLAYPLAY_LAPS")) cfg.laps = s16(std::atoi(s));
  if (const char* s = std::getenv("VELTRA_REPLAYPLAY_RACE")) cfg.race = std::atoi(s);
  return cfg;
}

// Four laps on the short oval with an incident of its own: the cleaner racing
// of the sample oval wrecks no car in four laps on most seeds, so car 10's
// tyre blows on its second lap (VELTRA_REPLAYPLAY_SEED / _LAPS / _RACE run others).
TEST(ReplayPlay, AShortRaceWithWreckReplaysAndHighlightsPlaysTheSameTwiceAndAsIfSkipped) {
  RunConfig cfg;
  cfg.race = 3;  // the short oval
  cfg.seed = 5;
  cfg.laps = 4;
  cfg.highlightFrames = 600;
  cfg.blowCar = 10;
  cfg.blowLap = 1;
  // A caution of one lap: the race table's own would finish four laps
  // under yellow, without the highlights.
  cfg.cautionLaps = 1;
  CheckRuns(ConfigFromEnv(cfg));
}

// The full length: far over ten minutes under the sanitizers (lap 9 of 30
// after six minutes), so run by hand or in a release build
// (--gtest_also_run_disabled_tests).
TEST(ReplayPlay, DISABLED_ThirtyLapsWithWreckReplaysAndHighlightsPlayTheSameTwice) {
  RunConfig cfg;
  cfg.race = 3;
  cfg.seed = 11;
  cfg.laps = 30;
  CheckRuns(ConfigFromEnv(cfg));
}

}  // namespace
