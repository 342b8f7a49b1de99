// The autograph mini-game's host: start and stop, the intro, the score
// table and its success percentage, the crowd reactions, the settings and
// the offer by fan support.
#include <climits>
#include <set>

#include "autograph_fixture.h"
#include "ui/fe3d/fe3dscene.h"

namespace {

using agtest::AutographTest;

TEST_F(AutographTest, ASecondInitClearsLevelZeroOnlyAndShutdownWhileInactiveOnlyClearsTheFlag) {
  AutographInit();
  ASSERT_EQ(_Autograph_bActive, 1);
  EXPECT_EQ(_Autograph_uIntroTimeLeft, 60u);
  AutographSetScore(4, 5, 2, 0);
  AutographSetScore(3, 9, 3, 1);
  for (s32 i = 0; i < 10; ++i) AutographProcess();
  const u32 placed = _AutographGarage_uMaxCrowdSize;
  AutographInit();  // active: only level 0's score
  s32 h = -1, a = -1, m = -1;
  AutographGetScore(0, &h, &a, &m);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(a, 0);
  AutographGetScore(1, &h, &a, &m);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(a, 9);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(_Autograph_uIntroTimeLeft, 50u);  // the intro goes on
  EXPECT_EQ(_AutographGarage_uMaxCrowdSize, placed);
  EXPECT_EQ(AutographGetNumLevelsCompleted(), 2);

  AutographShutdown();
  EXPECT_EQ(_Autograph_bActive, 0);
  _Autograph_bShouldOfferGame = 1;
  _Autograph_iCurrentLevel = 2;
  AutographShutdown();  // inactive: nothing but the flag
  EXPECT_EQ(_Autograph_bShouldOfferGame, 1);
  EXPECT_EQ(_Autograph_iCurrentLevel, 2);
  EXPECT_EQ(_Autograph_SoundCrowdNoiseHandle, -1);
  // A new game starts from an empty table; shutting it down withdraws the offer.
  AutographInit();
  EXPECT_EQ(AutographGetNumLevelsCompleted(), 1);
  AutographGetScore(1, &h, &a, &m);
  EXPECT_EQ(a, 0);
  AutographShutdown();
  EXPECT_EQ(_Autograph_bShouldOfferGame, 0);
}

TEST_F(AutographTest, TheIntroCountsDownSixtyFramesDrawingNothing) {
  // The game writes its camera into the front-end scene that hosts it.
  ASSERT_NE(FE3DScene::Create(1), nullptr);
  AutographInit();
  const u32 drawn = _AG_uFramesDrawn;
  f32 pos[3] = {}, orient[3] = {};
  for (u32 f = 1; f <= 60; ++f) {
    EXPECT_FALSE(AutographIsIntroDone()) << f;
    AutographDraw();
    AutographProcess();
    EXPECT_EQ(_Autograph_uIntroTimeLeft, 60u - f);
  }
  EXPECT_EQ(_AG_uFramesDrawn, drawn);
  ASSERT_TRUE(FE3DSceneGetCamera(pos, orient));
  EXPECT_EQ(pos[2], 10.0f);  // the scene's own camera still
  EXPECT_EQ(orient[1], 0.0f);
  EXPECT_EQ(_AG_uLevelTicks, 0u);
  ASSERT_TRUE(AutographIsIntroDone());
  AutographDraw();
  AutographProcess();
  EXPECT_EQ(_AG_uFramesDrawn, drawn + 1);
  EXPECT_EQ(_AG_uLevelTicks, 1u);
  ASSERT_TRUE(FE3DSceneGetCamera(pos, orient));
  const f32 wantPos[3] = {7.5f, 5.0f, 0.0f}, wantOrient[3] = {-4.5f, 270.0f, 0.0f};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(pos[i], wantPos[i]);
    EXPECT_EQ(orient[i], wantOrient[i]);
  }
  AutographShutdown();
  FE3DScene::Destroy();
  // Without a scene nothing is written and nothing is read.
  EXPECT_FALSE(FE3DSceneGetCamera(pos, orient));
}

TEST(AutographScore, SuccessPercentageTable) {
  const struct {
    s32 hits, attempts;
    u32 pct;
  } rows[] = {
      {0, 0, 0},                       // NaN
      {5, 0, 0xFFFFFFFFu},             // +infinity
      {-5, 0, 0},                      // -infinity
      {1, 2, 50},      {3, 3, 100},     {1, 3, 33}, {2, 3, 66},
      {7, 5, 140},                     // above 100 stays above
      {-1, 4, 0},                      // nothing below 0
      {30000000, 1, 3000000000u},      // 2^31 and more keep their top bit
      {INT_MAX, 1, 0xFFFFFFFFu},       // past 32 bits
  };
  for (const auto& r : rows) EXPECT_EQ(AutographSuccessPct(r.hits, r.attempts), r.pct) << r.hits << "/" << r.attempts;
}

// The interface counts its levels from 1: levels 0-3 are kept, others refused.
TEST_F(AutographTest, TheScoreTableKeepsLevelsZeroToThreeAndRefusesTheRest) {
  AutographInit();
  const struct {
    s32 level;
    bool kept;
  } rows[] = {{-1, false}, {0, true}, {1, true}, {3, true}, {4, false}, {INT_MAX, false}};
  for (const auto& r : rows) {
    _Autograph_iCurrentLevel = 0;
    _AG_uCurrentSuccessPct = 12345;
    AutographSetScore(7, 10, 4, r.level);
    EXPECT_EQ(_Autograph_iCurrentLevel, r.kept ? r.level : 0) << r.level;
    EXPECT_EQ(_AG_uCurrentSuccessPct, r.kept ? 70u : 12345u) << r.level;
    s32 h = -1, a = -1, m = -1;
    AutographGetScore(r.level, &h, &a, &m);
    EXPECT_EQ(h, r.kept ? 7 : 0) << r.level;
    EXPECT_EQ(a, r.kept ? 10 : 0) << r.level;
  }
  EXPECT_EQ(kAutographNumLevels, 4);
  _Autograph_iCurrentLevel = 3;
  EXPECT_EQ(AutographGetNumLevelsCompleted(), 4);
}

// A reaction every 61st frame, never the same patch twice in a row, from the
// set the level last stored chooses.
TEST_F(AutographTest, CrowdReactionsFollowTheLastStoredLevelAndNeverRepeat) {
  EXPECT_EQ(_Autograph_uSoundFeedbackMax, 60);
  const struct {
    s32 hits, attempts, level;
    s16 lo, hi;
  } rows[] = {
      {0, 0, 0, 1, 8},     // no attempts: cheers and claps
      {5, 0, 0, 1, 8},
      {10, 10, 2, 1, 8},   // all hit, on level 2
      {0, 10, 1, 10, 18},  // none hit, on level 1: groans
  };
  for (const auto& r : rows) {
    _Autograph_CurrentHit[0] = _Autograph_CurrentAttempted[0] = 0;
    _Autograph_CurrentHit[r.level] = r.hits;
    _Autograph_CurrentAttempted[r.level] = r.attempts;
    _Autograph_iCurrentLevel = r.level;
    _Autograph_uSoundFeedbackCounter = 0;
    _Autograph_iSoundLastPatchIndex = -1;
    std::set<s16> seen;
    for (u32 reaction = 0; reaction < 60; ++reaction) {
      for (u32 f = 0; f < 60; ++f) {
        const s16 before = _Autograph_iSoundLastPatchIndex;
        _AutographProcessSounds();
        ASSERT_EQ(_Autograph_iSoundLastPatchIndex, before) << "a reaction before the 61st frame";
      }
      const s16 before = _Autograph_iSoundLastPatchIndex;
      _AutographProcessSounds();
      const s16 p = _Autograph_iSoundLastPatchIndex;
      EXPECT_NE(p, before);
      EXPECT_GE(p, r.lo);
      EXPECT_LE(p, r.hi);
      seen.insert(p);
    }
    EXPECT_EQ(seen.size(), size_t(r.hi - r.lo + 1)) << "every patch of the set in 60 reactions";
  }
}

TEST_F(AutographTest, SettingsFollowTheFanSupportRows) {
  const struct {
    s32 fans;
    u16 count;
    f32 intervalMs;
    s32 lifetime;
  } rows[] = {
      {0, 8, 1500.0f, 90},         {99999, 8, 1500.0f, 90},   {100000, 12, 1200.0f, 75},
      {555554, 12, 1200.0f, 75},   {555555, 16, 1000.0f, 60}, {INT_MAX, 16, 1000.0f, 60},
      {-1, 0, 0.0f, 0},  // outside every row
  };
  for (const auto& r : rows) {
    SetFans(r.fans);
    u16 count = 99;
    f32 interval = -1.0f;
    s32 lifetime = -1, fixed = -1;
    AutographGetSettings(&count, &interval, &lifetime, &fixed);
    EXPECT_EQ(count, r.count) << r.fans;
    EXPECT_FLOAT_EQ(interval, r.intervalMs) << r.fans;
    EXPECT_EQ(lifetime, r.lifetime) << r.fans;
    EXPECT_EQ(fixed, 60);
  }
}

TEST_F(AutographTest, TheOfferFollowsTheChanceOfTheFanSupportsRow) {
  const struct {
    s32 fans;
    f32 chance;
  } rows[] = {{0, 10}, {49999, 10}, {50000, 20}, {99999, 20}, {100000, 30}, {299999, 30},
              {300000, 40}, {555554, 40}, {555555, 50}, {INT_MAX, 50}, {-1, 0}};
  for (const auto& r : rows) EXPECT_EQ(AutographGetOfferChance(r.fans), r.chance) << r.fans;
  // Outside every row the signing is practically never offered.
  SetFans(-1);
  u32 offers = 0;
  for (u32 i = 0; i < 2000; ++i) offers += AutographChooseToOfferGame();
  EXPECT_EQ(offers, 0u);
  // A certain offer is kept until reset; a decision against clears it.
  SetFans(0);
  SetOfferChance(100.0f);
  EXPECT_EQ(AutographChooseToOfferGame(), 1);
  EXPECT_EQ(AutographShouldOfferGame(), 1);
  AutographResetOfferGameState();
  EXPECT_EQ(AutographShouldOfferGame(), 0);
  AutographChooseToOfferGame();
  SetOfferChance(-1.0f);
  EXPECT_EQ(AutographChooseToOfferGame(), 0);
  EXPECT_EQ(AutographShouldOfferGame(), 0);
}

}  // namespace
