// The track map: where the maps sit for one to four players, the matrix
// and its quarter turn, the blink of the own car, the leader rule, a map
// file that cannot be used leaving the map off, and what a map draws in
// which race stage (computer cars, three players, the plate queue).
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/camera/vptmanager.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/race/gauges.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/render/carobj.h"
#include "game/render/trackmap.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "platform/dvd.h"
#include "render_fixture.h"
#include "resfile/resfile.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"
#include "trackgen/trackgen.h"
#include "game/race/gauges.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"

namespace {

using namespace rendertest;

std::vector<u8> Le(f32 scale, f32 rot, f32 ox, f32 oy) { return trackgen::PlacementEntry({scale, rot, ox, oy}); }

std::vector<u8> OneTexture(u32 side) {
  texfile::Texture t;
  t.Name = "T";
  t.Pixels.Width = t.Pixels.Height = side;
  t.Pixels.Rgba.assign(size_t(side) * side * 4, 255);
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(texfile::BuildMaterialFile({t}, {}, &out, &error)) << error;
  return out;
}

TEST(TrackMapTables, MapsSitWhereEachPlayerCountPutsThem) {
  struct Case {
    s32 players, slot;
    f32 cx, cy, half;
  };
  const Case cases[] = {
      {1, 0, 0.62f, 0.62f, 0.25f}, {2, 0, 0.65f, 0.65f, 0.2f},  {2, 1, 0.65f, -0.25f, 0.2f},
      {3, 3, 0.5f, -0.5f, 0.33f},  {3, 0, 0.0f, 0.0f, 0.33f},   {4, 0, -0.2f, 0.67f, 0.15f},
      {4, 1, 0.7f, 0.67f, 0.15f},  {4, 2, -0.2f, -0.2f, 0.15f}, {4, 3, 0.7f, -0.2f, 0.15f},
      {1, 2, 0.0f, 0.0f, 0.25f},
  };
  const f32 k = 4.0f / 3.0f * VptManagerGetAspectRatioInv();
  for (const Case& c : cases) {
    f32 cx, cy, hw, hh;
    ASSERT_TRUE(LLTrackMapQuad(c.players, c.slot, &cx, &cy, &hw, &hh)) << c.players << " " << c.slot;
    EXPECT_EQ(cx, c.cx);
    EXPECT_EQ(cy, c.cy);
    EXPECT_EQ(hh, c.half);
    EXPECT_FLOAT_EQ(hw, c.half * k);
  }
  f32 a, b, c, d;
  for (s32 players : {0, 5, -1}) EXPECT_FALSE(LLTrackMapQuad(players, 0, &a, &b, &c, &d)) << players;
  EXPECT_FALSE(LLTrackMapQuad(1, 4, &a, &b, &c, &d));
  const f32 pos[3] = {0, 0, 0};
  EXPECT_FALSE(LLTrackMapMarkerAt(5, 0, pos, &a, &b));
  EXPECT_EQ(TrackMap_AICarColor[0], 0.5f);
  EXPECT_EQ(TrackMap_AICarColor[1], 0.9f);
  EXPECT_EQ(TrackMap_AICarColor[3], 0.6f);
  EXPECT_EQ(_LLTrackMap_CarNumberPositionOffset[2].x, -5.0f);
  EXPECT_EQ(_LLTrackMap_CarNumberPositionOffset[2].y, 4.0f);
}

// Period 1.25 s: 0.9 at its start, clear at 0.625 s, clamped to 0.9 near
// the ends.
TEST(TrackMapTables, OwnCarBlinksEvery1250Ms) {
  const std::pair<u32, f32> cases[] = {{0, 0.9f},      {625, 0.0f},     {1250, 0.9f}, {1875, 0.0f},
                                       {312, 0.85136f}, {100, 0.9f},     {1150, 0.9f}, {937, 0.8492f},
                                       {625625, 0.0f}, {626250, 0.9f}};
  for (const auto& [ms, alpha] : cases) EXPECT_NEAR(TrackMapBlinkAlpha(ms), alpha, 1e-3f) << ms;
}

class TrackMap : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    saved_ = _gmData;
    _gmData.numPlayers = _gmData.numPlayersLocal = 1;
    _gmData.numRacers = 4;
    _gmData.numCars = 5;
  }
  void TearDown() override {
    TrackMapShutdown();
    TrackMap3PlayerDisplayMap(0);
    if (dbUp_) {
      ResShutdown();
      FileShutdown();
      QDbDestroy(DB_VRDB);
      QDbSQLShutdown();
      QDbShutdown();
      QDbExtShutdown();
      TestUseEmptyDisc();
    }
    for (s32 i = 0; i < 6; ++i) RMOUpdatePositionForLeaderboard(nullptr, u8(i));
    RSSetFlowStageQuery(nullptr);
    _rsInit = 0;
    for (Car_t*& c : gPlayerCars) c = nullptr;
    cars = nullptr;
    CarPace = CarLeader = nullptr;
    _gmData = saved_;
    RenderTest::TearDown();
  }
  // A map file of the given entries and a database naming map id on track 1.
  void Up(const std::vector<std::vector<u8>>& entries, u32 id) {
    const std::string dir = TestTempFolder("trackmap");
    std::vector<resfile::Entry> e;
    for (size_t i = 0; i < entries.size(); ++i) e.push_back({"e" + std::to_string(i), entries[i], 0});
    std::vector<u8> image;
    std::string why;
    ASSERT_TRUE(resfile::Build(e, resfile::Options{}, image, &why)) << why;
    std::remove((dir + "/tmapdat.dat").c_str());
    ASSERT_TRUE(resfile::WriteFile(dir + "/tmapdat.dat", image));
    if (!dbUp_) {
      ASSERT_TRUE(TestDbEngineUp(0xB4000));
      ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
      PlatDvdSetRoot(dir.c_str());
      ASSERT_EQ(TestFilesUp(8), 0u);
      ASSERT_EQ(ResInit(8), 0u);
      dbUp_ = true;
    } else {
      QDbDestroy(DB_VRDB);
    }
    ASSERT_TRUE(TestDbLoadSource("table KCRT 4\ncol DIRT uint 8\ncol MTDI uint 16\nrow 1 " + std::to_string(id) +
                                 "\ntable FNIG 1\ncol DIRT uint 8\nrow 1\n"));
  }
  // A valid file: marker at 0, map 1 with placement 2, three-player map 3
  // with placement 4.
  std::vector<std::vector<u8>> Good() {
    const std::vector<u8> tex = OneTexture(8);
    return {tex, tex, Le(0.001f, 0.0f, 0.0f, 0.0f), tex, Le(0.002f, 0.0f, 0.0f, 0.0f)};
  }
  // Four racers (one the player) and a pace car, all visible, spread out.
  void Field() {
    garage_.assign(5, Car_t{});
    infos_.assign(5, CarInfo_t{});
    bodies_.assign(5, PhysObj_t{});
    cars = garage_.data();
    for (s32 i = 0; i < 5; ++i) {
      Car_t& c = garage_[i];
      c.iCarIndex = i;
      c.cPlayerIndex = i == 0 ? 0 : -1;
      c.pInfo = &infos_[i];
      infos_[i].aColors[0] = 200;
      infos_[i].uNumberId = u16(i + 1);
      c.pPhysObj = &bodies_[i];
      bodies_[i].vPosition = {f32(10 * i), 0.0f, 0.0f, 1.0f};
      c.render.uFlags = CAROBJ_VISIBLE;
      if (i < 4) RMOUpdatePositionForLeaderboard(&c, u8(i));
    }
    gPlayerCars[0] = &garage_[0];
    CarLeader = &garage_[1];
  }
  static int Stage(int flowStage) {
    static int s;
    s = flowStage;
    _rsInit = 1;
    RSSetFlowStageQuery([] { return s; });
    return s;
  }
  // Quads sent (a map's markers go as one batch): vertices / 4.
  int Quads() const {
    int n = 0;
    const std::string quads = "GXBegin " + std::to_string(GX_QUADS) + " ";
    for (const std::string& l : Lines("GXBegin"))
      if (l.rfind(quads, 0) == 0) n += std::stoi(l.substr(l.rfind(' ') + 1)) / 4;
    return n;
  }
  GameManagerData_t saved_{};
  bool dbUp_ = false;
  std::vector<Car_t> garage_;
  std::vector<CarInfo_t> infos_;
  std::vector<PhysObj_t> bodies_;
};

// Uniform scale by half-size x scale, translate, turn, then feet to 30.48
// units; a quarter turn is 4194304 angle units.
TEST_F(TrackMap, MatrixScalesTranslatesAndTurnsAQuarter) {
  EXPECT_EQ(AngleT(1.5707964f * kTrackMapRadToAngle), 4194304);
  Mat_t m;
  TrackMapBuildMatrix({0.001f, 0.0f, 100.0f, -50.0f}, 0.25f, &m);
  auto apply = [&](f32 x, f32 y, f32* ox, f32* oy) {
    *ox = m.m[0] * x + m.m[1] * y + m.m[3];
    *oy = m.m[4] * x + m.m[5] * y + m.m[7];
  };
  f32 x, y;
  apply(10.0f, 20.0f, &x, &y);
  EXPECT_NEAR(x, 0.25f * 0.001f * (304.8f + 100.0f), 1e-6f);
  EXPECT_NEAR(y, 0.25f * 0.001f * (609.6f - 50.0f), 1e-6f);
  TrackMapBuildMatrix({1.0f, 1.5707964f, 0.0f, 0.0f}, 1.0f, &m);
  apply(1.0f, 0.0f, &x, &y);
  EXPECT_NEAR(x, 0.0f, 1e-4f);
  EXPECT_NEAR(y, 30.48f, 1e-4f) << "east turns north";
}

// The turn becomes a signed 32-bit count of angle units: a rotation whose
// units reach 2^31 either way (about 804.25 radians) is refused, so the
// conversion never overflows.
TEST(TrackMapTables, ARotationIsUsableWhileItsAngleUnitsFit) {
  const f32 edge = 2147483648.0f / kTrackMapRadToAngle;
  f32 last = edge;  // the largest rotation whose units stay below 2^31
  while (last * kTrackMapRadToAngle >= 2147483648.0f) last = std::nextafter(last, 0.0f);
  while (std::nextafter(last, 1.0e4f) * kTrackMapRadToAngle < 2147483648.0f) last = std::nextafter(last, 1.0e4f);
  const struct {
    f32 rotation;
    u8 usable;
  } cases[] = {
      {0.0f, 1},
      {804.0f, 1},
      {-804.0f, 1},
      {last, 1},
      {-last, 1},
      {std::nextafter(last, 1.0e4f), 0},
      {805.0f, 0},
      {-805.0f, 0},
      {1000.0f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrackMapDataUsable({0.001f, c.rotation, 0.0f, 0.0f}), c.usable) << c.rotation;
    if (c.usable) EXPECT_LT(std::fabs(double(c.rotation * kTrackMapRadToAngle)), 2147483648.0) << c.rotation;
  }
  EXPECT_GT(last, 804.24f);
  EXPECT_LT(last, 804.26f);
}

// The placement of one, two or four players is at id + 1, of three at id +
// 3; the map starts hidden in every slot.
TEST_F(TrackMap, InitReadsThePlacementOfThePlayerCount) {
  Up(Good(), 1);
  TrackMapInit();
  ASSERT_EQ(TrackMapIsActive(), 1);
  for (s32 s = 0; s < 4; ++s) EXPECT_EQ(TrackMapIsVisible(s), 0) << s;
  EXPECT_NEAR(TrackMap_Matrix.m[0], 0.25f * 0.001f * 30.48f, 1e-7f);
  TrackMapInit();  // no effect while up
  TrackMapShutdown();
  EXPECT_EQ(TrackMapIsActive(), 0);
  _gmData.numPlayers = _gmData.numPlayersLocal = 3;
  TrackMapInit();
  ASSERT_EQ(TrackMapIsActive(), 1);
  EXPECT_NEAR(TrackMap_Matrix.m[0], 0.33f * 0.002f * 30.48f, 1e-7f);
  TrackMapDisplayMap(1, 2);
  EXPECT_EQ(TrackMapIsVisible(2), 1);
  TrackMapDisplayMap(1, 7);  // no such slot
  EXPECT_EQ(TrackMapIsVisible(7), 0);
}

// A map id of 0, a missing or short placement entry, a zero or non-finite
// scale: the map stays off instead of reading what is not there.
TEST_F(TrackMap, UnusableMapDataLeavesTheMapOff) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  struct Case {
    const char* what;
    u32 id;
    std::vector<u8> placement;
    u32 entries;
  };
  const Case cases[] = {
      {"map id 0", 0, Le(0.001f, 0, 0, 0), 5},
      {"no placement entry", 1, Le(0.001f, 0, 0, 0), 2},
      {"short placement", 1, std::vector<u8>(8, 0), 5},
      {"zero scale", 1, Le(0.0f, 0, 0, 0), 5},
      {"NaN scale", 1, Le(nan, 0, 0, 0), 5},
      {"infinite offset", 1, Le(0.001f, 0, inf, 0), 5},
      {"turn past the angle units", 1, Le(0.001f, 900.0f, 0, 0), 5},
      {"map id past the file", 40, Le(0.001f, 0, 0, 0), 5},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<u8>> e = Good();
    e[2] = c.placement;
    e.resize(c.entries);
    Up(e, c.id);
    TrackMapInit();
    EXPECT_EQ(TrackMapIsActive(), 0) << c.what;
    TrackMapShutdown();
  }
  _gmData.numPlayers = _gmData.numPlayersLocal = 0;
  Up(Good(), 1);
  TrackMapInit();
  EXPECT_EQ(TrackMapIsActive(), 0) << "no local player";
}

// Practice, qualifying and happy hour have no leader on the map.
TEST_F(TrackMap, LeaderOnlyOutsidePracticeQualifyingAndHappyHour) {
  Field();
  for (s32 type : {0, 1, 2, 3, 4, 5}) {
    _rsRaceState.raceType = type;
    EXPECT_EQ(TrackMapCarIsLeader(&garage_[1]), type > 2 ? 1 : 0) << type;
    EXPECT_EQ(TrackMapCarIsLeader(&garage_[2]), 0) << type;
  }
  EXPECT_EQ(TrackMapCarIsLeader(nullptr), 0);
}

// Computer cars are shown only racing, in stages 2, 3, 19 and under
// caution; the player and the pace car always. The leader and the own car
// queue plates; a car without a plate picture draws none.
TEST_F(TrackMap, ComputerCarsOnlyWhileRacingAndPlatesForLeaderAndOwnCar) {
  Up(Good(), 1);
  TrackMapInit();
  ASSERT_EQ(TrackMapIsActive(), 1);
  Field();
  _rsRaceState.raceType = 3;
  struct Case {
    int flowStage;
    bool computer;
  };
  for (const Case& c : {Case{FS_RACE_RACE, true}, Case{FS_RACE_RACEPREGREEN, true}, Case{FS_RACE_QC_PACECAR, true},
                        Case{FS_RACE_POSTRACE, false}, Case{FS_RACE_REPLAY, false}}) {
    Stage(c.flowStage);
    Rec().ClearJournal();
    TrackMapDisplayMap(1, 0);
    TrackMapDraw();
    // Three computer cars (one the leader) and the own car; no plate pictures.
    EXPECT_EQ(Quads(), 1 + (c.computer ? 3 : 0) + 1) << c.flowStage;
    const TrackMapPlate_t* plates = nullptr;
    const u32 n = LLTrackMapGetQueuedPlates(&plates);
    ASSERT_EQ(n, c.computer ? 2u : 1u) << c.flowStage;
    EXPECT_EQ(plates[n - 1].car, 0) << "the own car last";
  }
  // With a plate picture for the own car, it draws one more quad.
  const GlibLLInitBlock_t screen = _Glib_LLInfo;
  _Glib_LLInfo.ScreenWidth = 640;
  _Glib_LLInfo.ScreenHeight = 480;
  TMTexLib_t* marker = LLTrackMapGetMarkerLib();
  ASSERT_NE(marker, nullptr);
  LLTrackMapSetPlate(0, marker);
  Stage(FS_RACE_POSTRACE);
  Rec().ClearJournal();
  TrackMapDraw();
  EXPECT_EQ(Quads(), 3);
  _Glib_LLInfo = screen;
  LLTrackMapSetPlate(0, nullptr);
  TrackMapDisplayMap(0, 0);
  Rec().ClearJournal();
  TrackMapDraw();
  EXPECT_EQ(Quads(), 0) << "hidden";
}

// Three players: one map in the bottom-right quarter, only while its flag
// is set, every player enlarged with a plate and no blinking own car.
TEST_F(TrackMap, ThreePlayersShareOneMapOnlyWhileItsFlagIsSet) {
  _gmData.numPlayers = _gmData.numPlayersLocal = 3;
  Up(Good(), 1);
  TrackMapInit();
  ASSERT_EQ(TrackMapIsActive(), 1);
  Field();
  for (s32 i = 0; i < 3; ++i) garage_[i].cPlayerIndex = s8(i), gPlayerCars[i] = &garage_[i];
  Stage(FS_RACE_POSTRACE);
  for (s32 s = 0; s < 4; ++s) TrackMapDisplayMap(1, s);
  Rec().ClearJournal();
  TrackMapDraw();
  EXPECT_EQ(Quads(), 0) << "flag not set";
  TrackMap3PlayerDisplayMap(1);
  Rec().ClearJournal();
  TrackMapDraw();
  EXPECT_EQ(Quads(), 1 + 3);
  const TrackMapPlate_t* plates = nullptr;
  EXPECT_EQ(LLTrackMapGetQueuedPlates(&plates), 3u);
  f32 x, y;
  const f32 origin[3] = {0, 0, 0};
  ASSERT_TRUE(LLTrackMapMarkerAt(3, 3, origin, &x, &y));
  EXPECT_NEAR(x, 0.5f, 1e-6f);
  EXPECT_NEAR(y, -0.5f, 1e-6f);
}

// Four players: a leading player and the own car take plates, the other
// players none; a player count outside 1-4 draws nothing.
TEST_F(TrackMap, FourPlayerMapQueuesTheLeadingPlayerAndOwnCarAndBadCountsDrawNothing) {
  _gmData.numPlayers = _gmData.numPlayersLocal = 4;
  Up(Good(), 1);
  TrackMapInit();
  ASSERT_EQ(TrackMapIsActive(), 1);
  Field();
  _rsRaceState.raceType = 3;
  for (s32 i = 0; i < 4; ++i) garage_[i].cPlayerIndex = s8(i), gPlayerCars[i] = &garage_[i];
  CarLeader = &garage_[2];
  Stage(FS_RACE_RACE);
  Rec().ClearJournal();
  LLTrackMapDrawCars(0);
  const TrackMapPlate_t* plates = nullptr;
  EXPECT_EQ(LLTrackMapGetQueuedPlates(&plates), 2u) << "the leading player and the own car";
  _gmData.numPlayers = 5;
  Rec().ClearJournal();
  LLTrackMapDrawCars(0);
  LLTrackMapDrawTrack(0);
  EXPECT_EQ(Count("GXBegin"), 0);
  EXPECT_EQ(LLTrackMapGetQueuedPlates(&plates), 0u);
}

// The HUD shows each player's map while it is on, the player's gauges are
// shown and the player's mode is the track map; the map button cycles the
// modes: track map, damage map, none (three players: damage map and none).
TEST_F(TrackMap, TheHudShowsAndCyclesThePlayersMap) {
  _gmData.numPlayers = _gmData.numPlayersLocal = 2;
  Up(Good(), 1);
  TrackMapInit();
  ASSERT_EQ(TrackMapIsActive(), 1);
  GaugesMgr_Reset();
  FenraMessage in, out;
  GaugesMgr_Init(in, &out);
  GaugesMgr_Process();
  EXPECT_EQ(TrackMapIsVisible(0), 0) << "the HUD is off";
  GaugesMgr_SetEnable(1);
  // No settings row: the gauges start off; the display button brings them up.
  GaugesMgr_ToggleDisplay(0);
  GaugesMgr_ToggleDisplay(1);
  GaugesMgr_Process();
  EXPECT_EQ(TrackMapIsVisible(0), 1);
  EXPECT_EQ(TrackMapIsVisible(1), 1);
  const std::pair<u32, u8> cycle[] = {{1, 0}, {2, 0}, {0, 1}, {1, 0}};
  for (const auto& [mode, shown] : cycle) {
    GaugesMgr_ToggleMap(1, -1);
    EXPECT_EQ(GaugesMgr_GetPlayerState(1)->mapMode, mode);
    EXPECT_EQ(TrackMapIsVisible(1), shown) << mode;
    EXPECT_EQ(TrackMapIsVisible(0), 1) << "the other player's map stays";
  }
  GaugesMgr_ToggleMap(1, 0);  // a mode given: taken as it is
  EXPECT_EQ(TrackMapIsVisible(1), 1);
  _gmData.numPlayers = _gmData.numPlayersLocal = 3;
  for (u32 mode : {1u, 2u, 1u}) {
    GaugesMgr_ToggleMap(0, -1);
    EXPECT_EQ(GaugesMgr_GetPlayerState(0)->mapMode, mode);
    EXPECT_EQ(TrackMapIsVisible(0), 0);
  }
  out.Clear();
  GaugesMgr_Reset();
}

}  // namespace
