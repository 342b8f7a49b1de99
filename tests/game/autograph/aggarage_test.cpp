// The autograph garage: placing the crowd from the locators, crowd sizes by
// fan support, the sex of each fan, who takes part in a level, the moods and
// the cue each score gives the fans.
#include <algorithm>
#include <climits>

#include "autograph_fixture.h"
#include "game/render/agfans.h"

namespace {

using agtest::AutographTest;
using agtest::Row;

// The crowd the garage's own locators give: the first fifteen of sixteen.
TEST_F(AutographTest, MoreThanFifteenLocatorsPlaceFifteen) {
  ASSERT_EQ(animfile::GarageCrowd().size(), 16u);
  AutographInit();
  EXPECT_EQ(_AutographGarage_uCrowdLimit, 15u);
  EXPECT_EQ(_AutographGarage_uMaxCrowdSize, 15u);
  EXPECT_EQ(_VL_Data_Crowd_uNumMales + _VL_Data_Crowd_uNumFemales, 15u);
  EXPECT_EQ(AutographMaleFanGetCount(), _VL_Data_Crowd_uNumMales);
  EXPECT_EQ(AutographFemaleFanGetCount(), _VL_Data_Crowd_uNumFemales);
  for (u32 i = 0; i < 15; ++i) EXPECT_NE(_VL_Data_Crowd_pCrowdObjList[i].pObj, nullptr) << i;
}

// Sizes by fan support, drawn many times: the lowest and highest seen.
TEST_F(AutographTest, CrowdSizesFollowTheFanSupportRows) {
  AutographInit();
  const struct {
    s32 fans;
    u32 placed, lo, hi;
  } rows[] = {
      {-5, 99, 1, 1},            // below every row
      {0, 99, 2, 2},       {99999, 99, 2, 2},
      {100000, 99, 4, 8},  {555554, 99, 4, 8},
      {555555, 99, 10, 20}, {INT_MAX, 99, 10, 20},
      {555555, 15, 10, 15},      // capped by the fans placed
      {100000, 3, 3, 3},
      {0, 0, 1, 1},              // nobody placed: never 0
  };
  for (const auto& r : rows) {
    SetFans(r.fans);
    _AutographGarage_uMaxCrowdSize = r.placed;
    u32 lo = ~0u, hi = 0;
    for (u32 i = 0; i < 400; ++i) {
      const u32 n = _AutographGarage_CalcCrowdSize();
      lo = std::min(lo, n);
      hi = std::max(hi, n);
    }
    EXPECT_EQ(lo, r.lo) << r.fans << " placed " << r.placed;
    EXPECT_EQ(hi, r.hi) << r.fans << " placed " << r.placed;
  }
  // The debug size replaces the draw, still capped and never 0.
  _AutographGarage_uMaxCrowdSize = 15;
  _AutographGarage_uDbgCrowdSize = 6;
  EXPECT_EQ(_AutographGarage_CalcCrowdSize(), 6u);
  _AutographGarage_uDbgCrowdSize = 40;
  EXPECT_EQ(_AutographGarage_CalcCrowdSize(), 15u);
  _AutographGarage_uDbgCrowdSize = 0;
  _AutographGarage_uMaxCrowdSize = 15;
}

// With the female probability at 35 a draw of 0 to 35 makes a woman.
TEST(AutographCrowd, TheSexOfEachFanByTheDraw) {
  const struct {
    u8 prob, malesOnly, femalesOnly;
    u32 kind, draw, out;
  } rows[] = {
      {35, 0, 0, 0, 0, 1},  {35, 0, 0, 0, 35, 1}, {35, 0, 0, 0, 36, 0}, {35, 0, 0, 1, 99, 0},
      {35, 0, 0, 2, 35, 3}, {35, 0, 0, 3, 36, 2}, {35, 0, 0, 4, 0, 4},  {35, 0, 0, 7, 99, 7},
      {0, 0, 0, 1, 99, 1},  {0, 0, 0, 2, 0, 2},                           // no draw: the file's kind
      {35, 1, 0, 1, 0, 0},  {35, 1, 0, 3, 0, 2},  {35, 0, 1, 0, 99, 1}, {35, 0, 1, 2, 99, 3},
  };
  for (const auto& r : rows) {
    _AutographGarage_uProbFemale = r.prob;
    _AutographGarage_bMalesOnly = r.malesOnly;
    _AutographGarage_bFemalesOnly = r.femalesOnly;
    EXPECT_EQ(_AutographGarage_ChooseKind(r.kind, r.draw), r.out)
        << "kind " << r.kind << " draw " << r.draw << " prob " << int(r.prob);
  }
  _AutographGarage_uProbFemale = 35;
  _AutographGarage_bMalesOnly = _AutographGarage_bFemalesOnly = 0;
}

// A locator of kind 4 or more places no fan and takes no place among the
// active ones; the first fans of the crowd size take part, the rest animate
// unseen; a level start redraws them and keeps the level frames.
TEST_F(AutographTest, KindFourIsSkippedAndTheFirstFansTakePart) {
  Down();
  Up(Row({4, 0, 1, 9, 2, 3, 0}), true);
  _AutographGarage_uDbgCrowdSize = 2;
  AutographInit();
  ASSERT_EQ(_AutographGarage_uMaxCrowdSize, 7u);
  EXPECT_EQ(_VL_Data_Crowd_uNumMales + _VL_Data_Crowd_uNumFemales, 5u);
  EXPECT_EQ(_VL_Data_Crowd_pCrowdObjList[0].pObj, nullptr);
  EXPECT_EQ(_VL_Data_Crowd_pCrowdObjList[0].uKind, 4u);
  EXPECT_EQ(_VL_Data_Crowd_pCrowdObjList[3].pObj, nullptr);
  const u8 active[7] = {0, 1, 1, 0, 0, 0, 0};
  for (u32 i = 0; i < 7; ++i) {
    EXPECT_EQ(Active(i), active[i]) << i;
    if (!_VL_Data_Crowd_pCrowdObjList[i].pObj) continue;
    EXPECT_EQ(FlagsOf(i), active[i] ? (kAGFanFlagAnimate | kAGFanFlagDraw) : kAGFanFlagAnimate) << i;
    // Wavers start waving, peerers peering.
    const u32 s = AnimStGetCurrentState(&CharOf(i)->StInfo);
    const bool waves = _VL_Data_Crowd_pCrowdObjList[i].uKind <= 1;
    EXPECT_TRUE(waves ? (s >= 1 && s <= 3) : (s >= 16 && s <= 19)) << i << " state " << s;
  }
  for (u32 f = 0; f < 60 + 25; ++f) AutographProcess();
  EXPECT_EQ(_AG_uLevelTicks, 25u);
  AutographStopLevel();
  for (u32 i = 1; i < 7; ++i) {
    if (_VL_Data_Crowd_pCrowdObjList[i].pObj) {
      EXPECT_EQ(FlagsOf(i), 0u) << "stopped: hidden and frozen " << i;
    }
  }
  _AutographGarage_uDbgCrowdSize = 4;
  AutographStartLevel(2);
  EXPECT_EQ(_AG_uCurrentLevel, 2u);
  EXPECT_EQ(_AG_uLevelTicks, 25u);
  const u8 active2[7] = {0, 1, 1, 0, 1, 1, 0};
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(Active(i), active2[i]) << i;
}

// The mood table: before frame 1800 any success pleases and none pleases
// half the time; from 1800 on the chance follows the success in steps of
// ten, and below 20 % nobody is pleased; a level outside 1-3 never pleases.
TEST_F(AutographTest, TheMoodFollowsSuccessLevelFramesAndLevel) {
  const struct {
    u32 level, ticks, pct, lo, hi;  // happy per 1000 asks, within
  } rows[] = {
      {1, 0, 1, 1000, 1000},      {1, 1799, 20, 1000, 1000},  {3, 1799, 0, 420, 580},
      {2, 1800, 20, 140, 260},    {2, 1800, 19, 0, 0},        {1, 1800, 95, 1000, 1000},
      {1, 1800, 55, 420, 580},    {1, 90000, 89, 720, 880},   {3, 1800, 0xFFFFFFFFu, 1000, 1000},
      {1, 1800, 101, 1000, 1000}, {0, 0, 100, 0, 0},          {4, 0, 100, 0, 0},
  };
  for (const auto& r : rows) {
    _AG_uCurrentLevel = r.level;
    _AG_uLevelTicks = r.ticks;
    _AG_uCurrentSuccessPct = r.pct;
    u32 happy = 0;
    for (u32 i = 0; i < 1000; ++i) happy += Autograph_GarageSceneIsFanHappy();
    EXPECT_GE(happy, r.lo) << "level " << r.level << " frame " << r.ticks << " pct " << r.pct;
    EXPECT_LE(happy, r.hi) << "level " << r.level << " frame " << r.ticks << " pct " << r.pct;
  }
}

// Each stored score cues the active fans: a waver tries for an autograph,
// then turns glad or mad, then waves again; a peerer peers on; the fans
// that take no part are not cued.
TEST_F(AutographTest, EachScoreCuesTheActiveFans) {
  Down();
  Up(Row({0, 1, 2, 0}), true);
  _AutographGarage_uDbgCrowdSize = 3;
  AutographInit();
  AutographStartLevel(1);
  for (u32 f = 0; f < 61; ++f) AutographProcess();
  auto state = [&](u32 i) { return AnimStGetCurrentState(&CharOf(i)->StInfo); };
  AutographSetScore(9, 10, 1, 1);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(CharOf(i)->EventBits & kAGFanEventCue, i < 3 ? 1u : 0u) << i;
  AutographProcess();
  EXPECT_EQ(state(0), 23u);
  EXPECT_EQ(state(1), 23u);
  EXPECT_GE(state(2), 16u);
  EXPECT_LE(state(2), 19u);
  EXPECT_LE(state(3), 3u);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(CharOf(i)->EventBits & kAGFanEventCue, 0u) << i;
  AutographSetScore(10, 10, 1, 1);  // early in the scene any success pleases
  AutographProcess();
  for (u32 i = 0; i < 2; ++i) EXPECT_TRUE(state(i) >= 5 && state(i) <= 7) << i << " " << state(i);
  AutographSetScore(10, 11, 1, 1);
  AutographProcess();
  for (u32 i = 0; i < 2; ++i) EXPECT_TRUE(state(i) >= 1 && state(i) <= 3) << i << " " << state(i);
}

TEST(AutographFans, TransitionsOnTheCue) {
  const struct {
    u32 from;
    u8 active, cued, male;
    u32 lo, hi;  // 0: stays
  } rows[] = {
      {1, 1, 1, 0, 23, 23},  {3, 1, 1, 1, 23, 23}, {2, 0, 1, 0, 0, 0},  {1, 1, 0, 1, 0, 0},
      {16, 1, 1, 1, 16, 19}, {19, 0, 1, 0, 0, 0},  {5, 0, 1, 0, 1, 3},  {7, 0, 1, 1, 0, 0},
      {12, 1, 1, 1, 1, 3},   {13, 0, 1, 0, 1, 3},  {23, 0, 1, 0, 0, 0}, {0, 1, 1, 1, 0, 0},
      {4, 1, 1, 0, 0, 0},    {24, 1, 1, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const u32 s = _AGFanNextState(r.from, r.active, r.cued, r.male);
    if (r.lo == 0) {
      EXPECT_EQ(s, 0u) << r.from;
    } else {
      EXPECT_GE(s, r.lo) << r.from;
      EXPECT_LE(s, r.hi) << r.from;
    }
  }
  // From trying: glad or mad, by the mood.
  _AG_uCurrentLevel = 1;
  _AG_uLevelTicks = 0;
  _AG_uCurrentSuccessPct = 50;
  const u32 glad = _AGFanNextState(23, 1, 1, 0);
  EXPECT_TRUE(glad >= 5 && glad <= 7) << glad;
  _AG_uCurrentLevel = 9;
  const u32 mad = _AGFanNextState(23, 1, 1, 1);
  EXPECT_TRUE(mad == 12 || mad == 13) << mad;
}

// A disc without the locator model places nobody; the scene still runs.
TEST_F(AutographTest, NoLocatorModelPlacesNoFans) {
  Down();
  Up({}, false);
  SetFans(600000);
  AutographInit();
  EXPECT_EQ(_AutographGarage_uMaxCrowdSize, 0u);
  EXPECT_EQ(_AG_uCurrentCrowdSize, 1u);
  for (u32 f = 0; f < 70; ++f) AutographProcess();
  AutographDraw();
  AutographSetScore(1, 1, 1, 1);
  AutographStartLevel(2);
  EXPECT_EQ(_AG_uLevelTicks, 10u);
}

// A locator chunk claiming more locators than it holds places what it holds.
TEST_F(AutographTest, ALocatorCountPastTheChunkIsCut) {
  TMLocatorChunk_t* c = _AutographGarage_LoadLocatorFile(animfile::kCrowdLocatorModel);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(AGLocatorCount(c), 16u);
  c->Count[2] = 1;  // claims 272
  c = _AutographGarage_LoadLocatorFile(animfile::kCrowdLocatorModel);  // loaded: the same bytes, checked again
  EXPECT_EQ(AGLocatorCount(c), 16u);
  ResUnLoad(AnimIntf_Resource, animfile::kCrowdLocatorModel);
}

// The locator units: centimetres to the scene's feet, degrees to 2^24 a turn.
TEST(AutographCrowd, LocatorUnits) {
  EXPECT_FLOAT_EQ(kAGLocatorScale, 0.0328084f);
  EXPECT_FLOAT_EQ(kAGDegreesToAngle, 46603.38f);
  EXPECT_EQ(s32(90.0f * kAGDegreesToAngle), 4194304);
  EXPECT_EQ(kAGPhaseFrames, 500.0f);
  EXPECT_EQ(_AG_uDurationOfIntroInTicks, 60u);
  EXPECT_EQ(Autograph_GarageSceneGetIntroDuration(), 60u);
}

}  // namespace
