// Golden table: each scene drawn by the reference rasterizer and the GL back
// end, compared with the thresholds; hand-computed probes check the reference.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/gx_gl/car_programmes.h"
#include "platform/gx_gl/golden_fixture.h"
#include "texfile/texfile.h"

namespace gxgold {
namespace {

using namespace plat::gx;

// Distinct colours in a picture: a programme that draws one flat colour
// would compare equal without showing anything.
size_t Distinct(const Pixels& p) {
  std::vector<u32> v;
  for (size_t i = 0; i < p.size(); i += 4) v.push_back(u32(p[i]) | u32(p[i + 1]) << 8 | u32(p[i + 2]) << 16 | u32(p[i + 3]) << 24);
  std::sort(v.begin(), v.end());
  return size_t(std::unique(v.begin(), v.end()) - v.begin());
}

class GoldenTest : public SceneTest {
 protected:
  GXTexObj Ramp(GXTexWrapMode wrap = GX_CLAMP, bool nearest = true) {
    GXTexObj o = MakeTex(
        8, 8,
        [](u32 x, u32 y, u8* p) {
          p[0] = u8(x * 32 + 10), p[1] = u8(y * 30 + 5), p[2] = u8(255 - x * 20), p[3] = u8(y * 36);
        },
        false, wrap);
    if (nearest) GXInitTexObjFilter(&o, GX_NEAR, GX_NEAR);
    return o;
  }
  // Gradient vertex colours over the whole rectangle.
  void ColourQuad(f32 s1 = 1, f32 t1 = 1) {
    const Corner q[4] = {{{250, 10, 90, 255}, 0, 0},
                         {{30, 200, 60, 180}, s1, 0},
                         {{120, 120, 250, 40}, s1, t1},
                         {{200, 60, 10, 0}, 0, t1}};
    Quad(0.3f, 0.3f, 31.7f, 31.7f, 0.5f, q);
  }
};

TEST_F(GoldenTest, SingleStageModesAtEveryScaleAndBias) {
  GXTexObj tex = Ramp();
  for (u32 mode = GX_MODULATE; mode <= GX_PASSCLR; ++mode)
    for (u32 scale = 0; scale < 4; ++scale)
      for (u32 bias = 0; bias < 3; ++bias) {
        Golden("mode" + std::to_string(mode) + "_s" + std::to_string(scale) + "_b" + std::to_string(bias), [&] {
          GXLoadTexObj(&tex, GX_TEXMAP0);
          GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
          GXSetTevOp(GX_TEVSTAGE0, GXTevMode(mode));
          GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GXTevBias(bias), GXTevScale(scale), GX_TRUE, GX_TEVPREV);
          GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GXTevBias(bias), GXTevScale(scale), GX_TRUE, GX_TEVPREV);
          ColourQuad();
        });
      }
}

TEST_F(GoldenTest, ModulateProbeIsExactInTheReference) {
  // Texel 200 times rasterised 100: (200 x 100 + 128) >> 8 = 78; x2 = 156;
  // with +0.5 bias (78 + 128) x 2 clamps to 255; /2 = 39.
  GXTexObj tex = MakeTex(4, 4, [](u32, u32, u8* p) { p[0] = 200, p[1] = 255, p[2] = 0, p[3] = 255; });
  struct Case {
    GXTevScale scale;
    GXTevBias bias;
    u8 red, green;
  } cases[] = {{GX_CS_SCALE_1, GX_TB_ZERO, 78, 100},
               {GX_CS_SCALE_2, GX_TB_ZERO, 156, 200},
               {GX_CS_SCALE_2, GX_TB_ADDHALF, 255, 255},
               {GX_CS_DIVIDE_2, GX_TB_ZERO, 39, 50},
               {GX_CS_SCALE_4, GX_TB_SUBHALF, 0, 0}};
  for (const Case& c : cases) {
    Pixels p = Golden("modulate_probe", [&] {
      GXLoadTexObj(&tex, GX_TEXMAP0);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
      GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
      GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, c.bias, c.scale, GX_TRUE, GX_TEVPREV);
      FlatQuad(0, 0, 32, 32, 0.5f, {100, 100, 100, 255});
    });
    EXPECT_EQ(At(p, 10, 10)[0], c.red) << int(c.scale) << " " << int(c.bias);
    EXPECT_EQ(At(p, 10, 10)[1], c.green);
    if (c.bias == GX_TB_ZERO) {
      EXPECT_EQ(At(p, 10, 10)[2], 0);
    }
  }
}

TEST_F(GoldenTest, SubtractAndTheUnclampedStage) {
  // Stage 0 leaves -100 in C1 (unclamped); stage 1 adds 150: 50. A clamped
  // first stage would give 150.
  for (int clampFirst = 0; clampFirst < 2; ++clampFirst) {
    Pixels p = Golden("unclamped" + std::to_string(clampFirst), [&] {
      GXSetNumTevStages(2);
      GXSetTevColorS10(GX_TEVREG0, {-100, -100, -100, 255});
      GXSetTevKColor(GX_KCOLOR0, {150, 150, 150, 255});
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
      GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, clampFirst ? GX_TRUE : GX_FALSE,
                      GX_TEVREG1);
      GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
      GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K0);
      GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
      // d + lerp: C1 enters through a = 1 x C1's low byte would wrap, so it is d.
      GXSetTevColorIn(GX_TEVSTAGE1, GX_CC_ZERO, GX_CC_KONST, GX_CC_ONE, GX_CC_C1);
      GXSetTevColorOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXSetTevAlphaIn(GX_TEVSTAGE1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
      GXSetTevAlphaOp(GX_TEVSTAGE1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      FlatQuad(0, 0, 32, 32, 0.5f, {0, 0, 0, 255});
    });
    EXPECT_EQ(At(p, 5, 5)[0], clampFirst ? 150 : 50);
  }
  GXTexObj tex = Ramp();
  Golden("subtract", [&] {
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_HALF, GX_CC_RASC);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_RASA);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    ColourQuad();
  });
}

TEST_F(GoldenTest, EachComparisonAtItsBoundary) {
  // The ramp texture's red runs 10, 42, 74, 106, 138 ... across; the konst
  // colour sits on a column's value, so each comparison flips exactly there.
  GXTexObj tex = Ramp();
  const u32 ops[] = {GX_TEV_COMP_R8_GT,    GX_TEV_COMP_R8_EQ,   GX_TEV_COMP_GR16_GT, GX_TEV_COMP_GR16_EQ,
                     GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_RGB8_EQ};
  for (u32 op : ops) {
    Pixels p = Golden("compare" + std::to_string(op), [&] {
      GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);  // alpha kept for the probes
      GXLoadTexObj(&tex, GX_TEXMAP0);
      GXSetTevKColor(GX_KCOLOR0, {106, 65, 195, 144});
      GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
      GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
      GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_TEXC, GX_CC_KONST, GX_CC_ONE, GX_CC_ZERO);
      GXSetTevColorOp(GX_TEVSTAGE0, GXTevOp(op), GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_TEXA, GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO);
      GXSetTevAlphaOp(GX_TEVSTAGE0, GXTevOp(op), GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      FlatQuad(0, 0, 32, 32, 0.5f, {0, 0, 0, 200});
    });
    // Texel columns are 4 pixels wide; column 3 holds red 106, row 2 green 65.
    const u8* eq = At(p, 13, 9);   // red 106, green 65, blue 195
    const u8* gt = At(p, 17, 9);   // red 138
    const u8* lt = At(p, 9, 9);    // red 74
    switch (op) {
      case GX_TEV_COMP_R8_GT: EXPECT_EQ(eq[0], 0); EXPECT_EQ(gt[0], 255); EXPECT_EQ(lt[0], 0); break;
      case GX_TEV_COMP_R8_EQ: EXPECT_EQ(eq[0], 255); EXPECT_EQ(gt[0], 0); break;
      case GX_TEV_COMP_GR16_EQ: EXPECT_EQ(eq[1], 255); EXPECT_EQ(At(p, 13, 13)[1], 0); break;
      case GX_TEV_COMP_GR16_GT: EXPECT_EQ(eq[1], 0); EXPECT_EQ(At(p, 13, 13)[1], 255); break;
      case GX_TEV_COMP_BGR24_EQ: EXPECT_EQ(eq[2], 255); break;
      case GX_TEV_COMP_RGB8_EQ:
        EXPECT_EQ(eq[0], 255);
        EXPECT_EQ(eq[1], 255);
        EXPECT_EQ(eq[2], 255);
        // Alpha: texel alpha 144 (row 4) equals konst alpha 144: adds ras alpha.
        EXPECT_EQ(At(p, 1, 17)[3], 200);
        EXPECT_EQ(At(p, 1, 13)[3], 0);
        break;
      case GX_TEV_COMP_RGB8_GT:
        EXPECT_EQ(gt[0], 255);
        EXPECT_EQ(eq[0], 0);
        break;
      default: break;
    }
  }
}

TEST_F(GoldenTest, KonstSelections) {
  const u32 cs[] = {0, 1, 2, 3, 4, 5, 6, 7, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x15, 0x1A, 0x1F};
  const u32 as[] = {0, 1, 2, 3, 4, 5, 6, 7, 0x10, 0x15, 0x1A, 0x1F};
  for (size_t i = 0; i < std::size(cs); ++i) {
    Pixels p = Golden("konst" + std::to_string(i), [&] {
      GXSetTevKColor(GX_KCOLOR0, {11, 22, 33, 44});
      GXSetTevKColor(GX_KCOLOR1, {55, 66, 77, 88});
      GXSetTevKColor(GX_KCOLOR2, {99, 110, 121, 132});
      GXSetTevKColor(GX_KCOLOR3, {143, 154, 165, 176});
      GXSetTevKColorSel(GX_TEVSTAGE0, GXTevKColorSel(cs[i]));
      GXSetTevKAlphaSel(GX_TEVSTAGE0, GXTevKAlphaSel(as[i % std::size(as)]));
      GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
      GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
      FlatQuad(0, 0, 32, 32, 0.5f, {0, 0, 0, 0});
    });
    static const u8 kFrac[8] = {255, 224, 192, 160, 128, 96, 64, 32};
    if (cs[i] < 8) {
      EXPECT_EQ(At(p, 3, 3)[0], kFrac[cs[i]]);
    } else if (cs[i] == 0x0E) {
      EXPECT_EQ(At(p, 3, 3)[1], 110);
    } else if (cs[i] == 0x15) {
      EXPECT_EQ(At(p, 3, 3)[2], 66);  // K1 green everywhere
    }
  }
}

// The split-palette pair of the track shaders: one C8 texture read through
// two palettes (maps 0 and 4), swap table 1 giving (red, alpha, alpha, alpha).
void SplitPair(u32 stage, GXTexCoordID coord, u32 map, GXTevRegID dst) {
  GXTevStageID s = GXTevStageID(stage), s1 = GXTevStageID(stage + 1);
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
  GXSetTevColor(GX_TEVREG0, {255, 255, 0, 0});
  GXSetTevColor(GX_TEVREG1, {0, 0, 255, 255});
  GXSetTevOrder(s, coord, map, GX_COLOR_NULL);
  GXSetTevSwapMode(s, GX_TEV_SWAP0, GX_TEV_SWAP1);
  GXSetTevColorIn(s, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
  GXSetTevColorOp(s, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, dst);
  GXSetTevOrder(s1, coord, map + 4, GX_COLOR_NULL);
  GXSetTevSwapMode(s1, GX_TEV_SWAP0, GX_TEV_SWAP0);
  GXSetTevColorIn(s1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C1, dst == GX_TEVREG2 ? GX_CC_C2 : GX_CC_CPREV);
  GXSetTevColorOp(s1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, dst);
  GXSetTevAlphaIn(s1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  GXSetTevAlphaOp(s1, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, dst);
}

TEST_F(GoldenTest, SplitPalettePairAndSwapTables) {
  GXTexObj a = MakeC8(16, 16, [](u32 x, u32 y) { return u8((x * 16 + y * 3) & 255); }, 0);
  GXTexObj b = a;
  GXInitTexObjTlut(&b, 1);
  Pixels p = Golden("split_palette", [&] {
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    LoadIa8Palette(0, [](u32 i, u8* ia) { ia[0] = u8(i), ia[1] = u8(255 - i); });       // red, green
    LoadIa8Palette(1, [](u32 i, u8* ia) { ia[0] = u8(i / 2 + 30), ia[1] = u8(i | 1); });  // blue, alpha
    GXLoadTexObj(&a, GX_TEXMAP0);
    GXLoadTexObj(&b, GX_TEXMAP4);
    GXSetNumTevStages(3);
    SplitPair(0, GX_TEXCOORD0, 0, GX_TEVPREV);
    // A closing stage through a swapped rasterised colour (table 3: b, b, r, g).
    GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN);
    GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevSwapMode(GX_TEVSTAGE2, GX_TEV_SWAP3, GX_TEV_SWAP0);
    GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    FlatQuad(0, 0, 32, 32, 0.5f, {128, 0, 255, 255});
  });
  // Pixel (2, 2): texel (1, 1), index 19: red 19, green 236, blue 39, alpha 19.
  // Stage 2 multiplies by ras swapped (b, b, r) = (255, 255, 128) and doubles.
  const u8* px = At(p, 2, 2);
  EXPECT_EQ(px[0], 38);
  EXPECT_EQ(px[1], 255);
  EXPECT_EQ(px[2], (((39 * 128 + 128) >> 8) * 2));
  EXPECT_EQ(px[3], 19);
}

TEST_F(GoldenTest, TenStageCarBodyWithTheIndirectWarp) {
  auto alloc = [this](size_t n) { return Alloc(n); };
  auto scene = [&] {
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    LoadCarMaps(alloc);
    CarDecalProgramme();
    ColourQuad(1.3f, 1.1f);
  };
  Pixels warped = Golden("car_decal", scene);
  // Without the warp the curve shadow lands elsewhere: the warp is drawn.
  Pixels flat = Draw(ref_.get(), [&] {
    scene();
    GXSetTevDirect(GX_TEVSTAGE7);
    ColourQuad(1.3f, 1.1f);
  });
  EXPECT_NE(warped, flat);
  EXPECT_GT(Distinct(warped), 100u);
}

TEST_F(GoldenTest, FifteenStageRemapProgramme) {
  auto scene = [&] {
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    for (u32 i = 0; i < 4; ++i) {
      LoadIa8Palette(i, [i](u32 k, u8* ia) { ia[0] = u8(k * (i + 1)), ia[1] = u8(255 - k); });
      LoadIa8Palette(i + 4, [i](u32 k, u8* ia) { ia[0] = u8(k / 2 + 20 * i), ia[1] = u8((k * 3 + 60 * i) | 1); });
      GXTexObj a = MakeC8(16, 16, [i](u32 x, u32 y) { return u8((x * 16 + y * (3 + i) + i * 40) & 255); }, i);
      GXTexObj b = a;
      GXInitTexObjTlut(&b, i + 4);
      GXLoadTexObj(&a, GXTexMapID(i));
      GXLoadTexObj(&b, GXTexMapID(i + 4));
    }
    // The remap ramp on map 7: red 85 x, green 85 y.
    GXTexObj remap = MakeTex(4, 4, [](u32 x, u32 y, u8* p) { p[0] = u8(85 * x), p[1] = u8(85 * y), p[2] = 0, p[3] = 0; });
    GXLoadTexObj(&remap, GX_TEXMAP7);
    RemapProgramme(4);
    ColourQuad(1.2f, 0.9f);
  };
  EXPECT_GT(Distinct(Golden("remap15", scene)), 100u);
  EXPECT_EQ(GXGetStats().ignoredIds, 0u);
}

TEST_F(GoldenTest, AlphaTestGreaterZeroAndGreaterZero) {
  GXTexObj tex = Ramp();
  Pixels p = Golden("alpha_gt0_and_gt0", [&] {
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_GREATER, 0);
    FlatQuad(0, 0, 32, 32, 0.5f, {255, 255, 255, 255});
  });
  // Texel row 0 has alpha 0: the clear colour stays.
  EXPECT_EQ(At(p, 5, 1)[0], 20);
  EXPECT_EQ(At(p, 5, 5)[0], 42);
}

TEST_F(GoldenTest, AlphaTestOrKeepsBothEnds) {
  // Texel rows hold alpha 0, 36, 72 ... 252: LESS 40 OR GREATER 200 keeps
  // the first two rows and the last two.
  GXTexObj tex = Ramp();
  Pixels p = Golden("alpha_lt40_or_gt200", [&] {
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetAlphaCompare(GX_LESS, 40, GX_AOP_OR, GX_GREATER, 200);
    FlatQuad(0, 0, 32, 32, 0.5f, {255, 255, 255, 255});
  });
  for (u32 row = 0; row < 8; ++row)
    EXPECT_EQ(At(p, 5, row * 4 + 1)[0], row < 2 || row > 5 ? 42 : 20) << row;
}

TEST_F(GoldenTest, SixteenStagesAllRun) {
  // The rasterised colour, then fifteen stages each taking 8 off: red 200
  // ends at 80 only when the sixteenth stage runs; blue bottoms out at 0.
  Pixels p = Golden("sixteen_stages", [&] {
    GXSetNumTevStages(16);
    GXSetTevKColor(GX_KCOLOR0, {8, 8, 8, 8});
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    for (u32 i = 1; i < 16; ++i) {
      const GXTevStageID st = GXTevStageID(i);
      GXSetTevOrder(st, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
      GXSetTevKColorSel(st, GX_TEV_KCSEL_K0);
      GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_KONST, GX_CC_ONE, GX_CC_CPREV);
      GXSetTevColorOp(st, GX_TEV_SUB, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
      GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
      GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
    }
    FlatQuad(0, 0, 32, 32, 0.5f, {200, 150, 100, 255});
  });
  EXPECT_EQ(At(p, 7, 7)[0], 80);
  EXPECT_EQ(At(p, 7, 7)[1], 30);
  EXPECT_EQ(At(p, 7, 7)[2], 0);
}

TEST_F(GoldenTest, IndirectStageWithoutAMapReadsZero) {
  // 8-bit offsets with the bias: a map-less indirect stage reads 0, so -128
  // (through 0.5, -64 texels) pins the warped ramp at its first texel; a map
  // with nothing loaded reads white, +127 pinning it at the last.
  GXTexObj tex = Ramp();
  for (u32 map : {u32(GX_TEXMAP_NULL), u32(GX_TEXMAP6)}) {
    Pixels p = Golden("indirect_map" + std::to_string(map), [&] {
      GXLoadTexObj(&tex, GX_TEXMAP0);
      GXSetNumIndStages(1);
      GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GXTexMapID(map));
      GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
      const f32 m[2][3] = {{0.5f, 0, 0}, {0, 0.5f, 0}};
      GXSetIndTexMtx(GX_ITM_0, m, 0);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
      GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_ST, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                       GX_FALSE, GX_ITBA_OFF);
      GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
      FlatQuad(0, 0, 32, 32, 0.5f, {255, 255, 255, 255});
    });
    EXPECT_EQ(At(p, 16, 16)[0], map == GX_TEXMAP_NULL ? 10 : 234) << map;
  }
}

TEST_F(GoldenTest, ProjectiveCoordinates) {
  // A 3x4 coordinate from the position whose q grows across the quad: the
  // texture compresses towards the right, divided per pixel.
  GXTexObj tex = Ramp(GX_REPEAT, false);
  Golden("projective_coordinate", [&] {
    f32 m[3][4] = {{1.0f / 16, 0, 0, 0}, {0, 1.0f / 16, 0, 0}, {1.0f / 16, 0, 0, 0.5f}};
    GXLoadTexMtxImm(m, GX_TEXMTX0, GX_MTX3x4);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    ColourQuad();
  });
}

TEST(GoldenThresholds, CountsAndMeanAsTheTableSays) {
  const size_t n = 32 * 32;
  auto off = [n](size_t pixels, int by, int channels = 1) {
    Pixels a(n * 4, 100), b(n * 4, 100);
    for (size_t i = 0; i < pixels; ++i)
      for (int k = 0; k < channels; ++k) b[i * 4 + k] = u8(100 + by);
    return WithinThresholds(Compare(a, b));
  };
  struct Case {
    size_t pixels;
    int by, channels;
    bool pass;
  } cases[] = {
      {0, 0, 1, true},      {5, 3, 1, true},    // 0.49 % off by more than 2
      {6, 3, 1, false},     {2, 17, 1, true},   // 0.59 %; 0.2 % off by more than 16
      {3, 17, 1, false},    {200, 2, 4, true},  // 0.29 %; mean 0.39
      {260, 2, 4, false},                       // mean 0.51
  };
  for (const Case& c : cases) EXPECT_EQ(off(c.pixels, c.by, c.channels), c.pass) << c.pixels << " x " << c.by;
}

#if VELTRA_HAVE_PNG
TEST(GoldenThresholds, AFailureWritesTheThreePictures) {
  const std::string dir = (std::filesystem::path(::testing::TempDir()) / "veltra_golden_probe").string();
  std::filesystem::remove_all(dir);
  setenv("VELTRA_GOLDEN_OUT", dir.c_str(), 1);
  Pixels ref(4 * 4 * 4, 0), gl(4 * 4 * 4, 0);
  gl[0] = 10;  // pixel 0 red off by 10: drawn x16 in the difference
  EXPECT_EQ(WriteFailurePngs("probe", ref, gl, 4, 4), dir);
  unsetenv("VELTRA_GOLDEN_OUT");
  for (const char* kind : {"ref", "gl", "diff"}) {
    texfile::Image img;
    std::string error;
    ASSERT_TRUE(texfile::ReadPng(dir + "/probe_" + kind + ".png", &img, &error)) << kind << ": " << error;
    EXPECT_EQ(img.Width, 4u);
    EXPECT_EQ(img.Height, 4u);
    if (std::string(kind) == "diff") {
      EXPECT_EQ(img.Rgba[0], 160);
      EXPECT_EQ(img.Rgba[4], 0);
    }
  }
}
#endif

TEST_F(GoldenTest, ZLessOrEqualWithoutUpdate) {
  u32 zRef[3] = {}, zGl[3] = {};
  auto scene = [&](u32* z) {
    return [&, z] {
      GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
      FlatQuad(0, 0, 20, 32, 0.25f, {200, 0, 0, 255});
      GXSetZMode(GX_TRUE, GX_LEQUAL, GX_FALSE);
      FlatQuad(10, 0, 32, 32, 0.5f, {0, 200, 0, 255});   // behind the first where they overlap
      FlatQuad(0, 16, 32, 32, 0.125f, {0, 0, 200, 255});  // in front, but leaves depth alone
      GXPeekZ(5, 5, &z[0]);
      GXPeekZ(25, 5, &z[1]);
      GXPeekZ(5, 20, &z[2]);
    };
  };
  Pixels p = Draw(ref_.get(), scene(zRef));
  EXPECT_EQ(At(p, 15, 5)[0], 200);  // the green quad fails behind the red one
  EXPECT_EQ(At(p, 25, 5)[1], 200);
  EXPECT_EQ(At(p, 5, 20)[2], 200);
  EXPECT_NEAR(double(zRef[0]), 0.25 * 0xFFFFFF, 1.0);
  EXPECT_EQ(zRef[1], 0xFFFFFFu);
  EXPECT_NEAR(double(zRef[2]), 0.25 * 0xFFFFFF, 1.0);
  Golden("z_lequal_no_update", scene(zGl));
  if (gl_) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(double(zGl[i]), double(zRef[i]), 1.0) << i;
  }
}

TEST_F(GoldenTest, DepthBeforeTexturingWithAnAlphaTestActsAfter) {
  // Fragments the alpha test drops leave depth alone even when the compare
  // is set before texturing, so the quad behind shows through them.
  GXTexObj tex = Ramp();
  Pixels p = Golden("zloc_alpha", [&] {
    GXSetZCompLoc(GX_TRUE);
    GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    GXSetAlphaCompare(GX_GREATER, 40, GX_AOP_AND, GX_ALWAYS, 0);
    FlatQuad(0, 0, 32, 32, 0.25f, {255, 255, 255, 255});
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    FlatQuad(0, 0, 32, 32, 0.5f, {0, 250, 0, 255});
  });
  EXPECT_EQ(At(p, 5, 2)[1], 250);  // texel alpha 0 and 36: dropped, the green quad shows
  EXPECT_EQ(At(p, 5, 10)[0], 42);  // alpha 72: drawn in front
}

TEST_F(GoldenTest, SharedEdgesThroughPixelCentresDrawOnce) {
  // Added up, a pixel drawn twice or never shows: every pixel of the covered
  // area holds one quad's colour, on the diagonal and on the seam at x 8.5.
  Pixels p = Golden("top_left", [&] {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_LO_NOOP);
    FlatQuad(0.5f, 0.5f, 8.5f, 16.5f, 0.5f, {100, 100, 100, 255});
    FlatQuad(8.5f, 0.5f, 16.5f, 16.5f, 0.5f, {100, 100, 100, 255});
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
    const f32 v[6][2] = {{16.5f, 16.5f}, {32.5f, 16.5f}, {32.5f, 32.5f}, {16.5f, 16.5f}, {32.5f, 32.5f}, {16.5f, 32.5f}};
    for (const auto& q : v) GXPosition3f32(q[0], q[1], -0.5f), GXColor4u8(100, 100, 100, 255), GXTexCoord2f32(0, 0);
    GXEnd();
  }, {0, 0, 0, 0});
  for (u32 y = 0; y < kH; ++y)
    for (u32 x = 0; x < kW; ++x) {
      const bool covered = (x < 16 && y < 16) || (x >= 16 && y >= 16);
      EXPECT_EQ(At(p, x, y)[0], covered ? 100 : 0) << x << " " << y;
    }
}

TEST_F(GoldenTest, AVertexFarOffScreenStillDraws) {
  // One corner some 3e10 pixels to the right: the triangle covers the whole
  // rectangle, though its box does not fit in an integer.
  Pixels p = Golden("far_vertex", [&] {
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(-1, -1, -0.5f), GXColor4u8(200, 100, 50, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(3e10f, -1, -0.5f), GXColor4u8(200, 100, 50, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(-1, 40, -0.5f), GXColor4u8(200, 100, 50, 255), GXTexCoord2f32(0, 0);
    GXEnd();
  });
  EXPECT_EQ(At(p, 0, 0)[0], 200);
  EXPECT_EQ(At(p, 31, 31)[0], 200);
}

TEST_F(GoldenTest, EachBlendModeOfTheRenderer) {
  struct Mode {
    GXBlendMode type;
    GXBlendFactor src, dst;
  } modes[] = {{GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA}, {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
               {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCCLR},        {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCALPHA},
               {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE},            {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE}};
  for (size_t i = 0; i < std::size(modes); ++i) {
    Pixels p = Golden("blend" + std::to_string(i + 1), [&] {
      const Corner bg[4] = {{{10, 200, 90, 255}, 0, 0}, {{240, 30, 60, 255}, 1, 0},
                            {{90, 90, 250, 255}, 1, 1}, {{160, 160, 0, 255}, 0, 1}};
      Quad(0, 0, 32, 32, 0.5f, bg);
      GXSetBlendMode(modes[i].type, modes[i].src, modes[i].dst, GX_LO_NOOP);
      ColourQuad();
    });
    if (i == 4) {  // add: background (from the corner colours) plus the quad, clamped
      EXPECT_EQ(At(p, 0, 0)[0], 255);
    }
  }
}

// Repeated blends without a clear (as a fade-in draws): 64 passes of every
// blend mode over a grid of flat colours and alphas must come out the same
// on both back ends, pixel for pixel, since each pass rounds the last.
TEST_F(GoldenTest, RepeatedBlendsOfEachModeAgreeExactly) {
  struct Mode {
    GXBlendMode type;
    GXBlendFactor src, dst;
    GXPixelFmt fmt;
  } modes[] = {{GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_PF_RGB8_Z24},
               {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_PF_RGBA6_Z24},
               {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCCLR, GX_PF_RGB8_Z24},
               {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCALPHA, GX_PF_RGB8_Z24},
               {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE, GX_PF_RGB8_Z24},
               {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_PF_RGB8_Z24},
               {GX_BM_BLEND, GX_BL_SRCCLR, GX_BL_INVSRCCLR, GX_PF_RGB8_Z24},
               {GX_BM_BLEND, GX_BL_INVSRCCLR, GX_BL_INVSRCALPHA, GX_PF_RGB8_Z24},
               {GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_PF_RGBA6_Z24},
               {GX_BM_BLEND, GX_BL_INVDSTALPHA, GX_BL_DSTALPHA, GX_PF_RGB8_Z24},
               {GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE, GX_PF_RGB8_Z24},
               {GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_PF_RGB8_Z24},
               {GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_PF_RGB8_Z24}};
  // A 4x4 grid of 8-pixel cells: a background of its own per cell, then a
  // source colour and alpha per cell.
  auto cell = [](u32 i, u32 salt) {
    const u32 h = (i + 1) * 2654435761u ^ salt;
    return GXColor{u8(h >> 3), u8(h >> 11), u8(h >> 19), u8(i * 16 + (h >> 28))};
  };
  for (size_t m = 0; m < std::size(modes); ++m) {
    const Mode& mode = modes[m];
    auto scene = [&] {
      GXSetPixelFmt(mode.fmt, GX_ZC_LINEAR);
      for (u32 i = 0; i < 16; ++i)
        FlatQuad(f32(i % 4 * 8), f32(i / 4 * 8), f32(i % 4 * 8 + 8), f32(i / 4 * 8 + 8), 0.5f, cell(i, 0x5A5A5A5A));
      GXSetBlendMode(mode.type, mode.src, mode.dst, GX_LO_XOR);
      for (int pass = 0; pass < 64; ++pass)
        for (u32 i = 0; i < 16; ++i) {
          GXColor c = cell(i, 0x12345678);
          if (mode.type == GX_BM_BLEND && mode.dst == GX_BL_ONE) c.r /= 16, c.g /= 16, c.b /= 16;  // adds stay short of 255
          if (mode.type == GX_BM_SUBTRACT) c.r /= 32, c.g /= 32, c.b /= 32;
          FlatQuad(f32(i % 4 * 8), f32(i / 4 * 8), f32(i % 4 * 8 + 8), f32(i / 4 * 8 + 8), 0.5f, c);
        }
    };
    const Pixels ref = Draw(ref_.get(), scene);
    if (!gl_) {
      std::string why;
      SharedGl(&why);
      ReportNoGl(why);
      continue;
    }
    const Pixels gl = Draw(gl_, scene);
    const std::string name = "repeated_blend" + std::to_string(m + 1);
    ExpectAlike(name, ref, gl, kW, kH);
    EXPECT_EQ(Compare(ref, gl).worst, 0) << name;
    // Where programs read the buffer in place, the copies a driver without
    // that falls back on blend the same.
    if (gl_->ReadsBufferInPlace()) {
      gl_->SetReadBufferInPlace(false);
      const Pixels copied = Draw(gl_, scene);
      gl_->SetReadBufferInPlace(true);
      EXPECT_EQ(Compare(ref, copied).worst, 0) << name << " through buffer copies";
    }
    plat::gx::SetBackend(nullptr);
  }
}

// The blend rounds as the texture environment's lerp: factors widened to
// 0..256, the sum rounded once. Fading white to black by alpha 8 lands on 36
// after 64 passes (rounding each pass to the nearest 255th would give 35).
TEST_F(GoldenTest, BlendRoundsAsTheLerp) {
  struct Case {
    GXBlendFactor src, dst;
    GXColor under, over;
    int passes;
    u8 red;
  } cases[] = {
      {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, {255, 0, 0, 255}, {0, 0, 0, 8}, 64, 36},
      {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, {0, 0, 0, 255}, {255, 0, 0, 8}, 64, 220},
      {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, {0, 0, 0, 255}, {255, 0, 0, 128}, 1, 128},  // 255 x 129 / 256
      {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, {20, 0, 0, 255}, {200, 0, 0, 100}, 64, 199},
      {GX_BL_ONE, GX_BL_ONE, {100, 0, 0, 255}, {100, 0, 0, 255}, 1, 200},
      {GX_BL_ONE, GX_BL_ZERO, {100, 0, 0, 255}, {77, 0, 0, 0}, 1, 77},
  };
  for (const Case& c : cases) {
    const Pixels p = Draw(ref_.get(), [&] {
      GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
      FlatQuad(0, 0, 32, 32, 0.5f, c.under);
      GXSetBlendMode(GX_BM_BLEND, c.src, c.dst, GX_LO_NOOP);
      for (int i = 0; i < c.passes; ++i) FlatQuad(0, 0, 32, 32, 0.5f, c.over);
    });
    EXPECT_EQ(At(p, 7, 9)[0], c.red) << int(c.over.r) << " alpha " << int(c.over.a) << " x" << c.passes;
  }
}

TEST_F(GoldenTest, DestinationAlphaReadsOneWithoutAnAlphaBuffer) {
  // The clear leaves alpha 0; RGB8_Z24 has no alpha, so a destination-alpha
  // factor reads 1.0 and the source comes through whole.
  for (u32 fmt : {u32(GX_PF_RGB8_Z24), u32(GX_PF_RGBA6_Z24)}) {
    Pixels p = Golden("dst_alpha" + std::to_string(fmt), [&] {
      GXSetPixelFmt(GXPixelFmt(fmt), GX_ZC_LINEAR);
      GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_ZERO, GX_LO_NOOP);
      FlatQuad(0, 0, 32, 32, 0.5f, {100, 150, 200, 255});
    });
    EXPECT_EQ(At(p, 4, 4)[0], fmt == GX_PF_RGB8_Z24 ? 100 : 0);
  }
  Pixels p = Golden("rgb565", [&] {
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    ColourQuad();
  });
  EXPECT_EQ(At(p, 16, 16)[0] & 7, (At(p, 16, 16)[0] >> 5) & 7);  // 5 bits replicated
  // One embedded buffer: what was drawn under one format stays under the next.
  Pixels sw = Golden("format_switch", [&] {
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    FlatQuad(0, 0, 16, 32, 0.5f, {200, 100, 50, 255});
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    FlatQuad(16, 0, 32, 32, 0.5f, {10, 220, 30, 255});
  });
  EXPECT_EQ(At(sw, 4, 4)[0], 206);  // 200 kept to 5 bits: 11001 110
  EXPECT_EQ(At(sw, 20, 4)[1], 220);
  // Blended, the two back ends may round a channel to neighbouring 5/6/5
  // steps; the reference's picture keeps the format's bits.
  Pixels b = Draw(ref_.get(), [&] {
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    FlatQuad(0, 0, 32, 32, 0.5f, {37, 91, 203, 255});
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    ColourQuad();
  });
  for (u32 i = 0; i < kW * kH; i += 37) {
    EXPECT_EQ(b[i * 4] & 7, (b[i * 4] >> 5) & 7);
    EXPECT_EQ(b[i * 4 + 1] & 3, (b[i * 4 + 1] >> 6) & 3);
    EXPECT_EQ(b[i * 4 + 3], 255);
  }
}

TEST_F(GoldenTest, LogicNoOpAndUpdateMasks) {
  const Corner bg[4] = {{{10, 200, 90, 50}, 0, 0}, {{240, 30, 60, 90}, 1, 0},
                        {{90, 90, 250, 130}, 1, 1}, {{160, 160, 0, 170}, 0, 1}};
  struct Case {
    GXBlendMode blend;
    bool color, alpha;
  } cases[] = {{GX_BM_LOGIC, true, true}, {GX_BM_NONE, false, true}, {GX_BM_NONE, true, false}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    Pixels p = Golden("masks" + std::to_string(i), [&] {
      GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
      Quad(0, 0, 32, 32, 0.5f, bg);
      GXSetBlendMode(c.blend, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
      GXSetColorUpdate(c.color);
      GXSetAlphaUpdate(c.alpha);
      FlatQuad(0, 0, 32, 32, 0.5f, {1, 2, 3, 4});
    });
    const u8* px = At(p, 0, 0);
    EXPECT_EQ(px[0] == 1, c.blend != GX_BM_LOGIC && c.color) << i;
    EXPECT_EQ(px[3] == 4, c.blend != GX_BM_LOGIC && c.alpha) << i;
  }
}

TEST_F(GoldenTest, LinearAndExponentialFogTypes) {
  for (u32 type : {u32(GX_FOG_PERSP_LIN), u32(GX_FOG_PERSP_EXP), u32(GX_FOG_PERSP_REVEXP2), u32(GX_FOG_ORTHO_LIN)}) {
    Golden("fog" + std::to_string(type), [&] {
      GXSetFog(GXFogType(type), 2.0f, 25.0f, 0.5f, 8000.0f, {200, 210, 220, 255});
      if (type == GX_FOG_ORTHO_LIN) {
        GXSetFog(GXFogType(type), 0.0f, 1.0f, 0.0f, 1.0f, {200, 210, 220, 255});
        const Corner q[4] = {{{250, 10, 90, 255}, 0, 0}, {{30, 200, 60, 180}, 1, 0},
                             {{120, 120, 250, 40}, 1, 1}, {{200, 60, 10, 0}, 0, 1}};
        GXBegin(GX_QUADS, GX_VTXFMT0, 4);
        const f32 xs[4] = {0.3f, 31.7f, 31.7f, 0.3f}, ys[4] = {0.3f, 0.3f, 31.7f, 31.7f}, zs[4] = {0.1f, 0.3f, 0.9f, 0.6f};
        for (int i = 0; i < 4; ++i) {
          GXPosition3f32(xs[i], ys[i], -zs[i]);
          GXColor4u8(q[i].c[0], q[i].c[1], q[i].c[2], q[i].c[3]);
          GXTexCoord2f32(q[i].s, q[i].t);
        }
        GXEnd();
      } else {
        PerspectiveFloor({255, 120, 40, 255}, 4);
      }
    });
  }
}

TEST_F(GoldenTest, FogWithoutADepthRangeLeavesTheColour) {
  // Near and far both 0 make the eye depth 0/0: no fog, on both back ends.
  auto scene = [&](bool fog) {
    return [&, fog] {
      if (fog) GXSetFog(GX_FOG_PERSP_LIN, 2.0f, 25.0f, 0.0f, 0.0f, {200, 210, 220, 255});
      PerspectiveFloor({255, 120, 40, 255}, 4);
    };
  };
  EXPECT_EQ(Golden("fog_no_range", scene(true)), Draw(ref_.get(), scene(false)));
}

TEST_F(GoldenTest, Exp2FogOverAPerspectiveFloor) {
  GXTexObj tex = Ramp(GX_REPEAT, false);
  auto scene = [&](GXFogType type) {
    return [&, type] {
      GXLoadTexObj(&tex, GX_TEXMAP0);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
      GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
      GXSetFog(type, 2.0f, 30.0f, 0.5f, 8000.0f, {200, 210, 220, 255});
      PerspectiveFloor({255, 120, 255, 255}, 4);
    };
  };
  Pixels fogged = Golden("fog_exp2", scene(GX_FOG_PERSP_EXP2));
  Pixels clear = Draw(ref_.get(), scene(GX_FOG_NONE));
  // The far floor (top rows) turns to the fog colour, the near rows keep theirs.
  EXPECT_LT(std::abs(At(fogged, 16, 17)[1] - 210), std::abs(At(clear, 16, 17)[1] - 210));
  EXPECT_EQ(At(fogged, 16, 30)[1], At(clear, 16, 30)[1]);
  EXPECT_NE(At(fogged, 16, 17)[1], At(clear, 16, 17)[1]);
}

TEST_F(GoldenTest, WrapModesAndPerspectiveCorrectCoordinates) {
  for (GXTexWrapMode w : {GX_CLAMP, GX_REPEAT, GX_MIRROR}) {
    GXTexObj tex = Ramp(w, w != GX_REPEAT);
    Golden("wrap" + std::to_string(w), [&] {
      GXLoadTexObj(&tex, GX_TEXMAP0);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
      GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
      const Corner q[4] = {{{255, 255, 255, 255}, -1.02f, -0.98f},
                           {{255, 255, 255, 255}, 2.03f, -0.98f},
                           {{255, 255, 255, 255}, 2.03f, 2.01f},
                           {{255, 255, 255, 255}, -1.02f, 2.01f}};
      Quad(0, 0, 32, 32, 0.5f, q);
    });
  }
  GXTexObj tex = Ramp(GX_REPEAT, false);
  Golden("perspective_texture", [&] {
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
    PerspectiveFloor({255, 100, 255, 255}, 6);
  });
}

TEST_F(GoldenTest, MipLevelsAndBias) {
  // Each level a flat grey 24 steps above the last, so the level of detail
  // shows as brightness; neighbouring levels stay close enough that the two
  // back ends' level-of-detail rounding stays within the thresholds.
  std::vector<std::vector<u8>> levels;
  for (u32 l = 0, s = 32; l < 6; ++l, s /= 2) {
    std::vector<u8> px(size_t(s) * s * 4, u8(40 + 24 * l));
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    levels.push_back(px);
  }
  Pixels pics[3];
  const f32 biases[3] = {0.0f, 1.0f, -0.5f};
  for (int i = 0; i < 3; ++i) {
    GXTexObj tex = MakeTexLevels(levels, 32, 32);
    GXInitTexObjWrapMode(&tex, GX_REPEAT, GX_REPEAT);
    GXInitTexObjLOD(&tex, GX_LIN_MIP_LIN, GX_LINEAR, 0, 5, biases[i], GX_FALSE, GX_FALSE, GX_ANISO_1);
    pics[i] = Golden("mip_bias" + std::to_string(i), [&] {
      GXLoadTexObj(&tex, GX_TEXMAP0);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
      GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
      PerspectiveFloor({255, 255, 255, 255}, 3);
    });
  }
  // A bias of one level brightens by about a level's step where the floor
  // is minified (row 24), less where it is magnified.
  EXPECT_NEAR(double(At(pics[1], 16, 24)[0]) - At(pics[0], 16, 24)[0], 24.0, 3.0);
  EXPECT_LT(At(pics[2], 16, 24)[0], At(pics[0], 16, 24)[0]);
}

TEST_F(GoldenTest, LinesPointsAndCulling) {
  Golden("lines_points", [&] {
    GXSetLineWidth(12, 0);
    GXSetPointSize(18, 0);
    GXBegin(GX_LINES, GX_VTXFMT0, 4);
    GXPosition3f32(2.2f, 3.3f, -0.5f), GXColor4u8(255, 0, 0, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(29.7f, 12.6f, -0.5f), GXColor4u8(0, 255, 0, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(5.1f, 4.2f, -0.5f), GXColor4u8(255, 255, 0, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(9.3f, 28.9f, -0.5f), GXColor4u8(0, 0, 255, 255), GXTexCoord2f32(0, 0);
    GXEnd();
    GXBegin(GX_POINTS, GX_VTXFMT0, 2);
    GXPosition3f32(20.2f, 22.3f, -0.5f), GXColor4u8(255, 255, 255, 255), GXTexCoord2f32(0, 0);
    GXPosition3f32(26.6f, 27.1f, -0.5f), GXColor4u8(255, 0, 255, 255), GXTexCoord2f32(0, 0);
    GXEnd();
  });
  for (GXCullMode cull : {GX_CULL_NONE, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL}) {
    Pixels p = Golden("cull" + std::to_string(cull), [&] {
      GXSetCullMode(cull);
      FlatQuad(0, 0, 16, 32, 0.5f, {255, 0, 0, 255});  // clockwise on screen: front
      FlatQuad(32, 0, 16, 32, 0.5f, {0, 255, 0, 255});  // mirrored: back
    });
    EXPECT_EQ(At(p, 5, 5)[0] == 255, cull == GX_CULL_NONE || cull == GX_CULL_BACK) << cull;
    EXPECT_EQ(At(p, 25, 5)[1] == 255, cull == GX_CULL_NONE || cull == GX_CULL_FRONT) << cull;
  }
}

TEST_F(GoldenTest, EqualStatesShareOneProgram) {
  if (!gl_) GTEST_SKIP() << "no GL context";
  std::string why;
  auto gl = CreateGlBackend(&why);  // its own cache, counted from nothing
  ASSERT_TRUE(gl) << why;
  GXTexObj tex = Ramp();
  auto scene = [&](u8 k) {
    return [&, k] {
      GXLoadTexObj(&tex, GX_TEXMAP0);
      GXSetTevKColor(GX_KCOLOR0, {k, k, k, k});
      GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0);
      GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
      GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
      GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_4, GX_TRUE, GX_TEVPREV);
      ColourQuad();
    };
  };
  Draw(gl.get(), scene(10));
  EXPECT_EQ(gl->ProgramCount(), 1u);
  Draw(gl.get(), scene(200));  // another konst colour: a uniform, same program
  EXPECT_EQ(gl->ProgramCount(), 1u);
  Draw(gl.get(), [&] {
    scene(10)();
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
    ColourQuad();
  });
  EXPECT_EQ(gl->ProgramCount(), 2u);
  SetBackend(nullptr);
}

}  // namespace
}  // namespace gxgold
