// Autograph fans: the male fan's switch nodes and the texture choices.
#include "game/render/vlfans.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LLMotGeomState_t Nodes(u32 body, u32 head, u32 shirt, u32 shades, u32 second, u8 before = 9) {
  LLMotGeomState_t st;
  std::memset(st.State, before, sizeof st.State);
  const LLVLMaleFanGeomData_t g = {body, head, shirt, shades, second};
  _LLVLMaleFanSetNodes(&st, &g);
  return st;
}

TEST(VLMaleFan, SunglassesVariantZeroHidesThemForEveryBody) {
  for (u32 body = 0; body < 4; ++body) {
    EXPECT_EQ(Nodes(body, 0, 0, 0, body).State[3], 255) << body;
    EXPECT_EQ(Nodes(body, 0, 0, 1, body).State[3], body) << body;
  }
}

TEST(VLMaleFan, NodesFollowBodyAndVariantAndTheRestAreOff) {
  const LLMotGeomState_t st = Nodes(2, 1, 0, 1, 3);
  EXPECT_EQ(st.State[0], 2);
  EXPECT_EQ(st.State[1], 6);  // head [4 x 1 + 2]
  EXPECT_EQ(st.State[2], 2);  // shirt [4 x 0 + 2]
  EXPECT_EQ(st.State[3], 2);
  EXPECT_EQ(st.State[4], 3);
  for (u32 n = 5; n < LLMOT_MAX_NODES; ++n) EXPECT_EQ(st.State[n], 255) << n;
}

// Values past the tables keep the node's current state.
TEST(VLMaleFan, ValuesPastTheTablesKeepTheCurrentState) {
  struct Case {
    u32 body, head, shirt, shades, second;
    u8 expect[5];
  } cases[] = {
      {4, 0, 0, 0, 0, {9, 9, 9, 9, 0}},               // body past the table: its node and those it indexes
      {0, 2, 0, 0, 0, {0, 9, 0, 255, 0}},             // head variant 2
      {0, 0, 2, 0, 0, {0, 0, 9, 255, 0}},             // shirt variant 2
      {1, 0, 0, 2, 0, {1, 1, 1, 9, 0}},               // sunglasses variant 2
      {0, 0, 0, 0, 4, {0, 0, 0, 255, 9}},             // second body
      {0, 0x40000000u, 0, 0, 0, {0, 9, 0, 255, 0}},   // 4 x variant overflows 32 bits
  };
  for (const Case& c : cases) {
    const LLMotGeomState_t st = Nodes(c.body, c.head, c.shirt, c.shades, c.second);
    for (u32 n = 0; n < 5; ++n) EXPECT_EQ(st.State[n], c.expect[n]) << c.body << "/" << c.head << " node " << n;
  }
}

TEST(VLFans, TextureChoicesAndTheirEnds) {
  EXPECT_STREQ(LLVLFanTextureName(1, LLVLFAN_TEX_TROUSERS, 1), "PANTS_KHAKI");
  EXPECT_EQ(LLVLFanTextureName(0, LLVLFAN_TEX_TROUSERS, 2), nullptr);
  EXPECT_STREQ(LLVLFanTextureName(1, LLVLFAN_TEX_HAIR, 4), "HAIR05");
  EXPECT_EQ(LLVLFanTextureName(0, LLVLFAN_TEX_HAIR, 3), nullptr);
  EXPECT_STREQ(LLVLFanTextureName(0, LLVLFAN_TEX_HAIR, 2), "HAIR03");
  EXPECT_STREQ(LLVLFanTextureName(0, LLVLFAN_TEX_PHOTO, 5), "PHOTO6");
  EXPECT_EQ(LLVLFanTextureName(1, LLVLFAN_TEX_PHOTO, 6), nullptr);
  EXPECT_EQ(LLVLFanTextureName(1, 3, 0), nullptr);
}

}  // namespace
