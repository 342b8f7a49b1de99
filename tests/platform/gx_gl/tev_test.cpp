// The integer texture-environment arithmetic both back ends share.
#include <gtest/gtest.h>

#include "platform/gx.h"
#include "platform/gx_ref.h"

namespace {

using plat::gx::TevCombine;

// Rows 1 to 4 agree with a blend weight of c + (c >> 7): 255 weighs 256, 128 weighs 129 and 100
// stays 100. The 128 added before the shift rounds, so 200 by 100 is (20000 + 128) >> 8 = 78.
TEST(TevArithmetic, LerpBiasScaleAndClampAsTheHardware) {
  struct Case {
    s32 a, b, c, d;
    u8 op, bias, scale, clamp;
    s32 want;
    const char* why;
  } cases[] = {
      {10, 200, 255, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, 200, "c of 255 weighs as 256: b exactly"},
      {10, 200, 0, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, 10, "c of 0: a exactly"},
      {10, 200, 128, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, 106, "(10x127 + 200x129 + 128) >> 8"},
      {0, 200, 100, 0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, 78, "modulate 200 by 100"},
      {0, 200, 100, 50, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 1, 0, "50 - 78 clamps at 0"},
      {0, 200, 100, 50, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, 0, -28, "unclamped keeps the sign"},
      {0, 200, 100, 50, GX_TEV_SUB, GX_TB_SUBHALF, GX_CS_DIVIDE_2, 0, -78, "(50 - 78 - 128) >> 1"},
      {0, 255, 255, 900, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_4, 0, 1023, "the unclamped range tops at 1023"},
      {0, 255, 255, -1000, GX_TEV_SUB, GX_TB_SUBHALF, GX_CS_SCALE_2, 0, -1024, "and bottoms at -1024"},
      {0, 0, 0, 200, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_1, 1, 255, "bias then clamp"},
  };
  // Bias is added before the scale and the clamp comes last: (900 + 255 + 128) * 4 = 5132 ends at
  // 1023.
  for (const Case& c : cases)
    EXPECT_EQ(TevCombine(c.a, c.b, c.c, c.d, c.op, c.bias, c.scale, c.clamp), c.want) << c.why;
}

// Selector i stands for (8 - i) / 8, in steps of 32; selector 0 would be 256 and is held at 255 to
// fit a byte.
TEST(TevArithmetic, KonstFractions) {
  const u8 want[8] = {255, 224, 192, 160, 128, 96, 64, 32};
  for (u8 i = 0; i < 8; ++i) EXPECT_EQ(plat::gx::TevKonstFraction(i), want[i]);
}

}  // namespace
