// The race sound manager, the listener and car parameters and the player
// engines over the sound layer (sample disc, virtual clock), with cars and a
// camera posed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/music.h"
#include "game/audio/nsnddevice.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/camera/camdirector.h"
#include "game/camera/cammain.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/script.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/soundstage.h"

namespace {

std::vector<std::string> g_trace;
void OnTrace(const char* call, const char* args) { g_trace.push_back(std::string(call) + (*args ? " " : "") + args); }
int Traced(const std::string& prefix) {
  int n = 0;
  for (const std::string& t : g_trace) n += t.rfind(prefix, 0) == 0;
  return n;
}

CamMain_t g_cam, g_cam2;
bool g_noCamera;
CamMain_t* Camera(s32 player) {
  if (g_noCamera) return nullptr;
  return player == 0 ? &g_cam : player == 1 ? &g_cam2 : nullptr;
}

// The race stage reads as a replay while one of these lives.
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

// An allocator that refuses every block.
class Refuser : public Kiv::Allocator::IAllocator {
 public:
  void* Alloc(u32, Kiv::TagValuePair&) override { return nullptr; }
  void Free(void*, u32) override {}
  void AddRef() override {}
  void Release() override {}
};

class RaceAudio : public ::testing::Test {
 protected:
  static constexpr s32 kCars = 4;
  Car_t carArray[kCars]{};
  PhysObj_t bodies[kCars]{};
  CarPhysics_t phys[kCars]{};

  void SetUp() override {
    std::string why;
    ASSERT_TRUE(soundstage::SoundEngineUp(soundstage::kSettingsSource, &why)) << why;
    AbsentResetAll();
    MusicInit();
    g_trace.clear();
    NSndSetTrace(OnTrace);
    NSndInitMinimal();
    ASSERT_EQ(SndEnabled(), 1);
    NSndInit();
    for (s32 i = 0; i < kCars; ++i) {
      carArray[i].pPhysObj = &bodies[i];
      carArray[i].pPhysics = &phys[i];
      carArray[i].iCarIndex = i;
      carArray[i].cPlayerIndex = i == 0 ? 0 : -1;
      Place(i, 1000.0f + 10.0f * f32(i), 0.0f);
    }
    cars = carArray;
    gPlayerCars[0] = &carArray[0];
    _gmData.numCars = kCars;
    _gmData.numAI = 0;
    _gmData.numPlayersLocal = 1;
    std::memset(&g_cam, 0, sizeof g_cam);
    g_cam.cam.CamHeader.Fovy = 45.0f;
    g_cam.type = CAMTYPE_NEAR_CHASE;
    g_cam.focusType = CAMFOCUS_CAR;  // the chase camera follows the player's car
    g_cam.pFollowTarget = &carArray[0];
    g_noCamera = false;
    NSndGameSetCameraSource(Camera);
    NSndGameInit();
    ASSERT_EQ(NSndGameIsActive(), 1);
  }
  void TearDown() override {
    NSndEngineShutdown();
    NSndGameShutdown();
    EXPECT_EQ(NSndVoiceCount(), 0);
    NSndGameSetCameraSource(nullptr);
    AbsentSetAnswer("MusicIsPlaying", 0);
    cars = nullptr;
    gPlayerCars[0] = nullptr;
    _gmData.numCars = 0;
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
  // Car i at (x, y) feet, moving by v feet a tick along x.
  void Place(s32 i, f32 x, f32 y, f32 v = 0.0f) {
    bodies[i].vPosition = Vec4_t{x, y, 0.0f, 0.0f};
    bodies[i].vVelocity = Vec4_t{v, 0.0f, 0.0f, 0.0f};
  }
  void Pose(f32 x, f32 y) { g_cam.cam.CamHeader.ObjHdr.Pos = Vec3_t{x, y, 0.0f}; }
  // The announcer speaks (three phrases of the disc on its stream) in a demo
  // race, which race speech ducks under; quiet again.
  void Speak() {
    _rsRaceState.raceType = RS_RACETYPE_DEMO;
    for (s32 r = 0; r < 3; ++r) ASSERT_GE(NSndStreamQueueFile(NSND_STREAM_ANNOUNCER, r, 0), 0);
    ASSERT_EQ(NSpeechIsPlaying(), 1);
    ASSERT_EQ(NSpeechShouldDuck(), 1);
  }
  void Quiet() {
    NSndStreamPurge(NSND_STREAM_ANNOUNCER);
    ASSERT_EQ(NSpeechIsPlaying(), 0);
  }
  s32 CarVolume(s32 i, s32 type) {
    u16 az = 0;
    s32 vol = -1;
    NSndGameCalcCarSoundParams(&carArray[i], &az, &vol, type);
    return vol;
  }
};

TEST_F(RaceAudio, MusicDucksTheMixAndItRecovers) {
  const NSndGame_t* g = NSndGameGetState();
  EXPECT_FLOAT_EQ(g->mixFactor, 1.0f);
  // A song from outside the game's stream plays while the player is active.
  MusicSetPlaylistToOneSong(0, 1, 1, 0);
  ASSERT_EQ(MusicIsPlaying(), 1);
  // Default music level 33 of 56 in the front end: duck 1 - 0.5 x 33/56.
  const f32 duck = g->musicDuck;
  EXPECT_NEAR(duck, 1.0f - 0.5f * 33.0f / 56.0f, 1e-6f);
  std::vector<f32> seen;
  for (int i = 0; i < 8; ++i) {
    NSndGameUpdate(1.0f);
    seen.push_back(g->mixFactor);
  }
  EXPECT_NEAR(seen[0], 0.9f, 1e-6f);
  EXPECT_NEAR(seen[1], 0.8f, 1e-6f);
  // It steps by 0.1 while above the target, then sits on it.
  EXPECT_FLOAT_EQ(seen.back(), duck);
  // The game's own song with nothing queued: no music.
  MusicSetPlaylistToOneSong(0, 1, 1, 1);
  ASSERT_EQ(MusicIsPlaying(), 0);
  NSndGameUpdate(1.0f);
  EXPECT_NEAR(g->mixFactor, duck + 0.05f, 1e-6f);
  for (int i = 0; i < 40; ++i) NSndGameUpdate(1.0f);
  EXPECT_FLOAT_EQ(g->mixFactor, 1.0f);
  // Speech that asks for ducking outside a replay (a demo race) ducks to the speech duck.
  Speak();
  for (int i = 0; i < 10; ++i) NSndGameUpdate(1.0f);
  EXPECT_FLOAT_EQ(g->mixFactor, g->speechDuck);
  Quiet();
  _rsRaceState.raceType = RS_RACETYPE_NONE;
}

TEST_F(RaceAudio, ReplaySpeechDucksToItsLevelAtOnce) {
  const NSndGame_t* g = NSndGameGetState();
  ASSERT_FLOAT_EQ(g->mixFactor, 1.0f);
  EXPECT_FLOAT_EQ(g->replayDuck, 0.2f);
  Speak();
  {
    InReplay replay;
    ASSERT_EQ(RSRaceStageIsReplay(), 1);
    // From full level to 0.2 in one frame, with or without music, and it stays.
    NSndGameUpdate(1.0f);
    EXPECT_FLOAT_EQ(g->mixFactor, 0.2f);
    AbsentSetAnswer("MusicIsPlaying", 1);
    NSndGameUpdate(1.0f);
    EXPECT_FLOAT_EQ(g->mixFactor, 0.2f);
  }
  // Outside a replay the same speech steps down to the speech duck instead.
  AbsentSetAnswer("MusicIsPlaying", 0);
  Quiet();
  for (int i = 0; i < 40; ++i) NSndGameUpdate(1.0f);
  ASSERT_FLOAT_EQ(g->mixFactor, 1.0f);
  Speak();
  NSndGameUpdate(1.0f);
  EXPECT_NEAR(g->mixFactor, 0.9f, 1e-6f);
  Quiet();
  _rsRaceState.raceType = RS_RACETYPE_NONE;
}

TEST_F(RaceAudio, Types20And29AreSilentInReplays) {
  Pose(0.0f, 0.0f);
  Place(1, 20.0f, 0.0f);
  NSndGameUpdate(1.0f);
  for (s32 type : {20, 29}) EXPECT_GT(CarVolume(1, type), 0) << type;
  InReplay replay;
  NSndGameUpdate(1.0f);
  for (s32 type : {20, 29}) EXPECT_EQ(CarVolume(1, type), 0) << type;
  // Engines are still heard in a replay.
  EXPECT_GT(CarVolume(1, NSND_TYPE_ENGINE), 0);
}

TEST_F(RaceAudio, TvFocusBeatsANearerListenerInSplitScreen) {
  // Two players: one chase camera beside car 2, one television camera far
  // away whose director features car 2. Either order of the two listeners.
  _gmData.numPlayersLocal = 2;
  CamDirector_t* dir = CamDemoDirectorRecord();
  Car_t* const primary = dir->pPrimary;
  Place(2, 10.0f, 0.0f);
  for (int tvFirst = 0; tvFirst < 2; ++tvFirst) {
    CamMain_t& near = tvFirst ? g_cam2 : g_cam;
    CamMain_t& tv = tvFirst ? g_cam : g_cam2;
    g_cam2 = g_cam;
    near.type = CAMTYPE_NEAR_CHASE;
    near.focusType = CAMFOCUS_CAR;
    near.pFollowTarget = &carArray[0];
    near.cam.CamHeader.ObjHdr.Pos = Vec3_t{10.0f, -5.0f, 0.0f};
    tv.type = CAMTYPE_TV_FRONTAL;
    tv.focusType = 0;
    tv.pFollowTarget = nullptr;
    tv.cam.CamHeader.ObjHdr.Pos = Vec3_t{10.0f, 150.0f, 0.0f};
    dir->pPrimary = &carArray[2];
    NSndGameUpdate(1.0f);
    const NSndGame_t* g = NSndGameGetState();
    ASSERT_EQ(g->numListeners, 2);
    const NSndCar_t& r = g->cars[2];
    EXPECT_EQ(r.listener, tvFirst ? 0 : 1) << tvFirst;
    EXPECT_EQ(r.focus, 1) << tvFirst;
    EXPECT_NEAR(r.distance, 150.0f, 1e-3f) << tvFirst;
    // Without the director's feature the nearer listener takes it.
    dir->pPrimary = nullptr;
    NSndGameUpdate(1.0f);
    EXPECT_EQ(g->cars[2].listener, tvFirst ? 1 : 0) << tvFirst;
    EXPECT_NEAR(g->cars[2].distance, 5.0f, 1e-3f) << tvFirst;
  }
  dir->pPrimary = primary;
  _gmData.numPlayersLocal = 1;
}

TEST_F(RaceAudio, DistanceAttenuatesAndPassBysAreSilentInCarViews) {
  Pose(0.0f, 0.0f);
  Place(1, 0.0f, 0.0f);
  Place(2, 100.0f, 0.0f);
  Place(3, 200.0f, 0.0f);
  NSndGameUpdate(1.0f);
  const s32 at0 = CarVolume(1, NSND_TYPE_ENGINE);
  EXPECT_GT(at0, 10000);
  EXPECT_NEAR(CarVolume(2, NSND_TYPE_ENGINE), at0 / 2, 1);
  EXPECT_EQ(CarVolume(3, NSND_TYPE_ENGINE), 0);
  // 199 feet is still heard.
  Place(3, 199.0f, 0.0f);
  NSndGameUpdate(1.0f);
  EXPECT_GT(CarVolume(3, NSND_TYPE_ENGINE), 0);
  // Pass-bys: silent in the car-mounted views, heard from the chase view.
  EXPECT_GT(CarVolume(1, NSND_TYPE_PASSBY), 0);
  for (s32 t : {2, 3, 16, 17}) {
    g_cam.type = t;
    EXPECT_EQ(CarVolume(1, NSND_TYPE_PASSBY), 0) << t;
  }
  // Mute zeroes every volume.
  g_cam.type = 0;
  NSndGameMute(1);
  EXPECT_EQ(CarVolume(1, NSND_TYPE_ENGINE), 0);
  NSndGameMute(0);
  EXPECT_EQ(CarVolume(1, NSND_TYPE_ENGINE), at0);
}

TEST_F(RaceAudio, DopplerFollowsMotionAndACutResetsIt) {
  Pose(0.0f, 0.0f);
  Place(1, 100.0f, 0.0f, -5.0f);  // closing at 5 ft a tick
  NSndGameUpdate(1.0f);           // first frame: the listener starts cut
  f32 d = 0, pd = 0, doppler = 0;
  NSndGameGetCarDistance(&carArray[1], &d, &pd, &doppler);
  EXPECT_FLOAT_EQ(doppler, 1.0f);
  NSndGameUpdate(1.0f);
  NSndGameGetCarDistance(&carArray[1], &d, &pd, &doppler);
  EXPECT_NEAR(doppler, NSND_SOUND_SPEED / (NSND_SOUND_SPEED - 5.0f), 1e-4f);
  // A camera step just under the speed of sound is motion, just over is a cut.
  Pose(18.0f, 0.0f);
  NSndGameUpdate(1.0f);
  NSndGameGetCarDistance(&carArray[1], &d, &pd, &doppler);
  EXPECT_NE(doppler, 1.0f);
  EXPECT_GT(NSndGameGetState()->listeners[0].speedSq, 0.0f);
  Pose(18.0f + 18.2f, 0.0f);
  NSndGameUpdate(1.0f);
  NSndGameGetCarDistance(&carArray[1], &d, &pd, &doppler);
  EXPECT_FLOAT_EQ(doppler, 1.0f);
  EXPECT_EQ(NSndGameGetState()->listeners[0].speedSq, 0.0f);
  // A flung car: vs + c at zero or NaN physics give 1.0, never a bad cast.
  NSndGameUpdate(1.0f);
  Place(1, 100.0f, 0.0f, -NSND_SOUND_SPEED);
  NSndGameUpdate(1.0f);
  NSndGameGetCarDistance(&carArray[1], &d, &pd, &doppler);
  EXPECT_TRUE(std::isfinite(doppler));
  Place(1, NAN, 0.0f, NAN);
  NSndGameUpdate(1.0f);
  NSndGameGetCarDistance(&carArray[1], &d, &pd, &doppler);
  EXPECT_FLOAT_EQ(doppler, 1.0f);
  EXPECT_EQ(CarVolume(1, NSND_TYPE_ENGINE), 0);
}

TEST_F(RaceAudio, CarsByDistanceFocusFirst) {
  Pose(0.0f, 0.0f);
  for (s32 i = 0; i < kCars; ++i) Place(i, 40.0f - 10.0f * f32(i), 0.0f);
  g_cam.focusType = CAMFOCUS_CAR;
  g_cam.pFollowTarget = &carArray[0];
  NSndGameUpdate(1.0f);
  const s32 want[kCars] = {0, 3, 2, 1};
  for (s32 i = 0; i < kCars; ++i) {
    Car_t* c = nullptr;
    NSndGameGetCarByDistance(i, &c);
    EXPECT_EQ(c, &carArray[want[i]]) << i;
  }
  Car_t* c = &carArray[0];
  NSndGameGetCarByDistance(kCars, &c);
  EXPECT_EQ(c, nullptr);
  c = &carArray[0];
  NSndGameGetCarByDistance(-1, &c);
  EXPECT_EQ(c, nullptr);
}

TEST_F(RaceAudio, NoCameraMeansNoListenerNoHelicopterNoEngineCar) {
  Place(0, 10.0f, 0.0f);
  NSndEngineInit();
  g_noCamera = true;
  NSndGameUpdate(1.0f);
  f32 d = 0, pd = 0, doppler = 0;
  NSndGameGetCarDistance(&carArray[0], &d, &pd, &doppler);
  EXPECT_FLOAT_EQ(doppler, 1.0f);
  EXPECT_EQ(CarVolume(0, NSND_TYPE_ENGINE), 0);
  EXPECT_EQ(NSndGameGetState()->helicopter, nullptr);
  NSndEngineCameraChanged();
  EXPECT_EQ(_Engine[0].voice, nullptr);
  u16 az = 7;
  s32 vol = -1;
  const Vec3_t p{1.0f, 1.0f, 0.0f};
  NSndGameCalcGenericSoundParams(&p, &az, &vol, NSND_TYPE_DEBRIS);
  EXPECT_EQ(vol, 0);
  EXPECT_EQ(az, 7);
}

TEST_F(RaceAudio, HelicopterMakesOneInstanceAndKeepsItsVolume) {
  g_cam.type = CAMTYPE_HELICOPTER;
  const s32 before = NSndVoiceCount();
  NSndGameUpdate(1.0f);
  const NSndGame_t* g = NSndGameGetState();
  ASSERT_NE(g->helicopter, nullptr);
  EXPECT_EQ(NSndVoiceCount(), before + 1);
  const s32 vol = g->helicopter->members[0];
  EXPECT_GT(vol, 0);
  NSndGameMute(1);
  for (int i = 0; i < 3; ++i) NSndGameUpdate(1.0f);
  EXPECT_EQ(NSndVoiceCount(), before + 1);
  EXPECT_EQ(g->helicopter->members[0], vol);
  NSndGameMute(0);
  g_cam.type = CAMTYPE_NEAR_CHASE;
  NSndGameUpdate(1.0f);
  EXPECT_EQ(g->helicopter, nullptr);
  EXPECT_EQ(NSndVoiceCount(), before);
}

TEST_F(RaceAudio, FireStartsRestartsAndEnds) {
  Pose(0.0f, 0.0f);
  Place(1, 20.0f, 0.0f);
  Place(2, 30.0f, 0.0f);
  const NSndGame_t* g = NSndGameGetState();
  NSndGameFireStarter(&carArray[2], 1, NSND_TYPE_ENGINE_FIRE);
  NSndGameUpdate(1.0f);
  ASSERT_NE(g->fire, nullptr);
  NSndGameUpdate(1.0f);
  EXPECT_EQ(Traced("NSndVoiceCreate FireEvent"), 1);
  // A second fire restarts the event with start flag 1.
  NSndGameFireStarter(&carArray[1], 1, NSND_TYPE_FUEL_FIRE);
  NSndGameUpdate(1.0f);
  ASSERT_NE(g->fire, nullptr);
  EXPECT_EQ(Traced("NSndVoiceCreate FireEvent"), 2);
  EXPECT_EQ(g->fire->members[2], 1);
  EXPECT_EQ(g->fire->members[3], 4096);  // no motion, no pitch change
  // Both out: the event ends.
  NSndGameFireStarter(&carArray[1], 0, NSND_TYPE_FUEL_FIRE);
  NSndGameFireStarter(&carArray[2], 0, NSND_TYPE_FUEL_FIRE);
  NSndGameUpdate(1.0f);
  EXPECT_EQ(g->fire, nullptr);
}

TEST_F(RaceAudio, PauseMakesOnePauseEventAndResumeEndsIt) {
  NSndEngineInit();
  NSndGamePause();
  NSndGamePause();
  EXPECT_EQ(NSndGameIsPaused(), 1);
  EXPECT_EQ(Traced("NSndVoiceCreate PauseEvent"), 1);
  ASSERT_NE(_Engine[0].voice, nullptr);
  EXPECT_EQ(_Engine[0].voice->members[GEN5_RUNNING], 0);
  NSndGameResume();
  EXPECT_EQ(NSndGameIsPaused(), 0);
  EXPECT_EQ(_Engine[0].voice->members[GEN5_RUNNING], 1);
}

TEST_F(RaceAudio, NightBankSwapAtADayTrackDoesNothing) {
  static int done;
  done = 0;
  NSndGameSwapBanks(3, [] { ++done; });
  EXPECT_EQ(done, 0);
  EXPECT_EQ(SharedMemBufferIsLocked(SHAREDMEM_ANIM_SOUND), 0);
  NSndGameSwapBanks(9, [] { ++done; });
  EXPECT_EQ(done, 0);
}

TEST_F(RaceAudio, ARefusedBlockGivesNoVoice) {
  Kiv::Allocator::IAllocator* own = nullptr;
  ASSERT_EQ(Vorm::System::GetAllocator(&own), 0);
  Refuser refuser;
  Vorm::System::SetAllocator(&refuser);
  const s32 m[1] = {5};
  EXPECT_EQ(NSndVoiceCreate(NSND_CLASS_HELICOPTER, m), nullptr);
  NSndEngineInit();
  EXPECT_EQ(_Engine[0].voice, nullptr);
  NSndEngineUpdate();  // nothing written anywhere
  Vorm::System::SetAllocator(own);
  EXPECT_GE(Traced("NSndVoiceRefused"), 2);
}

TEST_F(RaceAudio, MembersAreClampedIntoTheirRanges) {
  const s32 wild[4] = {70000, -5, 9, 90000};
  NSndVoiceBlock_t* b = NSndVoiceCreate(NSND_CLASS_FIRE, wild);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->members[0], 65535);
  EXPECT_EQ(b->members[1], 0);
  EXPECT_EQ(b->members[2], 1);
  EXPECT_EQ(b->members[3], 8191);
  NSndVoiceRelease(&b, NSND_CLASS_FIRE);
  EXPECT_EQ(b, nullptr);
  // The class table's engine ranges.
  const NSndClassRow& e = kNSndClasses[NSND_CLASS_GEN5_ENGINE];
  ASSERT_EQ(NSndMemberCount(e), 16u);
  const s32 hi[16] = {32767, 32767, 32767, 1024, 1024, 32767, 1024, 11000, 1, 4096, 1, 65535, 4, 1, 100, 1};
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(e.members[i].hi, hi[i]) << e.members[i].name;
}

TEST_F(RaceAudio, AzimuthAndStereoSpread) {
  const Vec3_t p{0.0f, 0.0f, 0.0f};
  // Ahead (heading 0 looks along +y) is 0, a quarter turn each way is 0x4000.
  // (The arctangent is the engine's approximation: a unit or two either way.)
  EXPECT_NEAR(s16(NSndGameAzimuth(p, Vec3_t{0.0f, 10.0f, 0.0f}, 0)), 0, 2);
  const u16 right = NSndGameAzimuth(p, Vec3_t{10.0f, 0.0f, 0.0f}, 0);
  const u16 left = NSndGameAzimuth(p, Vec3_t{-10.0f, 0.0f, 0.0f}, 0);
  EXPECT_NEAR(s16(u16(right + left)), 0, 2);
  EXPECT_NEAR(std::abs(s32(s16(right))), 0x4000, 2);
  EXPECT_EQ(NSndGameAzimuth(p, Vec3_t{NAN, 0.0f, 0.0f}, 0), 0);
  // At 100 percent nearly unchanged; at 0 everything is ahead or behind.
  for (u16 az : {u16(0x1000), u16(0x5000), u16(0x9000), u16(0xD000)}) {
    EXPECT_NEAR(NSndGameReduceStereoSpread(az, 100), az, 2);
    const u16 z = NSndGameReduceStereoSpread(az, 0);
    EXPECT_TRUE(z == 0 || z == 32767 || z == 32768 || z == 65535) << az << " " << z;
  }
}

// ---- the player engine ----------------------------------------------------
class PlayerEngine : public RaceAudio {
 protected:
  void SetUp() override {
    RaceAudio::SetUp();
    Pose(0.0f, -10.0f);
    Place(0, 0.0f, 0.0f);
    NSndEngineInit();
    NSndEngineMute(0);
    ASSERT_NE(_Engine[0].voice, nullptr);
  }
  const s32* Pushed() { return _Engine[0].voice->members; }
  void Frame(f32 rpm, s8 gear = 3) {
    phys[0].fRpm = rpm;
    phys[0].cGear = gear;
    NSndGameUpdate(1.0f);
  }
};

TEST_F(PlayerEngine, RpmIsTheMeanOfUpToTenSamples) {
  for (s32 i = 1; i <= 12; ++i) {
    Frame(f32(i * 100));
    // Samples 100, 200, ...: the mean of the last min(i, 10).
    const s32 n = i < 10 ? i : 10;
    s32 sum = 0;
    for (s32 k = i - n + 1; k <= i; ++k) sum += k * 100;
    EXPECT_EQ(Pushed()[GEN5_RPM], sum / n) << i;
  }
  // Engine speed from broken physics is taken as 0, and the member stays in range.
  for (int i = 0; i < 10; ++i) Frame(NAN);
  EXPECT_EQ(Pushed()[GEN5_RPM], 0);
  for (int i = 0; i < 10; ++i) Frame(1e30f);
  EXPECT_EQ(Pushed()[GEN5_RPM], 11000);
}

TEST_F(PlayerEngine, LimiterIn3rdNotIn4thUntilExactly9000) {
  for (int i = 0; i < 12; ++i) Frame(9600.0f, 4);
  EXPECT_EQ(Pushed()[GEN5_LIMITER_ON], 0);
  Frame(9600.0f, 3);
  EXPECT_EQ(Pushed()[GEN5_LIMITER_ON], 1024);
  EXPECT_EQ(Pushed()[GEN5_LIMITER_DEPTH], 64);
  // Once on it stays on, in 4th too, while the mean is above 9000.
  for (int i = 0; i < 10; ++i) Frame(9001.0f, 4);
  EXPECT_EQ(Pushed()[GEN5_LIMITER_ON], 1024);
  for (int i = 0; i < 10; ++i) Frame(9000.0f, 4);
  EXPECT_EQ(Pushed()[GEN5_LIMITER_ON], 0);
  EXPECT_EQ(Pushed()[GEN5_LIMITER_DEPTH], 0);
}

TEST_F(PlayerEngine, GearPulsesSkipNeutralAndBackfireTakesOnePush) {
  Frame(3000.0f, 1);
  EXPECT_EQ(Pushed()[GEN5_GEAR_SHIFT], 1);
  Frame(3000.0f, 1);
  EXPECT_EQ(Pushed()[GEN5_GEAR_SHIFT], 0);
  Frame(3000.0f, 0);
  EXPECT_EQ(Pushed()[GEN5_GEAR_SHIFT], 0);
  Frame(3000.0f, 1);  // back to the last gear: no change
  EXPECT_EQ(Pushed()[GEN5_GEAR_SHIFT], 0);
  Frame(3000.0f, 0);
  Frame(3000.0f, 2);
  EXPECT_EQ(Pushed()[GEN5_GEAR_SHIFT], 1);
  NSndEngineBackfire(&carArray[0]);
  NSndEngineBackfire(&carArray[1]);  // a computer car's: ignored
  const int pushes = Traced("NSndVoicePush GEN5_Engine");
  Frame(3000.0f, 2);
  EXPECT_EQ(Pushed()[GEN5_BACKFIRE], 1);
  Frame(3000.0f, 2);
  EXPECT_EQ(Pushed()[GEN5_BACKFIRE], 0);
  EXPECT_EQ(Traced("NSndVoicePush GEN5_Engine"), pushes + 2);
}

TEST_F(PlayerEngine, MutedGivesVolumeZero) {
  Frame(3000.0f);
  EXPECT_GT(Pushed()[GEN5_VOLUME_A], 0);
  NSndEngineMute(1);
  Frame(3000.0f);
  EXPECT_EQ(Pushed()[GEN5_VOLUME_A], 0);
  EXPECT_EQ(Pushed()[GEN5_VOLUME_B], 0);
  // Throttle: 16383 closed, 32767 open; out-of-range throttle is clamped.
  phys[0].fThrottle = 1.0f;
  Frame(3000.0f);
  EXPECT_EQ(Pushed()[GEN5_THROTTLE], 32767);
  phys[0].fThrottle = -3.0f;
  Frame(3000.0f);
  EXPECT_EQ(Pushed()[GEN5_THROTTLE], 16383);
}

TEST_F(PlayerEngine, CameraTypesKeepReleaseAndRecreateTheVoice) {
  g_cam.focusType = CAMFOCUS_CAR;
  g_cam.pFollowTarget = &carArray[0];
  Frame(4000.0f);
  g_cam.type = CAMTYPE_POST_PIT;
  NSndEngineCameraChanged();
  EXPECT_NE(_Engine[0].voice, nullptr);
  EXPECT_EQ(NSndEngineGetInstance(&carArray[0]), 0);
  g_cam.type = CAMTYPE_DRIVE;
  NSndEngineCameraChanged();
  EXPECT_EQ(_Engine[0].voice, nullptr);
  EXPECT_EQ(NSndEngineGetInstance(&carArray[0]), -1);
  g_cam.type = CAMTYPE_NEAR_CHASE;
  NSndEngineCameraChanged();
  ASSERT_NE(_Engine[0].voice, nullptr);
  // Recreated from the last mirror.
  EXPECT_EQ(Pushed()[GEN5_RPM], 4000);
  // Perspective by camera type.
  struct Case {
    s32 type, perspective;
  } const cases[] = {{2, 1024}, {16, 1024}, {0, 512}, {3, 512}, {17, 512}, {1, 350}, {7, 350}};
  for (const Case& c : cases) {
    g_cam.type = c.type;
    Frame(4000.0f);
    EXPECT_EQ(Pushed()[GEN5_CAMERA_PERSPECTIVE], c.perspective) << c.type;
  }
}

}  // namespace

namespace {

// The device's race words: family switches (between races only) and the
// trace file.
TEST_F(RaceAudio, ScriptDeviceSwitchesFamiliesAndWritesTheTrace) {
  NSndDeviceRegisterScript();
  const std::pair<const char*, bool> lines[] = {
      {"1 nsnd family ENGINE off", true},        {"1 nsnd family NSND_WIND_ENABLED on", true},
      {"1 nsnd family ENGINE maybe", false},     {"1 nsnd family ROCKET on", false},
      {"1 nsnd trace /tmp/x.txt", true},          {"1 nsnd trace", false},
  };
  for (auto [line, ok] : lines) {
    std::vector<PlatScriptLine> parsed;
    std::string error;
    EXPECT_EQ(PlatScriptParse(line, &parsed, &error), ok) << line << ": " << error;
  }
  const std::string file = TestTempFolder("nsndgame") + "/trace.txt";
  std::string error;
  ASSERT_TRUE(PlatScriptLoad("1 nsnd family ENGINE off\n2 nsnd trace " + file + "\n", &error)) << error;
  // During a race the switch is refused.
  PlatScriptRunRetrace(1);
  NSndDeviceProcess();
  EXPECT_EQ(NSND_ENGINE_ENABLED, 1);
  NSndGameShutdown();
  PlatScriptClear();
  ASSERT_TRUE(PlatScriptLoad("1 nsnd family ENGINE off\n2 nsnd trace " + file + "\n", &error)) << error;
  PlatScriptRunRetrace(1);
  NSndDeviceProcess();
  EXPECT_EQ(NSND_ENGINE_ENABLED, 0);
  // Without the switch no engine voice is made.
  NSndGameInit();
  NSndEngineInit();
  EXPECT_EQ(_Engine[0].voice, nullptr);
  PlatScriptRunRetrace(2);
  NSndDeviceProcess();
  NSndGameUpdate(1.0f);
  PlatScriptClear();
  NSndDeviceShutdown();  // closes the file; every switch back on
  EXPECT_EQ(NSND_ENGINE_ENABLED, 1);
  NSndSetTrace(OnTrace);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("NSndGameUpdate 1.0\nNSndFrame mix 1.000 mute 1"), std::string::npos) << text;
}

}  // namespace
