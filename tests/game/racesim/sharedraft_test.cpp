// Draft sharing: which races start it, the meters, the buttons, the
// partnership's respect bonuses and the penalty for leaving it.
#include "../race/race_fixture.h"
#include "game/ai/aicore.h"
#include "game/ai/airespect.h"
#include "game/ai/aiservices.h"
#include "game/audio/nsound.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate_local.h"
#include "game/race/sharedraft.h"
#include "game/race/sharedraft_local.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"

namespace {

class ShareDraft : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    _gmData.numRacers = 6;
    _gmData.numCars = 7;
    _gmData.numPlayers = 1;
    _gmData.numPlayersLocal = 1;
    RMOInit();
    RMOInitLogicData();
    for (s32 i = 0; i < CAR_MAX; ++i) {
      field[i].iCarIndex = i;
      field[i].cPlayerIndex = i == 0 ? 0 : -1;
      field[i].pInfo = &info[i];
      field[i].pPhysics = &phys[i];
      phys[i].uDraftLeader = 255;
    }
    savedCars = cars;
    cars = field;
    _rsInit = 1;
    _rsRaceState = RSRaceState_t{};
    RMOSetCarState(0, AI_STATE_PLAYERCONTROL);
    At(100.0f);
    const ShareDraftBonusParams_t bonus{0.3f, 6, 4.0f};
    const ShareDraftPenaltyParams_t penalty{3, 2.0f, 0.5f};
    ShareDraftSetBonusConstants(&bonus);
    ShareDraftSetPenaltyConstants(&penalty);
  }
  void TearDown() override {
    AIRPDestructor();
    ShareDraftShutdown();
    cars = savedCars;
    RSShutdown();
    RMOShutdown();
  }
  void Start(s32 raceType) {
    _rsRaceState.raceType = raceType;
    ShareDraftInit();
    // Ratings on, all neutral.
    if (!_AIRP_aRatings) {
      _AIRP_aRatings = new u8[44][44];
      _AIRP_aPaybackTime = new f32[4][44]();
    }
    _AIRP_bEnabled = _AIRP_bInit = 1;
    _AIRP_iAllowFlags = 15;
    for (s32 a = 0; a < 44; ++a)
      for (s32 b = 0; b < 44; ++b) _AIRP_aRatings[a][b] = 50;
  }
  // The partner's (car 3) rating of the player's car.
  s32 Rating() const { return _AIRP_aRatings[3][0]; }
  void DraftBehind(s32 leader, f32 level) {
    phys[0].uDraftLeader = u8(leader);
    phys[0].fDraftStrength = level;
    phys[0].fDraftPushShare = 0.0f;
  }
  void Ticks(s32 n) {
    for (s32 i = 0; i < n; ++i) ShareDraftUpdate();
  }
  void At(f32 s) { gameData.uTime = u32(s * 1000.0f + 0.5f); }
  ShareDraftPlayerStatus_t& S() { return _ShareDraft_pPlayerStatus[0]; }
  Car_t field[CAR_MAX] = {};
  CarInfo_t info[CAR_MAX] = {};
  CarPhysics_t phys[CAR_MAX] = {};
  Car_t* savedCars = nullptr;
};

TEST_F(ShareDraft, OnlyRacesThatAllowItStartIt) {
  struct Case {
    s32 raceType;
    u8 init;
  };
  const Case cases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {-1, 0}, {7, 0}};
  for (const Case& c : cases) {
    Start(c.raceType);
    EXPECT_EQ(ShareDraftIsInit(), c.init) << c.raceType;
    // Queries before or without the start answer nothing.
    if (!c.init) {
      EXPECT_EQ(ShareDraftReadMeter(0, 1), 0.0f);
      EXPECT_EQ(ShareDraftMode(0), 0);
      EXPECT_EQ(ShareDraftGetActiveCar(0), nullptr);
      ShareDraftBtnPressed(0, 1);
      ShareDraftUpdate();
    }
    ShareDraftShutdown();
    EXPECT_EQ(ShareDraftReadMeter(0, 1), 0.0f);
  }
  // A bad player index reads nothing either.
  Start(0);
  EXPECT_EQ(ShareDraftReadMeter(5, 1), 0.0f);
  EXPECT_EQ(ShareDraftReadMeter(-1, 2), 0.0f);
}

TEST_F(ShareDraft, MetersFillWhileDraftingAndDrainWithout) {
  Start(0);
  DraftBehind(3, 0.8f);
  Ticks(1);  // the new leader costs one drain, then the tick fills
  S().shareMeter = S().intimidateMeter = 0.0f;
  Ticks(120);
  EXPECT_LT(S().shareMeter, 1.0f);
  Ticks(1);
  EXPECT_EQ(S().shareMeter, 1.0f);  // full after 121 ticks
  Ticks(58);
  EXPECT_LT(S().intimidateMeter, 1.0f);
  Ticks(1);
  EXPECT_EQ(S().intimidateMeter, 1.0f);  // and after 180
  // A change of leader costs 1/180 on top of the tick's own change.
  S().shareMeter = 0.5f;
  DraftBehind(4, 0.8f);
  Ticks(1);
  EXPECT_FLOAT_EQ(S().shareMeter, 0.5f - 1.0f / 180.0f + 1.0f / 120.0f);
  // Out of any draft both drain by 1/180 a tick.
  phys[0].uDraftLeader = 255;
  Ticks(1);  // the leader change
  const f32 before = S().shareMeter;
  Ticks(1);
  EXPECT_FLOAT_EQ(S().shareMeter, before - 1.0f / 180.0f);
}

std::vector<std::string> g_menuFX;  // race audio's trace of front-end effects
void OnSoundTrace(const char* call, const char* args) {
  if (std::string(call) == "NSndPlayMenuFX") g_menuFX.push_back(args);
}

TEST_F(ShareDraft, TheButtonNeedsAFullMeter) {
  g_menuFX.clear();
  NSndSetTrace(OnSoundTrace);
  Start(0);
  DraftBehind(3, 0.8f);
  Ticks(1);
  S().shareMeter = 0.999f;
  ShareDraftBtnPressed(0, 1);
  EXPECT_EQ(ShareDraftMode(0), 0);
  S().shareMeter = 1.0f;
  ShareDraftBtnPressed(0, 1);
  EXPECT_EQ(ShareDraftMode(0), 1);
  EXPECT_EQ(ShareDraftGetActiveCar(0), &field[3]);
  EXPECT_EQ(g_menuFX, std::vector<std::string>{"43"});
  // Pressed again: the partnership ends.
  ShareDraftBtnPressed(0, 1);
  EXPECT_EQ(g_menuFX, (std::vector<std::string>{"43", "44"}));
  NSndSetTrace(nullptr);
  EXPECT_EQ(ShareDraftMode(0), 0);
  EXPECT_EQ(ShareDraftGetActiveCar(0), nullptr);
  // Not while the AI drives the player's car.
  S().intimidateMeter = 1.0f;
  RMOSetCarState(0, AI_STATE_RACE);
  ShareDraftBtnPressed(0, 2);
  EXPECT_EQ(ShareDraftMode(0), 0);
}

TEST_F(ShareDraft, SharingRaisesRespectAndLeavingTakesPartBack) {
  Start(0);
  DraftBehind(3, 1.0f);
  Ticks(1);
  S().shareMeter = 1.0f;
  ShareDraftBtnPressed(0, 1);
  // Bonuses every 4 s (strictly more) in a full draft: 6 points x 1.0 x the respect
  // curve at the partner's rating (index 4 at 50: 0.6) = 3.6, so 3 a bonus; the
  // third, with the rating risen to 56, climbs the curve to 4.
  for (f32 t = 100.0f; t <= 114.0f; t += 0.5f) {
    At(t);
    Ticks(1);
  }
  EXPECT_EQ(Rating(), 60);
  EXPECT_EQ(S().accumulatedGain, 10);
  // Out of the partner's draft for exactly 3 s: still partners.
  AbsentClearJournal();
  phys[0].uDraftLeader = 255;
  At(120.0f);
  Ticks(1);
  At(123.0f);
  Ticks(1);
  EXPECT_EQ(ShareDraftMode(0), 1);
  // Past 3 s: the partnership ends, trunc(gain x 0.5) is taken back (after the
  // penalty steps of 3 points every 2 s that came first).
  const s32 gain = S().accumulatedGain;
  const s32 before = Rating();
  At(123.1f);
  Ticks(1);
  EXPECT_EQ(ShareDraftMode(0), 0);
  EXPECT_EQ(Rating() - before, -s32(f32(gain) * 0.5f));
}

TEST_F(ShareDraft, IntimidationGainsNothingAndCostsNothingOnLeaving) {
  Start(0);
  DraftBehind(3, 1.0f);
  Ticks(1);
  S().intimidateMeter = 1.0f;
  ShareDraftBtnPressed(0, 2);
  for (f32 t = 100.0f; t <= 105.0f; t += 0.5f) {
    At(t);
    Ticks(1);
  }
  // 6 x -1.0 x 0.6 = -3.6: three points off.
  EXPECT_EQ(Rating(), 47);
  EXPECT_EQ(S().accumulatedGain, 0);
  AbsentClearJournal();
  phys[0].uDraftLeader = 255;
  At(110.0f);
  Ticks(1);
  At(114.0f);
  Ticks(1);
  EXPECT_EQ(ShareDraftMode(0), 0);
  EXPECT_EQ(Rating(), 47);
}

TEST_F(ShareDraft, AHumanPartnerGetsNoRespectChange) {
  field[3].cPlayerIndex = 1;
  Start(0);
  DraftBehind(3, 1.0f);
  Ticks(1);
  S().shareMeter = 1.0f;
  ShareDraftBtnPressed(0, 1);
  for (f32 t = 100.0f; t <= 110.0f; t += 0.5f) {
    At(t);
    Ticks(1);
  }
  EXPECT_EQ(ShareDraftMode(0), 1);
  EXPECT_EQ(Rating(), 50);
}

TEST_F(ShareDraft, AMinimumDraftOfOneLeavesNothingToDivideBy) {
  const ShareDraftBonusParams_t bonus{1.0f, 6, 4.0f};
  ShareDraftSetBonusConstants(&bonus);
  Start(0);
  DraftBehind(3, 1.0f);
  Ticks(1);
  S().shareMeter = 1.0f;
  ShareDraftBtnPressed(0, 1);
  for (f32 t = 100.0f; t <= 105.0f; t += 0.5f) {
    At(t);
    Ticks(1);
  }
  // A full draft counts as full: the top of the curve.
  EXPECT_EQ(Rating(), 53);
}

}  // namespace
