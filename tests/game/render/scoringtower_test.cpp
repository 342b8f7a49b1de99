// Scoring towers: digits of numbers and car-number texts, the per-digit
// draw lists, rows from the running order, towers from the track's objects
// (three at most), and the generated tower file.
#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemonitor.h"
#include "game/camera/vptmanager.h"
#include "game/render/scoringtower.h"
#include "platform/mtx.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "propgen/propgen.h"
#include "render_fixture.h"
#include "tmodel/tmodel.h"

namespace {

using namespace rendertest;
using Digits = std::array<s32, 3>;

// Returns the three slots by value, so one EXPECT_EQ compares them all. They start as 0, not
// blank: a slot the function left unwritten would read as a digit 0.
Digits Number(s32 n) {
  Digits d{};
  ScoringTowerNumberDigits(n, d.data());
  return d;
}
Digits Text(const char* t) {
  Digits d{};
  ScoringTowerTextDigits(t, d.data());
  return d;
}

// Three slots cannot hold 1234, and the two functions cut it at opposite ends: a number keeps its
// low digits (2, 3, 4), a text its leading characters (1, 2, 3). Zero still shows one 0, while an
// empty or null text is all blank.
TEST(ScoringTowerDigits, NumbersAndTextsRightAligned) {
  constexpr s32 B = kScoringTowerBlank;
  EXPECT_EQ(Number(7), (Digits{B, B, 7}));
  EXPECT_EQ(Number(0), (Digits{B, B, 0}));
  EXPECT_EQ(Number(1234), (Digits{2, 3, 4}));
  EXPECT_EQ(Number(40), (Digits{B, 4, 0}));
  EXPECT_EQ(Number(100), (Digits{1, 0, 0}));
  EXPECT_EQ(Text("24"), (Digits{B, 2, 4}));
  EXPECT_EQ(Text("9"), (Digits{B, B, 9}));
  EXPECT_EQ(Text(""), (Digits{B, B, B}));
  EXPECT_EQ(Text(nullptr), (Digits{B, B, B}));
  EXPECT_EQ(Text("1234"), (Digits{1, 2, 3}));
  // A character that is no digit would index past the eleven lists: blank.
  EXPECT_EQ(Text("A7"), (Digits{B, B, 7}));
  // '/' comes just before '0', so subtracting '0' gives -1: the lower bound needs its own check.
  EXPECT_EQ(Text("0/"), (Digits{B, 0, B}));
  // Where char is signed this character is negative, so it too falls below '0'.
  EXPECT_EQ(Text("\xFF"), (Digits{B, B, B}));
}

// Each value has a chain through aEntries, begun at aiHeads[value] and ended by a negative index.
// In an entry, group 0 is the lap, group r + 1 is row r, and position is the slot from the left.
TEST(ScoringTowerDigits, ListsKeepLapThenRowsInOrderPerDigit) {
  ScoringTowerInfoT info{};
  info.uNumRows = kScoringTowerRows;
  ScoringTowerNumberDigits(0, info.aiLap);
  for (auto& r : info.aiRows) ScoringTowerTextDigits("", r);
  ScoringTowerTextDigits("24", info.aiRows[0]);
  ScoringTowerTextDigits("4", info.aiRows[4]);
  ScoringTowerBuildLists(&info);
  auto list = [&](s32 v) {
    std::vector<std::pair<u32, u32>> out;
    // The limit of 200 is above the 102 entries there can be, so it cuts no sound chain but stops
    // a looping one from hanging the test.
    for (s16 e = info.aiHeads[v]; e >= 0 && out.size() < 200; e = info.aEntries[e].next)
      out.push_back({info.aEntries[e].group, info.aEntries[e].position});
    return out;
  };
  EXPECT_EQ(list(0), (std::vector<std::pair<u32, u32>>{{0, 2}}));
  EXPECT_EQ(list(2), (std::vector<std::pair<u32, u32>>{{1, 1}}));
  // The 4 of "24" in row 0 comes before the lone 4 of row 4, so the chain keeps the order of the
  // rows.
  EXPECT_EQ(list(4), (std::vector<std::pair<u32, u32>>{{1, 2}, {5, 2}}));
  // The lap and 33 rows make 34 groups of three, 102 slots; four hold digits (0, 2, 4 and 4) and
  // the other 98 are blanks, which have a chain of their own at value 10.
  EXPECT_EQ(list(10).size(), 102u - 4u);
  EXPECT_EQ(list(10).front(), (std::pair<u32, u32>{0, 0}));
  EXPECT_EQ(list(10).back(), (std::pair<u32, u32>{33, 2}));
  EXPECT_TRUE(list(7).empty());
}

// Puts a made-up track and racer count into the globals and restores them afterwards. savedRacers_
// is read when the fixture is constructed, before a test body can change the count.
class ScoringTower : public RenderTest {
 protected:
  void TearDown() override {
    ScoringTowerShutdown();
    PtkSetModel(saved_);
    _gmData.numRacers = s8(savedRacers_);
    RenderTest::TearDown();
  }
  // Object i stands at x = 100 * i, so a tower's position tells which object it came from. Call
  // this once per test: a second call would save trk_ itself as the model to restore.
  void Objects(const std::vector<u32>& types) {
    saved_ = PTrack_pHdr;
    trk_.objects.clear();
    for (u32 i = 0; i < types.size(); ++i)
      trk_.objects.push_back({types[i], {f32(i) * 100, 0, 0}, {0, 0, 90}, 0});
    trk_.numObjects = u32(trk_.objects.size());
    PTrack_pHdr = &trk_;
  }
  ptrack_t trk_{};
  ptrack_t* saved_ = nullptr;
  s32 savedRacers_ = GameGetNumRacers();
};

// Only type-3 objects are towers, and only three fit.
TEST_F(ScoringTower, TowersComeFromTypeThreeObjectsThreeAtMost) {
  Objects({0, 3, 1, 3, 3, 3, 3});
  ScoringTowerInit();
  ASSERT_NE(_ScoringTower_pInfo, nullptr);
  EXPECT_EQ(_ScoringTower_pInfo->uNumTowers, 3u);
  EXPECT_EQ(_ScoringTower_pInfo->avPos[0].vx, 100.0f);
  // Type 3 sits at indices 1, 3, 4, 5 and 6; the first three are kept, so the last tower is object
  // 4 at x = 400.
  EXPECT_EQ(_ScoringTower_pInfo->avPos[2].vx, 400.0f);
  // The factor is 2^24 / 360, so 90 degrees becomes 4194304, a quarter of a full turn of 2^24.
  EXPECT_EQ(_ScoringTower_pInfo->aiAngles[0][2], s32(90.0f * 46603.38f));
  EXPECT_EQ(_ScoringTower_pInfo->uNumRows, 33u);
  for (s32 d : _ScoringTower_pInfo->aiLap) EXPECT_EQ(d, kScoringTowerBlank);
}

// Having no towers is not a failure: the info block still exists, and the renderer has to cope
// with a count of zero.
TEST_F(ScoringTower, ATrackWithoutTowersDrawsNothing) {
  Objects({0, 1, 2});
  ScoringTowerInit();
  ASSERT_NE(_ScoringTower_pInfo, nullptr);
  EXPECT_EQ(_ScoringTower_pInfo->uNumTowers, 0u);
  Rec().ClearJournal();
  LLScoringTowerRender();
  EXPECT_EQ(Count("GXCallDisplayList"), 0);
}

// A refresh fills rows 1-20 from a field of 20 and blanks 21-33; the lap
// stays blank before the start.
TEST_F(ScoringTower, TwentyCarsFillTwentyRowsAndBlankTheRest) {
  Objects({3});
  ScoringTowerInit();
  ASSERT_NE(_ScoringTower_pInfo, nullptr);
  _gmData.numRacers = 20;
  static CarInfo_t infos[20];
  static Car_t cars[20];
  Car_t** board = RMOGetScoringTowerLeaderboard();
  ASSERT_NE(board, nullptr);
  // The board is shared state, so its pointers are kept here and put back at the end; otherwise it
  // would go on pointing at this test's cars.
  Car_t* keep[20];
  for (int i = 0; i < 20; ++i) {
    // Numbers run from 40 down to 21, so each filled row has two digits and a blank in front, and
    // no two rows look alike.
    std::snprintf(infos[i].szNumber, sizeof infos[i].szNumber, "%d", 40 - i);
    cars[i].pInfo = &infos[i];
    keep[i] = board[i];
    board[i] = &cars[i];
  }
  ScoringTowerProcess();  // no request: nothing changes
  EXPECT_EQ(_ScoringTower_pInfo->aiRows[0][2], kScoringTowerBlank);
  ScoringTowerSetUpdateFlag();
  ScoringTowerProcess();
  // Processing uses up the request, so one call of the setter gives one refresh.
  EXPECT_EQ(_ScoringTower_bUpdate, 0);
  for (int r = 0; r < 33; ++r) {
    const s32* d = _ScoringTower_pInfo->aiRows[r];
    if (r < 20) {
      EXPECT_EQ(d[0], kScoringTowerBlank) << r;
      EXPECT_EQ(d[1], (40 - r) / 10) << r;
      EXPECT_EQ(d[2], (40 - r) % 10) << r;
    } else {
      EXPECT_EQ(d[1], kScoringTowerBlank) << r;
      EXPECT_EQ(d[2], kScoringTowerBlank) << r;
    }
  }
  // Since the swap only EXPECTs are used, so this runs even when a check fails.
  for (int i = 0; i < 20; ++i) board[i] = keep[i];
}

// A viewport 60 degrees wide at eye looking at target (z up).
VptRenderViewport_t View(Vec3_t eye, Vec3_t target) {
  auto unit = [](Vec3_t v) {
    const f32 l = std::sqrt(v.vx * v.vx + v.vy * v.vy + v.vz * v.vz);
    return Vec3_t{v.vx / l, v.vy / l, v.vz / l};
  };
  const Vec3_t f = unit({target.vx - eye.vx, target.vy - eye.vy, target.vz - eye.vz});
  // With up as (0, 0, 1) the cross product reduces to this. Looking straight up or down makes its
  // length zero and the division in unit fails, so eye and target must differ in x or y.
  const Vec3_t r = unit({f.vy, -f.vx, 0.0f});  // f x up
  const Vec3_t u = {r.vy * f.vz - r.vz * f.vy, r.vz * f.vx - r.vx * f.vz, r.vx * f.vy - r.vy * f.vx};
  VptRenderViewport_t v{};
  MatMakeUnitMatrix(&v.camera);
  // The camera looks down its negative z axis, hence the negated forward vector in the third row.
  const Vec3_t rows[3] = {r, u, {-f.vx, -f.vy, -f.vz}};
  for (int i = 0; i < 3; ++i) {
    v.camera.m[4 * i] = rows[i].vx, v.camera.m[4 * i + 1] = rows[i].vy, v.camera.m[4 * i + 2] = rows[i].vz;
    // Moves the eye to the origin. For an eye at y = -1000 looking level along +y, the third row
    // gives -1000, so the world origin lies at z = -1000, which is 1000 ft ahead.
    v.camera.m[4 * i + 3] = -(rows[i].vx * eye.vx + rows[i].vy * eye.vy + rows[i].vz * eye.vz);
  }
  f32 p[4][4];
  // A half width of 2.9 at distance 5 is an angle of about 30 degrees to each side.
  MTXFrustum(p, 2.2f, -2.2f, -2.9f, 2.9f, 5.0f, 20000.0f);
  std::memcpy(v.projection.m, p, sizeof v.projection.m);
  return v;
}

// A tower behind the camera of every viewport is not drawn; one viewport
// that sees it is enough.
TEST_F(ScoringTower, ATowerBehindEveryCameraIsNotDrawn) {
  Objects({3, 3});
  ScoringTowerInit();
  ASSERT_NE(_ScoringTower_pInfo, nullptr);
  ASSERT_EQ(_ScoringTower_pInfo->uNumTowers, 2u);
  // The towers stand at x 0 and 100; the cameras stand 1000 ft south.
  const VptRenderViewport_t away = View({50, -1000, 50}, {50, -2000, 50});
  // This camera and the next look along x. One tower is 50 ft ahead of each but 1000 ft to the
  // side, about 87 degrees off the view axis, so it fails on the side of the view and not by being
  // behind.
  const VptRenderViewport_t left = View({50, -1000, 50}, {-1000, -1000, 50});
  const VptRenderViewport_t right = View({50, -1000, 50}, {1000, -1000, 50});
  const VptRenderViewport_t sees = View({50, -1000, 50}, {50, 0, 100});
  struct Case {
    const char* what;
    std::vector<const VptRenderViewport_t*> vpts;
    u32 best;
  } const cases[] = {
      {"one viewport looking away", {&away}, 0},
      {"four viewports, none facing", {&away, &left, &right, &away}, 0},
      {"the third of three sees them", {&away, &left, &sees}, 3},
      {"one that sees them", {&sees}, 3},
      {"no viewports", {}, 0},
  };
  for (const Case& c : cases) {
    LLScoringTowerCull(c.vpts.data(), u32(c.vpts.size()));
    for (u32 t = 0; t < 2; ++t) {
      EXPECT_EQ(_ScoringTower_pInfo->auBest[t], c.best) << c.what << " tower " << t;
      // Goes past the viewports given: slots without a viewport must read 0, and not keep what an
      // earlier case left in the same info block.
      for (u32 v = 0; v < 5; ++v)
        EXPECT_EQ(_ScoringTower_pInfo->auVis[t][v], v < c.vpts.size() && c.vpts[v] == &sees ? 3u : 0u)
            << c.what << " tower " << t << " viewport " << v;
    }
  }
}

// A visible tower draws one digit face per lap and row position.
TEST_F(ScoringTower, AVisibleTowerDrawsItsDigitFaces) {
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(propgen::ScoreEntries(&e, &error)) << error;
  // The draw takes no argument and follows later changes to auBest, so the bind keeps this
  // address; the block must live until LLScoringTowerShutdown.
  static ScoringTowerInfoT info;
  info = ScoringTowerInfoT{};
  info.uNumTowers = 1;
  info.uNumRows = kScoringTowerRows;
  MatMakeUnitMatrix(&info.aWorld[0]);
  ScoringTowerNumberDigits(7, info.aiLap);
  for (auto& r : info.aiRows) ScoringTowerTextDigits("", r);
  ScoringTowerTextDigits("24", info.aiRows[0]);
  ScoringTowerBuildLists(&info);
  // Set by hand in place of a cull; 3 is what LLScoringTowerCull gives a tower in view.
  info.auBest[0] = 3;
  LLScoringTowerBindImages(&info, InHeap(e[0]), u32(e[0].size()), InHeap(e[63]), u32(e[63].size()));
  Rec().ClearJournal();
  LLScoringTowerDrawVisible();
  EXPECT_EQ(Count("GXCallDisplayList") + Count("GXBegin"), s32(kScoringTowerEntries));
  // Lists and images stay bound, so the visibility alone stops the drawing.
  info.auBest[0] = 0;
  Rec().ClearJournal();
  LLScoringTowerDrawVisible();
  EXPECT_EQ(Count("GXCallDisplayList") + Count("GXBegin"), 0);
  LLScoringTowerShutdown();
}

TEST(PropgenScore, TowerModelHasALapNodeAndThirtyThreeRowsOfThreeDigits) {
  const tmodel::Model m = propgen::ScoringTowerModel();
  ASSERT_EQ(m.Swaps.size(), 34u);
  for (const tmodel::SwapNode& n : m.Swaps) EXPECT_EQ(n.States.size(), 3u) << n.Name;
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(propgen::ScoreEntries(&e, &error)) << error;
  // Entries sit at fixed indices, so unused ones such as 1 stay in the list as empty. Entries 0
  // and 63 are the two that the draw test binds.
  ASSERT_EQ(e.size(), 65u);
  EXPECT_FALSE(e[0].empty());
  EXPECT_FALSE(e[63].empty());
  EXPECT_FALSE(e[64].empty());
  EXPECT_TRUE(e[1].empty());
}

}  // namespace
