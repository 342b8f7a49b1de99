// The recording back end's embedded buffer: clears with the colour and alpha
// masks, over rows of any width (the wide paths and their last pixels).
#include <gtest/gtest.h>

#include <cstring>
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

// Clears of whole and part rows, masked and not, in an order that leaves rows
// one colour, then breaks them, then mends them: the buffer and what it says
// of its one-colour rows must match a plain model after every step.
TEST(GxRecordClear, RowsKnownToBeOneColourStayTrueThroughAnyOrderOfClears) {
  using plat::gx::kEfbHeight;
  using plat::gx::kEfbWidth;
  plat::gx::RecordingBackend rec;
  std::vector<u8> model(size_t(kEfbWidth) * kEfbHeight * 4, 0);
  std::vector<u32> modelZ(size_t(kEfbWidth) * kEfbHeight, 0xFFFFFF);
  struct Step {
    u32 rect[4];
    GXColor c;
    u32 z;
    bool color, alpha, zm;
  };
  const GXColor a{10, 20, 30, 40}, b{200, 210, 220, 230};
  const Step steps[] = {
      {{0, 0, kEfbWidth, kEfbHeight}, a, 5, true, true, true},       // every row one colour
      {{0, 0, kEfbWidth, kEfbHeight}, a, 5, true, true, true},       // the same again
      {{100, 10, 50, 20}, b, 7, true, true, true},                   // part rows differ
      {{0, 0, kEfbWidth, kEfbHeight}, a, 5, true, true, true},       // and are mended
      {{0, 40, kEfbWidth, 30}, b, 9, true, false, false},            // colour only, whole rows
      {{0, 50, kEfbWidth, 30}, a, 9, false, true, true},             // alpha only over a mix
      {{0, 60, 700, 10}, b, 9, false, true, false},                  // past the right edge
      {{639, 100, 1, 5}, b, 3, true, true, true},                    // the last column only
      {{0, 100, kEfbWidth, 10}, a, 5, false, true, false},           // alpha leaves it broken
      {{0, 520, kEfbWidth, 40}, b, 1, true, true, true},             // past the bottom
      {{0, 0, kEfbWidth, kEfbHeight}, b, 2, true, true, false},      // colour without depth
      {{0, 0, kEfbWidth, kEfbHeight}, b, 2, false, false, true},     // depth without colour
  };
  int n = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << n++);
    rec.Clear(st.rect, st.c, st.z, st.color, st.alpha, st.zm);
    const u8 px[4] = {st.c.r, st.c.g, st.c.b, st.c.a};
    for (u32 y = st.rect[1]; y < st.rect[1] + st.rect[3] && y < kEfbHeight; ++y)
      for (u32 x = st.rect[0]; x < st.rect[0] + st.rect[2] && x < kEfbWidth; ++x) {
        u8* m = &model[(size_t(y) * kEfbWidth + x) * 4];
        for (int k = 0; k < 3; ++k)
          if (st.color) m[k] = px[k];
        if (st.alpha) m[3] = px[3];
        if (st.zm) modelZ[size_t(y) * kEfbWidth + x] = st.z;
      }
    const u32 all[4] = {0, 0, kEfbWidth, kEfbHeight};
    std::vector<u8> got(model.size());
    rec.ReadColor(all, got.data());
    ASSERT_EQ(got, model);
    for (u32 y = 0; y < kEfbHeight; ++y)
      for (u32 x = 0; x < kEfbWidth; x += 13)
        ASSERT_EQ(rec.ReadZ(x, y), modelZ[size_t(y) * kEfbWidth + x]) << x << "," << y;
    // Any rows said to be one colour are; rows past the bottom read as the last.
    const u32 tall[4] = {0, 0, kEfbWidth, kEfbHeight + 3};
    std::vector<u8> rowPx(size_t(tall[3]) * 4);
    if (rec.UniformRows(tall, rowPx.data())) {
      for (u32 y = 0; y < tall[3]; ++y) {
        const u32 sy = y < kEfbHeight ? y : kEfbHeight - 1;
        for (u32 x = 0; x < kEfbWidth; ++x)
          ASSERT_EQ(std::memcmp(&rowPx[size_t(y) * 4], &model[(size_t(sy) * kEfbWidth + x) * 4], 4), 0)
              << x << "," << y;
      }
    }
  }
  // The last steps leave every row one colour, and it is told.
  const u32 all[4] = {0, 0, kEfbWidth, kEfbHeight};
  std::vector<u8> rowPx(size_t(kEfbHeight) * 4);
  EXPECT_TRUE(rec.UniformRows(all, rowPx.data()));
}

}  // namespace

// The state kept per recorded draw: consecutive draws of one state share an
// entry, a change adds one, and the oldest draws' states go with them when
// a long run trims its draws.
TEST(GxRecordStates, DrawsShareAStateUntilItChangesAndStayAlignedAfterTrimming) {
  plat::gx::RecordingBackend rec;
  rec.recordDraws = true;
  rec.recordStates = true;
  plat::gx::Vertex v[3] = {};
  const plat::gx::Draw d{GX_TRIANGLES, 3, v};
  plat::gx::FragmentState f{};
  f.numTevStages = 2;
  rec.DrawPrimitive(f, d);
  rec.DrawPrimitive(f, d);
  f.numTevStages = 3;
  rec.DrawPrimitive(f, d);
  ASSERT_EQ(rec.states.size(), 2u);
  EXPECT_EQ(rec.StateOf(0), rec.StateOf(1));
  EXPECT_EQ(rec.StateOf(0)->frag.numTevStages, 2);
  EXPECT_EQ(rec.StateOf(2)->frag.numTevStages, 3);
  EXPECT_EQ(rec.StateOf(3), nullptr);
  rec.recordStates = false;
  rec.DrawPrimitive(f, d);
  EXPECT_EQ(rec.StateOf(3), nullptr);  // not kept
  // A long run: the stage count tells each draw's block of a thousand.
  rec.ClearJournal();
  rec.recordStates = true;
  for (u32 i = 0; i < 100001; ++i) {
    f.numTevStages = u8(1 + (i / 1000) % 16);
    rec.DrawPrimitive(f, d);
  }
  ASSERT_EQ(rec.draws.size(), 50001u);
  for (size_t k : {size_t(0), size_t(999), size_t(25000), size_t(50000)}) {
    const u32 i = u32(k + 50000);
    ASSERT_NE(rec.StateOf(k), nullptr) << k;
    EXPECT_EQ(rec.StateOf(k)->frag.numTevStages, 1 + (i / 1000) % 16) << k;
  }
  EXPECT_LE(rec.states.size(), 52u);
}
