// The field around the listener over the sound layer (sample disc, virtual
// clock): AI engine voices and the pack, tire sounds, wind and pass-by
// whooshes, scrapes, crashes, loose parts, debris and the pit crew, with up
// to 44 cars and a camera posed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/music.h"
#include "game/audio/nsndcontacts.h"
#include "game/audio/nsndfield.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/ai/aicore.h"
#include "game/camera/cammain.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/render/pitaction_local.h"
#include "game/render/pitcrew.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/bodydamage.h"
#include "game/world/caranim.h"
#include "game/world/physobj.h"
#include "game/time/gametime.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/script.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/soundstage.h"
#include "soundtrace.h"

namespace {

using soundtrace::g_trace;

CamMain_t g_cams[4];
CamMain_t* Camera(s32 player) { return player >= 0 && player < 4 ? &g_cams[player] : nullptr; }
u8 InRace(s32) { return 0; }
u32 g_surface[NSND_MAX_CARS];
u32 Surface(const Car_t* car) { return g_surface[car->iCarIndex]; }

struct InReplay {
  InReplay() {
    _rsInit = 1;
    RSSetFlowStageQuery([] { return int(FS_RACE_REPLAY); });
  }
  ~InReplay() {
    RSSetFlowStageQuery(nullptr);
    _rsInit = 0;
  }
};

int Count(const std::string& prefix) {
  int n = 0;
  for (const std::string& t : g_trace) n += t.rfind(prefix, 0) == 0;
  return n;
}

class Field : public ::testing::Test {
 protected:
  Car_t carArray[NSND_MAX_CARS]{};
  PhysObj_t bodies[NSND_MAX_CARS]{};
  CarPhysics_t phys[NSND_MAX_CARS]{};
  CarTire_t tires[NSND_MAX_CARS][4]{};
  CarDamage_t damage[NSND_MAX_CARS]{};

  void SetUp() override {
    std::string why;
    ASSERT_TRUE(soundstage::SoundEngineUp(soundstage::kSettingsSource, &why)) << why;
    AbsentResetAll();
    MusicInit();
    g_trace.clear();
    NSndSetTrace(soundtrace::OnTrace);
    NSndInitMinimal();
    ASSERT_EQ(SndEnabled(), 1);
    NSndInit();
    for (s32 i = 0; i < NSND_MAX_CARS; ++i) {
      Car_t& c = carArray[i];
      c.pPhysObj = &bodies[i];
      c.pPhysics = &phys[i];
      c.pTires = tires[i];
      c.pDamage = &damage[i];
      c.iCarIndex = i;
      c.cPlayerIndex = -1;
      c.render.uFlags = CAROBJ_VISIBLE;
      // In a row along y, 30 ft apart, engines at 6000.
      Place(i, 0.0f, 30.0f * f32(i + 1));
      phys[i].fRpm = 6000.0f;
      g_surface[i] = 3;
    }
    cars = carArray;
    for (s32 p = 0; p < 4; ++p) {
      std::memset(&g_cams[p], 0, sizeof g_cams[p]);
      g_cams[p].cam.CamHeader.Fovy = 45.0f;
      g_cams[p].type = CAMTYPE_NEAR_CHASE;
    }
    NSndGameSetCameraSource(Camera);
    NSndAISetOutOfRaceQuery(InRace);
    NSndTiresSetSurfaceQuery(Surface);
    _rsRaceState.raceType = 3;
    _RM_uActualTicks = 1;
    Racers(10, 1);
  }
  void TearDown() override {
    NSndAIEngineShutdown();
    NSndTiresShutdown();
    NSndWindShutdown();
    NSndFDShutdown();
    NSndGameShutdown();
    EXPECT_EQ(NSndVoiceCount(), 0);
    NSndGameSetCameraSource(nullptr);
    NSndAISetOutOfRaceQuery(nullptr);
    NSndTiresSetSurfaceQuery(nullptr);
    _rsRaceState.raceType = 0;
    cars = nullptr;
    for (Car_t*& c : gPlayerCars) c = nullptr;
    _gmData = {};
    NSndShutdown();
    NSndShutdownMinimal();
    NSndSetTrace(nullptr);
    MusicShutdown();
    ResShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    TestFlowLeftoversDown();
    MemShutdown();
    PlatAudioStop();
    PlatReset();
  }
  // n cars racing, the first `local` of them local players' cars.
  void Racers(s32 n, s32 local, s32 ai = -1) {
    _gmData.numCars = s8(n);
    _gmData.numRacers = s8(n);
    _gmData.numPlayersLocal = s8(local);
    _gmData.numAI = s8(ai >= 0 ? ai : n - local);
    for (s32 i = 0; i < NSND_MAX_CARS; ++i) carArray[i].cPlayerIndex = i < local ? s8(i) : -1;
    for (s32 p = 0; p < 4; ++p) {
      gPlayerCars[p] = p < local ? &carArray[p] : nullptr;
      g_cams[p].focusType = CAMFOCUS_CAR;
      g_cams[p].pFollowTarget = p < local ? &carArray[p] : nullptr;
    }
  }
  void Place(s32 i, f32 x, f32 y, f32 vx = 0.0f, f32 vy = 0.0f) {
    bodies[i].vPosition = Vec4_t{x, y, 0.0f, 0.0f};
    bodies[i].vVelocity = Vec4_t{vx, vy, 0.0f, 0.0f};
    for (s32 t = 0; t < 4; ++t) tires[i][t].vPosition = bodies[i].vPosition;
  }
  // One race frame: cars move by their velocities, the tick count runs.
  void Frame() {
    ++_RM_uActualTicks;
    NSndGameUpdate(1.0f);
    for (s32 i = 0; i < NSND_MAX_CARS; ++i) {
      PhysObj_t& b = bodies[i];
      Place(i, b.vPosition.vx + b.vVelocity.vx, b.vPosition.vy + b.vVelocity.vy, b.vVelocity.vx, b.vVelocity.vy);
    }
  }
  void Start() {
    NSndGameInit();
    ASSERT_EQ(NSndGameIsActive(), 1);
    Frame();  // listeners placed, cars sorted
  }
};

// ---- AI engines and the pack ------------------------------------------------------------------

TEST_F(Field, VoiceCountsFollowPlayersAndInteractivity) {
  struct Case {
    const char* what;
    s32 cars, local, ai;
    bool replay;
    s32 pack, voices;
  } cases[] = {
      {"full field, one player", 44, 1, 43, false, 5, 4},
      {"two players", 44, 2, 42, false, 5, 3},
      {"three players", 44, 3, 41, false, 5, 2},
      {"four players", 44, 4, 40, false, 5, 2},
      {"replay, one player", 44, 1, 43, true, 5, 8},
      {"humans only", 4, 4, 0, false, 0, 0},
      {"two cars", 2, 1, 1, false, 1, 1},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Racers(c.cars, c.local, c.ai);
    {
      std::unique_ptr<InReplay> replay(c.replay ? new InReplay : nullptr);
      NSndAIEngineInit();
    }
    EXPECT_EQ(_nsndAIEngine.numPackCars, c.pack);
    EXPECT_EQ(_nsndAIEngine.numCarVoices, c.voices);
    EXPECT_EQ(_nsndAIEngine.packVoice != nullptr, c.pack > 0);
    s32 voices = 0;
    for (const NSndAIEngineEntry_t& e : _nsndAIEngine.cars) voices += e.voice != nullptr;
    EXPECT_EQ(voices, c.voices);
    EXPECT_EQ(_nsndAIEngine.volumeEnable, 0);  // muted until racing starts
    NSndAIEngineShutdown();
  }
  EXPECT_FLOAT_EQ(_magicRPMAdjustment[2], 0.9259f);
  EXPECT_EQ(_NSndAI_aMaxEnginesNonInteractive[1], 4);
}

TEST_F(Field, FewRacersLeaveThePackEmptyAndRaceTypeSetsItsFloor) {
  Racers(9, 1);
  Start();
  NSndAIEngineInit();
  NSndAIEngineMute(0);
  // Types 3, 4, 5 and 7 keep the empty pack silent; every other type gets the floor of 20.
  for (s32 type : {3, 4, 5, 7, 0, 1, 2, 6}) {
    _rsRaceState.raceType = type;
    Frame();
    EXPECT_EQ(_nsndAIEngine.packDistance, 65535) << type;
    const bool floor = type == 0 || type == 1 || type == 2 || type == 6;
    EXPECT_EQ(_nsndAIEngine.packVolume, floor ? 20 : 0) << type;
  }
  // Ten racers: the pack averages its five nearest AI cars.
  Racers(10, 1);
  _rsRaceState.raceType = 3;
  Frame();
  EXPECT_EQ(_nsndAIEngine.packRpm, 6000);
  EXPECT_GT(_nsndAIEngine.packVolume, 0);
  // Five cars 30..150 ft from the listener, which sits at the player's car.
  EXPECT_NEAR(f32(_nsndAIEngine.packDistance), 90.0f, 30.0f);
  EXPECT_EQ(Count("NSndVoicePush ThePack"), 9);  // one a frame
}

TEST_F(Field, IdlingCarsAreNeverChosenAndLowRpmIsSilent) {
  Racers(10, 1);
  Start();
  NSndAIEngineInit();
  NSndAIEngineMute(0);
  // Car 1 (nearest AI) idles at 1999: never chosen. Car 2 at 2500 is chosen
  // but silent (sent rpm at or below 2999).
  phys[0].fRpm = 1000.0f;  // the player's car sits out
  phys[1].fRpm = 1999.0f;
  phys[2].fRpm = 2500.0f;
  Frame();
  for (const NSndAIEngineEntry_t& e : _nsndAIEngine.cars) EXPECT_NE(e.car, &carArray[1]);
  bool found = false;
  for (const NSndAIEngineEntry_t& e : _nsndAIEngine.cars) {
    if (e.car != &carArray[2]) continue;
    found = true;
    EXPECT_LE(e.sent[NSND_AI_RPM], 2999);
    EXPECT_EQ(e.sent[NSND_AI_VOLUME], 0);
  }
  EXPECT_TRUE(found);
  // The others are heard, their pitch deviation always pushed as 4096.
  EXPECT_GT(_nsndAIEngine.cars[1].sent[NSND_AI_VOLUME], 0);
  EXPECT_EQ(_nsndAIEngine.cars[1].voice->members[4], 4096);
  // Muted: volumes go out as 0.
  NSndAIEngineMute(1);
  Frame();
  for (const NSndAIEngineEntry_t& e : _nsndAIEngine.cars)
    if (e.voice) {
      EXPECT_EQ(e.voice->members[NSND_AI_VOLUME], 0);
    }
}

TEST_F(Field, ACarMovingToAnotherEntryKeepsItsMultiplier) {
  Racers(10, 1);
  Start();
  NSndAIEngineInit();
  phys[0].fRpm = 1000.0f;  // the player's car sits out
  Frame();
  // At rest all dopplers are 1.0: the entries take the nearest cars in order.
  ASSERT_EQ(_nsndAIEngine.cars[2].car, &carArray[3]);
  const s32 index = _nsndAIEngine.cars[2].multiplierIndex;
  EXPECT_EQ(index, 2);
  // Car 3 drives away from the listener: lowest doppler, first entry.
  Place(3, 0.0f, 90.0f, 0.0f, 2.0f);
  Frame();
  Frame();
  ASSERT_EQ(_nsndAIEngine.cars[0].car, &carArray[3]);
  EXPECT_EQ(_nsndAIEngine.cars[0].multiplierIndex, index);
  EXPECT_FLOAT_EQ(_nsndAIEngine.cars[0].rpmMultiplier, _magicRPMAdjustment[index]);
  // Every entry's index is its own.
  u8 used[8] = {};
  for (s32 j = 0; j < 4; ++j) {
    const s32 k = _nsndAIEngine.cars[j].multiplierIndex;
    ASSERT_TRUE(k >= 0 && k < 8);
    EXPECT_EQ(used[k], 0);
    used[k] = 1;
  }
}

TEST_F(Field, DopplerOrderIsTotalEvenForNonFiniteFactors) {
  const f32 nan = std::nanf(""), inf = INFINITY;
  EXPECT_TRUE(NSndAIDopplerBefore(0.5f, 0.50001f));  // a difference x 10000 truncates to 0
  EXPECT_FALSE(NSndAIDopplerBefore(0.50001f, 0.5f));
  EXPECT_TRUE(NSndAIDopplerBefore(0.9f, nan));
  EXPECT_FALSE(NSndAIDopplerBefore(nan, 0.9f));
  EXPECT_TRUE(NSndAIDopplerBefore(inf, 1.1f));
  EXPECT_FALSE(NSndAIDopplerBefore(nan, inf));
  EXPECT_FALSE(NSndAIDopplerBefore(inf, nan));
}

TEST_F(Field, PassByFlagLastsTenFramesAndNeedsASingleListener) {
  for (s32 local : {1, 2}) {
    SCOPED_TRACE(local);
    Racers(10, local);
    // Car 5 runs past 30 ft out at 3 ft a tick (180 ft/s).
    for (s32 i = 0; i < NSND_MAX_CARS; ++i) Place(i, 0.0f, 3000.0f + 30.0f * f32(i));
    Place(0, 0.0f, 0.0f);
    if (local == 2) Place(1, 0.0f, -3000.0f);
    g_cams[0].focusType = 0;
    g_cams[0].cam.CamHeader.ObjHdr.Pos = Vec3_t{0.0f, 0.0f, 0.0f};
    Place(5, -91.5f, 30.0f, 3.0f, 0.0f);  // off the frame grid: never exactly abeam
    phys[5].fSpeed = 180.0f;
    Start();
    NSndAIEngineInit();
    NSndAIEngineMute(0);
    s32 flagged = 0, first = -1;
    for (s32 f = 0; f < 60; ++f) {
      Frame();
      for (const NSndAIEngineEntry_t& e : _nsndAIEngine.cars)
        if (e.car == &carArray[5] && e.sent[NSND_AI_PASSBY]) {
          if (first < 0) first = f;
          ++flagged;
        }
    }
    EXPECT_EQ(flagged, local == 1 ? 10 : 0);
    if (local == 1) {
      EXPECT_NEAR(first, 30, 2);
    }
    NSndAIEngineShutdown();
    NSndGameShutdown();
  }
}

TEST_F(Field, PreGreenStartUnmutesAndResumesBothEngineFamilies) {
  Start();
  NSndAIEngineInit();
  ASSERT_EQ(_nsndAIEngine.volumeEnable, 0);
  g_trace.clear();
  NSndGameResumeEngines();
  EXPECT_EQ(g_trace, (std::vector<std::string>{"NSndGameResumeEngines", "NSndEngineMute 0", "NSndEngineResume",
                                               "NSndAIEngineMute 0"}));
  EXPECT_EQ(_nsndAIEngine.volumeEnable, 1);
}

TEST_F(Field, PurgeSilencesWithoutReleasing) {
  Racers(10, 1);
  Start();
  NSndAIEngineInit();
  NSndAIEngineMute(0);
  Frame();
  const s32 voices = NSndVoiceCount();
  NSndAIEnginePurgeAllInstances();
  EXPECT_EQ(NSndVoiceCount(), voices);
  EXPECT_EQ(_nsndAIEngine.packVoice->members[2], 0);
  EXPECT_EQ(_nsndAIEngine.packVoice->members[3], 2048);  // the pitch keeps its lower clamp
  for (const NSndAIEngineEntry_t& e : _nsndAIEngine.cars) {
    if (!e.voice) continue;
    EXPECT_EQ(e.voice->members[NSND_AI_RPM], 0);
    EXPECT_EQ(e.voice->members[NSND_AI_PITCH], 4096);
  }
}

// ---- tires ------------------------------------------------------------------------------------

TEST_F(Field, TwoPlayersHaveNoTerrainAndMonoSkids) {
  Racers(4, 2);
  Start();
  NSndTiresInit();
  g_cams[0].type = 2;  // a camera that would want stereo
  Frame();
  for (s32 p = 0; p < 2; ++p) {
    EXPECT_EQ(_Tires[p].terrainVoice, nullptr);
    EXPECT_EQ(_Tires[p].terrainOn, 0);
    EXPECT_EQ(_Tires[p].stereo, 0);
    EXPECT_NE(_Tires[p].skidVoice, nullptr);
  }
  EXPECT_EQ(Count("NSndVoiceCreate SkidEvent_Stereo"), 0);
  EXPECT_EQ(Count("NSndVoiceCreate TerrainEvent"), 0);
}

TEST_F(Field, CameraSwitchSwapsTheSkidVoiceInTheSameFrame) {
  Racers(4, 1);
  g_cams[0].type = 0;
  Start();
  NSndTiresInit();
  Frame();
  EXPECT_EQ(_Tires[0].stereo, 0);  // the chase camera wants mono
  g_trace.clear();
  g_cams[0].type = 2;
  Frame();
  EXPECT_EQ(_Tires[0].stereo, 1);
  EXPECT_EQ(Count("NSndVoiceRelease SkidEvent_Mono"), 1);
  EXPECT_EQ(Count("NSndVoiceCreate SkidEvent_Stereo"), 1);
  EXPECT_EQ(Count("NSndVoicePush SkidEvent_Stereo"), 0);  // created, not pushed
  EXPECT_EQ(_Tires[0].skidVoice->members[2], 49152);
  EXPECT_EQ(_Tires[0].skidVoice->members[3], 16384);
}

TEST_F(Field, TerrainCodesFollowTheSurfaceAndBlowOuts) {
  struct Case {
    u32 surface;
    u8 blown;
    s32 code;
  } cases[] = {{0, 0, 5}, {0, 1, 13}, {1, 0, 2}, {2, 0, 1}, {3, 0, 0}, {4, 0, 12}, {5, 0, 3},
               {6, 0, 12}, {6, 1, 13}, {7, 1, 13}, {14, 0, 3}, {9, 0, 9}, {3, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(NSndTerrainCode(c.surface, c.blown), c.code) << c.surface;
  for (u32 s : {1u, 2u, 5u, 14u, 3u, 0u, 8u}) EXPECT_EQ(_NSndPtrackToAemsTerrain(s), s == 1 ? 1 : s == 2 || s == 5 || s == 14 ? 2 : 0);
  // On the car: 3 -> 6 gives code 12 (member 6), a blow-out 13 (member 6).
  Racers(4, 1);
  Start();
  NSndTiresInit();
  Frame();
  EXPECT_EQ(_Tires[0].terrainCode, 0);
  g_trace.clear();
  g_surface[0] = 6;
  Frame();
  EXPECT_EQ(_Tires[0].terrainCode, 12);
  EXPECT_EQ(_Tires[0].terrainVoice->members[1], 6);
  EXPECT_EQ(Count("NSndVoiceCreate TerrainEvent"), 1);
  damage[0].uTireFlags = 1u << 2;
  Frame();
  EXPECT_EQ(_Tires[0].terrainCode, 13);
  EXPECT_EQ(_Tires[0].terrainVoice->members[1], 6);
  EXPECT_EQ(Count("NSndVoiceCreate TerrainEvent"), 2);
  Frame();
  EXPECT_EQ(Count("NSndVoiceCreate TerrainEvent"), 2);  // same code: pushed only
}

TEST_F(Field, MonoSkidFallsBackToTireTwo) {
  Racers(4, 1);
  Start();
  NSndTiresInit();
  // No hard-surface tire above 0.5: tire 2's factor and its surface class.
  for (s32 t = 0; t < 4; ++t) tires[0][t].fSkidIntensity = 16.0f * 0.3f;
  tires[0][2].fSkidIntensity = 16.0f * 0.2f;
  tires[0][2].uSurface = 1;
  Frame();
  EXPECT_EQ(_Tires[0].skid[0], s32(0.2f * 127.0f));
  EXPECT_EQ(_Tires[0].skid[3], 1);
  // Tire 1 above 0.5 on a hard surface wins.
  tires[0][1].fSkidIntensity = 16.0f * 0.75f;
  Frame();
  EXPECT_EQ(_Tires[0].skid[0], s32(0.75f * 127.0f));
  EXPECT_EQ(_Tires[0].skid[3], 0);
}

TEST_F(Field, FiveAISkidsPlayTheFourLoudestAndHandTheVoiceOn) {
  Racers(10, 1);
  Start();
  NSndTiresInit();
  // Cars 1..4 skid hard; four voices.
  for (s32 i = 1; i <= 4; ++i) tires[i][0].fSkidIntensity = 16.0f * 0.5f;
  Frame();
  EXPECT_EQ(NSndTiresAISkidVoices(), 4);
  EXPECT_EQ(Count("NSndVoiceCreate SkidEvent_AISkid"), 4);
  NSndVoiceBlock_t* handed = _Tires[4].skidVoice;
  ASSERT_NE(handed, nullptr);
  // Car 5 (20 ft) skids fully: 0.9; car 4 (150 ft) nearly stops: 0.01 x
  // 0.25 + 0.1 is the lowest of the five. Car 4's voice goes to car 5.
  g_trace.clear();
  Place(5, 0.0f, 20.0f);
  tires[5][0].fSkidIntensity = 16.0f;
  tires[4][0].fSkidIntensity = 16.0f * 0.01f;
  Frame();
  EXPECT_EQ(_Tires[5].skidVoice, handed);
  EXPECT_EQ(_Tires[4].skidVoice, nullptr);
  EXPECT_EQ(Count("NSndVoiceCreate SkidEvent_AISkid"), 0);
  EXPECT_EQ(Count("NSndVoiceRelease SkidEvent_AISkid"), 0);
  EXPECT_EQ(NSndTiresAISkidVoices(), 4);
  // All stop: every voice is released.
  for (s32 i = 1; i <= 5; ++i) tires[i][0].fSkidIntensity = 0.0f;
  Frame();
  EXPECT_EQ(NSndTiresAISkidVoices(), 0);
  EXPECT_EQ(_NSndSkidHandles.count, 0);
}

TEST_F(Field, BlowOutsNeedVolumeAndNameATire) {
  EXPECT_EQ(NSndTireBlowStrength(30.0f), 127);
  EXPECT_EQ(NSndTireBlowStrength(60.0f), 255);
  EXPECT_EQ(NSndTireBlowStrength(900.0f), 255);
  EXPECT_EQ(NSndTireBlowStrength(-4.0f), 0);
  EXPECT_EQ(NSndTireBlowStrength(std::nanf("")), 0);
  Racers(4, 1);
  Start();
  NSndTiresInit();
  tires[0][1].fWheelSpeed = 30.0f;
  g_trace.clear();
  NSndTiresBlownTire(&carArray[0], 1);
  EXPECT_EQ(Count("NSndVoiceCreate TireBlowEvent"), 1);
  EXPECT_EQ(Count("NSndVoiceRelease TireBlowEvent"), 1);
  // A location outside the four tires, an AI car: nothing.
  for (s32 where : {-1, 4, 255}) NSndTiresBlownTire(&carArray[0], where);
  NSndTiresBlownTire(&carArray[3], 0);
  EXPECT_EQ(Count("NSndVoiceCreate TireBlowEvent"), 1);
  // Muted by the manager: volume 0, silent.
  NSndGameMute(1);
  Frame();
  NSndTiresBlownTire(&carArray[0], 1);
  EXPECT_EQ(Count("NSndVoiceCreate TireBlowEvent"), 1);
}

TEST_F(Field, ARemoteHumansSkidVoiceIsReleasedNotPooled) {
  Racers(10, 1);
  carArray[1].cPlayerIndex = 1;  // a remote human
  carArray[1].iRemote = 1;
  Start();
  NSndTiresInit();
  ASSERT_NE(_Tires[1].skidVoice, nullptr);
  // The pool is full of waiting AI voices.
  for (s32 i = 2; i <= 5; ++i) tires[i][0].fSkidIntensity = 8.0f;
  Frame();
  for (s32 i = 2; i <= 5; ++i) tires[i][0].fSkidIntensity = 0.0f;
  _NSndSkidHandles.count = 0;
  for (s32 i = 2; i <= 5; ++i) {
    _NSndSkidHandles.handles[_NSndSkidHandles.count++] = _Tires[i].skidVoice;
    _Tires[i].skidVoice = nullptr;
  }
  g_trace.clear();
  NSndTiresPurge(&carArray[1]);
  EXPECT_EQ(_Tires[1].skidVoice, nullptr);
  EXPECT_EQ(_NSndSkidHandles.count, 0);
  EXPECT_EQ(Count("NSndVoiceRelease SkidEvent_Mono") + Count("NSndVoiceRelease SkidEvent_Stereo"), 1);
  EXPECT_EQ(Count("NSndVoiceRelease SkidEvent_AISkid"), 4);
}

// ---- wind -------------------------------------------------------------------------------------

TEST_F(Field, WindFollowsSpeedAndDraft) {
  Racers(4, 2);
  Start();
  NSndWindInit();
  EXPECT_EQ(_nsndWind.voice, nullptr);
  EXPECT_EQ(_nsndWind.active, 0);
  NSndWindShutdown();
  Racers(4, 1);
  NSndWindInit();
  ASSERT_NE(_nsndWind.voice, nullptr);
  struct Case {
    f32 speed, draft;
    s32 member, draftMember;
  } cases[] = {{100.0f, 0.37f, 68, 37}, {-100.0f, -0.2f, -68, 0}, {-600.0f, 1.0f, -255, 100}, {600.0f, 3.0f, 255, 100}};
  for (const Case& c : cases) {
    phys[0].fSpeed = c.speed;
    phys[0].fDraftStrength = c.draft;
    Frame();
    EXPECT_EQ(_nsndWind.voice->members[0], c.member) << c.speed;
    EXPECT_EQ(_nsndWind.voice->members[2], c.draftMember) << c.draft;
    EXPECT_GT(_nsndWind.voice->members[1], 0);
    EXPECT_GT(_nsndWind.voice->members[3], 0);
  }
  // Muted: both volumes 0, speed and draft still follow the car.
  NSndWindMute(1);
  phys[0].fSpeed = 50.0f;
  phys[0].fDraftStrength = 0.5f;
  Frame();
  EXPECT_EQ(_nsndWind.voice->members[1], 0);
  EXPECT_EQ(_nsndWind.voice->members[3], 0);
  EXPECT_EQ(_nsndWind.voice->members[0], 34);
  EXPECT_EQ(_nsndWind.voice->members[2], 50);
}

// ---- pass-by whooshes -------------------------------------------------------------------------

class PassBy : public Field {
 protected:
  // n cars at `speed` ft/s (3 ft a tick is 180) cross the TV camera's line
  // 20 ft out, staggered by 2 ft so they all cross in the same frame.
  s32 Whooshes(s32 camType, f32 speed, s32 n) {
    Racers(10, 1);
    for (s32 i = 0; i < NSND_MAX_CARS; ++i) Place(i, 0.0f, 5000.0f + 30.0f * f32(i));
    g_cams[0].type = camType;
    g_cams[0].focusType = 0;
    for (s32 k = 0; k < n; ++k) {
      Place(1 + k, -31.5f - 0.1f * f32(k), 20.0f + 2.0f * f32(k), speed / 60.0f, 0.0f);
      phys[1 + k].fSpeed = speed;
    }
    Start();
    NSndFDInit();
    _NSndFD_Info.ready = 1;  // the bank's swap is not what is tested here
    g_trace.clear();
    for (s32 f = 0; f < 20; ++f) Frame();
    return Count("NSndFDStart");
  }
};

TEST_F(PassBy, WhooshesNeedATVCameraAndSpeed) {
  EXPECT_EQ(Whooshes(CAMTYPE_NEAR_CHASE, 180.0f, 1), 0);
  NSndFDShutdown();
  NSndGameShutdown();
  EXPECT_EQ(Whooshes(CAMTYPE_TV_FIXED_A, 170.0f, 1), 0);
  NSndFDShutdown();
  NSndGameShutdown();
  EXPECT_EQ(Whooshes(CAMTYPE_TV_FIXED_B, 180.0f, 1), 1);
}

TEST_F(PassBy, FiveCrossingsStartFourAndACameraSwitchStopsAll) {
  EXPECT_EQ(Whooshes(CAMTYPE_TV_FIXED_A, 200.0f, 5), 4);
  s32 playing = 0;
  for (const NSndFDInstance_t& i : _NSndFD_aInstances) playing += i.state == 1;
  EXPECT_EQ(u32(playing), _NSndFD_Info.activeCount);
  NSndFDCameraChanged();
  EXPECT_EQ(_NSndFD_Info.activeCount, 0u);
  for (const NSndFDInstance_t& i : _NSndFD_aInstances) {
    EXPECT_EQ(i.state, 0);
    EXPECT_EQ(i.handle, -1);
  }
}

TEST(PassByShake, StrongestAtZeroNoneAtFifty) {
  EXPECT_EQ(NSndFDShake(0.0f), 81);
  EXPECT_EQ(NSndFDShake(-5.0f), 81);
  EXPECT_EQ(NSndFDShake(25.0f), 16);  // trunc(9 - 4.5) = 4
  EXPECT_EQ(NSndFDShake(50.0f), 0);
  EXPECT_EQ(NSndFDShake(std::nanf("")), 0);
}

// ---- contact and pit sounds -------------------------------------------------------------------

class Contacts : public Field {
 protected:
  void SetUp() override {
    Field::SetUp();
    gameData.uTime = 1000;
    NSndScrapesInit();
    NSndCollisionInit();
    NSndDamageInit();
    NSndDebrisInit();
    Start();
  }
  void TearDown() override {
    NSndScrapesShutdown();
    NSndDamageShutdown();
    NSndDebrisShutdown();
    NSndCollisionShutdown();
    NSndPitShutdown();
    Field::TearDown();
  }
  static Vec3_t At(s32 i) { return {0.0f, 30.0f * f32(i + 1), 0.0f}; }
  void Speed(s32 i, f32 mph) { phys[i].fSpeed = mph / 0.6818182f; }
};

TEST(ScrapeIntensity, WallContactSoftensTheSpeed) {
  const f32 mph = 1.0f / 0.6818182f;
  struct Case {
    f32 speedMph, contact;
    s32 want;
  } cases[] = {{100, 0.0f, 100}, {100, 0.5f, 50}, {100, 1.0f, 0}, {100, 2.0f, 0},
               {150, 0.0f, 127}, {-100, 0.0f, 100}, {100, std::nanf(""), 100}};
  for (const Case& c : cases)
    EXPECT_EQ(NSndScrapesWallIntensity(c.speedMph * mph, c.contact), c.want) << c.speedMph << " " << c.contact;
}

TEST_F(Contacts, OneWallScrapeAtATimeAndCarToCarDiesWithoutAContinue) {
  Racers(10, 2);
  Speed(0, 100.0f);
  const Vec3_t p0 = At(0), p1 = At(1);
  NSndScrapesStartCarWall(&carArray[0], &p0, 0.0f);
  NSndScrapesStartCarWall(&carArray[1], &p1, 0.0f);
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_WALL].car, &carArray[0]);
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_WALL].members[0], 100);
  NSndScrapesStopCarWall(&carArray[1]);  // not the owner: ignored
  EXPECT_NE(_nsndScrapes.scrapes[NSND_SCRAPE_WALL].voice, nullptr);
  NSndScrapesStopCarWall(&carArray[0]);
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_WALL].voice, nullptr);

  // Car to car: an AI car as A plays on the human B; two AI cars play nothing.
  const Vec4_t q{0.0f, 60.0f, 0.0f, 0.0f};
  NSndScrapesStartCarCar(&carArray[5], &carArray[6], &q, 5.0f);
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_CAR].car, nullptr);
  NSndScrapesStartCarCar(&carArray[5], &carArray[1], &q, 5.0f);
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_CAR].car, &carArray[1]);
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_CAR].members[0], 63);
  EXPECT_EQ(NSndScrapesCarCarIsStarted(&carArray[1], &carArray[7]), 1);
  for (s32 f = 0; f < 5; ++f) {
    gameData.uTime += 33;
    NSndScrapesContinueCarScrape(&carArray[5], &carArray[1], &q, 10.0f);
    NSndScrapesUpdate();
    ASSERT_NE(_nsndScrapes.scrapes[NSND_SCRAPE_CAR].voice, nullptr) << f;
  }
  gameData.uTime += 51;
  NSndScrapesUpdate();
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_CAR].voice, nullptr);
  EXPECT_EQ(NSndScrapesCarCarIsStarted(&carArray[1], &carArray[5]), 0);
}

TEST_F(Contacts, ABlownTireGrindsItsRimAndSparksLiftIt) {
  tires[0][2].uSurface = 0;
  tires[0][2].fWheelSpeed = 10.0f;
  damage[0].uTireFlags = 1u << 2;
  NSndScrapesUpdate();  // starts on the frame after the blow-out
  ASSERT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_RIM].car, &carArray[0]);
  NSndScrapesUpdate();
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_RIM].members[0], 10);
  NSndScrapesSetSparking(1);
  NSndScrapesUpdate();
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_RIM].members[0], 60);
  damage[0].uTireFlags = 0;
  NSndScrapesUpdate();
  EXPECT_EQ(_nsndScrapes.scrapes[NSND_SCRAPE_RIM].voice, nullptr);
}

TEST(CrashScale, KindsMaximaAndTheVolumeCurve) {
  EXPECT_NEAR(NSndCollisionScaleIntensity(60.0f, NSND_CRASH_CAR_WALL), 101.6f, 1e-4f);
  EXPECT_NEAR(NSndCollisionScaleIntensity(0.5f, NSND_CRASH_SUSPENSION), 63.5f, 1e-4f);
  EXPECT_NEAR(NSndCollisionScaleIntensity(650.0f, NSND_CRASH_GROUND), 127.0f, 1e-4f);
  EXPECT_NEAR(NSndCollisionScaleIntensity(500.0f, NSND_CRASH_UNDERSIDE), 127.0f, 1e-4f);
  EXPECT_EQ(NSndCollisionScaleIntensity(10.0f, 7), 0.0f);
  // The curve steps down at a third and at two thirds.
  EXPECT_EQ(NSndCollisionVolumeCurve(0.0f), 2000);
  EXPECT_EQ(NSndCollisionVolumeCurve(42.33333f), 11999);
  EXPECT_EQ(NSndCollisionVolumeCurve(42.333336f), 9000);
  EXPECT_EQ(NSndCollisionVolumeCurve(84.66666f), 24999);
  EXPECT_EQ(NSndCollisionVolumeCurve(84.66667f), 20000);
  EXPECT_EQ(NSndCollisionVolumeCurve(127.0f), 32767);
  EXPECT_EQ(NSndCollisionVolumeCurve(500.0f), 32767);
}

TEST_F(Contacts, EachCarKeepsItsStrongestImpactAndFourCrashesPlay) {
  const Vec4_t pt{0.0f, 0.0f, 0.0f, 0.0f};
  NSndCollisionCarWall(&carArray[1], &pt, 30.0f);
  NSndCollisionCarWall(&carArray[1], &pt, 60.0f);
  NSndCollisionCarWall(&carArray[1], &pt, 40.0f);
  EXPECT_NEAR(_nsndCrash.queue[1].intensity, 101.6f, 1e-4f);
  // Bottoming below 0.5 and a NaN impact are not queued.
  NSndCollisionCarSuspensionGround(&carArray[2], &pt, 0.4f);
  NSndCollisionCarWall(&carArray[3], &pt, std::nanf(""));
  EXPECT_EQ(_nsndCrash.queue[2].valid + _nsndCrash.queue[3].valid, 0);
  NSndCollisionCarSuspensionGround(&carArray[2], &pt, 0.5f);
  EXPECT_NEAR(_nsndCrash.queue[2].intensity, 63.5f, 1e-4f);
  // Beyond 200 ft an impact has priority 0.
  NSndCollisionCarWall(&carArray[8], &pt, 75.0f);
  EXPECT_EQ(_nsndCrash.queue[8].priority, 0.0f);
  for (NSndCrashQueueT& q : _nsndCrash.queue) q.valid = 0;

  // Five loud crashes in a frame: the nearest car 5 ranks first although it
  // is added last, and car 4 (the farthest of the others) is pushed out.
  Place(5, 0.0f, 10.0f);
  Frame();
  for (s32 i : {1, 2, 3, 4, 5}) NSndCollisionCarWall(&carArray[i], &pt, 75.0f);
  g_trace.clear();
  NSndCollisionUpdate();
  EXPECT_EQ(_nsndCrash.count, 4);
  std::vector<s32> order;
  for (const NSndCrashVoiceT& v : _nsndCrash.voices) order.push_back(v.queueIndex);
  EXPECT_EQ(order, (std::vector<s32>{5, 1, 2, 3}));
  EXPECT_EQ(Count("NSndCollisionPlay"), 4);
  EXPECT_EQ(Count("NSpeechPlayWallContact"), 5);  // every queued crash asks; speech's gate decides
}

// Crashes rank against those still playing: one ranked equal goes after
// them, one ranked equal to the fourth is not played, one beyond 200 ft
// (priority 0) neither, and a crash above the fourth place stops the voice
// it pushes out. Cars 6 and 7 stand where cars 1 and 3 do.
TEST_F(Contacts, CrashesRankAgainstThoseStillPlaying) {
  const Vec4_t pt{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<std::pair<s32, s32>> handles;  // car, handle
  auto crash = [&](s32 car) {
    g_trace.clear();
    NSndCollisionCarWall(&carArray[car], &pt, 75.0f);
    NSndCollisionUpdate();
    for (s32 k = 0; k < _nsndCrash.count; ++k)
      if (_nsndCrash.voices[k].queueIndex == car) {
        EXPECT_NE(_nsndCrash.voices[k].handle, -1) << car;
        handles.push_back({car, _nsndCrash.voices[k].handle});
      }
  };
  auto playing = [&] {
    std::vector<s32> out;
    for (s32 k = 0; k < _nsndCrash.count; ++k)
      for (auto [car, h] : handles)
        if (h == _nsndCrash.voices[k].handle) out.push_back(car);
    return out;
  };
  auto handle = [&](s32 car) {
    for (auto [c, h] : handles)
      if (c == car) return h;
    return -1;
  };
  Place(6, 0.0f, 60.0f);
  Place(7, 0.0f, 120.0f);
  Frame();
  crash(1);
  crash(6);
  EXPECT_EQ(_nsndCrash.queue[6].priority, _nsndCrash.queue[1].priority);
  EXPECT_EQ(playing(), (std::vector<s32>{1, 6}));
  crash(3);
  crash(2);
  EXPECT_EQ(playing(), (std::vector<s32>{1, 6, 2, 3}));
  for (s32 car : {7, 9}) {  // ranked equal to the last, and beyond 200 ft: not heard
    crash(car);
    EXPECT_EQ(Count("NSndCollisionPlay"), 0) << car;
    EXPECT_EQ(playing(), (std::vector<s32>{1, 6, 2, 3})) << car;
  }
  EXPECT_EQ(_nsndCrash.queue[9].priority, 0.0f);
  Place(5, 0.0f, 40.0f);
  Frame();
  crash(5);
  EXPECT_EQ(playing(), (std::vector<s32>{5, 1, 6, 2}));
  EXPECT_EQ(SndPatchOver(handle(3)), 1);
  for (s32 car : {1, 2, 5, 6}) EXPECT_EQ(SndPatchOver(handle(car)), 0) << car;
}

TEST_F(Contacts, CrashPatchesAreDrawnWithoutRepeats) {
  NSndCrashPatchesT* t = NSndCollisionTable(1, 0);
  ASSERT_NE(t, nullptr);
  s32 bank = -1, patch = -1;
  for (s32 k = 0; k < 3; ++k) {  // without bank 5 only the base entry fits
    NSndCollisionChoosePatch(t, 127.0f, &bank, &patch);
    EXPECT_EQ(bank, 2);
    EXPECT_EQ(patch, 2);
  }
  NSndLoadPatchBank(5, 37);
  ASSERT_EQ(NSndPatchBankIsLoaded(5), 1);
  NSndCollisionInit();  // the tables afresh: every entry unused
  t = NSndCollisionTable(1, 0);
  for (s32 round = 0; round < 3; ++round) {
    std::vector<s32> got;
    for (s32 k = 0; k < 2; ++k) {
      NSndCollisionChoosePatch(t, 127.0f, &bank, &patch);
      got.push_back(patch);
      EXPECT_EQ(bank, patch == 5 ? 5 : 2);
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<s32>{2, 5})) << round;
  }
  NSndUnloadPatchBank(5);
  // Nothing fits: bank 2 patch 0, no draw.
  NSndCrashPatchesT empty{};
  NSndCollisionChoosePatch(&empty, 64.0f, &bank, &patch);
  EXPECT_EQ(bank, 2);
  EXPECT_EQ(patch, 0);
}

TEST_F(Contacts, HangingPartSwingMapsOntoTheTable) {
  CarOffsetInfo_t info{};
  info.maxAngles[1] = 5.0f;  // only axis 1 moves
  CarAnimHIDPInfo_t part{};
  part.pInfo = &info;
  part.angles[1] = -7.0f;
  const NSndDamageLimitsT* l = NSndDamageLimits(0, 4);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(NSndDamageSwing(&part, *l), 0);
  part.angles[1] = -20.0f;
  EXPECT_EQ(NSndDamageSwing(&part, *l), -128);
  part.angles[1] = 0.0f;
  EXPECT_EQ(NSndDamageSwing(&part, *l), 127);
  info.maxAngles[1] = 0.0f;  // nothing moves
  EXPECT_EQ(NSndDamageSwing(&part, *l), -128);
  EXPECT_EQ(NSndDamageLimits(0, 5), nullptr);
  EXPECT_EQ(NSndDamageLimits(17, 4), nullptr);
  EXPECT_EQ(NSndDamageLimits(-1, 9), nullptr);
  EXPECT_FLOAT_EQ(NSndDamageLimits(16, 9)->lower[0], 6.05f);
}

TEST_F(Contacts, DebrisKeepsAPartsStrongestHitAndClassesItsSurface) {
  FlyingPart_t part{};
  part.uSlot = 3;
  const Vec4_t p{0.0f, 20.0f, 0.0f, 0.0f};
  NSndDebrisPlay(&part, &p, 0.2f, 0, 0, 1);
  NSndDebrisPlay(&part, &p, 0.1f, 7, 1, 3);
  EXPECT_NEAR(_nsndDebris.slots[3].strength, 0.17f, 1e-6f);
  NSndDebrisUpdate();
  EXPECT_EQ(_nsndDebris.slots[3].pending, 0);
  EXPECT_EQ(_nsndDebris.members[0], 127);
  EXPECT_EQ(_nsndDebris.members[4], 2);  // part type 0
  EXPECT_EQ(NSndDebrisIntensity(0.04f - 0.03f), 25);
  NSndDebrisPlay(&part, &p, 0.04f, 19, 1, 5);
  NSndDebrisUpdate();
  EXPECT_EQ(_nsndDebris.members[0], 25);
  EXPECT_EQ(_nsndDebris.members[3], 0);  // surface 1: hard whatever the contacts
  EXPECT_EQ(_nsndDebris.members[5], 1);
  EXPECT_EQ(_nsndDebris.members[4], 3);
  // Below 0.03, a slot past the pool and a part type past the table.
  NSndDebrisPlay(&part, &p, 0.029f, 0, 0, 1);
  EXPECT_EQ(_nsndDebris.slots[3].pending, 0);
  part.uSlot = 12;
  NSndDebrisPlay(&part, &p, 0.2f, 0, 0, 1);
  for (const NSndDebrisSlotT& s : _nsndDebris.slots) EXPECT_EQ(s.pending, 0);
  EXPECT_EQ(NSndDebrisPartClass(20), 0);
  EXPECT_EQ(NSndDebrisPartClass(-1), 0);
}

TEST_F(Contacts, PitKindsKeepTheirLimitsAndLoopsEndWithOneEndSegment) {
  NSndPitInit();
  EXPECT_EQ(_NSndPit_bInit, 0);  // bank 4 not loaded yet
  NSndPitBankSwapComplete();
  ASSERT_EQ(_NSndPit_bInit, 1);
  const Vec3_t at = At(0);
  for (s32 k = 0; k < 3; ++k) NSndPitPlayOneShot(6, &at);
  EXPECT_EQ(NSndPitGetNumInstances(6), 2);
  NSndPitPlayOneShot(14, &at);  // kinds come from animation data: past the table, dropped
  NSndPitPlayOneShot(-1, &at);
  NSndPitLoopStart(0, &at);
  NSndPitUpdate();
  NSndPitUpdate();
  g_trace.clear();
  NSndPitLoopStop(0);
  for (s32 f = 0; f < 4; ++f) NSndPitUpdate();
  EXPECT_EQ(Count("NSndPitPlay 0 16") + Count("NSndPitPlay 0 17"), 1);
  EXPECT_EQ(NSndPitGetNumInstances(0), 0);
  // Paused, the update does nothing.
  NSndPitLoopStart(0, &at);
  NSndPitPause();
  g_trace.clear();
  NSndPitUpdate();
  EXPECT_EQ(Count("NSndPitPlay"), 0);
  NSndPitResume();
  NSndPitUpdate();
  EXPECT_EQ(Count("NSndPitPlay 0 5"), 1);
  NSndPitShutdown();
  // Race type 4 never has pit sounds.
  _rsRaceState.raceType = 4;
  NSndPitInit();
  NSndPitBankSwapComplete();
  NSndPitPlayOneShot(6, &at);
  EXPECT_EQ(NSndPitGetNumInstances(6), 0);
}

// Five cars with hanging parts, nearest first after the local players: the
// first four cars are considered and four parts in all are heard. Each part
// hangs at its own angle, so its swing names it.
TEST_F(Contacts, FiveCarsWithHangingPartsGiveFourVoices) {
  CarSetup_t setup{};  // vehicle type 0
  CarOffsetInfo_t info[6]{};
  std::memset(&_CarAnim_Def, 0, sizeof _CarAnim_Def);
  auto hang = [&](s32 car, CarAnimHIDPInfo_t* p, s32 group, f32 angle) {
    CarOffsetInfo_t& r = info[group];
    r.group = group;
    r.activationZone = 4;  // kind 4: axis 1 between -8 and -6.013
    r.maxAngles[1] = 5.0f;
    p->pInfo = &r;
    p->pCar = &carArray[car];
    p->angles[1] = angle;
    _CarAnim_Def.carFlags[car] = 1;
  };
  for (s32 i = 0; i < 6; ++i) carArray[i].pSetup = &setup;
  // The player's car: two parts; AI cars 1-4 one each, car 1 the nearest.
  _CarAnim_Def.numHuman[0] = 2;
  hang(0, &_CarAnim_Def.human[0][0], 3, -7.9f);
  hang(0, &_CarAnim_Def.human[0][1], 4, -7.7f);
  _CarAnim_Def.numAI = 4;
  for (s32 i = 1; i <= 4; ++i) hang(i, &_CarAnim_Def.ai[i - 1], 5, -7.7f + 0.2f * f32(i));
  Frame();
  auto swings = [&] {
    std::vector<s32> out;
    for (const NSndDamagePartT& v : _NSndDamage.parts)
      if (v.voice) out.push_back(v.members[1]);
    return out;
  };
  auto swing = [](f32 angle) { return s32((angle - -8.0f) * 255.0f / (-6.013f - -8.0f) - 128.0f); };
  EXPECT_EQ(swings(), (std::vector<s32>{swing(-7.9f), swing(-7.7f), swing(-7.7f + 0.2f), swing(-7.7f + 0.4f)}));
  // Without the player's parts the four nearest AI cars take the voices;
  // a fifth car further out is not heard.
  _CarAnim_Def.numHuman[0] = 0;
  _CarAnim_Def.carFlags[0] = 0;
  _CarAnim_Def.numAI = 5;
  hang(5, &_CarAnim_Def.ai[4], 5, -6.5f);
  Frame();
  EXPECT_EQ(swings(), (std::vector<s32>{swing(-7.7f + 0.2f), swing(-7.7f + 0.4f), swing(-7.7f + 0.6f),
                                        swing(-7.7f + 0.8f)}));
  // Parts gone: every voice is released.
  std::memset(&_CarAnim_Def, 0, sizeof _CarAnim_Def);
  Frame();
  EXPECT_TRUE(swings().empty());
}

// The pit lane's ambience visits one stall a call: an AI car waiting in its
// stall gets at most four kind-11 sounds a stop, each holding every stall
// quiet for the next 15 calls; leaving plays one kind-12 sound (10 calls).
TEST_F(Contacts, StalledCarsGetFourSoundsWithCoolDowns) {
  NSndPitInit();
  NSndPitBankSwapComplete();
  ASSERT_EQ(_NSndPit_bInit, 1);
  NSndPitAmbienceInit();
  for (s32 i = 0; i < NSND_MAX_CARS; ++i) carArray[i].iPitStall = -1;
  // Car 3 in stall 5, car 4 in stall 20 (15 stalls on: heard the same
  // round), car 5 in stall 19 (one stall too soon), the player in stall 6.
  const std::pair<s32, s32> stalls[] = {{3, 5}, {4, 20}, {5, 19}, {0, 6}};
  for (auto [car, stall] : stalls) {
    carArray[car].iPitStall = stall;
    RMOSetCarState(car, 6);
  }
  // Call by call, which stall sounded and its kind.
  std::vector<std::pair<s32, s32>> heard;
  auto calls = [&](s32 n) {
    for (s32 c = 0; c < n; ++c) {
      NSndPitAmbience();
      for (s32 kind : {11, 12})
        if (_nsndPit.kinds[kind].count) heard.push_back({_nsndPitAmbience.curSlot, kind});
      for (s32 kind : {11, 12}) _nsndPit.kinds[kind] = NSndPitKindT{};
    }
  };
  calls(44);  // the first visit only marks
  EXPECT_TRUE(heard.empty());
  calls(44);
  EXPECT_EQ(heard, (std::vector<std::pair<s32, s32>>{{5, 11}, {20, 11}}));
  heard.clear();
  calls(44 * 3);  // three more rounds of the same
  EXPECT_EQ(heard.size(), 6u);
  for (auto [stall, kind] : heard) EXPECT_NE(stall, 19) << kind;
  heard.clear();
  calls(44);  // stalls 5 and 20 have had their four: stall 19 gets its turn
  EXPECT_EQ(heard, (std::vector<std::pair<s32, s32>>{{19, 11}}));
  heard.clear();
  // All three leave: stall 5 and stall 19 (14 calls on) play a kind-12
  // sound; stall 20, one call after the second, is within its cool-down and
  // its mark is simply cleared.
  for (s32 car : {3, 4, 5}) RMOSetCarState(car, 2);
  calls(44 * 2);
  EXPECT_EQ(heard, (std::vector<std::pair<s32, s32>>{{5, 12}, {19, 12}}));
  // No AI cars: nothing at all.
  heard.clear();
  Racers(1, 1);
  RMOSetCarState(3, 6);
  calls(44 * 3);
  EXPECT_TRUE(heard.empty());
  for (auto [car, stall] : stalls) RMOSetCarState(car, 0);
}

// The pit stop's frame drives the ambience: only with pit actions enabled
// and the one local player waiting in the stall.
TEST_F(Contacts, ThePitStopsFrameDrivesTheAmbienceWhileThePlayerWaits) {
  NSndPitInit();
  NSndPitBankSwapComplete();
  PitActionInit();  // no crew without its object types; the ambience starts afresh
  EXPECT_EQ(_nsndPitAmbience.curSlot, 0);
  struct Case {
    u8 enabled;
    s32 local, state;
    s8 steps;
  } cases[] = {{1, 1, AI_STATE_PITWAIT, 1}, {0, 1, AI_STATE_PITWAIT, 0}, {1, 2, AI_STATE_PITWAIT, 0},
               {1, 1, AI_STATE_PITDRIVING, 0}, {1, 1, AI_STATE_PLAYERCONTROL, 0}};
  for (const Case& c : cases) {
    Racers(10, c.local);
    PitActionEnable(c.enabled);
    RMOSetCarState(0, c.state);
    const s8 before = _nsndPitAmbience.curSlot;
    PitActionProcess(1.0f / 60.0f);
    EXPECT_EQ(_nsndPitAmbience.curSlot - before, c.steps) << int(c.enabled) << " " << c.local << " " << c.state;
  }
  PitActionEnable(0);
  RMOSetCarState(0, 0);
  PitActionShutdown();
}

TEST(RaceAudioStandIns, TheBuiltEntryPointsAreNoLongerServedByStandIns) {
  for (const char* name :
       {"NSndCollisionInit", "NSndCollisionCarGround", "NSndCollisionCarWall", "NSndCollisionCarCar",
        "NSndCollisionCarSuspensionGround", "NSndCollisionUpdate", "NSndDamageInit", "NSndDamageBlowEngine",
        "NSndStartDamageRepairSound", "NSndDamageUpdate", "NSndDebrisInit", "NSndDebrisPlay", "NSndDebrisUpdate",
        "NSndPitInit", "NSndPitShutdown", "NSndPitAmbienceInit", "NSndPitLoopAmbientStart", "NSndPitGetNumInstances",
        "NSndPitLoopStop", "NSndPitBankSwapComplete", "NSndPitUpdate", "NSndPitPause", "NSndPitResume",
        "NSndScrapesInit", "NSndScrapesShutdown", "NSndScrapesStartCarCar", "NSndScrapesContinueCarScrape",
        "NSndScrapesCarCarIsStarted", "NSndScrapesCarCarDonut", "NSndScrapesStopRoofToGround",
        "NSndScrapesStopCarWall", "NSndScrapesStopBlownTire", "NSndScrapesStopCarCar", "NSndScrapesUpdate",
        "NSndAIEngineInit", "NSndTiresInit", "NSndWindInit", "NSndFDInit", "NSndGameResumeEngines",
        "NSndTiresBlownTire", "NSndAIEngineMute", "NSndWindUpdate"})
    EXPECT_EQ(AbsentServes(name), 0u) << name;
  // The program's start-up listing no longer names race audio.
  static char buf[65536] = {};
  std::FILE* f = fmemopen(buf, sizeof buf - 1, "w");
  ASSERT_NE(f, nullptr);
  AbsentPrintSubsystems(f);
  std::fclose(f);
  const std::string listing = buf;
  EXPECT_EQ(listing.find("absent: subsystem 11 "), std::string::npos) << listing;
  // Nor does any other subsystem's table still serve a race audio call.
  for (const char* prefix : {" NSnd", " NSpeech", " Music", " Playlist", " SndFX"})
    EXPECT_EQ(listing.find(prefix), std::string::npos) << prefix << "\n" << listing;
}

}  // namespace
