// The victory lane: which scenes a race's end chooses, the actors' resource
// sets and trophy, the stage-light locators, the scene and camera tables,
// the car's place in a scene, the crew's opcodes and colours, the skip
// button and the object types it shares with the pit crew.
#include "game/render/victorylane.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Source/Common/object/object.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "car_fixture.h"
#include "game/modes/charity.h"
#include "game/race/input.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "support/db_engine.h"
#include "game/flow/gamemanager.h"
#include "game/render/vlanim.h"
#include "game/render/vlcrew.h"
#include "game/render/vlprop.h"
#include "platform/gx.h"
#include "ui/screens/createadriver.h"
#include "game/race/gauges.h"
#include "game/time/gametime.h"
#include "game/world/carphys.h"
#include "game/world/ptrackloc.h"
#include "game/render/optics.h"

namespace {

// ---- choosing the segments -------------------------------------------------------------
// Chance draws (Rand32(100)) and scene draws answer from two queues (then
// 0); the rival search from a fixed answer.
std::vector<s32> g_chances, g_picks;
std::vector<s32> g_drawArgs;
s32 g_rival = -1;
std::vector<u8> g_thresholds;
s32 Next(std::vector<s32>& q) {
  if (q.empty()) return 0;
  const s32 v = q.front();
  q.erase(q.begin());
  return v;
}
s32 FakeRand(s32 n) {
  g_drawArgs.push_back(n);
  return Next(n == 100 ? g_chances : g_picks);
}
s32 FakeRival(u8 threshold) {
  g_thresholds.push_back(threshold);
  return g_rival;
}
const VLChoiceEnv_t kEnv = {FakeRand, FakeRival};

VLChoiceOut_t Choose(VLChoiceIn_t in, std::vector<s32> picks = {}, s32 rival = -1, std::vector<s32> chances = {}) {
  g_picks = std::move(picks);
  g_chances = std::move(chances);
  g_drawArgs.clear();
  g_thresholds.clear();
  g_rival = rival;
  VLChoiceOut_t out;
  VLChooseSegments(in, kEnv, &out);
  return out;
}

VLChoiceIn_t Race(s32 mode, s32 series, u32 finish, u32 racers, bool won, s32 hvv = 0) {
  VLChoiceIn_t in{};
  in.iGameMode = mode;
  in.iSeries = series;
  in.uFinish = finish;
  in.uPercentile = finish * 100 / racers;
  in.iHeroVillain = hvv;
  in.bPlayerWon = won;
  in.bPlayerLost = !won;
  return in;
}

std::set<u32> Scenes(const VLAnimDefs_t& d) { return std::set<u32>(d.aScenes, d.aScenes + d.uCount); }

TEST(VictoryLaneChoice, EachRaceEndChoosesItsKindOfScene) {
  struct Case {
    const char* what;
    VLChoiceIn_t in;
    const VLAnimDefs_t* list;  // null: nothing plays
  } cases[] = {
      {"quick race in series 1 won", Race(GAMEMODE_QUICK_RACE, 1, 0, 20, true), nullptr},
      {"quick race in series 0 won", Race(GAMEMODE_QUICK_RACE, 0, 0, 20, true), &_VL_WinAnimDefs},
      {"quick race lost", Race(GAMEMODE_QUICK_RACE, 0, 4, 20, false), nullptr},
      {"career won in series 2", Race(GAMEMODE_CAREER, 2, 0, 20, true), &_VL_WinAnimDefs},
      {"season won in series 0", Race(GAMEMODE_SEASON, 0, 0, 20, true), &_VL_WinAnimDefs},
      {"season won in series 1", Race(GAMEMODE_SEASON, 1, 0, 20, true), nullptr},
      {"play-off won in series 0", Race(GAMEMODE_PLAYOFF, 0, 0, 20, true), &_VL_WinAnimDefs},
      {"career 2nd", Race(GAMEMODE_CAREER, 2, 1, 20, false), &_VL_CloseLossAnimDefs},
      {"career 5th", Race(GAMEMODE_CAREER, 2, 4, 20, false), &_VL_CloseLossAnimDefs},
      {"career 10th", Race(GAMEMODE_CAREER, 2, 9, 20, false), &_VL_CloseLossAnimDefs},
      {"career 11th, rating 0", Race(GAMEMODE_CAREER, 2, 10, 20, false), &_VL_LossNeutralAnimDefs},
      {"career 20th, rating 500", Race(GAMEMODE_CAREER, 2, 19, 20, false, 500), &_VL_LossHeroAnimDefs},
      {"career 20th, rating 101", Race(GAMEMODE_CAREER, 2, 19, 20, false, 101), &_VL_LossHeroAnimDefs},
      {"career 20th, rating 100", Race(GAMEMODE_CAREER, 2, 19, 20, false, 100), &_VL_LossNeutralAnimDefs},
      {"career 20th, rating -200", Race(GAMEMODE_CAREER, 2, 19, 20, false, -200), &_VL_LossNeutralAnimDefs},
      {"career 20th, rating -201", Race(GAMEMODE_CAREER, 2, 19, 20, false, -201), &_VL_LossVillainAnimDefs},
      {"career 20th, rating -3000", Race(GAMEMODE_CAREER, 2, 19, 20, false, -3000), &_VL_LossVillainAnimDefs},
      {"career 20th, rating 3001", Race(GAMEMODE_CAREER, 2, 19, 20, false, 3001), nullptr},
      {"season lost", Race(GAMEMODE_SEASON, 0, 4, 20, false), nullptr},
      {"prologue won", Race(GAMEMODE_PROLOGUE, 0, 0, 20, true), nullptr},
  };
  for (const Case& c : cases) {
    // Every chance draw 0 (each passes); the scene draw picks.
    for (u32 pick = 0; pick < 4; ++pick) {
      const VLChoiceOut_t out = Choose(c.in, {s32(pick)});
      if (!c.list) {
        EXPECT_EQ(out.uNumSegments, 0u) << c.what;
        continue;
      }
      ASSERT_EQ(out.uNumSegments, 1u) << c.what;
      EXPECT_EQ(out.aScenes[0], c.list->aScenes[pick % c.list->uCount]) << c.what;
      // A chance draw comes first; the one scene draw is over its list.
      ASSERT_GE(g_drawArgs.size(), 2u);
      EXPECT_EQ(g_drawArgs[0], 100) << c.what;
      EXPECT_EQ(std::count(g_drawArgs.begin(), g_drawArgs.end(), s32(c.list->uCount)), 1) << c.what;
    }
  }
  EXPECT_EQ(Scenes(_VL_WinAnimDefs), (std::set<u32>{0, 1}));
  EXPECT_EQ(Scenes(_VL_CloseLossAnimDefs), (std::set<u32>{12, 13, 14, 4}));
  EXPECT_EQ(Scenes(_VL_LossHeroAnimDefs), (std::set<u32>{2, 3, 4}));
  EXPECT_EQ(Scenes(_VL_LossNeutralAnimDefs), (std::set<u32>{5, 6, 7}));
  EXPECT_EQ(Scenes(_VL_LossVillainAnimDefs), (std::set<u32>{8, 9, 10, 11}));
  EXPECT_EQ(Scenes(_VL_ChampAnimDefs), (std::set<u32>{15, 16, 17}));
  EXPECT_EQ(Scenes(_VL_ConfrontAnimDefs), (std::set<u32>{18, 19, 20, 21, 22, 23}));
}

TEST(VictoryLaneChoice, ARivalConfrontsWithTheSeriesChance) {
  // The rival's two relationship values are each at most (100 - 20) / 2.
  EXPECT_EQ(VLRivalThreshold(20), 40);
  struct Case {
    s32 series;
    s32 chance;
  } cases[] = {{0, 85}, {1, 45}, {2, 35}, {3, 25}};
  for (const Case& c : cases) {
    // A loss in 20th, rating 0: the hero, neutral and villain triggers each
    // draw their chance before the rating test (only the neutral one passes
    // and draws its scene), then the confrontation its chance and scene.
    VLChoiceIn_t in = Race(GAMEMODE_CAREER, c.series, 19, 20, false);
    VLChoiceOut_t out = Choose(in, {0, 2}, 30, {0, 0, 0, c.chance});
    ASSERT_EQ(out.uNumSegments, 2u) << c.series;
    EXPECT_EQ(out.aScenes[1], _VL_ConfrontAnimDefs.aScenes[2]);
    EXPECT_EQ(out.iRival, 30);
    EXPECT_EQ(out.bConfront, 1);
    EXPECT_EQ(g_thresholds, std::vector<u8>{40});
    // One over the chance: no search, no scene.
    out = Choose(in, {0, 2}, 30, {0, 0, 0, c.chance + 1});
    EXPECT_EQ(out.uNumSegments, 1u) << c.series;
    EXPECT_EQ(out.iRival, -1);
    EXPECT_TRUE(g_thresholds.empty());
    // No rival found: passed over.
    out = Choose(in, {0, 2}, -1);
    EXPECT_EQ(out.uNumSegments, 1u);
    EXPECT_EQ(out.bConfront, 0);
  }
  // Online the rival test is passed over: the scene plays with nobody.
  VLChoiceIn_t online = Race(GAMEMODE_CAREER, 0, 19, 20, false);
  online.bOnline = 1;
  const VLChoiceOut_t out = Choose(online, {0, 0}, -1);
  EXPECT_EQ(out.uNumSegments, 2u);
  EXPECT_TRUE(g_thresholds.empty());
  EXPECT_EQ(out.iRival, -1);
}

TEST(VictoryLaneChoice, AChampionshipWinShowsThreeSegmentsAtMostAndNoLoss) {
  // Won, champion and a rival in series 0: win, championship, confrontation.
  VLChoiceIn_t in = Race(GAMEMODE_CAREER, 0, 0, 20, true);
  in.bChampionship = 1;
  VLChoiceOut_t out = Choose(in, {1, 2, 5}, 7);
  ASSERT_EQ(out.uNumSegments, 3u);
  EXPECT_EQ(out.aScenes[0], 1u);
  EXPECT_EQ(out.aScenes[1], 17u);
  EXPECT_EQ(out.aScenes[2], 23u);
  // A champion who lost the race: the championship alone, no loss scene.
  in = Race(GAMEMODE_SEASON, 1, 6, 20, false);
  in.bChampionship = 1;
  out = Choose(in);
  ASSERT_EQ(out.uNumSegments, 1u);
  EXPECT_EQ(Scenes(_VL_ChampAnimDefs).count(out.aScenes[0]), 1u);
  // Every record of the table is checked, the closing one never used.
  EXPECT_EQ(_VL_Triggers[VL_NUM_TRIGGERS].bEnabled, 0);
  u32 enabled = 0;
  for (u32 t = 0; t < VL_NUM_TRIGGERS; ++t) enabled += _VL_Triggers[t].bEnabled;
  EXPECT_EQ(enabled, 15u);
}

std::vector<s32> g_racing;
u8 Races(s32 d) {
  for (s32 r : g_racing)
    if (r == d) return 1;
  return 0;
}

TEST(VictoryLaneChoice, TheRivalIsARandomListedDriverWhoRaces) {
  const s32 listed[] = {11, 12, 13};
  g_picks = {1};
  g_drawArgs.clear();
  g_racing = {12, 13};
  EXPECT_EQ(VLPickRival(listed, 3, FakeRand, Races), 12);
  EXPECT_EQ(g_drawArgs, std::vector<s32>{3});
  g_picks = {0};  // 11 has no car: the first listed who races
  EXPECT_EQ(VLPickRival(listed, 3, FakeRand, Races), 12);
  g_racing = {};
  g_picks = {2};
  EXPECT_EQ(VLPickRival(listed, 3, FakeRand, Races), -1);
  // An empty list draws nothing.
  g_drawArgs.clear();
  EXPECT_EQ(VLPickRival(listed, 0, FakeRand, Races), -1);
  EXPECT_TRUE(g_drawArgs.empty());
}

// ---- resources ---------------------------------------------------------------------------
std::set<u32> g_missing;
u8 OnDisc(u32 id) { return g_missing.count(id) ? 0 : 1; }

VLResIn_t Res() {
  VLResIn_t in{};
  in.iCrewDriver = 100;
  in.iCrewTeamSet = 3;
  in.iRival = -1;
  in.iRivalTeamSet = -1;
  in.iOther = 120;
  in.iOtherTeamSet = 5;
  in.OnDisc = OnDisc;
  return in;
}

bool Eq(const VLCharSet_t& a, const VLCharSet_t& b) {
  return a.uSkel == b.uSkel && a.uModel == b.uModel && a.uHead == b.uHead && a.uUniform == b.uUniform;
}
std::string Str(const VLCharSet_t& s) {
  return std::to_string(s.uSkel) + " " + std::to_string(s.uModel) + " " + std::to_string(s.uHead) + " " +
         std::to_string(s.uUniform);
}

TEST(VictoryLaneResources, EachCharacterGetsItsTeamSetOrAGenericOne) {
  EXPECT_TRUE(Eq(VLSetOf(0), {782, 783, 784, 785}));
  EXPECT_TRUE(Eq(VLSetOf(38), {972, 973, 974, 975}));
  EXPECT_TRUE(Eq(VLSetOf(39), {977, 978, 979, 980}));
  struct Case {
    const char* what;
    VLResIn_t in;
    VLCharSet_t crew, rival, other;
  };
  std::vector<Case> cases;
  VLResIn_t in = Res();
  cases.push_back({"team sets", in, VLSetOf(3), VLSetOf(39), VLSetOf(5)});
  in = Res();
  in.iCrewCarType = 3;
  cases.push_back({"a custom car's crew", in, VLSetOf(0), VLSetOf(39), VLSetOf(5)});
  in = Res();
  in.bCreateADriver = 1, in.uCadModel = 748, in.uCadUniformId = 5, in.uCadFaceId = 2;
  cases.push_back({"a created driver", in, {747, 748, 17, 42}, VLSetOf(39), VLSetOf(5)});
  in = Res();
  in.iRival = 57, in.iRivalTeamSet = 60;  // no set below 50: generic by driver
  cases.push_back({"a generic rival", in, VLSetOf(3), {VLSetOf(46).uSkel, VLSetOf(46).uModel, 1027 + 57 % 19, VLSetOf(46).uUniform},
                   VLSetOf(5)});
  in = Res();
  in.iRival = 246, in.iRivalTeamSet = 7, in.iCrewDriver = 246;
  cases.push_back({"driver 246's head", in, {797, 798, 1032, 800}, {817, 818, 1032, 820}, VLSetOf(5)});
  in = Res();
  in.bWinnerIsShown = 1;
  cases.push_back({"the shown car won", in, VLSetOf(3), VLSetOf(39), {972, 973, 974, 975}});
  in = Res();
  in.iOtherTeamSet = -1;  // generic other: head by id, never the rival's
  in.iRival = 1;          // rival head 1027 + 1 = other's 1027 + 20 % 19
  in.iOther = 20;
  cases.push_back({"other head beside the rival's", in, VLSetOf(3), {VLSetOf(40).uSkel, VLSetOf(40).uModel, 1028, VLSetOf(40).uUniform},
                   {972, 973, 1027 + 21 % 19, 975}});
  in = Res();
  in.iOtherTeamSet = 3;  // the winner's team is the player's: fixed sets
  cases.push_back({"sets coincide", in, VLSetOf(0), {977, 978, 979, 980}, {972, 973, 974, 975}});
  for (const Case& c : cases) {
    g_missing.clear();
    VLResOut_t out;
    VLChooseResources(c.in, &out);
    EXPECT_TRUE(Eq(out.Crew, c.crew)) << c.what << ": crew " << Str(out.Crew);
    EXPECT_TRUE(Eq(out.Rival, c.rival)) << c.what << ": rival " << Str(out.Rival);
    EXPECT_TRUE(Eq(out.Other, c.other)) << c.what << ": other " << Str(out.Other);
  }
}

TEST(VictoryLaneResources, IdsMissingFromTheDiscFallBackToGenericSets) {
  VLResIn_t in = Res();
  in.iRival = 57, in.iRivalTeamSet = 60;
  g_missing = {VLSetOf(3).uModel, VLSetOf(46).uUniform, 1027 + 120 % 19};
  VLResOut_t out;
  VLChooseResources(in, &out);
  EXPECT_TRUE(Eq(out.Crew, VLSetOf(0))) << Str(out.Crew);
  EXPECT_TRUE(Eq(out.Rival, (VLCharSet_t{977, 978, 1027 + 57 % 19, 980}))) << Str(out.Rival);
  // The other's team set 5 is there: kept.
  EXPECT_TRUE(Eq(out.Other, VLSetOf(5))) << Str(out.Other);
  g_missing = {1027 + 57 % 19};
  VLChooseResources(in, &out);
  EXPECT_EQ(out.Rival.uHead, 979u);
  // A created driver (head 2: model 759 + 2) needs skeleton 747 and his
  // model in the character file, or the one created-driver model 758 in its
  // place; without them the crew is the generic set, no longer dressed as
  // him. His face and suit are texture-file ids, not looked for here.
  in = Res();
  in.bCreateADriver = 1, in.uCadModel = 761, in.uCadUniformId = 5, in.uCadFaceId = 2;
  EXPECT_EQ(VL_CAD_MODEL, 758u);
  EXPECT_EQ(VL_CAD_FIRST_FACE, 15u);
  EXPECT_EQ(VL_CAD_FIRST_UNIFORM, 37u);
  struct Case {
    std::set<u32> missing;
    VLCharSet_t crew;
    u8 created;
  } cases[] = {{{}, {747, 761, 17, 42}, 1},         {{761}, {747, 758, 17, 42}, 1}, {{761, 758}, VLSetOf(0), 0},
               {{747}, VLSetOf(0), 0},              {{758}, {747, 761, 17, 42}, 1}, {{17, 42}, {747, 761, 17, 42}, 1}};
  for (const Case& c : cases) {
    g_missing = c.missing;
    VLChooseResources(in, &out);
    EXPECT_TRUE(Eq(out.Crew, c.crew)) << c.missing.size() << ": " << Str(out.Crew);
    EXPECT_EQ(out.bCreated, c.created) << c.missing.size();
  }
  g_missing.clear();
  // A created driver's set that coincides with another's gives the fixed
  // sets, and the crew is then not loaded as the created driver.
  in.uCadModel = 978, in.uCadUniformId = 980 - 37;
  VLChooseResources(in, &out);
  EXPECT_TRUE(Eq(out.Crew, VLSetOf(0))) << Str(out.Crew);
  EXPECT_EQ(out.bCreated, 0);
  EXPECT_TRUE(Eq(out.Rival, (VLCharSet_t{977, 978, 979, 980}))) << Str(out.Rival);
}

TEST(VictoryLaneResources, TrophyByChampionshipSeriesOrTheRacesWithGenericFallback) {
  struct Case {
    u8 champ;
    s32 series;
    u32 raceModel, raceTex, model, tex;
  } cases[] = {
      {1, 0, 0, 0, 413, 414}, {1, 1, 0, 0, 463, 464}, {1, 2, 0, 0, 461, 462}, {1, 3, 0, 0, 465, 466},
      {0, 0, 330, 331, 330, 331}, {0, 0, 323, 323, 323, 323}, {0, 0, 322, 400, 351, 352},
      {0, 0, 400, 322, 351, 352}, {0, 0, 0, 0, 351, 352},
  };
  for (const Case& c : cases) {
    u32 m = 0, t = 0;
    VLChooseTrophy(c.champ, c.series, c.raceModel, c.raceTex, &m, &t);
    EXPECT_EQ(m, c.model) << c.raceModel;
    EXPECT_EQ(t, c.tex) << c.raceTex;
  }
}

// ---- locators ---------------------------------------------------------------------------------
void PutF(std::vector<u8>& b, f32 f) {
  u32 w;
  std::memcpy(&w, &f, 4);
  for (int s = 24; s >= 0; s -= 8) b.push_back(u8(w >> s));
}
std::vector<u8> Loca(u32 count, const std::vector<f32>& values) {
  std::vector<u8> b = {u8(count >> 24), u8(count >> 16), u8(count >> 8), u8(count)};
  for (f32 v : values) PutF(b, v);
  return b;
}

TEST(VictoryLaneLocators, ChunksAreScaledAndBounded) {
  const std::vector<u8> two = Loca(2, {100, 200, 300, 0.5f, 0, 0, 0, -100, 0, 0, 0, 0, 1.0f, 0});
  VLLocator_t l[4];
  ASSERT_EQ(VLParseLocators(two.data(), u32(two.size()), l, 4), 2u);
  EXPECT_FLOAT_EQ(l[0].Pos.vx, 100 * 0.0328084f);
  EXPECT_FLOAT_EQ(l[0].Pos.vz, 300 * 0.0328084f);
  EXPECT_EQ(l[0].aRot[0], s32(0.5f * 2670176.8f));
  EXPECT_EQ(l[1].aRot[2], s32(2670176.8f));
  // An angle past the units' word is taken modulo a turn (2^24 units).
  const std::vector<u8> wide = Loca(1, {0, 0, 0, 900000.0f, -900000.0f, 800.0f, 0});
  ASSERT_EQ(VLParseLocators(wide.data(), u32(wide.size()), l, 4), 1u);
  const f64 big = std::fmod(900000.0 * f64(2670176.8f), 16777216.0);
  EXPECT_EQ(l[0].aRot[0], s32(big));
  EXPECT_EQ(l[0].aRot[1], -s32(big));
  EXPECT_EQ(l[0].aRot[2], s32(800.0f * 2670176.8f));  // still within the word
  // The pool's room bounds them; a short chunk or a non-finite value stops.
  EXPECT_EQ(VLParseLocators(two.data(), u32(two.size()), l, 1), 1u);
  EXPECT_EQ(VLParseLocators(two.data(), u32(two.size()) - 1, l, 4), 1u);
  const std::vector<u8> lying = Loca(0xFFFFFFFFu, {1, 2, 3, 0, 0, 0, 0});
  EXPECT_EQ(VLParseLocators(lying.data(), u32(lying.size()), l, 4), 1u);
  const std::vector<u8> nan = Loca(2, {1, 2, 3, 0, 0, 0, 0, NAN, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(VLParseLocators(nan.data(), u32(nan.size()), l, 4), 1u);
  EXPECT_EQ(VLParseLocators(two.data(), 3, l, 4), 0u);
  EXPECT_EQ(VLParseLocators(nullptr, 0, l, 4), 0u);
}

// ---- scene tables ----------------------------------------------------------------------------------
TEST(VictoryLaneScenes, SequencesBuffersAndWhatEachSceneShows) {
  struct Case {
    u32 scene, seq, buf;
    u8 car, stage;
    f32 ground, shadow;
    s32 music;
  } cases[] = {
      {0, 685, 51200, 0, 1, -0.2f, 2.7f, 21},    {1, 687, 51200, 0, 1, -0.2f, 2.7f, 21},
      {2, 689, 133120, 1, 0, -0.2f, 0.0f, 22},   {3, 691, 133120, 0, 1, -0.2f, 2.7f, 22},
      {11, 707, 133120, 1, 0, -0.2f, 0.05f, 22}, {12, 709, 133120, 1, 0, -0.2f, 0.05f, 24},
      {14, 713, 133120, 1, 0, -0.2f, 0.05f, 24}, {15, 727, 307200, 1, 1, -0.5f, -0.3f, 20},
      {17, 731, 307200, 1, 1, -0.5f, -0.3f, 20}, {18, 715, 83968, 1, 0, -0.2f, 0.0f, 23},
      {23, 725, 83968, 1, 0, -0.2f, 0.0f, 23},
  };
  for (const Case& c : cases) {
    const VLSceneParm_t& p = _VL_aSceneParameters[c.scene];
    EXPECT_EQ(p.uSeqId, c.seq) << c.scene;
    EXPECT_EQ(p.uSeqBufSize, c.buf) << c.scene;
    EXPECT_EQ(p.bCarVisible, c.car) << c.scene;
    EXPECT_EQ(p.bStageVisible, c.stage) << c.scene;
    EXPECT_FLOAT_EQ(p.fGroundOffset, c.ground) << c.scene;
    EXPECT_FLOAT_EQ(p.fShadowHeight, c.shadow) << c.scene;
    EXPECT_EQ(VLMusicEffect(c.scene), c.music) << c.scene;
  }
  // Every sequence id is odd and used once; its animation file follows.
  std::set<u32> ids;
  for (const VLSceneParm_t& p : _VL_aSceneParameters) ids.insert(p.uSeqId);
  EXPECT_EQ(ids.size(), VL_NUM_SCENES);
  EXPECT_EQ(*ids.begin(), 685u);
  EXPECT_EQ(*ids.rbegin(), 731u);
  EXPECT_EQ(_VLAnim_iSeqBufSizes[0], 10240u);
  EXPECT_FLOAT_EQ(VLANIM_FOV, 45.45f);
  EXPECT_FLOAT_EQ(VL_MPH_PER_FTS, 0.6818182f);
  EXPECT_FLOAT_EQ(VL_WHEELSPIN_PER_FTS, 0.85711837f);
}

TEST(VictoryLaneScenes, EachSceneDrawsOneOfItsSixCameras) {
  struct Case {
    u32 scene;
    u8 cams[6];
  } cases[] = {
      {0, {0, 3, 2, 3, 4, 5}}, {1, {0, 1, 2, 3, 4, 5}}, {2, {0, 1, 2, 0, 1, 2}},  {10, {0, 1, 2, 0, 1, 2}},
      {11, {1, 1, 1, 1, 1, 1}}, {12, {0, 0, 0, 0, 0, 0}}, {13, {2, 2, 2, 2, 2, 2}}, {14, {0, 0, 0, 0, 0, 0}},
      {16, {0, 1, 2, 0, 1, 2}}, {18, {0, 0, 0, 0, 0, 0}}, {22, {0, 1, 2, 0, 1, 2}}, {23, {0, 0, 2, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::memcmp(_VLAnim_CamDefs[c.scene], c.cams, 6), 0) << c.scene;
    VLAnimCameraSelect(c.scene);
    const VLAnimState_t* s = VLAnimGetState();
    EXPECT_EQ(s->uGroup, 0u);
    EXPECT_FLOAT_EQ(s->fFov, 45.45f);
    EXPECT_NE(std::find(c.cams, c.cams + 6, u8(s->uCamera)), c.cams + 6) << c.scene;
  }
}

TEST(VictoryLaneScenes, TheCameraFollowsItsCurvesInTheScenesFrame) {
  // Constant curves: position (100, 200, 300) cm and target (0, 50, 0).
  SeqCamera_t cam{};
  Mat_t m;
  VLSceneMatrix(&m);
  Vec3_t pos, target;
  VLAnimCameraPlace(&cam, 0.0f, &m, &pos, &target);
  EXPECT_FLOAT_EQ(pos.vx, 0.0f);
  // The scene's Y (up) is the world's Z.
  const Vec3_t up = {0, 1, 0};
  const Vec3_t w = {m.m[0] * up.vx + m.m[1] * up.vy + m.m[2] * up.vz, m.m[4] * up.vx + m.m[5] * up.vy + m.m[6] * up.vz,
                    m.m[8] * up.vx + m.m[9] * up.vy + m.m[10] * up.vz};
  EXPECT_FLOAT_EQ(w.vz, 1.0f);
  EXPECT_FLOAT_EQ(VLANIM_CURVE_SCALE, 0.0328084f);
}

// ---- the car's place -------------------------------------------------------------------------------
TEST(VictoryLaneScenes, ScenesWithAFixedCarPlaceItAndTurnIt) {
  struct Case {
    u32 scene;
    bool fixed;
    Vec3_t pos;
    bool turned;
  } cases[] = {
      {16, true, {-19.5f, 0, 25.5f}, true}, {8, true, {-10, 0, -26}, true},     {18, true, {-7.5f, 0, -23}, true},
      {19, true, {-2.12f, 0, -2}, false},   {20, true, {-22.5f, 0, -23.134f}, true},
      {21, true, {-2.12f, 0, -0.074f}, false}, {22, true, {-18, 0, -21}, false}, {23, true, {-35, 0, -21}, true},
      {2, false, {1, 2, 3}, false},         {4, false, {1, 2, 3}, true},         {15, false, {1, 2, 3}, true},
      {17, false, {1, 2, 3}, true},         {0, false, {1, 2, 3}, false},
  };
  Mat_t m;
  VLSceneMatrix(&m);
  for (const Case& c : cases) {
    Vec3_t pos, axes[3];
    VLPropPlaceCar(c.scene, &m, {1, 2, 3}, &pos, axes);
    // Scene (x, y, z) lands at world (z, x, y).
    EXPECT_FLOAT_EQ(pos.vx, c.pos.vz) << c.scene;
    EXPECT_FLOAT_EQ(pos.vy, c.pos.vx) << c.scene;
    EXPECT_FLOAT_EQ(pos.vz, c.pos.vy) << c.scene;
    EXPECT_EQ(VLPropSceneCarPosition(c.scene, nullptr), c.fixed) << c.scene;
    if (c.turned) {
      // X and Y exchanged, still a rotation (Z = X x Y).
      EXPECT_FLOAT_EQ(axes[0].vy, 1.0f) << c.scene;
      EXPECT_FLOAT_EQ(std::fabs(axes[1].vx), 1.0f) << c.scene;
      EXPECT_FLOAT_EQ(axes[0].vx * axes[1].vy - axes[0].vy * axes[1].vx, axes[2].vz) << c.scene;
    } else {
      EXPECT_FLOAT_EQ(axes[0].vx, 1.0f) << c.scene;
      EXPECT_FLOAT_EQ(axes[1].vy, 1.0f) << c.scene;
    }
  }
}

TEST(VictoryLaneScenes, SeriesSignsAndTextureCopiesOnlyWhenAlike) {
  EXPECT_EQ(VLPropSeriesSign(0), 0u);
  EXPECT_EQ(VLPropSeriesSign(1), 682u);
  EXPECT_EQ(VLPropSeriesSign(2), 683u);
  EXPECT_EQ(VLPropSeriesSign(3), 684u);
  TMTexture_t a{}, b{};
  a.uWidth = b.uWidth = 64, a.uHeight = b.uHeight = 32, a.uDataSize = b.uDataSize = 2048;
  a.TexObj.format = b.TexObj.format = GX_TF_C8;
  EXPECT_TRUE(VLPropTexturesMatch(&a, &b));
  b.uHeight = 64;
  EXPECT_FALSE(VLPropTexturesMatch(&a, &b));
  b.uHeight = 32, b.TexObj.format = GX_TF_C4;
  EXPECT_FALSE(VLPropTexturesMatch(&a, &b));
  EXPECT_FALSE(VLPropTexturesMatch(&a, nullptr));
}

// A stage library of three 8 x 8 C8 textures with palettes, and a track's
// (or sign's) library whose second texture is larger: only alike textures
// and palettes are copied, by index; the sign goes over slot 7 only.
struct FakeLib {
  std::vector<std::vector<u8>> texels, luts;
  std::vector<TMTexture_t> tex;
  std::vector<TMClut_t> cluts;
  TMTexLib_t lib{};
  FakeLib(u32 n, u8 fill, u32 bigIndex = 99, u16 entries = 16) {
    for (u32 i = 0; i < n; ++i) {
      const u16 side = i == bigIndex ? 16 : 8;
      texels.emplace_back(u32(side) * side, u8(fill + i));
      luts.emplace_back(u32(entries) * 2, u8(fill + i));
    }
    tex.resize(n);
    cluts.resize(n);
    for (u32 i = 0; i < n; ++i) {
      TMTexture_t& t = tex[i];
      t.uWidth = t.uHeight = i == bigIndex ? 16 : 8;
      t.uDataSize = u32(texels[i].size());
      t.TexObj.image = texels[i].data();
      t.TexObj.format = GX_TF_C8;
      cluts[i].Type = TMCLUTTYPE_CLUT16;
      GXInitTlutObj(&cluts[i].Clut16Obj, luts[i].data(), GX_TL_RGB5A3, entries);
    }
    lib.nTextures = lib.nCluts = s32(n);
    lib.pTextures = tex.data();
    lib.pCluts = cluts.data();
  }
};

TEST(VictoryLaneScenes, TheTracksStageTextureAndTheSeriesSignAreCopiedOnlyWhenAlike) {
  FakeLib stage(3, 0x10), track(3, 0x80, 1);
  // Textures 0 and 2 and all three palettes are alike; texture 1 is larger.
  EXPECT_EQ(VLPropCopyLibrary(&stage.lib, &track.lib), 5u);
  EXPECT_EQ(stage.texels[0][0], 0x80);
  EXPECT_EQ(stage.texels[1][0], 0x11) << "a larger texture is not copied";
  EXPECT_EQ(stage.texels[2][63], 0x82);
  EXPECT_EQ(stage.luts[1][0], 0x81);
  // A palette of another length is left alone.
  FakeLib shortPal(1, 0x40, 99, 8), stage2(1, 0x10);
  EXPECT_EQ(VLPropCopyPalette(&stage2.cluts[0], &shortPal.cluts[0]), 0u);
  EXPECT_EQ(stage2.luts[0][0], 0x10);
  // The sign: its first texture and palette over the stage's slot 7.
  EXPECT_EQ(kVLPropSignSlot, 7u);
  FakeLib full(8, 0x20), sign(1, 0xC0);
  EXPECT_EQ(VLPropCopySign(&full.lib, &sign.lib), 2u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(full.texels[i][0], i == 7 ? 0xC0 : 0x20 + i) << i;
  EXPECT_EQ(full.luts[7][0], 0xC0);
  // A stage without slot 7, or a sign of another size, takes nothing.
  FakeLib small(7, 0x20), bigSign(1, 0xC0, 0);
  EXPECT_EQ(VLPropCopySign(&small.lib, &sign.lib), 0u);
  FakeLib full2(8, 0x20);
  EXPECT_EQ(VLPropCopySign(&full2.lib, &bigSign.lib), 1u) << "its palette still matches";
  EXPECT_EQ(full2.texels[7][0], 0x27);
  EXPECT_EQ(VLPropCopyLibrary(nullptr, &track.lib), 0u);
}

// ---- crew ---------------------------------------------------------------------------------------------
TEST(VictoryLaneCrew, OpcodesSwapPartsAndShowOrHide) {
  // Hand items: 2..6 give variants 1..5, anything else 0; the hat 7 -> 1, 8 -> 2.
  const u8 items[] = {0, 0, 1, 2, 3, 4, 5, 0, 0};
  for (u32 a = 0; a < 9; ++a) EXPECT_EQ(VLCrewHandItemVariant(a), items[a]) << a;
  EXPECT_EQ(VLCrewHatVariant(7), 1);
  EXPECT_EQ(VLCrewHatVariant(8), 2);
  EXPECT_EQ(VLCrewHatVariant(9), 0);
  EXPECT_EQ(VLCrewHatVariant(6), 0);
  VLCrewObj_t o{};
  o.Mot.uObjFlags = 0x2;
  // A hat event with argument 7 on group 3, then 9.
  o.Mot.Char.Args[2][0] = 7;
  o.Mot.Char.EventBits = 0x40;
  VLProcessCrewOpcodes(&o);
  EXPECT_EQ(LLMotObjGetNodeState(&o.Mot.Def.NodeStates, 5), 1);
  o.Mot.Char.Args[2][0] = 9;
  o.Mot.Char.EventBits = 0x40;
  VLProcessCrewOpcodes(&o);
  EXPECT_EQ(LLMotObjGetNodeState(&o.Mot.Def.NodeStates, 5), 0);
  o.Mot.Char.Args[0][0] = 4, o.Mot.Char.Args[1][0] = 6;
  o.Mot.Char.EventBits = 0x30 | 0x2;
  VLProcessCrewOpcodes(&o);
  EXPECT_EQ(LLMotObjGetNodeState(&o.Mot.Def.NodeStates, 8), 3);
  EXPECT_EQ(LLMotObjGetNodeState(&o.Mot.Def.NodeStates, 9), 5);
  EXPECT_EQ(o.Mot.uObjFlags & 0x2, 0u);
  o.Mot.Char.EventBits = 0x4;
  VLProcessCrewOpcodes(&o);
  EXPECT_EQ(o.Mot.uObjFlags & 0x2, 0x2u);
  EXPECT_EQ(o.Mot.Char.EventBits, 0u);

  // The user opcodes set event bits; others are not handled.
  Character_t c{};
  struct Case {
    u32 opcode, handled, bits;
  } cases[] = {{0xC000, 1, 0x1}, {0xC002, 1, 0x2}, {0xC003, 1, 0x4}, {0xC012, 1, 0},  {0xC014, 1, 0},
               {0xC036, 1, 0},   {0xC03B, 1, 0},   {0xC03C, 0, 0},   {0xC011, 0, 0},  {0xC004, 0, 0}};
  for (const Case& k : cases) {
    c.EventBits = 0;
    EXPECT_EQ(VictoryLaneOpcodeProcess(&c, k.opcode, 0xFFFF), k.handled) << std::hex << k.opcode;
    EXPECT_EQ(c.EventBits, k.bits) << std::hex << k.opcode;
  }
  // An opcode of another state is skipped: accepted, no event.
  c.EventBits = 0;
  EXPECT_EQ(VictoryLaneOpcodeProcess(&c, 0xC000, 5), 1u);
  EXPECT_EQ(c.EventBits, 0u);
  EXPECT_EQ(VictoryLaneOpcodeSkip(nullptr, 0xC03D, 0), 1u);
  EXPECT_EQ(VictoryLaneOpcodeSkip(nullptr, 0xC034, 0), 1u);
  EXPECT_EQ(VictoryLaneOpcodeSkip(nullptr, 0xC03E, 0), 0u);
  EXPECT_EQ(VictoryLaneOpcodeSkip(nullptr, 0xC015, 0), 0u);
}

TEST(VictoryLaneCrew, AMemberOutsideTheSequenceIsNeitherAnimatedNorDrawn) {
  for (s32 index : {-1, 0, 3}) {
    VLCrewObj_t o{};
    CharAnimInitVars(&o.Mot.Char, 0);
    o.Mot.iSeqPlayer = index;
    o.Mot.uObjFlags = 0x3;
    VLCrewBegin(&o.Mot.Hdr, 0);
    EXPECT_EQ(o.Mot.uObjFlags & 0x3, index >= 0 ? 0x3u : 0u) << index;
    // Processing does nothing for an actor that is not animating.
    o.Mot.Char.EventBits = 0x40;
    o.Mot.Char.Args[2][0] = 7;
    VLCrewProcess(&o.Mot.Hdr, 1);
    EXPECT_EQ(LLMotObjGetNodeState(&o.Mot.Def.NodeStates, 5), index >= 0 ? 1 : 0) << index;
    VLCrewEnd(&o.Mot.Hdr, 0);
    EXPECT_EQ(o.Mot.uObjFlags & 0x3, 0u);
    EXPECT_EQ(o.Mot.Char.EventBits, 0u);
  }
}

TEST(VictoryLaneCrew, RecordsHeadsAndWhichUniformsAreRecoloured) {
  const char* tags[] = {"CDRV", "CCHF", "CJAK", "CBKA", "CGAS", "CBKT", "CCAT", "CFRA", "CFRT", "CGNC", "CPTF", "COTH"};
  const u8 types[] = {8, 7, 0, 2, 5, 4, 6, 1, 3, 11, 9, 10};
  const u8 bodies[] = {1, 2, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1};
  for (u32 i = 0; i < VLCREW_NUM; ++i) {
    const u32 t = _VL_CrewParms[i].uTag;
    const char got[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
    EXPECT_STREQ(got, tags[i]);
    EXPECT_EQ(_VL_CrewParms[i].uType, types[i]) << tags[i];
    EXPECT_EQ(_VL_CrewParms[i].uHat, 3) << tags[i];
    EXPECT_EQ(_VL_CrewParms[i].uBody, bodies[i]) << tags[i];
  }
  const u32 heads[12] = {12, 7, 6, 14, 13, 11, 9, 8, 0, 0, 0, 10};
  for (u32 t = 0; t < 12; ++t) EXPECT_EQ(VLCrewHeadTexture(t), heads[t]) << t;
  struct Case {
    u32 who, id;
    u8 recoloured;
  } cases[] = {{0, 785, 1}, {0, 786, 0}, {0, 800, 0}, {1, 979, 0}, {1, 980, 1},
               {1, 1025, 1}, {1, 1026, 0}, {2, 975, 1}, {2, 974, 0}};
  for (const Case& c : cases) EXPECT_EQ(VLCrewUniformRecoloured(c.who, c.id), c.recoloured) << c.who << " " << c.id;
}

TEST(VictoryLaneCrew, TeamColoursGoToTheUniformsPalettesThatExist) {
  // Two RGB565 palettes of 64 white entries and a 32-bit one.
  std::vector<u8> lut[2];
  TMClut_t cluts[3]{};
  for (u32 i = 0; i < 2; ++i) {
    lut[i].assign(128, 0xFF);
    cluts[i].Type = TMCLUTTYPE_CLUT16;
    GXInitTlutObj(&cluts[i].Clut16Obj, lut[i].data(), GX_TL_RGB565, 64);
  }
  cluts[2].Type = TMCLUTTYPE_CLUT32;
  TMTexLib_t lib{};
  lib.nCluts = 3;
  lib.pCluts = cluts;
  const f32 red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  EXPECT_EQ(LLVLCrewSetTeamPaletteColors(&lib, red, blue), 2u);
  auto entry = [&](u32 p, u32 e) { return u16((lut[p][2 * e] << 8) | lut[p][2 * e + 1]); };
  for (u32 p = 0; p < 2; ++p) {
    EXPECT_EQ(entry(p, 0), 0x001F) << "entries 0-31 take the second colour";
    EXPECT_EQ(entry(p, 31), 0x001F);
    EXPECT_EQ(entry(p, 32), 0xF800) << "entries 32-63 take the first";
    EXPECT_EQ(entry(p, 63), 0xF800);
  }
  EXPECT_EQ(LLVLCrewSetTeamPaletteColors(nullptr, red, blue), 0u);
  lib.nCluts = 0;
  EXPECT_EQ(LLVLCrewSetTeamPaletteColors(&lib, red, blue), 0u);
}

// ---- object types --------------------------------------------------------------------------------
class VictoryLaneTypes : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    ASSERT_EQ(ObjInit(16), 0u);
  }
  void TearDown() override {
    ObjShutdown();
    CarRenderTest::TearDown();
  }
};

void NoNew(ObjHdr_t*, void*) {}
void NoDel(ObjHdr_t*) {}

TEST_F(VictoryLaneTypes, TypesSixAndSevenHaveOneOwnerAtATime) {
  // The pit crew holds type 6: the crew is refused, the props are not.
  ASSERT_EQ(ObjNewType_(VLCREW_OBJTYPE, 64, 12, NoNew, NoDel), 0u);
  EXPECT_EQ(VLCrewAddObjType(nullptr, nullptr), 0);
  EXPECT_EQ(VLCrewOwnsType(), 0);
  VLCrewDelObjType();  // not the owner: the pit crew's type stays
  EXPECT_NE(_Obj_pTypeList[VLCREW_OBJTYPE].ObjSize, 0u);
  EXPECT_EQ(VLPropAddObjType(nullptr, nullptr), 1);
  EXPECT_EQ(VLPropAddObjType(nullptr, nullptr), 0);  // a second registration is refused too
  VLPropDelObjType();
  EXPECT_EQ(_Obj_pTypeList[VLPROP_OBJTYPE].ObjSize, 0u);
  ObjDelType(VLCREW_OBJTYPE);
  EXPECT_EQ(VLCrewAddObjType(nullptr, nullptr), 1);
  EXPECT_EQ(_Obj_pTypeList[VLCREW_OBJTYPE].NumObjs, VLCREW_NUM);
  VLCrewDelObjType();
  EXPECT_EQ(_Obj_pTypeList[VLCREW_OBJTYPE].ObjSize, 0u);
  // No scene uses the race girl; her type still registers alone.
  EXPECT_EQ(VictoryLaneIsRaceGirlInScenes(), 0);
  EXPECT_EQ(VLRaceGirlAddObjType(nullptr), 1);
  VLRaceGirlDelObjType();
  u32 m = 0, t = 0;
  VLRaceGirlResources(3, &m, &t);
  EXPECT_EQ(m, 473u);
  EXPECT_EQ(t, 474u);
}

// ---- the shown car and the skip button ---------------------------------------------------------------
class VictoryLaneShown : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    Field(4, 2);
  }
  void TearDown() override {
    VictoryLaneResetCanPlay();
    CarRenderTest::TearDown();
  }
};

TEST_F(VictoryLaneShown, TheSkipButtonWorksOnTheShownPlayersPadOnly) {
  VictoryLaneForceScene(15);
  ASSERT_EQ(VictoryLaneGetWinningCar(), &m_cars[0]);
  s32 player = -9, driver = 0;
  VictoryLaneGetDriverData(&player, &driver);
  EXPECT_EQ(player, 0);
  struct Case {
    s32 channelPlayer;
    u32 command;
    u8 skip;
  } cases[] = {{1, 66, 0}, {-2, 66, 0}, {0, 65, 0}, {0, 101, 0}, {0, 66, 1}, {0, 102, 1}};
  for (const Case& c : cases) {
    VictoryLaneForceScene(15);
    InputMgrUnAssignAll();
    if (c.channelPlayer >= 0) InputMgrAssignController(2, c.channelPlayer);  // -2: a channel without a player
    VictoryLaneInputHandler(2, c.command, 1.0f);
    EXPECT_EQ(VictoryLaneGetState()->bSkip, c.skip) << c.channelPlayer << " " << c.command;
  }
}

TEST_F(VictoryLaneShown, ScenesShowTheStageTheCarOrBoth) {
  // Scene 15 shows stage and car, scene 0 the stage only, scene 2 the car.
  const struct {
    u32 scene;
    u8 car, stage;
  } shows[] = {{15, 1, 1}, {0, 0, 1}, {2, 1, 0}};
  for (const auto& c : shows) {
    VictoryLaneForceScene(c.scene);
    EXPECT_EQ(VictoryLaneGetCurrentScene(), c.scene);
    EXPECT_EQ(VictoryLaneIsCarVisible(), c.car) << c.scene;
    EXPECT_EQ(VictoryLaneIsStageVisible(), c.stage) << c.scene;
  }
  VictoryLaneForceScene(15);
  EXPECT_EQ(VictoryLaneCanPlay(), 1);
  VictoryLaneResetCanPlay();
  EXPECT_EQ(VictoryLaneCanPlay(), 0);
  // A created driver: driver 4321 or a custom car.
  VictoryLaneForceScene(0);
  EXPECT_EQ(VictoryLaneIsCreateADriver(), 0);
  CarInfo_t info{};
  info.iCarType = 3;
  m_cars[0].pInfo = &info;
  EXPECT_EQ(VictoryLaneIsCreateADriver(), 1);
  m_cars[0].pInfo = nullptr;
}

// The created driver's looks come from the create-a-driver module's record
// (outside a career every created driver wears uniform 4).
TEST(VictoryLaneResources, TheCreatedDriversLooksAreTheCreateADriverModulesOwn) {
  CreateADriverReset();
  CADInfoT* info = _CreateADriverGetInfo();
  info->face = 3, info->head = 2, info->bodySize = 1, info->hat = 2, info->shades = 1, info->uniform = 7;
  const VLCreatedLooks_t l = VLCreatedDriverAsk();
  EXPECT_EQ(l.uModel, 759u + 2u);
  EXPECT_EQ(l.uFace, 3);
  EXPECT_EQ(l.uHead, 2);
  EXPECT_EQ(l.uBody, 1);
  EXPECT_EQ(l.uHat, 2);
  EXPECT_EQ(l.uShades, 1);
  EXPECT_EQ(l.uUniform, kCADNonCareerUniform);
  CreateADriverReset();
}

// ---- the race's end, from the database ------------------------------------------------------
class VictoryLaneRaceEnd : public CarRenderTest {
 protected:
  void SetUp() override {
    CarRenderTest::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    m_db = true;
    Field(6, 1);
    for (s32 i = 0; i < 6; ++i) {
      m_info[i] = CarInfo_t{};
      m_info[i].iDriverId = 100 + i;
      m_cars[i].pInfo = &m_info[i];
    }
    for (s32 i = 6; i < CAR_MAX; ++i) m_cars[i].cPlayerIndex = CAR_PLAYER_NONE;
    m_raceType = _rsRaceState.raceType;
    m_mode = GameGetGameMode();
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    _gmData.numRacers = 6;
    InitRand(7);  // the triggers draw the race's stream
  }
  void TearDown() override {
    for (s32 p = 0; p < 6; ++p) RMOUpdatePositionForLeaderboard(nullptr, u8(p));
    VictoryLaneResetCanPlay();
    DeInitRand();
    _rsRaceState.raceType = m_raceType;
    GameSetGameMode(m_mode);
    GameSetActiveSeries(0);
    if (m_db) {
      QDbSQLShutdown();
      QDbShutdown();
      QDbExtShutdown();
      MemShutdownHeap(MEM_HEAP_DB);
    }
    CarRenderTest::TearDown();
  }
  // The player's car 0 finishes in place `place`, the others in order.
  void Finish(s32 place) {
    s32 next = 0;
    for (s32 p = 0; p < 6; ++p) RMOUpdatePositionForLeaderboard(p == place ? &m_cars[0] : &m_cars[++next], u8(p));
  }
  static std::string Source(const std::string& genders) {
    return "table FNIG 1\ncol DIAR uint 16\ncol DIRT int 32\ncol SRES int 8\nrow 3 18 0\n"
           "table DNEG 16\ncol DIRD int 32\ncol RDNG int 8\n" + genders +
           "table STLV 16\ncol SRES int 8\ncol DIRD int 32\ncol TESV int 32\nrow 0 100 2\n"
           "table PRPA 16\ncol DIRD int 32\ncol DILP int 8\ncol PSER uint 8\ncol VERP uint 8\n"
           "table NIWC 8\ncol DIRD int 32\ncol RAEY int 32\ncol SRES int 8\n";
  }
  CarInfo_t m_info[6];
  s32 m_raceType = 0, m_mode = 0;
  bool m_db = false;
};

TEST_F(VictoryLaneRaceEnd, AWinShowsTheWinSceneUnlessTheDriverIsAWoman) {
  // Drivers 103 and 107 are women, 108 is listed as a man.
  ASSERT_TRUE(TestDbLoadSource(Source("row 103 1\nrow 107 1\nrow 108 0\n")));
  struct Case {
    const char* what;
    s32 mode, series, place, driver;
    u8 plays;
  } cases[] = {
      {"quick race won in series 0", GAMEMODE_QUICK_RACE, 0, 0, 100, 1},
      {"quick race won in series 1", GAMEMODE_QUICK_RACE, 1, 0, 100, 0},
      {"quick race lost", GAMEMODE_QUICK_RACE, 0, 3, 100, 0},
      {"a woman wins", GAMEMODE_QUICK_RACE, 0, 0, 107, 0},
      {"a man listed as one", GAMEMODE_QUICK_RACE, 0, 0, 108, 1},
      {"another racer is a woman", GAMEMODE_QUICK_RACE, 0, 0, 100, 1},
      {"season won in series 0", GAMEMODE_SEASON, 0, 0, 100, 1},
      {"prologue won", GAMEMODE_PROLOGUE, 0, 0, 100, 0},
  };
  for (const Case& c : cases) {
    m_info[0].iDriverId = c.driver;
    GameSetGameMode(c.mode);
    GameSetActiveSeries(c.series);
    Finish(c.place);
    VictoryLaneCalcWinningDriver();
    EXPECT_EQ(VictoryLaneCanPlay(), c.plays) << c.what;
    const VLState_t* s = VictoryLaneGetState();
    if (c.plays) {
      ASSERT_EQ(s->uNumSegments, 1u) << c.what;
      EXPECT_LE(s->aScenes[0], 1u) << c.what;
      EXPECT_EQ(s->bPlayerWon, 1) << c.what;
      EXPECT_EQ(VictoryLaneGetWinningCar(), &m_cars[0]) << c.what;
      EXPECT_EQ(VictoryLaneGetRaceId(), 3u) << c.what;
      s32 player = -9, driver = -9;
      VictoryLaneGetDriverData(&player, &driver);
      EXPECT_EQ(player, 0);
      EXPECT_EQ(driver, c.driver);
    } else {
      EXPECT_EQ(s->uNumSegments, 0u) << c.what;
    }
  }
}

TEST_F(VictoryLaneRaceEnd, PedestalAndTrophyStayHiddenInSeries3) {
  ASSERT_TRUE(TestDbLoadSource(Source("")));
  ASSERT_TRUE(RaceGetCharityEventID(3) < 0);  // race 3 is no charity event here
  for (s32 series : {0, 1, 2, 3}) {
    GameSetActiveSeries(series);
    EXPECT_EQ(VLPropTrophyHidden(), series == 3 ? 1 : 0) << series;
    // A shown trophy hides while it animates in series 3.
    VLPropObj_t o{};
    CharAnimInitVars(&o.Mot.Char, 2);
    o.uTag = VLTag("VTRY");
    o.Mot.iSeqPlayer = 0;
    VLPropBegin(&o.Mot.Hdr, 0);
    VLPropProcess(&o.Mot.Hdr, 1);
    EXPECT_EQ(o.Mot.uObjFlags & 0x2, series == 3 ? 0u : 0x2u) << series;
  }
}


TEST_F(VictoryLaneRaceEnd, PedestalAndTrophyStayHiddenAtACharityEvent) {
  // The race (3) is charity event 9 or no charity event at all.
  for (const char* rows : {"row 9 3\n", "row 9 4\n"}) {
    const bool charity = std::strcmp(rows, "row 9 3\n") == 0;
    ASSERT_TRUE(TestDbLoadSource(Source("") + "table RHCC 8\ncol DIHC int 32\ncol DIAR int 32\n" + rows));
    GameSetGameMode(GAMEMODE_SEASON);
    GameSetActiveSeries(0);
    Finish(0);
    VictoryLaneCalcWinningDriver();
    ASSERT_EQ(VictoryLaneGetRaceId(), 3u);
    EXPECT_EQ(VLPropTrophyHidden(), charity ? 1 : 0) << rows;
    for (u32 tag : {VLTag("VTRY"), VLTag("VPED")}) {
      VLPropObj_t o{};
      CharAnimInitVars(&o.Mot.Char, 2);
      o.uTag = tag;
      o.Mot.iSeqPlayer = 0;
      VLPropBegin(&o.Mot.Hdr, 0);
      VLPropProcess(&o.Mot.Hdr, 1);
      EXPECT_EQ(o.Mot.uObjFlags & 0x2, charity ? 0u : 0x2u) << tag << " " << rows;
    }
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
    m_db = false;
    if (!charity) break;
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    m_db = true;
  }
}

// The shutdown forgets the ceremony's shown driver; the car keeps its
// player slot and driver, which the post-race stage still reads.
TEST_F(VictoryLaneRaceEnd, TheShutdownResetsTheCeremonysDriverNotTheCar) {
  ASSERT_TRUE(TestDbLoadSource(Source("")));
  GameSetGameMode(GAMEMODE_SEASON);
  GameSetActiveSeries(0);
  Finish(0);
  VictoryLaneCalcWinningDriver();
  ASSERT_EQ(VictoryLaneCanPlay(), 1);
  s32 player = -9, driver = -9;
  VictoryLaneGetDriverData(&player, &driver);
  ASSERT_EQ(player, 0);
  ASSERT_EQ(driver, 100);
  VictoryLaneShutdown();
  VictoryLaneGetDriverData(&player, &driver);
  EXPECT_EQ(player, 255);
  EXPECT_EQ(driver, -1);
  EXPECT_EQ(VictoryLaneGetState()->iShownPlayer, 255);
  EXPECT_EQ(VictoryLaneGetState()->iShownDriver, -1);
  EXPECT_EQ(VictoryLaneGetWinningCar(), nullptr);
  EXPECT_EQ(VictoryLaneCanPlay(), 0);
  EXPECT_EQ(m_cars[0].cPlayerIndex, 0);
  EXPECT_EQ(CarGetDriverId(&m_cars[0]), 100);
  EXPECT_EQ(gPlayerCars[0], &m_cars[0]);
}

// The rival search on the sample database's respect rows toward slot 0
// (101: 62/55, 104: 28/34, 107: 81/79): only 104's are both at most the
// threshold 40, so a confrontation names 104 when he races and none plays
// when he does not.
class VictoryLaneSampleDb : public VictoryLaneRaceEnd {
 protected:
  static void SetUpTestSuite() { ASSERT_FALSE(TestSampleDbImage().empty()); }
};

TEST_F(VictoryLaneSampleDb, TheRivalComesFromTheSampleRespectRows) {
  ASSERT_TRUE(TestSampleDbLoad());
  GameSetGameMode(GAMEMODE_CAREER);
  GameSetActiveSeries(0);
  // The rival search walks the race's cars: five computer cars beside the player.
  const s32 numCars = _NumCars;
  _NumCars = 6;
  for (s32 i = 1; i < 6; ++i) m_cars[i].cPlayerIndex = CAR_PLAYER_AI;
  struct Case {
    const char* what;
    s32 fifthDriver;  // the driver of car 4
    s32 rival;
  } cases[] = {{"104 races", 104, 104}, {"104 is not in the race", 199, -1}, {"101 races instead", 101, -1}};
  for (const Case& c : cases) {
    m_info[4].iDriverId = c.fifthDriver;
    u32 confronts = 0, runs = 0;
    for (u32 seed = 1; seed <= 16; ++seed) {
      DeInitRand();
      InitRand(seed);
      Finish(2);
      VictoryLaneCalcWinningDriver();
      const VLState_t* s = VictoryLaneGetState();
      ++runs;
      // Third of six: a close loss first; the confrontation (85 %) after it.
      ASSERT_GE(s->uNumSegments, 1u) << c.what;
      EXPECT_GE(s->aScenes[0], 4u) << c.what;
      if (s->bConfront) {
        ++confronts;
        EXPECT_EQ(s->iRival, c.rival) << c.what << " seed " << seed;
        ASSERT_EQ(s->uNumSegments, 2u) << c.what;
        EXPECT_GE(s->aScenes[1], 18u) << c.what;
      } else {
        EXPECT_EQ(s->iRival, -1) << c.what << " seed " << seed;
      }
    }
    if (c.rival >= 0)
      EXPECT_GT(confronts, runs / 2) << c.what;
    else
      EXPECT_EQ(confronts, 0u) << c.what;
  }
  _NumCars = numCars;
}

}  // namespace

// ---- the car's set-up and its shown speed -----------------------------------------------------------
namespace {

TEST_F(VictoryLaneShown, TheCarStandsOnTheScenesFloorWithItsRightWheelsTurned) {
  CarTire_t tires[4] = {};
  CarTrackLoc_t loc{};
  CarPhysics_t phys{};
  m_cars[0].pTires = tires;
  m_cars[0].pTrackLoc = &loc;
  m_cars[0].pPhysics = &phys;
  // Championship scenes stand the car half a foot lower than the others.
  const struct {
    u32 scene;
    f32 planeW;
  } cases[] = {{15, 0.5f}, {16, 0.5f}, {17, 0.5f}, {2, 0.2f}, {0, 0.2f}, {18, 0.2f}};
  for (const auto& c : cases) {
    for (CarTire_t& t : tires) t.iRenderYaw = 0x123;
    loc.vGroundPlane = {0.3f, 0.4f, 0.5f, 9.0f};
    phys.fSpeed = 50.0f;
    m_phys[0].vPosition = {7, 8, 9, 0};
    VictoryLaneForceScene(c.scene);
    VictoryLaneInitCarData();
    EXPECT_EQ(loc.vGroundPlane.vx, 0.0f) << c.scene;
    EXPECT_EQ(loc.vGroundPlane.vy, 0.0f) << c.scene;
    EXPECT_EQ(loc.vGroundPlane.vz, 1.0f) << c.scene;
    EXPECT_EQ(loc.vGroundPlane.vw, c.planeW) << c.scene;
    EXPECT_EQ(tires[0].iRenderYaw, 0x123) << c.scene;
    EXPECT_EQ(tires[1].iRenderYaw, 0x800000) << c.scene;
    EXPECT_EQ(tires[2].iRenderYaw, 0x123) << c.scene;
    EXPECT_EQ(tires[3].iRenderYaw, 0x800000) << c.scene;
    EXPECT_EQ(phys.fSpeed, 0.0f) << c.scene;
    EXPECT_EQ(m_phys[0].vPosition.vx, 0.0f) << c.scene;
  }
  m_cars[0].pTires = nullptr;
  m_cars[0].pTrackLoc = nullptr;
  m_cars[0].pPhysics = nullptr;
}

TEST_F(VictoryLaneShown, TheCarsMovementIsShownOnItsGaugesAndWheels) {
  CarPhysics_t phys{};
  m_cars[0].pPhysics = &phys;
  const u32 time = gameData.uTime;
  gameData.uTime = 10000;
  VictoryLaneForceScene(15);
  VictoryLaneInitCarData();
  // 5 ft in half a second: 10 ft/s.
  m_phys[0].vPosition = {3, 4, 0, 0};
  gameData.uTime = 10500;
  VictoryLaneUpdateCarSpeed();
  // The clock in seconds is single precision: near 10, then exact factors.
  const f32 speed = phys.fSpeed;
  EXPECT_NEAR(speed, 10.0f, 1e-3f);
  EXPECT_EQ(VictoryLaneGetShownSpeed(), speed * 0.6818182f);
  EXPECT_EQ(GaugesMgrMph(&m_cars[0]), 6);
  for (f32 w : m_cars[0].render.afWheelSpin) EXPECT_EQ(w, speed * 0.85711837f);
  // No time passed: nothing changes, even though the car moved.
  m_phys[0].vPosition = {30, 40, 0, 0};
  VictoryLaneUpdateCarSpeed();
  EXPECT_EQ(phys.fSpeed, speed);
  EXPECT_EQ(VictoryLaneGetShownSpeed(), speed * 0.6818182f);
  gameData.uTime = time;
  m_cars[0].pPhysics = nullptr;
}

}  // namespace

// The stage lights go into the effect pool the race shares: as many as it
// has room for, all taken out again.
namespace {
TEST_F(VictoryLaneShown, StageLightsTakeOnlyTheRoomLeftInTheEffectPool) {
  OpticsInit(-1);
  std::vector<f32> values;
  for (u32 i = 0; i < 5; ++i) values.insert(values.end(), {f32(i), 0, 0, 0, 0, 0, 0});
  const std::vector<u8> five = Loca(5, values);
  std::vector<OpticalEffect_T*> others;
  OpticalEffectParmBlock block;
  OpticsCopyEffectParmBlock(&block, &OPTICS_PARM_EFFECT_LIGHT);
  const struct {
    u32 room, lights;
  } cases[] = {{200, 5}, {5, 5}, {3, 3}, {0, 0}};
  for (const auto& c : cases) {
    while (OpticsGetNumInUse() + c.room < kOpticsMaxEffects) others.push_back(OpticsAddEffect(&block));
    ASSERT_EQ(OpticsGetNumInUse(), kOpticsMaxEffects - c.room);
    EXPECT_EQ(VLAddLocatorEffects(five.data(), u32(five.size())), c.lights) << c.room;
    EXPECT_EQ(OpticsGetNumInUse(), kOpticsMaxEffects - c.room + c.lights) << c.room;
    VLRemoveLocatorEffects();
    EXPECT_EQ(OpticsGetNumInUse(), kOpticsMaxEffects - c.room) << c.room;
  }
  EXPECT_EQ(kOpticsMaxEffects, 200u);
  for (OpticalEffect_T* e : others) OpticsRemoveEffect(e);
  OpticsShutdown();
}
}  // namespace
