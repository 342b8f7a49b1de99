// Sky, fog and clouds: the entry choice by sky types, base entry and day
// stage; the sun's colour and fade; the dusk blend; the fog switch; the
// sample disc's domes and clouds loaded per track.
#include <map>
#include <set>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/render/env.h"
#include "game/render/optics.h"
#include "game/render/poll.h"
#include "game/render/presrand.h"
#include "game/render/skyobj.h"
#include "game/world/track.h"
#include "platform/dvd.h"
#include "propgen/propgen.h"
#include "render_fixture.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "tmodel/tmodel.h"
#include "trackgen/trackgen.h"

namespace {

using namespace rendertest;

s32 Pick0(s32) { return 0; }
s32 Pick1(s32 n) { return n - 1; }

TEST(SkyChoice, TypesBaseAndDayStagePickTheEntries) {
  struct Case {
    s8 a, b;
    u16 base;
    u32 stage;
    SkyObjRandFn rand;
    s32 dome, cloud;
  };
  const Case cases[] = {
      {3, -1, 0, 1, Pick0, 211, 222},     {3, -1, 0, 3, Pick1, 211, 222},    {3, 5, 0, 1, Pick0, 211, 222},
      {3, 5, 0, 1, Pick1, 213, 224},      {-2, 5, 300, 1, Pick0, 300, 404},  {-2, 5, 300, 1, Pick1, 352, 456},
      {-2, -1, 300, 1, Pick0, 300, 404},  {19, 0, 0, 1, Pick0, 246, 247},    {-1, -1, 0, 0, Pick1, -1, -1},
      {-1, 4, 0, 0, Pick0, -1, -1},       {-1, -1, 0, 1, Pick0, 208, 219},   {-1, -1, 0, 1, Pick1, 218, 229},
      {-1, -1, 0, 2, Pick1, 231, 233},    {-1, -1, 0, 3, Pick0, 234, 240},   {-1, -1, 0, 3, Pick1, 239, 245},
      {20, -1, 0, 1, Pick0, -1, -1},      {-1, -1, 0, 7, Pick0, -1, -1},
  };
  for (const Case& c : cases) {
    const SkyObjChoice_t r = SkyObjChooseEntries(c.a, c.b, c.base, c.stage, c.rand);
    EXPECT_EQ(r.dome, c.dome) << int(c.a) << " " << int(c.b) << " stage " << c.stage;
    EXPECT_EQ(r.cloud, c.cloud) << int(c.a) << " " << int(c.b) << " stage " << c.stage;
  }
}

TEST(SkyChoice, TwoTypesAreEquallyLikelyAndNightUsesEveryPair) {
  PresRandSeed(77);
  std::map<s32, int> seen;
  for (int i = 0; i < 4000; ++i) {
    const SkyObjChoice_t r = SkyObjChooseEntries(3, 5, 0, 1, PresRand32);
    ASSERT_TRUE((r.dome == 211 && r.cloud == 222) || (r.dome == 213 && r.cloud == 224)) << r.dome;
    ++seen[r.dome];
  }
  EXPECT_NEAR(seen[211], 2000, 150);
  std::set<s32> night;
  for (int i = 0; i < 400; ++i) {
    const SkyObjChoice_t r = SkyObjChooseEntries(-1, -1, 0, 3, PresRand32);
    ASSERT_EQ(r.cloud - r.dome, 6) << "the same r for dome and clouds";
    night.insert(r.dome - 234);
  }
  EXPECT_EQ(night, (std::set<s32>{0, 1, 2, 3, 4, 5}));
}

TEST(SkySun, ColourFollowsProgressAndFadesAtTheEndOfDusk) {
  const Vec3_t noon = SkyObjSunColor(0.5f);
  EXPECT_EQ(noon.vx, 1.0f);
  EXPECT_EQ(noon.vy, 1.05f);
  EXPECT_EQ(noon.vz, 1.1f);
  for (f32 f : {0.0f, 1.0f}) {
    const Vec3_t low = SkyObjSunColor(f);
    EXPECT_FLOAT_EQ(low.vx, 1.3f) << f;
    EXPECT_FLOAT_EQ(low.vy, 0.91f) << f;
    EXPECT_FLOAT_EQ(low.vz, 0.78f) << f;
  }
  EXPECT_FLOAT_EQ(SkyObjSunColor(0.25f).vx, 1.15f);
  EXPECT_FLOAT_EQ(SkyObjSunColor(0.75f).vz, 0.94f);
  EXPECT_EQ(SkyObjSunFade(2, 0.925f), 1.0f);
  EXPECT_NEAR(SkyObjSunFade(2, 0.97f), 0.4f, 1e-5f);
  EXPECT_EQ(SkyObjSunFade(1, 0.97f), 1.0f);
  EXPECT_EQ(SkyObjSunFade(2, 1.0f), 0.0f);
}

TEST(SkySun, BlendRunsFromTheResetToNightAndNeverDividesByZero) {
  EXPECT_FLOAT_EQ(SkyObjBlendValue(0.2f, 2, 0.6f), 0.5f);
  EXPECT_EQ(SkyObjBlendValue(0.2f, 3, 0.1f), 1.0f);
  EXPECT_EQ(SkyObjBlendValue(1.0f, 2, 1.0f), 1.0f);  // a reset at the very end of dusk
  EXPECT_EQ(SkyObjBlendValue(0.0f, 2, 0.0f), 0.0f);
}

class Sky : public RenderTest {
 protected:
  // The sample tracks' database with the current-game table naming one.
  static std::string Db(int track, bool untyped) {
    static const std::string block = [] {
      std::vector<trackgen::Track> tracks;
      for (const trackgen::Params& p : trackgen::SampleTracks()) {
        trackgen::Track t;
        EXPECT_TRUE(trackgen::Generate(p, &t, nullptr));
        tracks.push_back(std::move(t));
      }
      return trackgen::DbSource(tracks);
    }();
    std::string db = block;
    // The night oval's row with its sky types taken away (-1: the day
    // stage's range).
    if (untyped) {
      const std::string typed = " 0 13 14 0 5 600.0 ", none = " 0 -1 -1 0 5 600.0 ";
      const size_t at = db.find(typed);
      EXPECT_NE(at, std::string::npos);
      if (at != std::string::npos) db.replace(at, typed.size(), none);
    }
    return db + "table FNIG 1\ncol DIRT uint 8\nrow " + std::to_string(track) + "\n";
  }
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_TRUE(TestDbEngineUp(0xB4000));
    ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
    PlatDvdSetRoot(TestDiscRoot());
    ASSERT_EQ(TestFilesUp(8), 0u);
    ASSERT_EQ(ResInit(8), 0u);
    ResManInit();
    up_ = true;
  }
  void UseTrack(int track, bool untyped = false) {
    if (loaded_) {
      TrackShutdown();
      QDbDestroy(DB_VRDB);
    }
    loaded_ = true;
    ASSERT_TRUE(TestDbLoadSource(Db(track, untyped)));
    TrackInit();
    EnvStandInSetup(u8(TrackIsNight()));
  }
  void TearDown() override {
    SkyObjDelObjType();
    if (up_) {
      if (loaded_) TrackShutdown();
      ResShutdown();
      FileShutdown();
      QDbSQLShutdown();
      QDbShutdown();
      QDbExtShutdown();
    }
    RenderTest::TearDown();
  }
  bool up_ = false;
  bool loaded_ = false;
};

// The generated rows: the night oval between two night types (its race
// starts in the last minutes of dusk), the superspeedway between types 3
// and 5, the road course (into dusk) between the two dusk types.
TEST_F(Sky, TracksPickTheirEntriesAndLoadDomeAndClouds) {
  struct Case {
    int track;
    bool untyped;
    std::set<s32> domes;
  };
  // Without its types the night oval picks from the whole night range.
  const Case cases[] = {
      {0, false, {234, 235}}, {0, true, {234, 235, 236, 237, 238, 239}}, {1, false, {211, 213}}, {2, false, {230, 231}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    SCOPED_TRACE(c.untyped);
    UseTrack(c.track, c.untyped);
    std::set<s32> seen;
    for (u32 seed = 1; seed < 40; ++seed) {
      PresRandSeed(seed);
      SkyObjDetermineResIDs();
      ASSERT_TRUE(c.domes.count(_SkyObj_DomeResID)) << _SkyObj_DomeResID;
      EXPECT_EQ(_SkyObj_CloudResID - _SkyObj_DomeResID, _SkyObj_DomeResID >= 230 ? _SkyObj_DomeResID >= 234 ? 6 : 2 : 11);
      seen.insert(_SkyObj_DomeResID);
    }
    EXPECT_EQ(seen, c.domes);
    SkyObjAddObjType();
    EXPECT_EQ(_SkyObj_bActive, 1);
    ASSERT_NE(LLSkyObjGetDomeModel(), nullptr);
    ASSERT_NE(LLCloudGetModel(), nullptr);
    ResFileT* sky = ResManGetResource(4);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(ResIsLoaded(sky, u32(_SkyObj_DomeResID)), 1u);
    EXPECT_EQ(ResIsLoaded(sky, u32(_SkyObj_CloudResID)), 1u);
    const s32 dome = _SkyObj_DomeResID;
    SkyObjDelObjType();
    EXPECT_EQ(_SkyObj_DomeResID, -1);
    EXPECT_EQ(_SkyObj_CloudResID, -1);
    EXPECT_EQ(_SkyObj_bActive, 0);
    EXPECT_EQ(LLSkyObjGetDomeColor(), nullptr);
    (void)dome;
  }
}

// Dawn without sky types: nothing is loaded or drawn.
TEST_F(Sky, DawnWithoutTypesLoadsNothing) {
  UseTrack(0, true);
  EnvGetCurrent()->uDayStage = 0;
  SkyObjAddObjType();
  EXPECT_EQ(_SkyObj_DomeResID, -1);
  EXPECT_EQ(_SkyObj_CloudResID, -1);
  EXPECT_EQ(LLSkyObjGetDomeModel(), nullptr);
  EXPECT_EQ(LLCloudGetModel(), nullptr);
  Rec().ClearJournal();
  LLSkyObjDrawVpt(0);
  EXPECT_EQ(Count("GXCallDisplayList"), 0);
}

// The sun: off at night (nothing placed), placed at 30000 ft along the sun
// by day with the clamped colour.
TEST_F(Sky, SunIsPlacedByDayAndLeftAloneAtNight) {
  UseTrack(1);
  SkyObjAddObjType();
  EnvSettings_t* env = EnvGetCurrent();
  env->vSunDir = {0.0f, 0.6f, 0.8f};
  env->fSunFraction = 0.5f;
  SkyObjProcessObj(1);
  EXPECT_FLOAT_EQ(LLSkyObj_SunPos.vy, 18000.0f);
  EXPECT_FLOAT_EQ(LLSkyObj_SunPos.vz, 24000.0f);
  EXPECT_EQ(LLSkyObj_SunColor[0], 1.0f);
  EXPECT_EQ(LLSkyObj_SunColor[1], 1.0f);  // 1.05 clamped
  EXPECT_EQ(LLSkyObj_SunColor[3], 1.0f);
  env->uDayStage = 3;
  env->vSunDir = {1.0f, 0.0f, 0.0f};
  SkyObjProcessObj(1);
  EXPECT_FLOAT_EQ(LLSkyObj_SunPos.vy, 18000.0f);
}

// The sun's optics effect: switched on and placed by day, switched off at
// night (and on again at dawn's return), its first element taking the colour.
TEST_F(Sky, TheSunEffectIsOffAtNightAndOnByDay) {
  PollInit();
  OpticsInit(3);
  UseTrack(1);
  SkyObjAddObjType();
  OpticalEffect_T* sun = SkyObjGetSunEffect();
  ASSERT_NE(sun, nullptr);
  EnvSettings_t* env = EnvGetCurrent();
  env->uDayStage = 1;
  env->vSunDir = {0.0f, 0.6f, 0.8f};
  env->fSunFraction = 0.0f;
  SkyObjProcessObj(1);
  EXPECT_EQ(sun->bOn, 1);
  EXPECT_FLOAT_EQ(sun->vPos.vz, 24000.0f);
  ASSERT_NE(sun->pFirst, nullptr);
  EXPECT_FLOAT_EQ(sun->pFirst->afColor[0], 1.3f);  // the low colour, unclamped
  env->uDayStage = 3;
  SkyObjProcessObj(1);
  EXPECT_EQ(sun->bOn, 0);
  env->uDayStage = 2;
  SkyObjProcessObj(1);
  EXPECT_EQ(sun->bOn, 1);
  SkyObjDelObjType();
  OpticsShutdown();
  PollShutdown();
}

// A dusk race blends toward night once every 120 ticks, from the fraction
// it was reset at; the blend factor lands in the dome's and clouds' colour.
TEST_F(Sky, DuskBlendsEvery120TicksFromTheReset) {
  UseTrack(2);
  EnvSettings_t* env = EnvGetCurrent();
  env->uDayStage = 2;
  env->fDayStageFraction = 0.2f;
  SkyObjAddObjType();
  ASSERT_NE(LLSkyObjGetDomeColor(), nullptr);
  env->fDayStageFraction = 0.6f;
  SkyObjProcessObj(120);
  EXPECT_EQ(_SkyObj_ColorBlend.fCurrentBlend, 0.0f);  // not yet past 120
  SkyObjProcessObj(1);
  EXPECT_FLOAT_EQ(_SkyObj_ColorBlend.fCurrentBlend, 0.5f);
  // The loaders cleared the blend flag: the colour's factor stays 0.
  EXPECT_EQ(LLSkyObjGetDomeColor()[3], 0.0f);
  env->uDayStage = 3;
  SkyObjProcessObj(121);
  EXPECT_EQ(_SkyObj_ColorBlend.fCurrentBlend, 1.0f);
}

// Fog follows the track row; a track whose fog is disabled stays clear.
TEST_F(Sky, FogFollowsTheTrackRowAndStaysOffWhenDisabled) {
  struct Case {
    int track;
    const char* on;
  };
  const Case cases[] = {{0, "GXSetFog 5 600 5000 0.5 8000 0c0e1c"},
                        {1, "GXSetFog 5 1500 12000 0.5 8000 c8d4e4"},
                        {2, "GXSetFog 0 0 0 0.5 8000 000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    UseTrack(c.track);
    EXPECT_EQ(LLFogInit(u32(c.track)), u32(QDB_ERROR_NONE));
    Rec().ClearJournal();
    LLFogEnable(1);
    LLFogEnable(0);
    const std::vector<std::string> fog = Lines("GXSetFog");
    ASSERT_EQ(fog.size(), 2u);
    EXPECT_EQ(fog[0], c.on);
    EXPECT_EQ(fog[1], "GXSetFog 0 0 0 0.5 8000 000000");
  }
  EXPECT_EQ(_LLFog_Settings.uTrack, 2);
  LLFogInit(255);
  EXPECT_EQ(_LLFog_Settings.uTrack, 2);
}

// The generator's entries: 248, models only at the sky-type entries, night
// domes with stars, clouds with their texture.
TEST(PropgenSky, EntriesAreModelsAtTheSkyTypeEntries) {
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(propgen::SkyEntries(&e, &error)) << error;
  ASSERT_EQ(e.size(), 248u);
  for (u32 i = 0; i < 248; ++i) {
    const bool model = i >= 208;
    EXPECT_EQ(!e[i].empty(), model) << i;
    if (model) {
      EXPECT_EQ(std::string(e[i].begin(), e[i].begin() + 4), "TMdl") << i;
    }
  }
  for (s32 d : kSkyDomeEntries) {
    bool dome = false;
    u32 stage = 0, variant = 0;
    ASSERT_TRUE(propgen::SkyEntryKind(u32(d), &dome, &stage, &variant));
    EXPECT_TRUE(dome) << d;
  }
  for (s32 c : kSkyCloudEntries) {
    bool dome = true;
    u32 stage = 0, variant = 0;
    ASSERT_TRUE(propgen::SkyEntryKind(u32(c), &dome, &stage, &variant));
    EXPECT_FALSE(dome) << c;
    tmodel::Model m;
    ASSERT_TRUE(propgen::CloudLayer(stage, variant, &m, &error)) << error;
    EXPECT_FALSE(m.Texture.empty());
    EXPECT_GE(m.Inst.Defs.size(), 7u);
  }
  const u32 day = propgen::SkyDome(1, 0).Geoms[0].Corners.size();
  const u32 night = propgen::SkyDome(3, 0).Geoms[0].Corners.size();
  EXPECT_GT(night, day) << "the night dome carries stars";
}

}  // namespace
