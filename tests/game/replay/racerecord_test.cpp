// The recorder: snapshots, the window, reels opened by triggers, their
// stamps, closing, scoring and storing, the single reel, repairs, and what a
// failed set-up leaves.
#include <cmath>
#include <limits>
#include <string>

#include "replay_fixture.h"

namespace {

using RaceRecordTest = ReplayTest;

TEST_F(RaceRecordTest, FirstRecordedTickTakesASnapshotThenEvery31) {
  Start(8);
  Tick();
  EXPECT_EQ(tempChunkHeaders[0].uValid, 1);
  EXPECT_EQ(tempChunkHeaders[0].uTick, 1001u);
  EXPECT_EQ(uCurTempChunkHeader, 1);
  Ticks(30);
  EXPECT_EQ(tempChunkHeaders[1].uValid, 0);
  Tick();
  EXPECT_EQ(tempChunkHeaders[1].uTick, 1032u);
  // Pre-green records nothing.
  g_replayFlowStage = FS_RACE_RACEPREGREEN;
  Ticks(100);
  EXPECT_EQ(uCurTempChunkHeader, 2);
}

TEST_F(RaceRecordTest, BufferSizesAt43Racers) {
  Start(43);
  EXPECT_EQ(NUM_FINAL_POS_PACKETS, 2580u);
  EXPECT_EQ(NUM_TEMP_POS_PACKETS, 645u);
  // The five-reel set fits the SWAP heap with room to spare.
  EXPECT_GT(MemGetLargestFree(MEM_HEAP_SWAP), 200000u);
  EXPECT_TRUE(RaceRecordIsReady());
}

// Triggered on a sampling tick or between two: the reel starts with the
// oldest window sample and ends with the trigger tick's, which the first
// live sample replaces on the next tick.
TEST_F(RaceRecordTest, TriggerOnAndBetweenSampleTicks) {
  for (u32 offset : {0u, 4u}) {
    SCOPED_TRACE(offset);
    Start(6);
    WarmUp();
    while (RecordData.uSampleCounter != offset) Tick();
    const u32 t = _RM_uActualTicks + 1;
    TickWith(EQ_Collision, Collision(0, 3, 20.0f));
    ASSERT_EQ(RecordData.uState, u32(REC_RECORDING));
    ReplayReel reel = ReplayDecodeReel(4);
    ASSERT_EQ(reel.samples, 14u);
    EXPECT_EQ(posHLRTicks[4 * 60 + 14], t);
    EXPECT_LT(t - posHLRTicks[4 * 60], 9u * 15u);
    for (u32 s = 1; s < 15; ++s) EXPECT_LT(posHLRTicks[4 * 60 + s - 1], posHLRTicks[4 * 60 + s]);
    EXPECT_EQ(chunkHeaders[4].uStartTick, t);
    Tick();
    reel = ReplayDecodeReel(4);
    ASSERT_EQ(reel.samples, 15u);
    EXPECT_EQ(reel.stamps[14], t + 1);
    EXPECT_EQ(reel.frames[14][2].pos[0], f32(t + 1) * 0.5f + 2.0f);
    TearDown();
  }
}

TEST_F(RaceRecordTest, LiveStampsFiveReelVersusSingleReel) {
  Start(4);
  WarmUp();
  const u32 t = _RM_uActualTicks + 1;
  TickWith(EQ_Collision, Collision(0, 1, 20.0f));
  Ticks(40);
  ReplayReel reel = ReplayDecodeReel(4);
  ASSERT_GE(reel.samples, 18u);
  EXPECT_EQ(reel.stamps[14], t + 1);
  EXPECT_EQ(reel.stamps[15], t + 2);
  EXPECT_EQ(reel.stamps[16], t + 11);
  EXPECT_EQ(reel.stamps[17], t + 20);
  TearDown();

  Start(4, true);
  const u32 first = _RM_uActualTicks + 2;
  Ticks(40);
  reel = ReplayDecodeReel(0);
  ASSERT_GE(reel.samples, 4u);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(reel.stamps[s], first + 9 * s) << s;
}

// A reel closes on the first recorded tick after its 60th sample, or more
// than 600 ticks after it opened; the test runs before that tick's sample.
TEST_F(RaceRecordTest, ClosingAfterSixtySamplesOrSixHundredTicks) {
  struct Case {
    const char* name;
    u32 pauseAt;  // ticks after the opening at which pre-green holds for 300 ticks; 0 none
  };
  for (const Case& c : {Case{"sixty samples", 0}, Case{"six hundred ticks", 100}}) {
    SCOPED_TRACE(c.name);
    Start(4);
    ReplayTraceStart();
    WarmUp();
    const u32 open = _RM_uActualTicks + 1;
    TickWith(EQ_Collision, Collision(0, 1, 20.0f));
    u32 closedAt = 0;
    u32 lastStored = 0;
    for (u32 i = 1; i < 1000 && !closedAt; ++i) {
      g_replayFlowStage = c.pauseAt && i >= c.pauseAt && i < c.pauseAt + 300 ? FS_RACE_RACEPREGREEN : FS_RACE_RACE;
      const u32 before = chunkHeaders[4].uSamples;
      Tick();
      if (chunkHeaders[4].uSamples != before) lastStored = _RM_uActualTicks;
      if (RecordData.uState == REC_IDLE) closedAt = _RM_uActualTicks;
    }
    ASSERT_NE(closedAt, 0u);
    if (c.pauseAt == 0) {
      EXPECT_EQ(chunkHeaders[4].uSamples, 60u);
      EXPECT_EQ(closedAt, lastStored + 1);
    } else {
      EXPECT_LT(chunkHeaders[4].uSamples, 60u);
      EXPECT_EQ(closedAt, open + 601);
    }
    const auto& lines = ReplayTraceLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 3].rfind("close reel 4 tick " + std::to_string(closedAt), 0), 0u) << lines[lines.size() - 3];
    EXPECT_EQ(lines.back(), "store reel 4 to slot 0");
    EXPECT_EQ(chunkHeaders[0].uSamples, chunkHeaders[4].uSamples);
    EXPECT_EQ(chunkHeaders[4].uEmpty, 1u);
    TearDown();
  }
}

// Priorities of stored reels: ties keep the lowest slot, a finishing crossing
// is never capped, a caution reel stays in slot 4.
TEST_F(RaceRecordTest, ScoringAndStoring) {
  Start(12, false, 30);
  RMOSetLapNum(0, 30);
  RMOSetRacePosition(0, 3);
  RaceEventCrossLine_T finish;
  finish.car = CarToSlot(&cars[0]);
  finish.laps = 30;
  RaceEventCrossLine_T other = finish;
  other.car = CarToSlot(&cars[5]);
  const auto big = Collision(0, 4, 20000.0f);  // 4,000,000 doubled, capped
  struct Case {
    const char* name;
    std::vector<std::vector<u8>> events;
    f32 priority;
  };
  const std::vector<Case> cases = {
      {"human's last-lap crossing in the top ten", {Stored(EQ_CrossLine, finish)}, 10000002.0f},
      {"the same without the crossing", {Stored(EQ_Collision, big), Stored(EQ_Collision, big)}, 5000000.0f},
      {"crossing and collisions uncapped", {Stored(EQ_CrossLine, finish), Stored(EQ_Collision, big)}, 15000002.0f},
      {"computer crossing", {Stored(EQ_CrossLine, other)}, 0.5f},
      {"small collision alone", {Stored(EQ_Collision, Collision(0, -1, 4.9f))}, 0.5f},
      {"collision with a second car", {Stored(EQ_Collision, Collision(0, 2, 10.0f))}, 4000.0f},
      {"flying part, skid", {Stored(EQ_FlyingPart, RaceEventFlyingPart_T{}), Stored(EQ_Skid, RaceEventSkid_T{})}, 500.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chunkHeaders[4].uEventCount = chunkHeaders[4].uEventBytes = 0;
    ReplayBuildReelEvents(4, c.events);
    EXPECT_EQ(_RaceRecordAssignChunkPriority(4), c.priority);
  }
  RMOSetRacePosition(0, 10);
  chunkHeaders[4].uEventCount = chunkHeaders[4].uEventBytes = 0;
  ReplayBuildReelEvents(4, {Stored(EQ_CrossLine, finish)});
  EXPECT_EQ(_RaceRecordAssignChunkPriority(4), 5000001.0f);

  // Four kept reels of equal priority.
  for (u32 s = 0; s < 4; ++s) {
    chunkHeaders[s].uEmpty = 0;
    chunkHeaders[s].fPriority = 100.0f;
  }
  EXPECT_EQ(_RaceRecordFindLowestPriorityReel(100.0f), -1);
  EXPECT_EQ(_RaceRecordFindLowestPriorityReel(100.5f), 0);
  chunkHeaders[2].fPriority = 50.0f;
  chunkHeaders[3].fPriority = 50.0f;
  EXPECT_EQ(_RaceRecordFindLowestPriorityReel(100.5f), 2);
  chunkHeaders[1].uEmpty = 1;
  EXPECT_EQ(_RaceRecordFindLowestPriorityReel(0.0f), 1);
  chunkHeaders[1].uEmpty = 0;

  // The caution reel and the finishing reel stay in slot 4.
  struct Keep {
    const char* name;
    std::vector<u8> trigger;
    s32 slot;
  };
  const std::vector<Keep> keeps = {{"yellow", Stored(EQ_Flag, Flag(RS_FLAG_YELLOW)), 4},
                                   {"finish", Stored(EQ_CrossLine, finish), 4},
                                   {"collision", Stored(EQ_Collision, big), 2}};
  for (const Keep& k : keeps) {
    SCOPED_TRACE(k.name);
    std::memcpy(chunkHeaders[4].aTrigger, k.trigger.data(), std::min<size_t>(64, k.trigger.size()));
    chunkHeaders[4].uEmpty = 0;
    chunkHeaders[4].uSamples = 7;
    chunkHeaders[4].fPriority = 1000.0f;
    EXPECT_EQ(_RaceRecordEvictOldChunk(), k.slot);
    EXPECT_EQ(chunkHeaders[4].uEmpty, k.slot == 4 ? 0u : 1u);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(chunkHeaders[s].uSamples, s32(s) == k.slot ? 7u : 0u);
  }
}

TEST_F(RaceRecordTest, SingleReelRestartsOnThe301stSample) {
  Start(3, true);
  ReplayTraceStart();
  Ticks(2 + 299 * 9);
  ASSERT_EQ(chunkHeaders[0].uSamples, 300u);
  EXPECT_EQ(HlrLastReelLogged, 299u);
  const u32 last = posHLRTicks[299];
  Ticks(9);
  EXPECT_EQ(chunkHeaders[0].uSamples, 1u);
  EXPECT_EQ(posHLRTicks[0], last + 9);
  EXPECT_EQ(posHLRTicks[1], posHLRTicks[0] - 300 * 9 + 9);  // the old reel's second sample
  EXPECT_EQ(posHighlight[0][1].afPos[0], f32(last + 9) * 0.5f + 1.0f);
  EXPECT_EQ(ReplayTraceLines().back().rfind("restart reel 0", 0), 0u);
  EXPECT_EQ(RecordData.uState, u32(REC_RECORDING));
}

TEST_F(RaceRecordTest, RepairsOfAReelAndTheSixthOverwritingTheFirst) {
  Start(6);
  HlrSaveRepairState(&cars[2]);  // idle: nothing kept
  EXPECT_EQ(DamageReels[20].uCar, REPLAY_CAR_NONE);
  WarmUp();
  TickWith(EQ_Collision, Collision(0, 1, 20.0f));
  for (s32 k = 0; k < 6; ++k) {
    Tick();
    HlrSaveRepairState(&cars[k]);
  }
  EXPECT_EQ(DamageReels[20].uCar, 5u);  // the sixth overwrote entry 0
  EXPECT_EQ(DamageReels[21].uCar, 1u);
  EXPECT_EQ(DamageReels[24].uCar, 4u);
  EXPECT_EQ(chunkHeaders[4].uFirstRepair, 1);
  // A reel opened later keeps only the repairs since its first sample.
  Ticks(700);
  TickWith(EQ_Collision, Collision(0, 1, 20.0f));
  ASSERT_EQ(RecordData.uState, u32(REC_RECORDING));
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(DamageReels[20 + k].uCar, REPLAY_CAR_NONE) << k;
  Tick();
  HlrSaveRepairState(&cars[3]);
  EXPECT_EQ(DamageReels[20].uCar, 3u);
  EXPECT_EQ(DamageReels[20].uTick, _RM_uActualTicks);
  EXPECT_EQ(chunkHeaders[4].uFirstRepair, 0);
}

// Float fields: truncated toward zero through a 64-bit signed integer, the
// low bits kept; NaN gives 0; half speed shifted signed.
TEST_F(RaceRecordTest, KeyFrameConversions) {
  Start(2);
  struct Case {
    f32 speed, rpm, slip, level;
    s8 halfSpeed;
    u16 rpmOut;
    u8 slipOut, levelOut;
  };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  const Case cases[] = {
      {150.0f, 7000.0f, 10.0f, 0.5f, 51, 7000, 39, 127},
      {-10.0f, -5.0f, -1.0f, -0.1f, -3, 0xFFFB, 0xFD, 0xE7},
      {-200.0f, 70000.0f, 100.0f, 2.0f, -68, 4464, 142, 254},
      {nan, nan, nan, nan, 0, 0, 0, 0},
      {1e30f, inf, -inf, 1e20f, -1, 0xFFFF, 0, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    r->physics[1].fSpeed = c.speed;
    r->physics[1].fRpm = c.rpm;
    r->tires[1][2].fSkidIntensity = c.slip;
    r->tires[1][2].fSkidLevel = c.level;
    r->tires[1][2].uSurface = 0x1234;
    KeyFrameDataT k;
    RaceRecordKeyFrame(&cars[1], &k);
    const ReplayKeyFrame d = ReplayDecodeKeyFrame(k);
    EXPECT_EQ(d.halfSpeed, c.halfSpeed);
    EXPECT_EQ(d.rpm, c.rpmOut);
    EXPECT_EQ(d.tire[2][0], c.slipOut);
    EXPECT_EQ(d.tire[2][1], c.levelOut);
    EXPECT_EQ(d.tire[2][2], 0x34);
    EXPECT_EQ(k.uPad, 0);
  }
}

TEST_F(RaceRecordTest, WorldStateOfACar) {
  Start(3);
  r->bodyDamage[1].aZone[3] = 9;
  r->bodyDamage[1].uHangingZones = 0x40;
  r->damage[1].fEngine = 0.25f;
  r->particles[1].pFuelTankFire = reinterpret_cast<ParticleEmitter_t*>(&r->info[0]);
  r->particles[1].pEngineSmoke = reinterpret_cast<ParticleEmitter_t*>(&r->info[0]);
  r->particles[1].pBlackSmoke = reinterpret_cast<ParticleEmitter_t*>(&r->info[0]);
  r->particles[1].pDamageSmoke = reinterpret_cast<ParticleEmitter_t*>(&r->info[0]);
  r->tires[1][3].auSkid[0] = 77;
  CarWorldStateT w;
  std::memset(static_cast<void*>(&w), 0xAB, sizeof w);
  RaceRecordWorldState(&cars[1], &w);
  EXPECT_EQ(w.bodyDamage.aZone[3], 9);
  EXPECT_EQ(w.bodyDamage.uHangingZones, 0x40);
  EXPECT_EQ(w.damage.fEngine, 0.25f);
  EXPECT_EQ(w.uFuelTankFire, 1);
  EXPECT_EQ(w.uFuelTankSmoke, 0);
  EXPECT_EQ(w.uEngineSmoke, 2);
  EXPECT_EQ(w.uCornerDust, 1);
  EXPECT_EQ(w.uCornerDustParam, 0);
  EXPECT_EQ(w.auTireCounter[3], 77);
  // Padding is zero, whatever the live record's holds.
  CarWorldStateT same;
  std::memset(static_cast<void*>(&same), 0x55, sizeof same);
  RaceRecordWorldState(&cars[1], &same);
  EXPECT_EQ(std::memcmp(&w, &same, sizeof w), 0);
  r->particles[1] = CarParticle_t{};
}

// A set-up allocation that fails leaves recording off with every reel
// empty, and gives back what was taken.
TEST_F(RaceRecordTest, FailedSetUpLeavesRecordingOff) {
  Start(43);
  ShutdownRecordingSystem();
  RaceReplayCleanup();
  const u32 swapFree = MemGetLargestFree(MEM_HEAP_SWAP);
  const u32 mainFree = MemGetLargestFree(MEM_HEAP_MAIN);
  for (u32 n = 1; n <= 13; ++n) {
    SCOPED_TRACE(n);
    RaceRecordFailAllocation(n);
    RaceReplaySetup();
    InitRecordingSystem();
    EXPECT_FALSE(RaceRecordIsReady());
    for (s32 s = 0; s < 5; ++s) EXPECT_TRUE(IsReelEmpty(s));
    Ticks(400);
    TickWith(EQ_Collision, Collision(0, 1, 20.0f));
    Ticks(20);
    EXPECT_EQ(RecordData.uState, u32(REC_IDLE));
    for (s32 s = 0; s < 5; ++s) EXPECT_TRUE(IsReelEmpty(s));
    ShutdownRecordingSystem();
    RaceReplayCleanup();
    EXPECT_EQ(MemGetLargestFree(MEM_HEAP_SWAP), swapFree);
    EXPECT_EQ(MemGetLargestFree(MEM_HEAP_MAIN), mainFree);
  }
  RaceRecordFailAllocation(0);
  RaceReplaySetup();
  InitRecordingSystem();
  EXPECT_TRUE(RaceRecordIsReady());
  EXPECT_TRUE(IsReelEmpty(-1));
  EXPECT_TRUE(IsReelEmpty(5));
}

}  // namespace

// A set taken for more racers than start the race: the window is sized and
// wraps for the racers at start, so no sample or wipe runs past it.
TEST_F(RaceRecordTest, FewerRacersThanTheSetWrapsTheWindowAtItsOwnSize) {
  Start(43);
  ShutdownRecordingSystem();
  _gmData.numRacers = 40;
  InitRecordingSystem();
  ASSERT_TRUE(RaceRecordIsReady());
  EXPECT_EQ(NUM_TEMP_POS_PACKETS, 600u);
  EXPECT_GE(MemGetSizeByAddr(MEM_HEAP_DEFAULT, posTempQ), 600u * sizeof(KeyFrameDataT));
  for (u32 i = 0; i < 400; ++i) {
    Tick();
    ASSERT_LE(RecordData.uWindowPos, 600u);
    ASSERT_LE(RecordData.uWindowFill, 600u);
  }
  EXPECT_EQ(RecordData.uWindowFill, 600u);
  TickWith(EQ_Collision, Collision(0, 1, 20.0f));
  Ticks(700);
  EXPECT_EQ(chunkHeaders[0].uSamples, 60u);
  for (u32 s = 1; s < 60; ++s) EXPECT_GT(posHLRTicks[s], posHLRTicks[s - 1]) << s;
  RaceRecordWipeTemporaryBuffer();
  EXPECT_EQ(RecordData.uWindowPos, 0u);
}

// The marketing flag turned on mid-race: the five-reel set stays untouched
// by single-reel writes, and recording goes on once the flag is back.
TEST_F(RaceRecordTest, MarketingFlagTurnedMidRaceWritesNothing) {
  Start(43);
  Ticks(200);
  const RecordData_t before = RecordData;
  SetMarketingMode(1);
  Ticks(400);
  EXPECT_EQ(chunkHeaders[0].uSamples, 0u);
  EXPECT_EQ(RecordData.uWindowPos, before.uWindowPos);
  EXPECT_EQ(RecordData.uReelPos, before.uReelPos);
  SetMarketingMode(0);
  TickWith(EQ_Collision, Collision(0, 1, 20.0f));
  Tick();
  EXPECT_EQ(RecordData.uState, u32(REC_RECORDING));
}

namespace {

// A race with fewer racers than the reel set was sized for (the set of an
// earlier, bigger race is kept): the window is this race's size and wraps at
// its own end, and the block after it is never written.
TEST_F(RaceRecordTest, ASmallerRaceOnAKeptSetStaysInsideItsWindow) {
  Start(43);
  ShutdownRecordingSystem();
  _gmData.numRacers = 6;
  _gmData.numCars = 7;
  InitRecordingSystem();  // the 43-racer set stays
  ASSERT_TRUE(RaceRecordIsReady());
  constexpr u32 kGuardBytes = 4096;
  u8* guard = static_cast<u8*>(MemAllocMem(kGuardBytes, 0, 0));
  ASSERT_NE(guard, nullptr);
  std::memset(guard, 0xA5, kGuardBytes);
  Ticks(150 * REPLAY_SAMPLE_TICKS);
  EXPECT_GT(RecordData.uWindowFill, 0u);
  EXPECT_LE(RecordData.uWindowFill, 6u * REPLAY_WINDOW_SAMPLES);
  EXPECT_LE(RecordData.uWindowPos, 6u * REPLAY_WINDOW_SAMPLES);
  u32 changed = 0;
  for (u32 i = 0; i < kGuardBytes; ++i) changed += guard[i] != 0xA5;
  EXPECT_EQ(changed, 0u);
  RaceRecordWipeTemporaryBuffer();
  for (u32 i = 0; i < kGuardBytes; ++i) changed += guard[i] != 0xA5;
  EXPECT_EQ(changed, 0u);
  MemFree(guard);
}

}  // namespace
