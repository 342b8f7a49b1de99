// The quantiser against a plain build of the published algorithm, the remap
// against a brute-force search, and the HSV sliders.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "tests/ui/customcar/ccfixture.h"
#include "ui/customcar/wuquant.h"

namespace {
// The published algorithm as printed: 3-D moment arrays, boxes, greedy cuts.
struct PlainWu {
  // 64 cells per channel plus a plane of zeros at index 0, so that a box starting at the edge can
  // subtract its lower side without a special case.
  static constexpr int N = 65;
  // Pixel count and channel sums per cell; m2 holds the sums of squares as float. M3d turns them
  // all into running totals.
  std::vector<long> wt, mr, mg, mb;
  std::vector<float> m2;
  PlainWu() : wt(N * N * N), mr(N * N * N), mg(N * N * N), mb(N * N * N), m2(N * N * N) {}
  static int I(int r, int g, int b) { return (r * N + g) * N + b; }
  struct Box {
    int r0, r1, g0, g1, b0, b1, vol;
  };
  // Alpha is ignored. A channel goes to cell (value >> 2) + 1, so 0x12 lands in cell 5 and index 0
  // stays empty.
  void Hist(const std::vector<u8>& argb) {
    for (size_t p = 0; p < argb.size(); p += 4) {
      const int r = argb[p + 1], g = argb[p + 2], b = argb[p + 3];
      const int i = I((r >> 2) + 1, (g >> 2) + 1, (b >> 2) + 1);
      wt[i]++, mr[i] += r, mg[i] += g, mb[i] += b;
      m2[i] += float(r * r + g * g + b * b);
    }
  }
  // Replaces each cell by the total of the cells with indices up to its own on the three axes. It
  // works in place, so it must run once, after Hist, and red must ascend because each plane builds
  // on the finished one before it.
  void M3d() {
    for (int r = 1; r < N; ++r) {
      long area[N] = {}, ar[N] = {}, ag[N] = {}, ab[N] = {};
      float a2[N] = {};
      for (int g = 1; g < N; ++g) {
        long line = 0, lr = 0, lg = 0, lb = 0;
        float l2 = 0;
        for (int b = 1; b < N; ++b) {
          const int i = I(r, g, b), j = I(r - 1, g, b);
          // The raw cell has to be added to the line sums before the assignments below overwrite
          // it.
          line += wt[i], lr += mr[i], lg += mg[i], lb += mb[i], l2 += m2[i];
          area[b] += line, ar[b] += lr, ag[b] += lg, ab[b] += lb, a2[b] += l2;
          wt[i] = wt[j] + area[b], mr[i] = mr[j] + ar[b], mg[i] = mg[j] + ag[b], mb[i] = mb[j] + ab[b];
          m2[i] = m2[j] + a2[b];
        }
      }
    }
  }
  // The sum over a box from eight corner totals, by inclusion and exclusion. The lower bounds are
  // exclusive and the upper ones inclusive.
  template <class T>
  static T Vol(const Box& c, const std::vector<T>& m) {
    return m[I(c.r1, c.g1, c.b1)] - m[I(c.r1, c.g1, c.b0)] - m[I(c.r1, c.g0, c.b1)] + m[I(c.r1, c.g0, c.b0)] -
           m[I(c.r0, c.g1, c.b1)] + m[I(c.r0, c.g1, c.b0)] + m[I(c.r0, c.g0, c.b1)] - m[I(c.r0, c.g0, c.b0)];
  }
  // The half of Vol's terms that stays fixed while a cut moves along dir. Bottom plus Top at p is
  // the sum of the box from its lower end up to p.
  static long Bottom(const Box& c, int dir, const std::vector<long>& m) {
    if (dir == 0) return -m[I(c.r0, c.g1, c.b1)] + m[I(c.r0, c.g1, c.b0)] + m[I(c.r0, c.g0, c.b1)] - m[I(c.r0, c.g0, c.b0)];
    if (dir == 1) return -m[I(c.r1, c.g0, c.b1)] + m[I(c.r1, c.g0, c.b0)] + m[I(c.r0, c.g0, c.b1)] - m[I(c.r0, c.g0, c.b0)];
    return -m[I(c.r1, c.g1, c.b0)] + m[I(c.r1, c.g0, c.b0)] + m[I(c.r0, c.g1, c.b0)] - m[I(c.r0, c.g0, c.b0)];
  }
  static long Top(const Box& c, int dir, int p, const std::vector<long>& m) {
    if (dir == 0) return m[I(p, c.g1, c.b1)] - m[I(p, c.g1, c.b0)] - m[I(p, c.g0, c.b1)] + m[I(p, c.g0, c.b0)];
    if (dir == 1) return m[I(c.r1, p, c.b1)] - m[I(c.r1, p, c.b0)] - m[I(c.r0, p, c.b1)] + m[I(c.r0, p, c.b0)];
    return m[I(c.r1, c.g1, p)] - m[I(c.r1, c.g0, p)] - m[I(c.r0, c.g1, p)] + m[I(c.r0, c.g0, p)];
  }
  // The sum of squared distances from the box's mean colour. The box must contain pixels, or this
  // divides by zero; Maximize skips cuts that would leave an empty half.
  float Var(const Box& c) const {
    const float dr = float(Vol(c, mr)), dg = float(Vol(c, mg)), db = float(Vol(c, mb));
    return Vol(c, m2) - (dr * dr + dg * dg + db * db) / float(Vol(c, wt));
  }
  // Looks for the cut with the largest squared sums over weight of its two halves. The total of
  // squares is fixed, so this is also the cut with the least remaining variance. The strict
  // comparison keeps the first of equal cuts, and *cut stays -1 if none scores above 0.
  float Maximize(const Box& c, int dir, int first, int last, int* cut, long wr, long wg, long wb, long ww) const {
    const long br = Bottom(c, dir, mr), bg = Bottom(c, dir, mg), bb = Bottom(c, dir, mb), bw = Bottom(c, dir, wt);
    float max = 0;
    *cut = -1;
    for (int i = first; i < last; ++i) {
      long hr = br + Top(c, dir, i, mr), hg = bg + Top(c, dir, i, mg), hb = bb + Top(c, dir, i, mb),
           hw = bw + Top(c, dir, i, wt);
      if (hw == 0) continue;
      float temp = (float(hr) * float(hr) + float(hg) * float(hg) + float(hb) * float(hb)) / float(hw);
      // The other half is the whole box minus the first, which saves a second set of corner
      // lookups.
      hr = wr - hr, hg = wg - hg, hb = wb - hb, hw = ww - hw;
      if (hw == 0) continue;
      temp += (float(hr) * float(hr) + float(hg) * float(hg) + float(hb) * float(hb)) / float(hw);
      if (temp > max) max = temp, *cut = i;
    }
    return max;
  }
  // On success a keeps the lower part and b receives the upper; on failure both are left as they
  // were.
  bool Cut(Box& a, Box& b) const {
    const long wr = Vol(a, mr), wg = Vol(a, mg), wb = Vol(a, mb), ww = Vol(a, wt);
    int cr, cg, cb;
    const float xr = Maximize(a, 0, a.r0 + 1, a.r1, &cr, wr, wg, wb, ww);
    const float xg = Maximize(a, 1, a.g0 + 1, a.g1, &cg, wr, wg, wb, ww);
    const float xb = Maximize(a, 2, a.b0 + 1, a.b1, &cb, wr, wg, wb, ww);
    int dir;
    if (xr >= xg && xr >= xb) {
      dir = 0;
      // Only red needs this test: if no direction scores, the three are equal at 0 and red is
      // chosen. Green or blue wins only with a score above 0, which means a cut was found.
      if (cr < 0) return false;
    } else {
      dir = xg >= xr && xg >= xb ? 1 : 2;
    }
    // b takes the upper ends before a's is pulled in to the cut.
    b.r1 = a.r1, b.g1 = a.g1, b.b1 = a.b1;
    if (dir == 0) b.r0 = a.r1 = cr, b.g0 = a.g0, b.b0 = a.b0;
    if (dir == 1) b.g0 = a.g1 = cg, b.r0 = a.r0, b.b0 = a.b0;
    if (dir == 2) b.b0 = a.b1 = cb, b.r0 = a.r0, b.g0 = a.g0;
    a.vol = (a.r1 - a.r0) * (a.g1 - a.g0) * (a.b1 - a.b0);
    b.vol = (b.r1 - b.r0) * (b.g1 - b.g0) * (b.b1 - b.b0);
    return true;
  }
  // Palette and inverse cells (6-bit) of K colours.
  void Run(int K, std::vector<u32>* pal, std::vector<u8>* cells, int* made) {
    M3d();
    std::vector<Box> cube(K);
    std::vector<float> vv(K);
    cube[0] = {0, 64, 0, 64, 0, 64, 0};
    int next = 0;
    *made = K;
    for (int i = 1; i < K; ++i) {
      // A box of one cell gets variance 0, as it cannot be divided further.
      if (Cut(cube[next], cube[i])) {
        vv[next] = cube[next].vol > 1 ? Var(cube[next]) : 0.f;
        vv[i] = cube[i].vol > 1 ? Var(cube[i]) : 0.f;
      } else {
        // The box cannot be cut, so its variance is cleared to keep it from being chosen again,
        // and i steps back to use the same slot for the next attempt.
        vv[next] = 0;
        i--;
      }
      next = 0;
      float temp = vv[0];
      for (int k = 1; k <= i; ++k)
        if (vv[k] > temp) temp = vv[k], next = k;
      // Nothing left is worth cutting, so fewer than K colours are made. With a single colour the
      // first cut fails, i is back at 0 and the count is 1.
      if (temp <= 0) {
        *made = i + 1;
        break;
      }
    }
    pal->assign(K, 0);
    cells->assign(64 * 64 * 64, 0);
    for (int k = 0; k < *made; ++k) {
      // Integer division truncates the mean. Entries without pixels stay 0, including the opaque
      // alpha.
      const long w = Vol(cube[k], wt);
      if (w) (*pal)[k] = 0xFF000000u | u32(Vol(cube[k], mr) / w) << 16 | u32(Vol(cube[k], mg) / w) << 8 | u32(Vol(cube[k], mb) / w);
      // The exclusive lower bound in cells counted from 1 becomes an inclusive one in this table
      // counted from 0, so the loop runs from r0 to r1 - 1.
      for (int r = cube[k].r0; r < cube[k].r1; ++r)
        for (int g = cube[k].g0; g < cube[k].g1; ++g)
          for (int b = cube[k].b0; b < cube[k].b1; ++b) (*cells)[(r << 12) + (g << 6) + b] = u8(k);
    }
  }
};

// Pixels scatter by 0 to 23 above a few random centres, wrapping at 256. The fixed seed makes each
// picture repeatable.
std::vector<u8> RandomImage(u32 seed, u32 n, u32 clusters) {
  std::mt19937 rng(seed);
  std::vector<u32> centres(clusters);
  for (u32& c : centres) c = rng();
  std::vector<u8> img(n * 4);
  for (u32 i = 0; i < n; ++i) {
    const u32 c = centres[rng() % clusters];
    // Random alpha, which must have no influence on the quantiser's result.
    img[4 * i] = u8(rng());
    for (u32 k = 0; k < 3; ++k) img[4 * i + 1 + k] = u8(((c >> (8 * k)) & 0xFF) + rng() % 24);
  }
  return img;
}

class WuQuant : public cctest::HeapTest {};
}  // namespace

TEST_F(WuQuant, OneColourMakesOneBox) {
  std::vector<u8> img(40 * 4);
  // The pixels' alpha of 3 differs from the 0x80 passed to WU_shutdown, which is the one the
  // palette must carry.
  for (size_t i = 0; i < img.size(); i += 4) img[i] = 3, img[i + 1] = 0x12, img[i + 2] = 0x34, img[i + 3] = 0x56;
  ASSERT_TRUE(WU_init());
  WU_setdata(img.data(), 8 * 4, 8, 5);
  WuInverseTable_t* inv = nullptr;
  s32 count = -1;
  u32* pal = WU_shutdown(216, &inv, &count, 0x80);
  ASSERT_TRUE(pal && inv);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(pal[0], 0x80123456u);
  for (s32 k = 1; k < 216; ++k) EXPECT_EQ(pal[k], 0u) << k;
  // 64 x 64 x 64 = 262144 cells plus 12 bytes ahead of them.
  EXPECT_EQ(inv->size, 262156u);
  EXPECT_EQ(inv->redBits + inv->greenBits + inv->blueBits, 18);
  // The cell is (4 << 12) + (13 << 6) + 21 = 17237.
  EXPECT_EQ(inv->table[(0x12 >> 2 << 12) + (0x34 >> 2 << 6) + (0x56 >> 2)], 0);
  MemFree(pal);
  MemFree(inv);
  // Without working data nothing is made.
  EXPECT_EQ(WU_shutdown(4, nullptr, &count, 255), nullptr);
  EXPECT_EQ(count, 0);
}

// Count, palette and inverse table must agree exactly, so PlainWu's float sums and its choice
// between equal cuts are part of the expected result; reordering them may change it.
TEST_F(WuQuant, MatchesThePlainPublishedAlgorithm) {
  struct Case {
    u32 seed, pixels, clusters;
    s32 K;
  } cases[] = {{1, 4096, 5, 16}, {2, 9000, 40, 216}, {3, 3000, 300, 256}, {4, 500, 3, 216}, {5, 128 * 32, 12, 256}};
  for (const Case& c : cases) {
    const std::vector<u8> img = RandomImage(c.seed, c.pixels, c.clusters);
    auto plain = std::make_unique<PlainWu>();
    plain->Hist(img);
    std::vector<u32> want;
    std::vector<u8> cells;
    int made = 0;
    plain->Run(c.K, &want, &cells, &made);
    ASSERT_TRUE(WU_init());
    // The picture is passed as one long row, since the histogram does not depend on where a pixel
    // lies.
    WU_setdata(img.data(), c.pixels * 4, c.pixels, 1);
    WuInverseTable_t* inv = nullptr;
    s32 count = 0;
    u32* pal = WU_shutdown(c.K, &inv, &count, 255);
    ASSERT_TRUE(pal && inv);
    EXPECT_EQ(count, made) << c.seed;
    // Compares the full K entries, so the unused ones must be zero too.
    EXPECT_EQ(std::vector<u32>(pal, pal + c.K), want) << c.seed;
    EXPECT_EQ(std::memcmp(inv->table, cells.data(), cells.size()), 0) << c.seed;
    MemFree(pal);
    MemFree(inv);
  }
}

TEST_F(WuQuant, RemapMatchesBruteForceNearestColour) {
  std::mt19937 rng(11);
  for (u32 round = 0; round < 4; ++round) {
    const u16 K = u16(1 + rng() % 40);
    std::vector<u32> pal(K);
    // The palette has random alpha as well, because the distance counts all four channels.
    for (u32& p : pal) p = rng();
    const s32 w = 37, h = 70;  // more than 64 rows: the music is kept going on the way
    std::vector<u8> src = RandomImage(round + 20, u32(w * h), 6);
    // Repeats of palette colours exercise the search's one-entry memory.
    for (s32 i = 0; i < w * h; i += 5) {
      const u32 c = pal[i % K];
      src[4 * i] = u8(c >> 24), src[4 * i + 1] = u8(c >> 16), src[4 * i + 2] = u8(c >> 8), src[4 * i + 3] = u8(c);
    }
    // Three bytes more than the width, to show that the remap steps by the stride and leaves the
    // rest of a row alone.
    const u32 stride = 40;
    std::vector<u8> dst(stride * h, 0xEE);
    CRAPI_remap(dst.data(), pal.data(), src.data(), K, stride, w, h, nullptr);
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* p = &src[4 * (y * w + x)];
        // Above the largest possible distance, 4 x 255 x 255 = 260100, so the first entry is
        // always accepted.
        u32 best = 1000000, want = 0;
        for (u32 k = 0; k < K; ++k) {
          u32 d = 0;
          for (u32 ch = 0; ch < 4; ++ch) {
            const s32 e = s32((pal[k] >> (24 - 8 * ch)) & 0xFF) - p[ch];
            d += u32(e * e);
          }
          // The strict comparison gives a tie to the lowest index, and the remap has to decide
          // likewise.
          if (d < best) best = d, want = k;
        }
        ASSERT_EQ(dst[y * stride + x], want) << round << ": " << x << "," << y;
      }
    EXPECT_EQ(dst[stride - 1], 0xEE);  // past the row's width untouched
  }
  EXPECT_EQ(CREMAP_findcolour(nullptr, 5, 0), 0u);
}

TEST_F(WuQuant, RemapThroughTheInverseTableReadsTheCellOfEachPixel) {
  auto* inv = static_cast<WuInverseTable_t*>(MemAllocMem(sizeof(WuInverseTable_t), 0, 0));
  inv->redBits = inv->greenBits = inv->blueBits = 6;
  // Each step raises the value by 1 or 2, so neighbouring cells differ and an index off by one is
  // noticed.
  for (u32 i = 0; i < 64 * 64 * 64; ++i) inv->table[i] = u8(i * 13 >> 3);
  const u8 src[8] = {0, 255, 128, 4, 9, 3, 250, 17};
  u8 dst[2];
  // The table already gives the palette index, so the call works with a null palette and a count
  // of 0.
  CRAPI_remap(dst, nullptr, src, 0, 2, 2, 1, inv);
  // The leading alpha is skipped; 255, 128 and 4 shifted right by 2 give 63, 32 and 1.
  EXPECT_EQ(dst[0], inv->table[(63 << 12) + (32 << 6) + 1]);
  EXPECT_EQ(dst[1], inv->table[(0 << 12) + (62 << 6) + 4]);
  MemFree(inv);
}

// Hue runs over 0 to 255 instead of degrees: green is at 85, blue at 170, and 255 is red again
// like 0. The two directions have separate rows because rounding keeps them from being exact
// inverses.
TEST(CustomCarColour, HsvAndRgbRows) {
  struct Row {
    u32 a, b, c;
    s32 want[3];
  };
  const Row toRgb[] = {
      {0, 0, 200, {200, 200, 200}}, {0, 255, 255, {255, 0, 0}}, {85, 255, 255, {0, 255, 0}},
      {128, 255, 255, {0, 252, 255}}, {200, 128, 100, {85, 49, 100}}, {255, 255, 255, {255, 0, 0}},
  };
  for (const Row& r : toRgb) {
    s32 out[3];
    CustomCarColHSVtoRGB(r.a, r.b, r.c, out);
    EXPECT_EQ(std::vector<s32>(out, out + 3), std::vector<s32>(r.want, r.want + 3)) << r.a << " " << r.b << " " << r.c;
  }
  const Row toHsv[] = {
      {0, 0, 0, {0, 0, 0}},         {255, 0, 0, {0, 255, 255}},   {0, 255, 0, {85, 255, 255}},
      {0, 0, 255, {170, 255, 255}}, {255, 0, 255, {213, 255, 255}}, {100, 100, 100, {0, 0, 100}},
      {200, 100, 50, {14, 191, 200}},
  };
  // For 200, 100, 50 the saturation is 150 x 255 / 200 = 191 and the hue is 20 degrees, 20 x 255 /
  // 360 = 14. Black and grey have no hue and must give 0.
  for (const Row& r : toHsv) {
    s32 out[3];
    CustomCarColRGBtoHSV(r.a, r.b, r.c, out);
    EXPECT_EQ(std::vector<s32>(out, out + 3), std::vector<s32>(r.want, r.want + 3)) << r.a << " " << r.b << " " << r.c;
  }
}
