// The recording back end's embedded buffer: clears with the colour and alpha
// masks, over rows of any width (the wide paths and their last pixels).
#include <gtest/gtest.h>

#include <vector>

#include "platform/gx_backend.h"

namespace {

TEST(GxRecordClear, MasksKeepTheChannelsTheyLeaveOutAndTouchNothingOutsideTheRectangle) {
  plat::gx::RecordingBackend rec;
  const u32 all[4] = {0, 0, 24, 6};
  const u32 zs[] = {0x123456u, 0x00ABCDu};
  struct Case {
    bool color, alpha, z;
    u32 width;
  };
  const Case cases[] = {{true, true, true, 7},  {true, false, false, 9}, {false, true, true, 4},
                        {false, false, true, 1}, {true, false, true, 16}, {false, true, false, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.color << c.alpha << c.z << " width " << c.width);
    rec.Clear(all, GXColor{10, 20, 30, 40}, zs[0], true, true, true);
    const u32 rect[4] = {3, 1, c.width, 4};
    rec.Clear(rect, GXColor{200, 210, 220, 230}, zs[1], c.color, c.alpha, c.z);
    std::vector<u8> px(size_t(all[2]) * all[3] * 4);
    rec.ReadColor(all, px.data());
    for (u32 y = 0; y < all[3]; ++y)
      for (u32 x = 0; x < all[2]; ++x) {
        const bool in = x >= rect[0] && x < rect[0] + rect[2] && y >= rect[1] && y < rect[1] + rect[3];
        const u8* p = &px[(size_t(y) * all[2] + x) * 4];
        const bool col = in && c.color, alp = in && c.alpha;
        ASSERT_EQ(p[0], col ? 200 : 10) << x << "," << y;
        ASSERT_EQ(p[1], col ? 210 : 20) << x << "," << y;
        ASSERT_EQ(p[2], col ? 220 : 30) << x << "," << y;
        ASSERT_EQ(p[3], alp ? 230 : 40) << x << "," << y;
        ASSERT_EQ(rec.ReadZ(x, y), in && c.z ? zs[1] : zs[0]) << x << "," << y;
      }
  }
}

}  // namespace
