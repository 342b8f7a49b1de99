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

}  // namespace
