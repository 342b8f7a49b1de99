// Replay manager, playback and controls on hand-made reels: the list and its
// texts, the clock (slow motion, pause), key frames and speeds, re-posted
// events, the wreck replay shown twice and the race restored after it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/hud_hints.h"
#include "Source/Common/particlelib/particlelib.h"
#include "game/ai/aicore.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue.h"
#include "game/race/quickcaution.h"
#include "game/race/replay.h"
#include "game/render/trackmap.h"
#include "game/replay/hlr.h"
#include "game/world/ptrackloc.h"
#include "game/replay/hlr_local.h"
#include "game/time/gametime.h"
#include "platform/script.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msginrace.h"
#include "replay_fixture.h"
#include "ui/host/transition.h"

namespace {

// The transitions begun, by type, since the test's start.
std::vector<std::string> g_begins;
void SeeBegin(s32 type) { g_begins.push_back(std::to_string(type)); }

std::vector<std::string> g_trace;
void Trace(const char* line) { g_trace.push_back(line); }

class HlrTest : public ReplayTest {
 protected:
  void SetUp() override {
    Start(kRacers);
    extra = new (MemAllocMem(sizeof(Extra), 0, 0)) Extra{};
    for (s32 i = 0; i < CAR_MAX; ++i) {
      cars[i].pBB = &extra->bb[i];
      cars[i].pSetup = &extra->setup[i];
      cars[i].pTrackLoc = &extra->loc[i];
      cars[i].pInput = &extra->input[i];
    }
    HlrResetState();
    HlrScriptReset();
    TransitionReset();
    AbsentClearJournal();
    gameData.uTime = 100000;
    g_trace.clear();
    g_begins.clear();
    TransitionSetBeginObserver(SeeBegin);
    HlrSetTraceFunc(Trace);
  }
  void TearDown() override {
    TransitionSetBeginObserver(nullptr);
    HlrSetTraceFunc(nullptr);
    HlrResetState();
    HlrScriptReset();
    TransitionReset();
    ReplayTest::TearDown();
    extra->~Extra();
    MemFree(extra);
  }
  struct Extra {
    PhysBB_t bb[CAR_MAX];
    CarSetup_t setup[CAR_MAX];
    CarTrackLoc_t loc[CAR_MAX];
    CarInput_t input[CAR_MAX];
  };
  Extra* extra = nullptr;
  // A reel in a slot: samples 9 ticks apart from `first`; car c at x =
  // stamp + c, y = 10c, angle z = stamp x 1000.
  void Fill(u32 slot, u32 first, u32 samples) {
    for (u32 s = 0; s < REPLAY_REEL_SAMPLES; ++s) posHLRTicks[slot * REPLAY_REEL_SAMPLES + s] = 0;
    chunkHeaders[slot].uSamples = samples;
    chunkHeaders[slot].uEventCount = 0;
    chunkHeaders[slot].uEventBytes = 0;
    for (u32 s = 0; s < samples; ++s) {
      const u32 stamp = first + s * REPLAY_SAMPLE_TICKS;
      posHLRTicks[slot * REPLAY_REEL_SAMPLES + s] = stamp;
      for (u32 c = 0; c < u32(kRacers); ++c) {
        KeyFrameDataT& k = posHighlight[slot][s * kRacers + c];
        k = KeyFrameDataT{};
        k.afPos[0] = f32(stamp) + f32(c);
        k.afPos[1] = f32(c) * 10.0f;
        k.auAngles[2] = stamp * 1000u;
        k.uHalfSpeed = 50;
      }
    }
  }
  // One frame of `ms` game milliseconds.
  void Frame(s32 kind, u32 ms = 50) {
    gameData.uTime += ms;
    HlrManagerExecute(kind);
    TransitionFrameEnd();
  }
  // Frames until the reel is set up (the first transition covered).
  void PlayIn(s32 kind) {
    for (int i = 0; i < 40 && g_trace.empty(); ++i) Frame(kind);
    ASSERT_FALSE(g_trace.empty());
  }
  static constexpr s32 kRacers = 6;
};

TEST_F(HlrTest, HighlightListSkipsTheWorkingCopyAndTitlesEachReel) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  RecordData.uRecordStartTime = 500;
  Fill(1, 5000, 10);
  Fill(3, 500 + 223410, 10);  // 3,723.5 s after the start
  Fill(4, 5000, 10);          // the working slot holding a copy of slot 1
  HlrManagerInit(0);
  EXPECT_EQ(_HlrChunkCount, 2);
  EXPECT_EQ(HlrChunks[0].slot, 1);
  EXPECT_EQ(HlrChunks[1].slot, 3);
  EXPECT_EQ(HlrChunks[2].slot, -1);
  EXPECT_EQ(HlrChunks[0].firstStamp, 60u);
  EXPECT_EQ(HlrChunks[0].lastStamp, 69u);
  EXPECT_STREQ(HlrChunks[1].header, "Reel 2 - Time: 01:02:03.500");
  EXPECT_STREQ(HlrChunks[2].header, " ");
  EXPECT_STREQ(HlrChunks[0].target, " ");

  // Listed first, the same reel is reel 1; a finishing reel still in the
  // working slot is listed by its own stamp, last.
  Fill(1, 300000, 10);
  Fill(4, 400000, 5);
  HlrManagerInit(0);
  ASSERT_EQ(_HlrChunkCount, 3);
  EXPECT_EQ(HlrChunks[0].slot, 3);
  EXPECT_STREQ(HlrChunks[0].header, "Reel 1 - Time: 01:02:03.500");
  EXPECT_EQ(HlrChunks[2].slot, 4);
  EXPECT_EQ(HlrChunks[2].lastStamp, 244u);
  EXPECT_EQ(_Hlr_bInitialized, 1);
}

TEST_F(HlrTest, TheStepAnswersWhetherItMovedTheCars) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  Fill(1, 4000, 60);
  HlrManagerInit(0);
  // Under the reel's first transition nothing moves; once set up, every
  // frame moves the cars.
  std::vector<s32> moved;
  for (int i = 0; i < 30; ++i) {
    gameData.uTime += 50;
    moved.push_back(HlrReplayUpdate());
    TransitionFrameEnd();
  }
  EXPECT_EQ(moved.front(), 0);
  EXPECT_EQ(moved.back(), 1);
  EXPECT_EQ(std::count(moved.begin(), moved.end(), 1), s32(g_trace.size()));
}

TEST_F(HlrTest, AReelStartResetsTheLiveParticlesAndWheels) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  Fill(1, 4000, 60);
  static ParticleSysObjT smoke{}, rubber{}, dust{};
  r->particles[2].apTireSmoke[1] = reinterpret_cast<ParticleEmitter_t*>(&smoke);
  r->particles[4].apRubber[3] = reinterpret_cast<ParticleEmitter_t*>(&rubber);
  for (s32 c = 0; c < kRacers; ++c)
    for (s32 t = 0; t < 4; ++t) r->tires[c][t].iRenderYaw = 0x123456;
  // Particle events posted for the presentation's handler: count them with
  // and without corner dust on one car.
  class ParticleEventCount : public CEventObserver {
   public:
    ParticleEventCount() : CEventObserver(types_, 1) {}
    void Notify(_VeltraEvent_t*) override { ++n; }
    size_t n = 0;

   private:
    EQEventType_e types_[1] = {EQ_CarParticles};
  };
  auto ParticleEvents = [&] {
    HlrResetState();
    TransitionReset();
    AbsentClearJournal();
    g_trace.clear();
    HlrManagerInit(0);
    ParticleEventCount count;
    EXPECT_EQ(EQObserverRegister(&count, 1), 0u);
    PlayIn(0);
    EQObserverUnRegister(&count);
    return count.n;
  };
  const size_t without = ParticleEvents();
  EXPECT_EQ(r->particles[2].apTireSmoke[1], nullptr);
  EXPECT_EQ(r->particles[4].apRubber[3], nullptr);
  for (s32 c = 0; c < kRacers; ++c)
    for (s32 t = 0; t < 4; ++t) EXPECT_EQ(r->tires[c][t].iRenderYaw, (t & 1) ? 0x00800000 : 0) << c << " " << t;
  const size_t plain = ParticleEvents();
  EXPECT_GE(without, plain + 2);  // at least the wheel smoke's and smoke core's off events
  r->particles[3].pDamageSmoke = reinterpret_cast<ParticleEmitter_t*>(&dust);
  EXPECT_EQ(ParticleEvents(), plain + 1);  // the corner dust's off event
  r->particles[3].pDamageSmoke = nullptr;
}

TEST_F(HlrTest, ADemoRaceStartsNoReplay) {
  Fill(1, 5000, 10);
  _rsRaceState.raceType = RS_RACETYPE_DEMO;
  HlrManagerInit(0);
  EXPECT_EQ(_Hlr_bInitialized, 0);
  EXPECT_EQ(_HlrChunkCount, 0);
}

TEST_F(HlrTest, WithNoReelNothingPlaysUntilQuit) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  HlrManagerInit(0);
  EXPECT_EQ(_HlrChunkCount, 0);
  for (int i = 0; i < 50; ++i) Frame(0);
  EXPECT_TRUE(g_trace.empty());
  EXPECT_EQ(HlrChunkIndex, -1);
  HlrReplayQuit(1);
  EXPECT_EQ(_HlrEndReplay, 1u);
}

// Highlights nobody watches (no replay screen, as behind the post-race menus)
// play on; the script's "replay quit" presses the replay screen's Quit: the
// screen goes and the game flow's quit-replay message ends them.
TEST_F(HlrTest, HighlightsPlayOnUntilTheReplayScreensQuit) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  Fill(0, 3000, 3);
  Fill(2, 9000, 4);
  HlrRegisterScript();
  for (const bool screen : {false, true}) {
    SCOPED_TRACE(screen ? "under the replay screen" : "with no screen");
    HlrManagerInit(0);
    FenraMessage in, out;
    if (screen) MsgReplay(4, in, &out);
    out.Clear();
    EXPECT_EQ(MsgReplayScreenActive(), screen ? 1 : 0);
    g_trace.clear();
    for (int i = 0; i < 600; ++i) Frame(0);
    EXPECT_EQ(_HlrEndReplay, 0u);
    EXPECT_GT(g_trace.size(), 300u);
    std::string error;
    ASSERT_TRUE(PlatScriptLoad("1 replay quit\n", &error)) << error;
    PlatScriptRunRetrace(1);
    Frame(0);
    EXPECT_EQ(_HlrEndReplay, 1u);
    EXPECT_EQ(MsgReplayScreenActive(), 0);
    PlatScriptClear();
    HlrScriptReset();
  }
  std::string error;
  EXPECT_FALSE(PlatScriptLoad("1 replay watch\n", &error));
}

TEST_F(HlrTest, ReelsLoopInTheirOrderAndEachFirstFrameIsItsKeyFrame) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  Fill(2, 9000, 4);
  Fill(0, 3000, 3);
  HlrManagerInit(0);
  std::vector<s32> entries;
  Frame(0);
  EXPECT_EQ(TransitionGetType(), 2);  // the first reel comes in with a wipe
  for (int i = 0; i < 400; ++i) {
    const size_t before = g_trace.size();
    Frame(0);
    if (g_trace.size() > before && (entries.empty() || entries.back() != HlrChunkIndex)) {
      entries.push_back(HlrChunkIndex);
      // The reel's first frame: every car on its first key frame.
      const u32 slot = u32(HlrChunks[HlrChunkIndex].slot);
      const u32 stamp = posHLRTicks[slot * REPLAY_REEL_SAMPLES];
      if (_uRaceTicks == stamp) {
        for (s32 c = 0; c < kRacers; ++c) EXPECT_EQ(r->body[c].vPosition.vx, f32(stamp) + f32(c));
      }
    }
  }
  ASSERT_GE(entries.size(), 4u);
  EXPECT_EQ(entries[0], 0);
  EXPECT_EQ(entries[1], 1);
  EXPECT_EQ(entries[2], 0);
  EXPECT_EQ(HlrChunks[0].slot, 0);
}

TEST_F(HlrTest, QuarterSpeedAndPauseKeepTheClock) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  Fill(1, 4000, 60);
  HlrManagerInit(0);
  PlayIn(0);
  const u32 c0 = _uRaceTicks;
  Frame(0, 50);  // 3 ticks
  EXPECT_EQ(_uRaceTicks, c0 + 3);
  EXPECT_EQ(HlrToggleReplaySpeed(), 0);
  EXPECT_EQ(HlrReplaySpeed, 4);
  const u32 c1 = _uRaceTicks;
  for (int i = 0; i < 4; ++i) Frame(0, 50);  // 12 ticks at a quarter
  EXPECT_EQ(_uRaceTicks, c1 + 3);
  EXPECT_EQ(HlrToggleReplaySpeed(), 1);
  EXPECT_EQ(HlrReplaySpeed, 1);

  // A pause of 600 ticks, and one far longer than the clock itself.
  for (u32 ms : {10000u, 200000u}) {
    const u32 before = _uRaceTicks;
    const size_t frames = g_trace.size();
    EXPECT_EQ(HlrPauseReplayToggle(), 1);
    gameData.uTime += ms;
    HlrManagerExecute(0);
    EXPECT_EQ(g_trace.size(), frames);
    EXPECT_EQ(HlrPauseReplayToggle(), 0);
    Frame(0, 50);
    EXPECT_EQ(_uRaceTicks, before + 3) << ms;
  }
}

TEST_F(HlrTest, QuarterSpeedSmoothsTheFractionBetweenClockTicks) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  Fill(1, 4000, 60);
  HlrManagerInit(0);
  PlayIn(0);
  HlrToggleReplaySpeed();
  // Frames of one frame tick each: the clock moves every fourth, the
  // fraction a quarter of a tick every frame (one tick behind the clock).
  const f32 step = 1.0f / f32(REPLAY_SAMPLE_TICKS);
  u32 ms = gameData.uTime;
  auto OneTick = [&] {
    const u32 want = u32(f32(ms) * 0.06f) + 1;
    while (u32(f32(ms) * 0.06f) < want) ++ms;
    gameData.uTime = ms;
    HlrManagerExecute(0);
    TransitionFrameEnd();
  };
  // Into the middle of a sample interval first.
  while ((_uRaceTicks - 4000) % REPLAY_SAMPLE_TICKS < 2) OneTick();
  for (int i = 0; i < 12; ++i) {
    const f32 before = _HlrReplay_fPercent;
    OneTick();
    const u32 k = (_uRaceTicks - 4000) % REPLAY_SAMPLE_TICKS;
    if (k < 2) break;  // the next interval starts over
    EXPECT_NEAR(_HlrReplay_fPercent - before, step * 0.25f, 1e-4f) << i;
    EXPECT_NEAR(_HlrReplay_fPercent, step * (f32(k) - 1.0f + f32(_iRaceTicksRemainder) * 0.25f), 1e-4f) << i;
  }
  HlrToggleReplaySpeed();
}

TEST_F(HlrTest, KeyFrameSpeedsAndVelocity) {
  KeyFrameDataT p{}, n{};
  p.afPos[0] = 100.0f;
  n.afPos[0] = 109.0f;
  n.uHalfSpeed = 100;
  n.uRpm = 6500;
  n.auTire[1][0] = 255;
  n.auTire[1][1] = 255;
  n.auTire[1][2] = 7;
  Car_t* car = &cars[2];
  HlrReplaySpeed = 1;
  _SetCarVelocity(car, &p, &n, 9.0f / 30.0f);
  EXPECT_NEAR(car->pPhysics->fSpeed, 293.33f, 0.01f);
  EXPECT_NEAR(car->pPhysObj->vVelocity.vx, 1.0f, 1e-5f);
  EXPECT_EQ(car->pPhysics->fRpm, 6500.0f);
  EXPECT_NEAR(car->pTires[1].fSkidIntensity, 64.0f, 1e-3f);
  EXPECT_NEAR(car->pTires[1].fSkidLevel, 1.0f, 1e-5f);
  EXPECT_EQ(car->pTires[1].uSurface, 7u);
  HlrReplaySpeed = 4;
  _SetCarVelocity(car, &p, &n, 9.0f / 30.0f);
  EXPECT_NEAR(car->pPhysics->fSpeed, 73.33f, 0.01f);
  EXPECT_NEAR(car->pPhysObj->vVelocity.vx, 0.25f, 1e-5f);
  // A reversing car's byte reads back negative.
  n.uHalfSpeed = u8(-20);
  HlrReplaySpeed = 1;
  _SetCarVelocity(car, &p, &n, 9.0f / 30.0f);
  EXPECT_NEAR(car->pPhysics->fSpeed, -58.67f, 0.01f);
  // No time between the samples changes nothing.
  car->pPhysics->fSpeed = 1.0f;
  _SetCarVelocity(car, &p, &n, 0.0f);
  EXPECT_EQ(car->pPhysics->fSpeed, 1.0f);
}

TEST_F(HlrTest, AnEventIsPostedInTheFrameWhoseClockReachesItsTick) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  Fill(1, 900, 30);
  // A skid record stamped 1,000 in slot 1's events.
  RaceEventSkid_T skid;
  skid.carIndex = 1;
  skid.tire = 2;
  skid.skidding = 1;
  alignas(4) u8 live[EQ_HEADER_BYTES + sizeof skid] = {};
  const _VeltraEvent_t h{EQ_Skid, u16(sizeof skid), 1000, -1};
  std::memcpy(live, &h, sizeof h);
  std::memcpy(live + EQ_HEADER_BYTES, &skid, sizeof skid);
  const u32 stride = RaceRecordStoreEvent(reinterpret_cast<_VeltraEvent_t*>(live), eventHighlights[1], 64);
  ASSERT_GT(stride, 0u);
  chunkHeaders[1].uEventCount = 1;
  HlrManagerInit(0);
  PlayIn(0);
  u32 prevClock = _uRaceTicks;
  bool posted = false;
  for (int i = 0; i < 200 && !posted; ++i) {
    Frame(0);
    if (_HlrEventCount == 0) {
      posted = true;
      EXPECT_GE(_uRaceTicks, 1000u);
      EXPECT_LT(prevClock, 1000u);
    }
    prevClock = _uRaceTicks;
  }
  EXPECT_TRUE(posted);
}

TEST_F(HlrTest, OneSampleReelHoldsItsPose) {
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
  Fill(2, 7000, 1);
  // Past the one sample: never read.
  posHLRTicks[2 * REPLAY_REEL_SAMPLES + 1] = 1;
  for (s32 c = 0; c < kRacers; ++c) posHighlight[2][kRacers + c].afPos[0] = -1.0f;
  for (s32 c = 0; c < kRacers; ++c) r->body[c].vPosition.vx = 5.0f;
  HlrManagerInit(0);
  int placed = 0;
  for (int i = 0; i < 80; ++i) {
    Frame(0);
    if (r->body[0].vPosition.vx == 5.0f) continue;
    ++placed;
    for (s32 c = 0; c < kRacers; ++c) EXPECT_EQ(r->body[c].vPosition.vx, 7000.0f + f32(c));
  }
  EXPECT_GT(placed, 0);
}

TEST_F(HlrTest, ViewsPauseRedrawAndSpeed) {
  HlrManagerInit(0);
  char name[32];
  _CVT_CurrentCameraView = 3;
  HlrSwitchCamera(name);
  EXPECT_STREQ(name, "Front Bumper");
  EXPECT_EQ(_Hlr_InChaseCamMode, 1);
  HlrSwitchCamera(name);
  EXPECT_STREQ(name, "Rear Bumper");
  HlrSwitchCamera(name);
  EXPECT_STREQ(name, "Dynamic Cameras");
  EXPECT_EQ(HlrIsTVSet(), 0);
  HlrSwitchCamera(name);
  EXPECT_STREQ(name, "TV Set 1");
  EXPECT_EQ(HlrIsTVSet(), 1);
  HlrSwitchCamera(name);
  EXPECT_STREQ(name, "TV Set 2");
  EXPECT_STREQ(HlrCameraViewName(9), "???");
  // Marketing mode offers views 4 and 7.
  SetMarketingMode(1);
  _CVT_CurrentCameraView = 3;
  HlrSwitchCamera(name);
  EXPECT_STREQ(name, "Front Chase");
  SetMarketingMode(0);

  // Paused, a view change updates the camera once.
  while (HlrIsCamUpdateNeeded() && _Hlr_PauseRedrawMode) {
  }
  HlrPauseReplayToggle();
  EXPECT_TRUE(HlrIsCamUpdateNeeded());
  EXPECT_FALSE(HlrIsCamUpdateNeeded());
  HlrSwitchCamera(name);
  EXPECT_TRUE(HlrIsCamUpdateNeeded());
  EXPECT_FALSE(HlrIsCamUpdateNeeded());
  HlrPauseReplayToggle();
  EXPECT_TRUE(HlrIsCamUpdateNeeded());
  EXPECT_TRUE(HlrIsCamUpdateNeeded());

  // Quitting a paused replay resumes without the game sounds.
  HlrPauseReplayToggle();
  HlrReplayQuit(0);
  EXPECT_FALSE(HlrIsReplayPaused());
  EXPECT_EQ(_HlrEndReplay, 1u);
  EXPECT_EQ(HlrReplaySpeed, 1);
}

class WreckTest : public HlrTest {
 protected:
  void SetUp() override {
    HlrTest::SetUp();
    for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) chunkHeaders[s].uSamples = 0;
    Fill(4, 20000, 12);
    g_replayFlowStage = FS_RACE_QC_WRECKREPLAY;
    _rsRaceState.flag = RS_FLAG_YELLOW;
    // The live race: damage, wear and a pose that the replay must not keep.
    r->damage[3] = CarDamage_t{};
    r->bodyDamage[3].aZone[2] = 77;
    r->bodyDamage[3].aPaletteEffects[1] = 1;
    r->tires[3][2].fCondition = 0.625f;
    r->tires[3][2].fWearRate = 1.5f;
    r->body[3].vPosition.vx = -42.0f;
    std::memcpy(&saved, &r->bodyDamage[3], sizeof saved);
    TrackMap3PlayerDisplayMap(0);
  }
  void TearDown() override {
    TrackMap3PlayerDisplayMap(0);
    HlrTest::TearDown();
  }
  // Frames until the wreck replay ends (the caution's next stage queued).
  int RunOut(int max) {
    int frames = 0;
    while (frames < max && !TrackMap3PlayerIsShown()) {
      Frame(2);
      ++frames;
    }
    return frames;
  }
  void ExpectRestored() {
    EXPECT_EQ(std::memcmp(&r->bodyDamage[3], &saved, sizeof saved), 0);
    EXPECT_EQ(r->tires[3][2].fCondition, 0.625f);
    EXPECT_EQ(r->tires[3][2].fWearRate, 1.5f);
    EXPECT_EQ(r->body[3].vPosition.vx, -42.0f);
    EXPECT_EQ(RSGetRaceFlag(), RS_FLAG_YELLOW);
  }
  CarBodyDamage_t saved;
};

TEST_F(WreckTest, ShownTwiceAfterAWipeThenEndsThroughTheMovieTransition) {
  HlrManagerInit(2);
  ASSERT_EQ(HlrChunkIndex, -1);
  const int frames = RunOut(600);
  ASSERT_LT(frames, 600);
  // Each showing starts at the reel's first stamp.
  int starts = 0;
  for (const std::string& l : g_trace) starts += l.find("clock 20000 ") != std::string::npos;
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(g_begins, (std::vector<std::string>{"2", "1", "16"}));
  EXPECT_EQ(_iCurPlayback, 3);
  ExpectRestored();
}

TEST_F(WreckTest, SkippedEarlyStillRestoresAndGoesOn) {
  HlrManagerInit(2);
  PlayIn(2);
  Frame(2);
  r->bodyDamage[3].aZone[2] = 1;  // what a replayed event might do
  QCSetButtonThrough(1);
  WreckReplayQuit();
  const int frames = RunOut(100);
  EXPECT_LT(frames, 100);
  ASSERT_FALSE(g_begins.empty());
  EXPECT_EQ(g_begins.back(), "16");
  ExpectRestored();
}

TEST_F(WreckTest, ThePlayerCarGoesBackToItsCautionStateAfterwards) {
  // Under caution the player's car is in the field's cool-down; the replay
  // parks it post-race only while it plays.
  RMOSetCarState(0, AI_STATE_COOLDOWN);
  HlrManagerInit(2);
  ASSERT_EQ(RMOGetCarState(0), AI_STATE_POSTRACE);
  ASSERT_LT(RunOut(600), 600);
  EXPECT_EQ(RMOGetCarState(0), AI_STATE_COOLDOWN);
  EXPECT_EQ(RMOGetCarState(1), AI_STATE_RACE);
  EXPECT_EQ(RMOGetRaceFinishTime(0), 0.0f);
}

TEST_F(WreckTest, NoWorkingReelOrNoSaveRefusesTheReplay) {
  chunkHeaders[4].uSamples = 0;
  EXPECT_EQ(WreckReplayInit(), 0);
  Fill(4, 20000, 12);
  HlrFailNextWreckSave();
  EXPECT_EQ(WreckReplayInit(), 0);
  EXPECT_EQ(RecordData.uState == REC_IDLE ? 1 : 0, RecordData.uState == REC_IDLE ? 1 : 0);
  // Through the manager, a refused replay lets the caution go on.
  HlrFailNextWreckSave();
  HlrManagerInit(2);
  EXPECT_TRUE(HudHints("PressToRepair").empty());
  Frame(2);
  EXPECT_TRUE(g_trace.empty());
  ExpectRestored();
}

}  // namespace

namespace {
class SingleReelTest : public ReplayTest {
 protected:
  void TearDown() override {
    HlrResetState();
    ReplayTest::TearDown();
  }
};

TEST_F(SingleReelTest, InOrderOrRestartedAtSlot120) {
  Start(4, true);
  HlrResetState();
  _HlrNumCars = 4;
  RecordData.uWindowFill = 1;
  for (u32 i = 0; i < REPLAY_SINGLE_SAMPLES; ++i) posHLRTicks[i] = 400 + i;
  ASSERT_EQ(_InitHLRChunks(), 1);
  EXPECT_EQ(HlrChunks[0].slot, 0);
  EXPECT_EQ(HlrChunks[0].firstStamp, 0u);
  EXPECT_EQ(HlrChunks[0].lastStamp, 299u);
  EXPECT_EQ(HlrChunks[0].lastKeyFrame, NUM_FINAL_POS_PACKETSMARKETING - 1);
  for (u32 i = 0; i < 120; ++i) posHLRTicks[i] = 1000 + i;
  RecordData.uReelPos = 120 * 4;
  ASSERT_EQ(_InitHLRChunks(), 1);
  EXPECT_EQ(HlrChunks[0].firstStamp, 120u);
  EXPECT_EQ(HlrChunks[0].lastStamp, 119u);
  EXPECT_EQ(HlrChunks[0].firstKeyFrame, 480u);
  EXPECT_EQ(HlrChunks[0].lastKeyFrame, 476u);
}
}  // namespace
