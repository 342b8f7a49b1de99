// The car body and track remap programmes of the shader sets, set through
// the graphics library, with small textures for their maps: shared by the
// golden table and the back-end benchmark.
#pragma once
#include <cstring>
#include <functional>
#include <vector>

#include "platform/gx.h"
#include "texfile/texfile.h"

namespace gxgold {

using Alloc32 = std::function<u8*(size_t)>;

// The encoded bytes live in a vector that dies on return, so they are copied into memory from
// alloc, which has to outlast the draws that use the returned object. The seed shifts the pattern
// per map. Alpha takes the values 0, 120 and 240: with seed 0, texel (4, 4) gives 2 * 120 = 240
// and texel (8, 4) wraps to 0.
inline GXTexObj PatternTex(const Alloc32& alloc, u32 size, u32 seed, GXTexFilter filter, GXTexWrapMode wrap) {
  texfile::Image img;
  img.Width = img.Height = size;
  img.Rgba.resize(size_t(size) * size * 4);
  for (u32 y = 0; y < size; ++y)
    for (u32 x = 0; x < size; ++x) {
      u8* p = &img.Rgba[(size_t(y) * size + x) * 4];
      p[0] = u8((x * 37 + y * 11 + seed * 53) & 255);
      p[1] = u8((x * 13 + y * 41 + seed * 29) & 255);
      p[2] = u8((x * 7 + y * 23 + seed * 97) & 255);
      // Alpha in broad bands with exact zeros, so the shadow tests flip.
      p[3] = u8(((x / 4 + y / 4 + seed) % 3) * 120);
    }
  std::vector<u8> e = texfile::EncodeLevel(img, GX_TF_RGBA8);
  u8* mem = alloc(e.size());
  std::memcpy(mem, e.data(), e.size());
  GXTexObj o;
  GXInitTexObj(&o, mem, u16(size), u16(size), GX_TF_RGBA8, wrap, wrap, GX_FALSE);
  GXInitTexObjFilter(&o, filter, filter);
  return o;
}

// Eight maps of the high-detail body: base, quad shadow, curve shadow, the
// height-shear indirect texture, damage, tire marks, window and environment maps.
inline void LoadCarMaps(const Alloc32& alloc) {
  for (u32 m = 0; m < 8; ++m) {
    // The map number doubles as the seed, so the eight maps differ. Map 3 is read as coordinate
    // offsets by the indirect stage, and nearest filtering hands over its texel values unblended.
    GXTexObj o = PatternTex(alloc, 16, m, m == 3 ? GX_NEAR : GX_LINEAR, m == 3 ? GX_REPEAT : GX_CLAMP);
    GXLoadTexObj(&o, GXTexMapID(m));
  }
}

// Puts the stage back to direct lookup and plain swap tables, so GXSetTevIndirect or
// GXSetTevSwapMode for the same stage has to come after this call or it is undone.
inline void Stage(u32 s, GXTexCoordID coord, u32 map, GXChannelID chan) {
  GXSetTevOrder(GXTevStageID(s), coord, map, chan);
  GXSetTevDirect(GXTevStageID(s));
  GXSetTevSwapMode(GXTevStageID(s), GX_TEV_SWAP0, GX_TEV_SWAP0);
}
// The stage computes d + (1 - c) * a + c * b, or minus for GX_TEV_SUB, then bias and scale,
// clamped to 0..255. With a compare op it is d + c where a equals b, else d.
inline void ColorStage(u32 s, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d,
                       GXTevOp op = GX_TEV_ADD, GXTevScale scale = GX_CS_SCALE_1, GXTevRegID out = GX_TEVPREV,
                       GXTevBias bias = GX_TB_ZERO) {
  GXSetTevColorIn(GXTevStageID(s), a, b, c, d);
  GXSetTevColorOp(GXTevStageID(s), op, bias, scale, GX_TRUE, out);
}
inline void AlphaStage(u32 s, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d,
                       GXTevOp op = GX_TEV_ADD, GXTevRegID out = GX_TEVPREV, GXTevBias bias = GX_TB_ZERO) {
  GXSetTevAlphaIn(GXTevStageID(s), a, b, c, d);
  GXSetTevAlphaOp(GXTevStageID(s), op, bias, GX_CS_SCALE_1, GX_TRUE, out);
}
// Carries the running alpha on unchanged. Without it the stage would keep whatever alpha inputs an
// earlier programme left there.
inline void PassAlpha(u32 s) { AlphaStage(s, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV); }

// Coordinates from the mesh coordinate through texture matrices of
// different scales, so every map moves differently.
inline void CarCoords(u32 n) {
  GXSetNumTexGens(u8(n));
  for (u32 i = 0; i < n; ++i) {
    // Coordinate 0 gets the identity. Coordinate 1 has k = 1.37 and o = 0.11, so its s is 1.37 s +
    // 0.1 t + 0.11.
    f32 k = 1.0f + 0.37f * f32(i), o = 0.11f * f32(i);
    f32 m[2][4] = {{k, 0.1f * f32(i), 0, o}, {-0.05f * f32(i), k, 0, o * 0.5f}};
    // Matrix names step by three because each one covers three rows of matrix memory.
    GXLoadTexMtxImm(m, GX_TEXMTX0 + 3 * i, GX_MTX2x4);
    GXSetTexCoordGen(GXTexCoordID(i), GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0 + 3 * i);
  }
}

// The high-detail car body: ten stages, the curve shadow warped through
// indirect matrix 0 by the height-shear texture.
inline void CarDecalProgramme() {
  CarCoords(8);
  GXSetTevKColor(GX_KCOLOR1, {90, 0, 0, 230});
  GXSetTevKColor(GX_KCOLOR2, {100, 60, 30, 140});
  GXSetNumIndStages(1);
  GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD5, GX_TEXMAP3);
  GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
  const f32 warp[2][3] = {{0.5f, 0.25f, 0}, {-0.25f, 0.5f, 0}};
  // Offsets are scaled by 2^-4. With both inputs at -128 after the bias, s moves by (-64 - 32) /
  // 16 = -6 texels and t by (32 - 64) / 16 = -2.
  GXSetIndTexMtx(GX_ITM_0, warp, -4);
  GXSetNumTevStages(10);
  // Every stage starts with a constant of 1.0. The stages that need a K register select it further
  // down, after this loop, or they would be reset here.
  for (u32 s = 0; s < 10; ++s) {
    GXSetTevKColorSel(GXTevStageID(s), GX_TEV_KCSEL_1);
    GXSetTevKAlphaSel(GXTevStageID(s), GX_TEV_KASEL_1);
  }
  Stage(0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  ColorStage(0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  AlphaStage(0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  Stage(1, GX_TEXCOORD7, GX_TEXMAP7, GX_COLOR_NULL);
  GXSetTevKColorSel(GX_TEVSTAGE1, GX_TEV_KCSEL_K2_R);
  // Adds map 7 scaled by the red of K2, 100 / 255, to the base colour.
  ColorStage(1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV);
  PassAlpha(1);
  Stage(2, GX_TEXCOORD1, GX_TEXMAP4, GX_COLOR_NULL);
  GXSetTevKColorSel(GX_TEVSTAGE2, GX_TEV_KCSEL_K1_R);
  // Subtracts map 4 scaled by the red of K1, 90 / 255; the clamp stops the result at 0.
  ColorStage(2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV, GX_TEV_SUB);
  PassAlpha(2);
  Stage(3, GX_TEXCOORD1, GX_TEXMAP5, GX_COLOR_NULL);
  ColorStage(3, GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
  PassAlpha(3);
  Stage(4, GX_TEXCOORD2, GX_TEXMAP7, GX_COLOR0A0);
  GXSetTevKAlphaSel(GX_TEVSTAGE4, GX_TEV_KASEL_K2_A);
  ColorStage(4, GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO, GX_TEV_ADD, GX_CS_SCALE_2);
  // A0 becomes 140 * (1 - alpha of map 7): 140 where that alpha is 0, about 8 where it is 240.
  // Stage 5 weights map 6 by it. Writing to register 0 leaves the running alpha alone.
  AlphaStage(4, GX_CA_KONST, GX_CA_ZERO, GX_CA_TEXA, GX_CA_ZERO, GX_TEV_ADD, GX_TEVREG0);
  Stage(5, GX_TEXCOORD6, GX_TEXMAP6, GX_COLOR_NULL);
  ColorStage(5, GX_CC_ZERO, GX_CC_TEXC, GX_CC_A0, GX_CC_CPREV);
  PassAlpha(5);
  Stage(6, GX_TEXCOORD3, GX_TEXMAP1, GX_COLOR_NULL);
  ColorStage(6, GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
  // Keeps the alpha of map 1 in A2, which stages 7 and 8 read.
  AlphaStage(6, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, GX_TEV_ADD, GX_TEVREG2);
  Stage(7, GX_TEXCOORD4, GX_TEXMAP2, GX_COLOR_NULL);
  GXSetTevIndirect(GX_TEVSTAGE7, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_ST, GX_ITM_0, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                   GX_FALSE, GX_ITBA_OFF);
  // Map 2 counts only where map 1 has alpha exactly 0: C0 and A0 take its texel there and 0
  // elsewhere, so the two shadows never add up on one pixel.
  ColorStage(7, GX_CC_A2, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ZERO, GX_TEV_COMP_R8_EQ, GX_CS_SCALE_1, GX_TEVREG0);
  AlphaStage(7, GX_CA_A2, GX_CA_ZERO, GX_CA_TEXA, GX_CA_ZERO, GX_TEV_COMP_A8_EQ, GX_TEVREG0);
  Stage(8, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  ColorStage(8, GX_CC_CPREV, GX_CC_C0, GX_CC_A0, GX_CC_ZERO);
  // A1 is A2 + A0 - 128, clamped at 0. An alpha of 120 gives 0 and one of 240 gives 112, so A1 is
  // 0 wherever the shadow is at most about half.
  AlphaStage(8, GX_CA_ZERO, GX_CA_A0, GX_CA_KONST, GX_CA_A2, GX_TEV_ADD, GX_TEVREG1, GX_TB_SUBHALF);
  Stage(9, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevKAlphaSel(GX_TEVSTAGE9, GX_TEV_KASEL_K1_A);
  // Adds the vertex alpha as grey where A1 is exactly 0, so deeper shadow gets no highlight.
  ColorStage(9, GX_CC_A1, GX_CC_ZERO, GX_CC_RASA, GX_CC_CPREV, GX_TEV_COMP_R8_EQ);
  AlphaStage(9, GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
}

// Split-palette pair at stage s (track shaders): first palette's red and
// alpha as red and green, then the second palette's blue and alpha.
inline void SplitPalettePair(u32 s, GXTexCoordID coord, u32 map, GXTevRegID dst) {
  // Masks C0 and C1 split the channels between the two stages. The first keeps (red, alpha, 0),
  // the second adds (0, 0, blue) and sets alpha. Texels with red 200, alpha 120 and then blue 50,
  // alpha 240 give (200, 120, 50, 240). Later pairs in the same draw read the masks again, so dst
  // must not be register 0 or 1.
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
  GXSetTevColor(GX_TEVREG0, {255, 255, 0, 0});
  GXSetTevColor(GX_TEVREG1, {0, 0, 255, 255});
  Stage(s, coord, map, GX_COLOR_NULL);
  GXSetTevSwapMode(GXTevStageID(s), GX_TEV_SWAP0, GX_TEV_SWAP1);
  GXSetTevColorIn(GXTevStageID(s), GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
  GXSetTevColorOp(GXTevStageID(s), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_FALSE, dst);
  PassAlpha(s);
  Stage(s + 1, coord, map + 4, GX_COLOR_NULL);
  // The second half adds to what the first wrote, so d has to name dst. Only GX_TEVREG2 and
  // GX_TEVPREV are handled.
  ColorStage(s + 1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_C1, dst == GX_TEVREG2 ? GX_CC_C2 : GX_CC_CPREV, GX_TEV_ADD,
             GX_CS_SCALE_1, dst);
  AlphaStage(s + 1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, GX_TEV_ADD, dst);
}

// Four split-palette passes laid over each other by their alphas, then the
// vertex colours through the remap texture on map 7: fifteen stages.
inline void RemapProgramme(u32 n) {
  CarCoords(n);
  // CarCoords has set the count to n; the two coordinates made from the vertex colour raise it to
  // n + 2.
  GXSetNumTexGens(u8(n + 2));
  GXSetTexCoordGen(GXTexCoordID(n), GX_TG_SRTG, GX_TG_COLOR0, GX_IDENTITY);
  GXSetTexCoordGen(GXTexCoordID(n + 1), GX_TG_SRTG, GX_TG_COLOR0, GX_IDENTITY);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN);
  GXSetTevKColor(GX_KCOLOR1, {0, 0, 0, 200});
  for (u32 s = 0; s < 16; ++s) {
    GXSetTevKColorSel(GXTevStageID(s), GX_TEV_KCSEL_1);
    GXSetTevKAlphaSel(GXTevStageID(s), GX_TEV_KASEL_1);
  }
  SplitPalettePair(0, GX_TEXCOORD0, 0, GX_TEVREG2);
  for (u32 i = 1; i < n; ++i) {
    // Pass i takes stages 3i - 1 to 3i + 1: the pair, then the blend. Pass 1 uses 2, 3 and 4, pass
    // 3 uses 8, 9 and 10.
    SplitPalettePair(3 * i - 1, GXTexCoordID(i), i, GX_TEVPREV);
    const u32 s = 3 * i + 1;
    Stage(s, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
    // Lays the new pass over C2 by its own alpha, while A2 gathers the sum of the alphas, clamped
    // at 255.
    ColorStage(s, GX_CC_C2, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO, GX_TEV_ADD, GX_CS_SCALE_1, GX_TEVREG2);
    AlphaStage(s, GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_A2, GX_TEV_ADD, GX_TEVREG2);
  }
  const u32 s = 3 * n - 1;
  Stage(s, GXTexCoordID(n), GX_TEXMAP7, GX_COLOR_NULL);
  GXSetTevSwapMode(GXTevStageID(s), GX_TEV_SWAP0, GX_TEV_SWAP2);
  ColorStage(s, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  AlphaStage(s, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
  Stage(s + 1, GXTexCoordID(n + 1), GX_TEXMAP7, GX_COLOR_NULL);
  GXSetTevSwapMode(GXTevStageID(s + 1), GX_TEV_SWAP0, GX_TEV_SWAP3);
  // With swap table 3 the remap texel is read as (blue, blue, red) with green as alpha, and added
  // to the plain texel of the stage before. A texel (100, 50, 30) gives (130, 80, 130) and alpha
  // 50.
  ColorStage(s + 1, GX_CC_ZERO, GX_CC_TEXC, GX_CC_ONE, GX_CC_CPREV);
  AlphaStage(s + 1, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  Stage(s + 2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR_NULL);
  // Multiplies the layered palettes in register 2 by the remapped vertex colour.
  ColorStage(s + 2, GX_CC_ZERO, GX_CC_C2, GX_CC_CPREV, GX_CC_ZERO);
  AlphaStage(s + 2, GX_CA_ZERO, GX_CA_A2, GX_CA_APREV, GX_CA_ZERO);
  Stage(s + 3, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevKAlphaSel(GXTevStageID(s + 3), GX_TEV_KASEL_K1_A);
  ColorStage(s + 3, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  AlphaStage(s + 3, GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
  // The total is 3n + 3, fifteen for n = 4. The hardware has sixteen stages, so n cannot go
  // higher.
  GXSetNumTevStages(u8(s + 4));
}

}  // namespace gxgold
