// The interface's controller input: the command-code remap, the exclusive
// channel and the auto-repeat filter.
#include <gtest/gtest.h>

#include <vector>

#include "ui/host/vui.h"

namespace {

TEST(VuiInput, CommandCodesRemapToRuntimeInputs) {
  const struct {
    u32 code, input;
  } kCases[] = {{0, 301}, {1, 300}, {2, 14},  {3, 15},  {4, 1},   {5, 2},   {6, 304}, {7, 302},
                {8, 305}, {9, 303}, {10, 306}, {11, 307}, {12, 308}, {13, 309}, {14, 502}, {15, 502},
                {16, 501}, {17, 501}, {18, 503}, {19, 310}, {20, 311}, {21, 503}, {36, 503}, {37, 501},
                {38, 501}, {39, 502}, {40, 502}, {41, 503}, {0xFFFFFFFFu, 503}};
  for (const auto& c : kCases) EXPECT_EQ(VuiRemapEventMsgToIvoxInput(c.code), c.input) << c.code;
}

// The calls on which a held input passes, out of n.
std::vector<int> Passes(u32 channel, u32 code, f32 value, int n) {
  std::vector<int> out;
  for (int i = 1; i <= n; ++i)
    if (VuiAllowInput(channel, code, value)) out.push_back(i);
  return out;
}

TEST(VuiInput, HeldInputsRepeatFasterAndReleasesPassOnce) {
  VuiSetExclusiveChannel(-1);
  VuiColorPickerInputTimers(0);
  EXPECT_FALSE(VuiAllowInput(0, 2, 0.0f));  // a release with no press
  EXPECT_EQ(Passes(0, 2, 1.0f, 46), (std::vector<int>{1, 16, 26, 31, 36, 41, 46}));
  EXPECT_TRUE(VuiAllowInput(0, 2, 0.0f));  // the release resets the entry
  EXPECT_FALSE(VuiAllowInput(0, 2, 0.0f));
  EXPECT_EQ(Passes(0, 2, 1.0f, 1), (std::vector<int>{1}));
  EXPECT_TRUE(VuiAllowInput(0, 2, 0.0f));
  // Half deflection accumulates at half the rate; a negative value counts
  // by its size.
  EXPECT_EQ(Passes(1, 16, -0.5f, 31), (std::vector<int>{1, 31}));
  EXPECT_TRUE(VuiAllowInput(1, 16, 0.0f));
  // The colour picker's tuning, from the entry's next reset.
  VuiColorPickerInputTimers(1);
  EXPECT_TRUE(VuiAllowInput(0, 3, 1.0f));
  EXPECT_TRUE(VuiAllowInput(0, 3, 0.0f));
  EXPECT_EQ(Passes(0, 3, 1.0f, 14), (std::vector<int>{1, 5, 8, 10, 12, 14}));
  EXPECT_TRUE(VuiAllowInput(0, 3, 0.0f));
  VuiColorPickerInputTimers(0);
  // Codes past the table and the fifth channel always pass.
  EXPECT_EQ(Passes(0, 19, 1.0f, 3), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Passes(4, 2, 1.0f, 3), (std::vector<int>{1, 2, 3}));
}

TEST(VuiInput, AnExclusiveChannelDropsTheOthersBeforeTheRepeatFilter) {
  VuiColorPickerInputTimers(0);
  VuiSetExclusiveChannel(1);
  EXPECT_EQ(VuiGetExclusiveChannel(), 1u);
  EXPECT_FALSE(VuiAllowInput(0, 5, 1.0f));
  EXPECT_FALSE(VuiAllowInput(0, 5, 1.0f));
  EXPECT_TRUE(VuiAllowInput(1, 5, 1.0f));
  VuiSetExclusiveChannel(-1);
  EXPECT_EQ(VuiGetExclusiveChannel(), 6u);
  // Channel 0's entry was left alone: its first press passes as a first.
  EXPECT_TRUE(VuiAllowInput(0, 5, 1.0f));
  EXPECT_TRUE(VuiAllowInput(0, 5, 0.0f));
  EXPECT_TRUE(VuiAllowInput(1, 5, 0.0f));
}

// The race's pause and its end free the pause menu's channel and forget
// every held input.
TEST(VuiInput, ThePausesChannelIsFreedAndHeldInputsForgotten) {
  VuiColorPickerInputTimers(0);
  VuiSetExclusiveChannel(-1);
  EXPECT_TRUE(VuiAllowInput(2, 3, 1.0f));
  EXPECT_FALSE(VuiAllowInput(2, 3, 1.0f));  // held: 8 of 60
  VuiSetExclusiveChannel(2);
  VuiClearExclusiveChannel();
  EXPECT_EQ(VuiGetExclusiveChannel(), 6u);
  VuiResetAllTimedInputs();
  EXPECT_TRUE(VuiAllowInput(2, 3, 1.0f));   // a first press again
  EXPECT_FALSE(VuiAllowInput(1, 3, 0.0f));  // nothing held elsewhere
  EXPECT_TRUE(VuiAllowInput(2, 3, 0.0f));
}

// Start goes to the race's pause, not to the interface, only while a pit
// popup waits in a race that could pause.
TEST(VuiInput, StartOverAPitPopupPausesTheRace) {
  const VuiPauseStateT pit = {1, 0, 0, 0, 0, 1};
  EXPECT_TRUE(VuiStartPausesRace(0, 1.0f, pit));
  struct Case {
    u32 code;
    f32 value;
    VuiPauseStateT state;
    const char* why;
  } kCases[] = {
      {0, 0.5f, pit, "half a press goes to the interface"},
      {0, 0.0f, pit, "a release goes to the interface"},
      {7, 1.0f, pit, "only Start"},
      {0, 1.0f, {1, 0, 0, 0, 0, 0}, "no popup"},
      {0, 1.0f, {0, 0, 0, 0, 0, 1}, "no race"},
      {0, 1.0f, {1, 1, 0, 0, 0, 1}, "already paused"},
      {0, 1.0f, {1, 0, 1, 0, 0, 1}, "a demo"},
      {0, 1.0f, {1, 0, 0, 1, 0, 1}, "a replay"},
      {0, 1.0f, {1, 0, 0, 0, 1, 1}, "the race weekend's menu"},
  };
  for (const Case& c : kCases) EXPECT_FALSE(VuiStartPausesRace(c.code, c.value, c.state)) << c.why;
  // Without a race group nothing else is asked.
  const VuiPauseStateT now = VuiPauseState();
  EXPECT_FALSE(now.raceStarted);
  EXPECT_FALSE(VuiStartPausesRace(0, 1.0f, now));
}

}  // namespace
