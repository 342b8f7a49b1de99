// Car level of detail: thresholds by camera type, the favoured car, hidden
// own cars, and the per-viewport caps and minimums.
#include <vector>

#include "car_fixture.h"
#include "game/camera/vptmanager.h"
#include "game/render/carlod.h"

namespace {

// Checks how each car's detail level, from 0 for the finest to 4 for hidden or tiny cars, is
// chosen per viewport. Visible sets up cars with a known coverage, _LLCarLodSelect turns that
// coverage into levels and hides the viewer's own car for some cameras, and CarLodLimAdjustViews
// then shifts levels to fit the budgets. The passes run in that order because the second works on
// the levels the first wrote. Both leave their results in the render part of the car records,
// where the tests read them.
class CarLodTest : public CarRenderTest {
 protected:
  // n cars visible in viewport 0 (and 1 when asked) with the coverage given,
  // sorted farthest first (index 0 the farthest).
  std::vector<Car_t*> Visible(s32 n, f32 coverage, s32 views = 1) {
    // The player count is handed on here, so a test that needs human cars must set m_players
    // before it calls Visible.
    Field(n, m_players);
    std::vector<Car_t*> sorted;
    for (s32 i = 0; i < n; ++i) {
      Car_t& c = m_cars[i];
      c.render.uFlags = CAROBJ_VISIBLE;
      // All cars get the same coverage, so when a budget has to pick between them only their place
      // in the list tells near from far.
      for (s32 v = 0; v < views; ++v) c.render.auVis[v] = 3, c.render.afCoverage[v] = coverage;
      sorted.push_back(&c);
    }
    return sorted;
  }
  static std::vector<u32> Levels(const std::vector<Car_t*>& cars, s32 v) {
    std::vector<u32> out;
    for (const Car_t* c : cars) out.push_back(c->render.auLod[v]);
    return out;
  }
  s32 m_players = 0;
};

TEST_F(CarLodTest, ThresholdsByCameraType) {
  struct Case {
    s32 cam;
    f32 r[4];
  } const cases[] = {
      {0, {0.10546f, 0.03255f, 0.01171f, 0.00232f}},  {4, {0.1546f, 0.03255f, 0.01171f, 0.00132f}},
      {5, {0.1546f, 0.03255f, 0.01171f, 0.00132f}},   {6, {0.1546f, 0.03255f, 0.01171f, 0.00232f}},
      {12, {0.10546f, 0.03255f, 0.00971f, 0.00032f}}, {13, {0.10546f, 0.07f, 0.05f, 0.00132f}},
      {19, {1.0f, 0.9f, 0.01171f, 0.00232f}},         {24, {0.10546f, 0.03255f, 0.01171f, 0.00232f}},
  };
  for (const Case& c : cases) {
    for (s32 k = 0; k < 4; ++k) {
      EXPECT_EQ(_LLCarLod_fRanges[c.cam][k], c.r[k]) << "camera " << c.cam << " r" << k;
      // Just at a threshold gives its level, just under the next coarser one.
      auto cars = Visible(2, 0.0f);
      // For camera 0 and k = 0, coverage 0.10546 gives level 0 and 0.10535 gives level 1, so the
      // comparison includes the threshold itself. At k = 3 the car just under the last threshold
      // falls to level 4.
      cars[0]->render.afCoverage[0] = c.r[k];
      cars[1]->render.afCoverage[0] = c.r[k] * 0.999f;
      const CarLodView_t view = {VPT_FULL, c.cam, nullptr, 0};
      _LLCarLodSelect(&view, 1);
      EXPECT_EQ(cars[0]->render.auLod[0], u32(k)) << "camera " << c.cam;
      EXPECT_EQ(cars[1]->render.auLod[0], u32(k + 1)) << "camera " << c.cam;
    }
  }
}

TEST_F(CarLodTest, BudgetTablesAndModes) {
  // Rows are budget kinds and columns are levels. A cap of 44 equals the full field of cars, so
  // levels 3 and 4 are in effect unlimited.
  const s32 maxs[5][5] = {{4, 5, 7, 44, 44}, {1, 2, 4, 44, 44}, {1, 2, 3, 44, 44}, {1, 2, 3, 44, 44}, {0, 0, 2, 44, 44}};
  const s32 mins[5][5] = {{4, 5, 3, 0, 0}, {0, 2, 2, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
  for (s32 k = 0; k < 5; ++k)
    for (s32 l = 0; l < 5; ++l) {
      EXPECT_EQ(LLCarLod_iMaxLimits[k][l], maxs[k][l]);
      EXPECT_EQ(LLCarLod_iMinLimits[k][l], mins[k][l]);
    }
  for (s32 t = 0; t < 25; ++t) {
    const bool none = t == 10 || t == 12 || t == 20 || t == 22 || t == 23;
    const bool caps = t == 13 || t == 19;
    EXPECT_EQ(CarLodLimCamTypeLimits(t), none ? 0 : caps ? 1 : 3) << "type " << t;
  }
}

TEST_F(CarLodTest, FiveCarsOverR0OneViewport) {
  for (const bool favourFarthest : {false, true}) {
    // Coverage 0.5 is above camera 0's first threshold of 0.10546, so all five start at level 0,
    // one more than kind 0's cap of four. The farthest drops to 1 unless it is the favoured car,
    // which keeps level 0 even though five cars then hold it.
    auto cars = Visible(5, 0.5f);
    const CarLodView_t view = {VPT_FULL, 0, favourFarthest ? cars[0] : nullptr, 0};
    _LLCarLodSelect(&view, 1);
    CarLodLimAdjustViews(cars.data(), 5, &view, 1);
    if (favourFarthest)
      EXPECT_EQ(Levels(cars, 0), (std::vector<u32>{0, 0, 0, 0, 0}));
    else
      EXPECT_EQ(Levels(cars, 0), (std::vector<u32>{1, 0, 0, 0, 0}));
  }
}

TEST_F(CarLodTest, MinimumsRaiseTheNearestCars) {
  // 0.005 lies between camera 0's thresholds 0.01171 and 0.00232. Kind 0's minimums of 4, 5 and 3
  // cover twelve of the fourteen cars, which leaves the two farthest at level 3.
  auto cars = Visible(14, 0.005f);  // level 3 by coverage
  const CarLodView_t view = {VPT_FULL, 0, nullptr, 0};
  _LLCarLodSelect(&view, 1);
  EXPECT_EQ(cars[13]->render.auLod[0], 3u);
  CarLodLimAdjustViews(cars.data(), 14, &view, 1);
  // Nearest four to level 0, five to 1, three to 2, the rest stay.
  EXPECT_EQ(Levels(cars, 0), (std::vector<u32>{3, 3, 2, 2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
  // With a single viewport the best level is that viewport's level, so the budget pass has to
  // refresh uBestLod after it changes auLod.
  for (const Car_t* c : cars) EXPECT_EQ(c->render.uBestLod, c->render.auLod[0]);
}

TEST_F(CarLodTest, MirrorCapsAndOwnCarHidden) {
  m_players = 1;
  auto cars = Visible(6, 0.95f, 2);
  const CarLodView_t views[2] = {{VPT_MIRROR, CARLOD_MIRROR_CAMTYPE, nullptr, 0}, {VPT_FULL, 0, nullptr, 0}};
  _LLCarLodSelect(views, 2);
  // The player's own car (car 0) is not in the mirror.
  EXPECT_EQ(cars[0]->render.auVis[0], 0u);
  EXPECT_EQ(cars[0]->render.auLod[0], 4u);
  EXPECT_EQ(cars[0]->render.auVis[1], 3u);
  EXPECT_EQ(cars[1]->render.auLod[0], 1u);  // 0.95 is under the mirror's r0 of 1.0
  // The mirror caps levels 0 and 1 at zero, so its five visible cars leave level 1. Level 2 holds
  // two, and the other three go on to 3. The hidden car stays at 4.
  CarLodLimAdjustViews(cars.data(), 6, views, 2);
  // No level 0 or 1 in the mirror, at most two at level 2 (the nearest).
  EXPECT_EQ(Levels(cars, 0), (std::vector<u32>{4, 3, 3, 3, 2, 2}));
  // The main view beside the mirror takes kind 0's budgets.
  EXPECT_EQ(Levels(cars, 1), (std::vector<u32>{1, 1, 0, 0, 0, 0}));
}

TEST_F(CarLodTest, CockpitHidesOwnCarInOwnViewportOnly) {
  m_players = 2;
  auto cars = Visible(3, 0.2f, 2);
  for (const s32 cam : {2, 8, 16, 0}) {
    const CarLodView_t views[2] = {{VPT_TOP_HALF, cam, cam == 16 ? cars[0] : nullptr, 0},
                                   {VPT_BOTTOM_HALF, 0, nullptr, 1}};
    // Selection clears auVis for a car it hides, so visibility is restored before each camera.
    // Otherwise car 0 would still be hidden when camera 0, the last one, expects to see it.
    for (Car_t* c : cars) c->render.auVis[0] = c->render.auVis[1] = 3, c->render.afCoverage[0] = 0.2f;
    _LLCarLodSelect(views, 2);
    const bool hidden = cam != 0;
    EXPECT_EQ(cars[0]->render.auVis[0], hidden ? 0u : 3u) << "camera " << cam;
    EXPECT_EQ(cars[0]->render.auLod[0], hidden ? 4u : 0u) << "camera " << cam;
    EXPECT_EQ(cars[0]->render.auVis[1], 3u) << "camera " << cam;
    EXPECT_EQ(cars[1]->render.auVis[0], 3u) << "camera " << cam;
  }
}

TEST_F(CarLodTest, FavouredCarLevelThreeToTwoToZero) {
  auto cars = Visible(3, 0.005f);
  // By coverage alone all three cars are level 3. Selection lifts the favoured one to 2, and the
  // budget pass then takes it to 0.
  const CarLodView_t view = {VPT_FULL, 0, cars[0], 0};
  _LLCarLodSelect(&view, 1);
  EXPECT_EQ(cars[0]->render.auLod[0], 2u);
  EXPECT_EQ(cars[1]->render.auLod[0], 3u);
  CarLodLimAdjustViews(cars.data(), 3, &view, 1);
  EXPECT_EQ(cars[0]->render.auLod[0], 0u);
}

TEST_F(CarLodTest, CameraTypesWithoutBudgetKeepLevels) {
  for (const s32 cam : {10, 12, 20, 22, 23}) {
    // Nine cars at level 0 would exceed every cap in the table for that level, so unchanged levels
    // show that no budget was applied.
    auto cars = Visible(9, 0.5f);
    const CarLodView_t view = {VPT_FULL, cam, nullptr, 0};
    _LLCarLodSelect(&view, 1);
    CarLodLimAdjustViews(cars.data(), 9, &view, 1);
    EXPECT_EQ(Levels(cars, 0), std::vector<u32>(9, 0u)) << "camera " << cam;
  }
  // Forced detail and hidden cars.
  auto cars = Visible(2, 0.0001f);
  // Coverage 0.0001 is below the last threshold and would give level 4. The flag overrides this
  // and yields level 0.
  cars[0]->render.uFlags |= CAROBJ_FORCE_HILOD;
  cars[1]->render.auVis[0] = 0;
  const CarLodView_t view = {VPT_FULL, 0, nullptr, 0};
  _LLCarLodSelect(&view, 1);
  EXPECT_EQ(cars[0]->render.auLod[0], 0u);
  EXPECT_EQ(cars[1]->render.auLod[0], 4u);
  EXPECT_EQ(cars[1]->render.uBestLod, 4u);
}

}  // namespace
