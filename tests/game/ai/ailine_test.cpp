// AI lines on the generator's first sample track: the cached nearest point
// against the full search, the switch table, routing from the fast line to a
// stall, line changes and the fast-line choice.
#include <cmath>
#include <random>
#include <vector>

#include "ai_fixture.h"
#include "game/world/track.h"

namespace {

class AILine : public AICoreTest {
 protected:
  static void Flankers(s32 car, u32 inside, u32 outside) {
    ASSERT_NE(_RMOTraffic_pCur[car], nullptr);
    _RMOTraffic_pCur[car]->numInside = inside;
    _RMOTraffic_pCur[car]->numOutside = outside;
  }
};

TEST_F(AILine, CachedAndFullSearchesAgreeOnTenThousandQueries) {
  const u32 seed = 20261214;
  std::mt19937 rng(seed);
  // Up to 250 mph a tick along the line, drifting sideways up to 0.3 ft a tick.
  std::uniform_real_distribution<f32> step(0.0f, 6.1f), drift(-0.3f, 0.3f);
  const u32 segs = PtkGetNumLineSegs(1, 0);
  ASSERT_GT(segs, 4u);
  // A car driving round fast line 0 with some weave, queried every step.
  f32 pos = 0.0f, o = 0.0f;
  const f32 length = PtkGetLength(1, 0);
  AILine_t cached{}, full{};
  f32 worst = 0.0f, sum = 0.0f;
  for (int q = 0; q < 10000; ++q) {
    pos = std::fmod(pos + step(rng), length);
    LineLocId_t start{LineId_t{1, 0}, 0, 0.0f}, at;
    f32 moved = 0.0f;
    LineTravel(&start, pos, &at, &moved);
    Vec3_t p;
    LineGetPos(&at, &p);
    o = std::fmax(-15.0f, std::fmin(15.0f, o + drift(rng)));
    Vec2_t fwd{}, lat{};
    s32 yaw = 0;
    LineGetYawAndVectors(&at, &yaw, &fwd, &lat);
    const Vec4_t point{p.vx + fwd.vy * o, p.vy - fwd.vx * o, p.vz, 0.0f};
    AILineCalcNearestPoint(3, 1, 0, &cached, &point);
    AILineCalcNearestPoint(CAR_MAX, 1, 0, &full, &point);  // no cache beyond the car table
    const f32 dx = cached.afPoint[0] - full.afPoint[0], dy = cached.afPoint[1] - full.afPoint[1];
    const f32 err = std::sqrt(dx * dx + dy * dy);
    worst = std::fmax(worst, err);
    sum += err;
    // The cheap step slides along the chord at the last t, so where a
    // segment's parameter runs unevenly it may trail along the line (by up
    // to about 1.4 ft where the short oval's fast line swings across the
    // track through a turn); the offset across it agrees closely.
    ASSERT_LT(err, 1.5f) << "query " << q << " seed " << seed;
    ASSERT_NEAR(cached.fOffset, full.fOffset, 0.02f) << "query " << q << " seed " << seed;
    ASSERT_EQ(cached.loc.line.type, 1);
  }
  EXPECT_LT(sum / 10000.0f, 0.1f) << "mean error, worst " << worst;
  // Almost every query took the cheap step.
  EXPECT_EQ(AILineGetLookupCount(), 10000u);
}

TEST_F(AILine, AJumpOfMoreThanSevenFeetSearchesAgainAndReusesNoStaleRecord) {
  AILine_t rec{};
  PlaceOnLine(2, 1, 0, 3, 0.5f);
  const Vec4_t far{r->body[2].vPosition.vx + 400.0f, r->body[2].vPosition.vy, r->body[2].vPosition.vz, 0.0f};
  AILineCalcNearestPoint(2, 1, 0, &rec, &far);
  AILine_t full{};
  AILineCalcNearestPoint(CAR_MAX, 1, 0, &full, &far);
  EXPECT_EQ(rec.loc.segment, full.loc.segment);
  EXPECT_NEAR(rec.loc.t, full.loc.t, 1e-4f);
}

TEST_F(AILine, SwitchTableSpotValues) {
  struct Case {
    s32 from, to;
    u8 v;
  };
  const Case cases[] = {{0, 5, 2},  {1, 3, 2},  {3, 9, 2},  {6, 1, 3},   {10, 6, 3}, {11, 9, 2},
                        {9, 11, 0}, {18, 8, 3}, {18, 18, 1}, {12, 12, 1}, {1, 12, 1}, {2, 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(AILineSwitchValue(c.from, c.to), c.v) << c.from << " -> " << c.to;
}

TEST_F(AILine, RouteFromTheFastLineToStall17) {
  // Stall 17 on pit road 0.
  AI_Globals.uBypassLinesPerPitRoad = 2;
  const LineId_t dest{9, 17};
  LineId_t at{1, 0};
  std::vector<s32> types;
  for (int step = 0; step < 6 && !(at.type == dest.type && at.index == dest.index); ++step) {
    at = _AILineGetNext(at, dest, 17, 0);
    types.push_back(at.type);
  }
  ASSERT_GE(types.size(), 2u);
  EXPECT_EQ(types.front(), 3);
  EXPECT_EQ(types.back(), 9);
  EXPECT_EQ(at.index, 17);
  // Straight onto the stall line, or along the bypass first.
  const LineId_t entry{3, 0};
  if (AILinePitToStopStartsBeforePitBypass(&dest, 0)) EXPECT_EQ(types, (std::vector<s32>{3, 9}));
  else EXPECT_EQ(types, (std::vector<s32>{3, 11, 9}));
  EXPECT_EQ(AILineGetStallLineIndex(&entry, 17), 17);
}

TEST_F(AILine, RoutingTable) {
  struct Case {
    LineId_t c, d, next;
  };
  AI_Globals.uBypassLinesPerPitRoad = 2;  // stall 5, road 0
  const u8 P = u8(TrackGetNumPitRoads());
  const Case cases[] = {
      {{1, 0}, {0, 0}, {0, 0}},   {{1, 0}, {1, 2}, {1, 2}},  {{1, 1}, {4, 0}, {2, 0}},  {{1, 0}, {10, 50}, {3, P}},
      {{0, 0}, {3, 0}, {1, 0}},   {{0, 0}, {7, 0}, {5, 0}},  {{2, 0}, {9, 3}, {4, 0}},  {{3, 0}, {0, 0}, {11, P}},
      {{4, 0}, {1, 0}, {11, 0}},  {{5, 0}, {1, 0}, {11, P}}, {{9, 5}, {0, 0}, {10, 5}}, {{11, 0}, {1, 0}, {6, 0}},
      {{11, 1}, {0, 0}, {8, 0}},  {{6, 0}, {1, 3}, {1, 3}},  {{7, 0}, {0, 0}, {2, 0}},  {{18, 0}, {1, 0}, {8, 0}},
      {{12, 0}, {1, 0}, {20, 0}}, {{10, 5}, {4, 0}, {11, P}},
  };
  for (const Case& k : cases) {
    const LineId_t n = _AILineGetNext(k.c, k.d, 5, 0);
    EXPECT_EQ(n.type, k.next.type) << k.c.type << "," << int(k.c.index) << " -> " << k.d.type;
    EXPECT_EQ(n.index, k.next.index) << k.c.type << "," << int(k.c.index) << " -> " << k.d.type;
  }
}

TEST_F(AILine, ALineChangeToTheLineTheCarIsOnLeavesTheTargetAlone) {
  PlaceOnLine(4, 1, 0, 2, 0.2f);
  cars[4].ai.iLineType = 9;
  cars[4].ai.uLineSubIndex = 3;
  EXPECT_EQ(AILineAttemptLineChange(&cars[4], 1, 0), 0);
  EXPECT_EQ(cars[4].ai.iLineType, 9);
}

TEST_F(AILine, ALineChangeBetweenFastLinesArrivesAtOnce) {
  PlaceOnLine(4, 1, 0, 2, 0.2f);
  EXPECT_EQ(AILineAttemptLineChange(&cars[4], 1, 2), 1);
  EXPECT_EQ(cars[4].ai.pCurLine->loc.line.type, 1);
  EXPECT_EQ(cars[4].ai.pCurLine->loc.line.index, 2);
  EXPECT_EQ(cars[4].ai.iLineType, AI_LINE_NONE);
}

TEST_F(AILine, FastLineChoiceFromFlankers) {
  struct Case {
    u32 lanes;
    u32 inside, outside;
    s32 line;
  };
  // The lane in the group is rounded to the nearest: 2 x 1/3 = 0.67 gives
  // lane 1 (line 2), 3 x 1/6 = 0.5 gives lane 1 (line 4), 3 x 1/5 = 0.6 lane 1.
  const Case cases[] = {{3, 1, 1, 4}, {2, 4, 0, 2}, {3, 0, 0, 0}, {3, 0, 2, 3}, {3, 2, 0, 5}, {1, 3, 3, 0},
                        {2, 1, 1, 2}, {3, 1, 4, 4}, {3, 1, 3, 4}, {3, 1, 5, 3}};
  RMOSetCarIsOnRoad(6, 1);
  for (const Case& c : cases) {
    AI_Globals.uNumFastLanes = c.lanes;
    Flankers(6, c.inside, c.outside);
    EXPECT_EQ(AISSelectFastLine(&cars[6]), c.line) << c.lanes << " " << c.inside << " " << c.outside;
  }
}

TEST_F(AILine, FastLinesMerge) {
  EXPECT_TRUE(AILDoFastLinesMergeInTurn(1, 0, 3));
  EXPECT_FALSE(AILDoFastLinesMergeInTurn(1, 5, 5));
  EXPECT_TRUE(AILDoFastLinesMergeInTurn(2, 1, 4));
  EXPECT_FALSE(AILDoFastLinesMergeInTurn(2, 3, 3));
  EXPECT_FALSE(AILDoFastLinesMergeInTurn(0, 0, 0));
  const PtkTrackSectionInfo_t entry5{0, 5, 0.0f}, entry3{0, 3, 0.0f}, other{0, 4, 0.0f};
  EXPECT_TRUE(AILDoFastLinesMerge(&entry5, 2, 4));
  EXPECT_TRUE(AILDoFastLinesMerge(&entry3, 2, 5));
  EXPECT_FALSE(AILDoFastLinesMerge(&other, 0, 0));
}

}  // namespace
