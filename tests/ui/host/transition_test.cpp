/*
 * Steps screen transitions frame by frame and checks their state, timing, shape and hold on the
 * player's input. A transition begins by clearing the input flag and sets it again when it ends.
 * The low-level types advance once a frame, by the drawing pass or, if nothing drew them, by the
 * frame end. The UI type instead waits for its movie to report, and counts frames in case it never
 * does. Transition state, log hook and input flag are global, so the fixture resets them around
 * each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/race/inputmgr_local.h"
#include "ui/host/transition.h"
#include "ui/host/vui.h"

namespace {

// Capture is a free function with no object to store into, so the lines are gathered here.
std::vector<std::string> g_reports;
void Capture(const char* line) { g_reports.push_back(line); }

class Transition : public ::testing::Test {
 protected:
  void SetUp() override {
    TransitionReset();
    TransitionSetLogFunc(Capture);
    // Cleared after the reset, so the counts in the tests hold only what the test itself caused.
    g_reports.clear();
    // Set by hand, so that a 0 seen later is the work of TransitionBegin.
    _bInputMgrProcessInputs = 1;
  }
  void TearDown() override {
    TransitionReset();
    TransitionSetLogFunc(nullptr);
    _bInputMgrProcessInputs = 1;
  }
};

TEST_F(Transition, ASecondBeginAndUnknownTypesAreRefused) {
  // Values from both sides of the valid range. Each refusal logs one line, hence the four reports,
  // and leaves the input on.
  for (s32 type : {0, -1, 17, 1000}) {
    EXPECT_EQ(TransitionBegin(type), 0) << type;
    EXPECT_EQ(TransitionGetState(), 0);
    EXPECT_EQ(_bInputMgrProcessInputs, 1);
  }
  EXPECT_EQ(g_reports.size(), 4u);
  ASSERT_EQ(TransitionBegin(TRANS_WIPE_LR), 1);
  EXPECT_EQ(TransitionGetState(), 1);
  EXPECT_EQ(TransitionIsScreenCovered(), 1);
  EXPECT_EQ(_bInputMgrProcessInputs, 0);
  // One draw moves t off zero; without it, a refused begin that restarted the transition could not
  // be told from one that left it alone.
  LLTransDraw();
  const LLTransQuadT before = LLTransGetQuad();
  EXPECT_EQ(TransitionBegin(TRANS_FADE), 0);
  EXPECT_EQ(TransitionGetType(), TRANS_WIPE_LR);
  const LLTransQuadT after = LLTransGetQuad();
  EXPECT_EQ(after.t, before.t);
  EXPECT_EQ(after.alpha, before.alpha);
}

TEST_F(Transition, ALowLevelTransitionEndsOnThe21stDrawnFrameDrawnAtOne) {
  ASSERT_EQ(TransitionBegin(TRANS_FADE), 1);
  std::vector<f32> times;
  // The time is noted before each draw, so the list holds the times the frames were drawn at. The
  // limit of 40 ends the loop if the transition never does.
  while (TransitionGetState() != 0 && times.size() < 40) {
    times.push_back(LLTransGetQuad().t);
    TransitionDraw();
    TransitionFrameEnd();  // the race frame drew it: no second step
  }
  // Each step is 1/20: entry 0 is 0, entry 10 is 0.5 and entry 20 is 1. The transition ends only
  // after the frame at 1 has been drawn.
  ASSERT_EQ(times.size(), 21u);
  EXPECT_EQ(times.front(), 0.0f);
  EXPECT_NEAR(times[10], 0.5f, 1e-5f);
  EXPECT_EQ(times.back(), 1.0f);
  EXPECT_EQ(_bInputMgrProcessInputs, 1);
  // The fade runs from the opaque copy to a clear one.
  TransitionReset();
  TransitionBegin(TRANS_FADE);
  EXPECT_EQ(LLTransGetQuad().alpha, 255);
}

TEST_F(Transition, WithoutAnyPassDrawingItTheFrameEndStepsIt) {
  ASSERT_EQ(TransitionBegin(TRANS_SHRINK_CENTER), 1);
  int frames = 0;
  while (TransitionGetState() != 0 && frames < 40) {
    TransitionFrameEnd();
    ++frames;
  }
  // The same 21 frames as when drawn, so the input comes back on time even if no pass draws the
  // transition.
  EXPECT_EQ(frames, 21);
  EXPECT_EQ(_bInputMgrProcessInputs, 1);
}

// Every type's points at its end (t = 1), outer corners 0-3 then inner 4-7.
TEST_F(Transition, EachTypeMovesItsPointsAsItsSetUpSays) {
  // Only the outer points are listed, as these types use four indices and no inner points.
  // TRANS_WIPE_LR, for example, ends with all four points at x = 1, a quad of no width.
  struct Case {
    s32 type;
    f32 end[4][2];
    u32 indices;
    u8 endAlpha;
  } cases[] = {
      {TRANS_FADE, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 4, 0},
      {TRANS_WIPE_LR, {{1, 0}, {1, 0}, {1, 1}, {1, 1}}, 4, 255},
      {TRANS_WIPE_RL, {{0, 0}, {0, 0}, {0, 1}, {0, 1}}, 4, 255},
      {TRANS_WIPE_TB, {{0, 0}, {1, 0}, {1, 0}, {0, 0}}, 4, 255},
      {TRANS_WIPE_BT, {{0, 1}, {1, 1}, {1, 1}, {0, 1}}, 4, 255},
      {TRANS_SHRINK_CENTER, {{.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}}, 4, 255},
      {TRANS_SHRINK_BL, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, 4, 255},
      {TRANS_SHRINK_BR, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 4, 255},
      {TRANS_SHRINK_TR, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 4, 255},
      {TRANS_SHRINK_TL, {{0, 1}, {0, 1}, {0, 1}, {0, 1}}, 4, 255},
  };
  for (const Case& c : cases) {
    TransitionReset();
    ASSERT_EQ(TransitionBegin(c.type), 1);
    // Twenty steps of 1/20 reach t = 1. A 21st draw would end the transition before its final
    // shape could be read.
    for (int i = 0; i < 20; ++i) LLTransDraw();
    const LLTransQuadT q = LLTransGetQuad();
    ASSERT_EQ(q.t, 1.0f) << c.type;
    EXPECT_EQ(q.numIndices, c.indices) << c.type;
    EXPECT_EQ(q.alpha, c.endAlpha) << c.type;
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(q.pos[i][0], c.end[i][0]) << c.type << " point " << i;
      EXPECT_FLOAT_EQ(q.pos[i][1], c.end[i][1]) << c.type << " point " << i;
    }
  }
  // The openings: a ring whose inner points start at the point and end at the corners.
  const f32 from[5][2] = {{.5f, .5f}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const f32 corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The opening types follow one another from TRANS_EXPAND_CENTER in the order of the rows of
  // from.
  for (s32 k = 0; k < 5; ++k) {
    TransitionReset();
    ASSERT_EQ(TransitionBegin(TRANS_EXPAND_CENTER + k), 1);
    LLTransQuadT q = LLTransGetQuad();
    EXPECT_EQ(q.numIndices, 10u);
    // Outer and inner points alternate, and the first pair comes again at the end to close the
    // ring. Read as a strip, that is eight triangles, two for each side.
    EXPECT_EQ(std::vector<u8>(q.indices, q.indices + 10), (std::vector<u8>{0, 4, 1, 5, 2, 6, 3, 7, 0, 4}));
    // At the start the inner points lie on one spot, so the ring has no hole; at the end they meet
    // the outer ones and it has no area left.
    for (int i = 4; i < 8; ++i) {
      EXPECT_EQ(q.pos[i][0], from[k][0]);
      EXPECT_EQ(q.pos[i][1], from[k][1]);
    }
    for (int i = 0; i < 20; ++i) LLTransDraw();
    q = LLTransGetQuad();
    for (int i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(q.pos[i][0], corners[i % 4][0]);
      EXPECT_FLOAT_EQ(q.pos[i][1], corners[i % 4][1]);
    }
  }
}

TEST_F(Transition, AUiTransitionWithoutItsMovieCoversThenEndsWithAReport) {
  ASSERT_EQ(TransitionBegin(TRANS_UI), 1);
  // Unlike the low-level types, this one does not cover the screen at once, yet the input is
  // already off.
  EXPECT_EQ(TransitionIsScreenCovered(), 0);
  EXPECT_EQ(_bInputMgrProcessInputs, 0);
  // Drawing passes leave the movie's transition to the movie.
  TransitionDraw();
  u32 frames = 0;
  while (!TransitionIsScreenCovered() && frames < 100) {
    TransitionFrameEnd();
    ++frames;
  }
  // Exactly the wait, though TransitionDraw was called before: only frame ends count for this
  // type.
  EXPECT_EQ(frames, kTransitionUiMovieWait);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_NE(g_reports[0].find("did not show"), std::string::npos);
  EXPECT_EQ(TransitionGetState(), 1);
  while (TransitionGetState() != 0 && frames < 100) {
    TransitionFrameEnd();
    ++frames;
  }
  // The count was not started again, so kTransitionUiMovieEnd is measured from the beginning, not
  // from the moment of covering.
  EXPECT_EQ(frames, kTransitionUiMovieEnd);
  EXPECT_EQ(_bInputMgrProcessInputs, 1);
  // The movie's own reports take the same path.
  ASSERT_EQ(TransitionBegin(TRANS_UI), 1);
  // With the movie reporting, covering and ending happen at once, with no frame ends in between.
  TransitionScreenCovered();
  EXPECT_EQ(TransitionIsScreenCovered(), 1);
  TransitionEnd();
  EXPECT_EQ(TransitionGetState(), 0);
  EXPECT_EQ(_bInputMgrProcessInputs, 1);
}

}  // namespace
