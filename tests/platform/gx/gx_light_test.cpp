// Lighting channels and lights, texture-coordinate generation.
#include <gtest/gtest.h>

#include <cmath>

#include "gx_fixture.h"

namespace {

using namespace gxtest;

class GxLight : public GxTest {
 protected:
  // Lit colour 0 of one vertex at the origin with this normal.
  u8 Lit(f32 nx, f32 ny, f32 nz) {
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_NRM, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_F32, 0);
    // Lit reads draw 0, so earlier points must go first, or a second call would return the first
    // one's colour.
    Rec().ClearJournal();
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition3f32(0, 0, 0);
    GXNormal3f32(nx, ny, nz);
    GXEnd();
    return Rec().draws.at(0).vertices.at(0).color[0][0];
  }
  void Light(GXLightID id, f32 x, f32 y, f32 z, u8 grey) {
    GXLightObj lt{};
    GXInitLightPos(&lt, x, y, z);
    GXInitLightColor(&lt, GXColor{grey, grey, grey, 255});
    GXInitLightAttn(&lt, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&lt, id);
  }
  // The white material leaves the light sum unscaled, so Lit returns the ambient plus what the
  // masked lights add, held to 0 to 255.
  void Channel(u32 mask, GXDiffuseFn diff, GXAttnFn attn, u8 ambient) {
    GXSetChanCtrl(GX_COLOR0A0, GX_ENABLE, GX_SRC_REG, GX_SRC_REG, mask, diff, attn);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{ambient, ambient, ambient, 255});
    GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  }
};

TEST_F(GxLight, DiffuseCases) {
  struct Case {
    const char* name;
    u32 mask;
    u8 want;
  };
  // Light 0 behind the surface, lights 1 and 2 in front of it.
  const Case cases[] = {
      {"back-lit gives the ambient", GX_LIGHT0, 64},
      {"one light in front adds its colour", GX_LIGHT1, 64 + 100},
      {"two lights clamp", GX_LIGHT1 | GX_LIGHT2, 255},
      {"a light outside the mask does nothing", GX_LIGHT0 | GX_LIGHT3, 64},
  };
  Light(GX_LIGHT0, 0, 0, -10, 200);
  Light(GX_LIGHT1, 0, 0, 10, 100);
  // Light 2 stands 45 degrees off the normal and adds about 200 * 0.707 = 141. With the ambient
  // and light 1 that is 64 + 100 + 141 = 305, which clamps to 255.
  Light(GX_LIGHT2, 0, 10, 10, 200);
  // Light 3 sits on the vertex itself and is black, so it adds nothing even when the mask names
  // it.
  Light(GX_LIGHT3, 0, 0, 0, 0);
  for (const Case& c : cases) {
    Channel(c.mask, GX_DF_CLAMP, GX_AF_NONE, 64);
    EXPECT_EQ(Lit(0, 0, 1), c.want) << c.name;
  }
  // Without clamping the back light subtracts.
  Channel(GX_LIGHT0, GX_DF_SIGN, GX_AF_NONE, 64);
  // 64 - 200 is below zero, so the channel stops at 0.
  EXPECT_EQ(Lit(0, 0, 1), 0);
}

TEST_F(GxLight, SpecularAtAKnownAngle) {
  // Shininess s = 0.5: angle coefficients (0, 0, 1), distance (s/2, 0, 1 - s/2).
  GXLightObj lt{};
  GXInitLightColor(&lt, GXColor{255, 255, 255, 255});
  GXInitSpecularDir(&lt, 0, 0, -1);
  GXInitLightAttn(&lt, 0, 0, 1, 0.25f, 0, 0.75f);
  GXLoadLightObjImm(&lt, GX_LIGHT0);
  Channel(GX_LIGHT0, GX_DF_NONE, GX_AF_SPEC, 0);
  EXPECT_EQ(Lit(0, 0, 1), 255);  // facing the half angle
  // 60 degrees off: cos 0.5, 0.25 / (0.25 + 0.75 * 0.25) = 0.5714.
  f32 a = 60.0f * 3.14159265f / 180.0f;
  // 0.5714 * 255 = 145.7, which must round to 146 and not be cut to 145.
  EXPECT_EQ(Lit(std::sin(a), 0, std::cos(a)), 146);
  // The cosine is -1 here and its square is 1, so the formula alone would give full brightness.
  // The zero has to come from the test for a normal turned away.
  EXPECT_EQ(Lit(0, 0, -1), 0);  // facing away
}

TEST_F(GxLight, SpotFallsOffOutsideTheCone) {
  GXLightObj lt{};
  GXInitLightColor(&lt, GXColor{255, 255, 255, 255});
  GXInitLightPos(&lt, 0, 0, 10);
  GXInitLightDir(&lt, 0, 0, -1);
  GXInitLightSpot(&lt, 30.0f, GX_SP_FLAT);
  GXInitLightDistAttn(&lt, 1, 0.5f, GX_DA_OFF);
  GXLoadLightObjImm(&lt, GX_LIGHT0);
  Channel(GX_LIGHT0, GX_DF_CLAMP, GX_AF_SPOT, 0);
  EXPECT_EQ(Lit(0, 0, 1), 255);
  // Moved sideways out of the 30-degree cone: dark.
  GXInitLightPos(&lt, 10, 0, 1);
  GXLoadLightObjImm(&lt, GX_LIGHT0);
  EXPECT_EQ(Lit(0, 0, 1), 0);
}

TEST_F(GxLight, GeneratorsFromMatricesAndColour) {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 4);
  const f32 scale[2][4] = {{2, 0, 0, 0.5f}, {0, 3, 0, 0.25f}};
  GXLoadTexMtxImm(scale, GX_TEXMTX0, GX_MTX2x4);
  const f32 shift[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}};
  // The position loader fills a texture matrix slot here. Its third row adds 1 to z, so the
  // position's 3 becomes the 4 expected in tex[1][2].
  GXLoadPosMtxImm(shift, GX_TEXMTX1);
  GXSetNumTexGens(3);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
  GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX1);
  GXSetTexCoordGen(GX_TEXCOORD2, GX_TG_SRTG, GX_TG_COLOR0, GX_IDENTITY);
  GXBegin(GX_POINTS, GX_VTXFMT0, 1);
  GXPosition3f32(1, 2, 3);
  GXColor4u8(255, 51, 0, 255);
  GXTexCoord2s16(16, 32);  // 1.0, 2.0 with 4 fraction bits
  GXEnd();
  const auto& v = Rec().draws.at(0).vertices.at(0);
  // s = 2 * 1 + 0.5 and t = 3 * 2 + 0.25. A 2x4 matrix has no third row, so the third component
  // stays 1.
  EXPECT_FLOAT_EQ(v.tex[0][0], 2.5f);
  EXPECT_FLOAT_EQ(v.tex[0][1], 6.25f);
  EXPECT_FLOAT_EQ(v.tex[0][2], 1.0f);
  EXPECT_FLOAT_EQ(v.tex[1][2], 4.0f);
  // Red becomes s and green becomes t, as fractions of 255: 255 / 255 = 1 and 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(v.tex[2][0], 1.0f);
  EXPECT_FLOAT_EQ(v.tex[2][1], 0.2f);
}

}  // namespace
