// The celebration: when a winner is offered the free drive, how the drive
// ends (timeout or wreck, then five seconds, then the post-race stage), and
// its effect stream.
#include "game/render/celebration.h"

#include <algorithm>
#include <string>
#include <vector>

#include "car_fixture.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/bodydamage.h"
#include "game/world/carphys.h"
#include "game/world/cardamage.h"

namespace {

class Celebration : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    Field(4, 1);
    for (s32 i = 0; i < 4; ++i) {
      m_damage[i] = CarDamage_t{};
      m_damage[i].fEngine = 1.0f;
      m_damage[i].uFuelCell = 1;
      m_cars[i].pDamage = &m_damage[i];
    }
    m_raceType = _rsRaceState.raceType;
    m_mode = GameGetGameMode();
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    GameSetGameMode(GAMEMODE_QUICK_RACE);
    RMOUpdatePositionForLeaderboard(&m_cars[0], 0);
    for (s32 i = 0; i < 4; ++i) {
      m_cars[i].pTires = m_tires[i];
      m_cars[i].pBodyDamage = &m_body[i];
      m_cars[i].pPhysics = &m_physics[i];
      m_cars[i].pInput = &m_input[i];
    }
    for (s32 i = 4; i < CAR_MAX; ++i) m_cars[i].cPlayerIndex = CAR_PLAYER_NONE;
    gameData.uTime = 10000;
    CelebrationSet(0);
  }
  void TearDown() override {
    RMOUpdatePositionForLeaderboard(nullptr, 0);
    _CelebrationSetPlayerID(CAR_PLAYER_NONE);
    CelebrationSet(0);
    gameData.uTime = 0;
    _rsRaceState.raceType = m_raceType;
    GameSetGameMode(m_mode);
    CarRenderTest::TearDown();
  }
  CarDamage_t m_damage[4];
  CarTire_t m_tires[4][4] = {};
  CarBodyDamage_t m_body[4] = {};
  CarPhysics_t m_physics[4] = {};
  CarInput_t m_input[4] = {};
  s32 m_raceType = 0, m_mode = 0;
};

TEST_F(Celebration, OfferedOnlyToAHumanWinnerWithFuelAndAWholeCar) {
  struct Case {
    const char* what;
    s8 player;
    bool wrecked;
    s32 damage;
    f32 fuelUsed;
    s32 mode, raceType, allStar;
    bool allowed;
  } cases[] = {
      {"human winner", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 0, true},
      {"computer winner", CAR_PLAYER_AI, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 0, false},
      {"wrecked, full damage", 0, true, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 0, false},
      {"wrecked, other damage", 0, true, 1, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 0, true},
      {"tank empty", 0, false, 2, 1.0f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 0, false},
      {"tank nearly empty", 0, false, 2, 0.999f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 0, true},
      {"demo", 0, false, 2, 0.5f, GAMEMODE_DEMO, RS_RACETYPE_RACE, 0, false},
      {"scenario", 0, false, 2, 0.5f, GAMEMODE_LIGHTNING, RS_RACETYPE_RACE, 0, false},
      {"marketing reel", 0, false, 2, 0.5f, GAMEMODE_MARKETING_REEL, RS_RACETYPE_RACE, 0, false},
      {"prologue", 0, false, 2, 0.5f, GAMEMODE_PROLOGUE, RS_RACETYPE_RACE, 0, false},
      {"season", 0, false, 2, 0.5f, GAMEMODE_SEASON, RS_RACETYPE_RACE, 0, true},
      {"practice", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_PRACTICE, 0, false},
      {"qualifying", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_QUALIFY, 0, false},
      {"happy hour", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_HAPPYHOUR, 0, false},
      {"demo race", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_DEMO, 0, false},
      {"all-star 1", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 1, false},
      {"all-star 2", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 2, false},
      {"all-star 3", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 3, true},
      {"all-star 5", 0, false, 2, 0.5f, GAMEMODE_QUICK_RACE, RS_RACETYPE_RACE, 5, false},
  };
  for (const Case& c : cases) {
    m_cars[0].cPlayerIndex = c.player;
    m_damage[0].fEngine = c.wrecked ? 0.0f : 1.0f;
    m_damage[0].fFuelUsed = c.fuelUsed;
    _gmData.damage = c.damage;
    _gmData.allStarRaceType = c.allStar;
    GameSetGameMode(c.mode);
    _rsRaceState.raceType = c.raceType;
    _CelebrationSetPlayerID(3);
    EXPECT_EQ(CelebrationIsAllowed(), c.allowed ? 1 : 0) << c.what;
    // Refused once the winner is looked at: the player reads -2.
    const bool looked = c.mode == GAMEMODE_QUICK_RACE && c.raceType == RS_RACETYPE_RACE && c.allStar != 1 &&
                        c.allStar != 2 && c.allStar != 5;
    if (c.allowed) {
      EXPECT_EQ(CelebrationGetPlayer(), 0) << c.what;
    } else if (looked) {
      EXPECT_EQ(CelebrationGetPlayer(), -2) << c.what;
    }
  }
}

TEST_F(Celebration, NoCarInFirstPlaceIsNotAllowed) {
  RMOUpdatePositionForLeaderboard(nullptr, 0);
  EXPECT_EQ(CelebrationIsAllowed(), 0);
  EXPECT_EQ(CelebrationGetPlayer(), -2);
}

TEST_F(Celebration, TheMarketingReelNeverStartsIt) {
  CelebrationSet(1);
  EXPECT_EQ(CelebrationShouldStart(), 1);
  GameSetGameMode(GAMEMODE_MARKETING_REEL);
  EXPECT_EQ(CelebrationShouldStart(), 0);
  CelebrationEnable(1);
  EXPECT_EQ(CelebrationEnabled(), 1);
  CelebrationEnable(0);
  EXPECT_EQ(CelebrationEnabled(), 0);
}

// 120 s of driving, then 5 s of leaving, then the post-race stage; a wreck
// starts the 5 s at once.
TEST_F(Celebration, TheDriveEndsAfter120SecondsOrAtAWreck) {
  ASSERT_TRUE(CelebrationIsAllowed());
  CelebrationSet(1);
  CelebrationInit();
  EXPECT_FLOAT_EQ(CelebrationExitTime(), 130.0f);
  gameData.uTime = 130000;  // exactly the end: still driving
  CelebrationProcess();
  EXPECT_EQ(CelebrationLeaveTime(), 0.0f);
  gameData.uTime = 130001;
  CelebrationProcess();
  EXPECT_EQ(CelebrationExitTime(), 0.0f);
  EXPECT_FLOAT_EQ(CelebrationLeaveTime(), 135.001f);
  gameData.uTime = 135001;
  CelebrationProcess();
  EXPECT_EQ(CelebrationShouldStart(), 1);  // not yet past the leave time
  gameData.uTime = 135002;
  CelebrationProcess();
  EXPECT_EQ(CelebrationShouldStart(), 0);
  EXPECT_EQ(CelebrationLeaveTime(), 0.0f);
  CelebrationShutdown();

  // A wreck ten seconds in.
  CelebrationSet(1);
  gameData.uTime = 200000;
  CelebrationInit();
  gameData.uTime = 210000;
  CelebrationProcess();
  EXPECT_EQ(CelebrationLeaveTime(), 0.0f);
  m_damage[0].fEngine = 0.0f;
  CelebrationProcess();
  EXPECT_FLOAT_EQ(CelebrationLeaveTime(), 215.0f);
  EXPECT_EQ(CelebrationExitTime(), 0.0f);
  gameData.uTime = 215001;
  CelebrationProcess();
  EXPECT_EQ(CelebrationShouldStart(), 0);
  CelebrationShutdown();
}

TEST_F(Celebration, WithNoCelebratingPlayerTheStageLeavesAtOnce) {
  CelebrationSet(1);
  _CelebrationSetPlayerID(CAR_PLAYER_NONE);
  CelebrationProcess();
  EXPECT_EQ(CelebrationShouldStart(), 0);
}

TEST_F(Celebration, TheOtherCarsLeaveAndTheWinnerIsRepaired) {
  ASSERT_TRUE(CelebrationIsAllowed());
  m_cars[0].iControllerKind = 0;
  m_cars[0].ai.iMotionModel = 1;
  std::vector<std::string> sounds;
  static std::vector<std::string>* s_sounds = nullptr;
  s_sounds = &sounds;
  NSndSetTrace([](const char* call, const char*) { s_sounds->push_back(call); });
  CelebrationInit();
  EXPECT_EQ(m_cars[0].iControllerKind, 1);
  EXPECT_EQ(m_cars[0].ai.iMotionModel, 0);
  EXPECT_EQ(FP_uNumFlyingParts, 0);
  CelebrationShutdown();
  NSndSetTrace(nullptr);
  // No music plays here: the celebration's own stream starts with it.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "NSndFXStreamStart"), 1);
}

// The other human players' cars are hidden (not ghosts) and collide with
// nothing while the winner drives alone; the winner stays in view. (The pace
// car's hiding needs a track for its pace-out state: the scripted run.)
TEST_F(Celebration, TheOtherHumansAreHiddenAndOutOfTheWay) {
  ASSERT_TRUE(CelebrationIsAllowed());
  std::vector<RMOCar_t> rmo(CAR_MAX);
  RMOCar_t* saved = _RMO_pCars;
  _RMO_pCars = rmo.data();
  m_cars[1].cPlayerIndex = 1;  // a second human, behind the winner
  for (s32 i = 0; i < 4; ++i) {
    CarObjSetVisibility(&m_cars[i], 1);
    RMOSetCarCollidable(i, 1);
  }
  CelebrationInit();
  EXPECT_EQ(CarObjGetVisibility(&m_cars[0]), 1);
  EXPECT_EQ(RMOGetCarCollidable(0), 1);
  EXPECT_EQ(CarObjGetVisibility(&m_cars[1]), 0);
  EXPECT_EQ(m_cars[1].render.uFlags & CAROBJ_GHOST, 0u);
  EXPECT_EQ(RMOGetCarCollidable(1), 0);
  // The computer's cars leave through the teleport, hidden as it hides them.
  EXPECT_EQ(CarObjGetVisibility(&m_cars[2]), 0);
  CelebrationShutdown();
  _RMO_pCars = saved;
}

// With a song already playing the celebration leaves the music alone: no
// stream of its own is started at the start or stopped at the end.
TEST_F(Celebration, MusicAlreadyPlayingStartsNoStream) {
  ASSERT_TRUE(CelebrationIsAllowed());
  MusicInit();
  // A song of the player's own soundtrack plays whenever music is on.
  MusicSetPlaylistToOneSong(0, 0, 0, 0);
  ASSERT_EQ(MusicIsPlaying(), 1);
  static std::vector<std::string> s_sounds;
  s_sounds.clear();
  NSndSetTrace([](const char* call, const char*) { s_sounds.push_back(call); });
  CelebrationInit();
  s32 stream = 0;
  EXPECT_EQ(CelebrationMusicStream(&stream), 0);
  EXPECT_EQ(stream, -1);
  CelebrationShutdown();
  NSndSetTrace(nullptr);
  MusicShutdown();
  EXPECT_EQ(std::count(s_sounds.begin(), s_sounds.end(), "NSndFXStreamStart"), 0);
  EXPECT_EQ(std::count(s_sounds.begin(), s_sounds.end(), "NSndFXStreamStop"), 0);
}

}  // namespace
