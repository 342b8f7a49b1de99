// Texture decoding, palettes, the decoded-texture cache and the copies.
#include <gtest/gtest.h>

#include <cstring>

#include "gx_fixture.h"
#include "platform/byteorder.h"
#include "platform/cache.h"

namespace {

using namespace gxtest;

class GxTexture : public GxTest {
 protected:
  // Draws one point with the texture in map 0 and returns what the back end got.
  const plat::gx::Texture* Drawn(const GXTexObj& obj) {
    GXLoadTexObj(&obj, GX_TEXMAP0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_U8, 0);
    Rec().ClearJournal();
    GXBegin(GX_POINTS, GX_VTXFMT0, 1);
    GXPosition2u8(0, 0);
    GXEnd();
    return Rec().draws.at(0).map0;
  }
  static const u8* Texel(const plat::gx::Texture* t, u32 x, u32 y) { return &t->rgba[(size_t(y) * t->width + x) * 4]; }
};

#define EXPECT_TEXEL(t, x, y, r, g, b, a)                           \
  do {                                                              \
    const u8* px_ = Texel(t, x, y);                                 \
    EXPECT_EQ(px_[0], r) << #x "," #y;                              \
    EXPECT_EQ(px_[1], g) << #x "," #y;                              \
    EXPECT_EQ(px_[2], b) << #x "," #y;                              \
    EXPECT_EQ(px_[3], a) << #x "," #y;                              \
  } while (0)

TEST_F(GxTexture, TilesOfEachFormat) {
  struct Case {
    const char* name;
    u32 format;
    u16 w, h;
    std::vector<u8> bytes;  // leading bytes of the texels; the rest are 0
    u32 x, y;
    u8 want[4];
  };
  const Case cases[] = {
      {"I4 high nibble is the left texel", GX_TF_I4, 8, 8, {0x1F}, 0, 0, {0x11, 0x11, 0x11, 0x11}},
      {"I4 low nibble is the right texel", GX_TF_I4, 8, 8, {0x1F}, 1, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"I4 second row", GX_TF_I4, 8, 8, {0, 0, 0, 0, 0x70}, 0, 1, {0x77, 0x77, 0x77, 0x77}},
      {"I8", GX_TF_I8, 8, 4, {0, 0x80}, 1, 0, {0x80, 0x80, 0x80, 0x80}},
      {"IA4 alpha high", GX_TF_IA4, 8, 4, {0x3C}, 0, 0, {0xCC, 0xCC, 0xCC, 0x33}},
      {"IA8 alpha first", GX_TF_IA8, 4, 4, {0x40, 0x90}, 0, 0, {0x90, 0x90, 0x90, 0x40}},
      {"RGB565", GX_TF_RGB565, 4, 4, {0xF8, 0x1F}, 0, 0, {0xFF, 0x00, 0xFF, 0xFF}},
      {"RGB5A3 opaque branch", GX_TF_RGB5A3, 4, 4, {0xFC, 0x00}, 0, 0, {0xFF, 0x00, 0x00, 0xFF}},
      {"RGB5A3 translucent branch", GX_TF_RGB5A3, 4, 4, {0x3F, 0x0F}, 0, 0, {0xFF, 0x00, 0xFF, 109}},
      {"RGBA8 alpha-red half then green-blue half", GX_TF_RGBA8, 4, 4,
       {0x11, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x33, 0x44},
       0, 0, {0x22, 0x33, 0x44, 0x11}},
      // c0 <= c1: three colours and transparent black.
      {"CMPR three colours: the middle", GX_TF_CMPR, 8, 8, {0x00, 0x00, 0xFF, 0xFF, 0x9C}, 0, 0, {127, 127, 127, 255}},
      {"CMPR three colours: transparent", GX_TF_CMPR, 8, 8, {0x00, 0x00, 0xFF, 0xFF, 0x9C}, 2, 0, {0, 0, 0, 0}},
      {"CMPR three colours: c1", GX_TF_CMPR, 8, 8, {0x00, 0x00, 0xFF, 0xFF, 0x9C}, 1, 0, {255, 255, 255, 255}},
      {"CMPR four colours", GX_TF_CMPR, 8, 8, {0xFF, 0xFF, 0x00, 0x00, 0x9C}, 0, 0, {170, 170, 170, 255}},
  };
  for (const Case& c : cases) {
    u32 size = GXGetTexBufferSize(c.w, c.h, c.format, GX_FALSE, 0);
    u8* tex = Alloc(size);
    std::memcpy(tex, c.bytes.data(), c.bytes.size());
    GXTexObj obj;
    GXInitTexObj(&obj, tex, c.w, c.h, GXTexFmt(c.format), GX_CLAMP, GX_CLAMP, GX_FALSE);
    const plat::gx::Texture* t = Drawn(obj);
    ASSERT_NE(t, nullptr) << c.name;
    const u8* px = Texel(t, c.x, c.y);
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(px[k], c.want[k]) << c.name << " component " << k;
  }
}

TEST_F(GxTexture, PaddedSizesReadWholeTiles) {
  // 5x3 RGB565: two 4x4 tiles side by side; texel (4, 0) opens the second.
  EXPECT_EQ(GXGetTexBufferSize(5, 3, GX_TF_RGB565, GX_FALSE, 0), 64u);
  EXPECT_EQ(GXGetTexBufferSize(5, 3, GX_TF_I4, GX_FALSE, 0), 32u);
  EXPECT_EQ(GXGetTexBufferSize(9, 9, GX_TF_CMPR, GX_FALSE, 0), 128u);
  EXPECT_EQ(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_TRUE, 4), 256u + 64u + 64u + 64u);
  u8* tex = Alloc(64);
  plat::put_be16(tex + 32, 0x07E0);          // second tile, first texel: green
  plat::put_be16(tex + 2 * (2 * 4 + 3), 0x001F);  // first tile, texel (3, 2): blue
  GXTexObj obj;
  GXInitTexObj(&obj, tex, 5, 3, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, GX_FALSE);
  const plat::gx::Texture* t = Drawn(obj);
  ASSERT_EQ(t->rgba.size(), 5u * 3 * 4);
  EXPECT_TEXEL(t, 4, 0, 0, 255, 0, 255);
  EXPECT_TEXEL(t, 3, 2, 0, 0, 255, 255);
}

TEST_F(GxTexture, PalettesAndIgnoredSlots) {
  u8* tex = Alloc(32);
  tex[0] = 0x12;  // C4: texels 1 and 2
  u8* lut = Alloc(32);
  plat::put_be16(lut + 2, 0xF800);  // RGB565 red
  plat::put_be16(lut + 4, 0x001F);  // blue
  GXTlutObj tl;
  GXInitTlutObj(&tl, lut, GX_TL_RGB565, 16);
  GXLoadTlut(&tl, 3);
  GXTexObj obj;
  GXInitTexObjCI(&obj, tex, 8, 8, GX_TF_C4, GX_CLAMP, GX_CLAMP, GX_FALSE, 3);
  const plat::gx::Texture* t = Drawn(obj);
  EXPECT_TEXEL(t, 0, 0, 255, 0, 0, 255);
  EXPECT_TEXEL(t, 1, 0, 0, 0, 255, 255);
  // A palette slot past 15 and a map past 7 are ignored and counted.
  GXResetStats();
  GXLoadTlut(&tl, 16);
  GXLoadTexObj(&obj, GXTexMapID(8));
  EXPECT_EQ(GXGetStats().ignoredIds, 2u);
  // Formats without a decoder draw white, counted.
  GXInitTexObj(&obj, tex, 8, 8, GXTexFmt(7), GX_CLAMP, GX_CLAMP, GX_FALSE);
  t = Drawn(obj);
  EXPECT_TEXEL(t, 0, 0, 255, 255, 255, 255);
  EXPECT_EQ(GXGetStats().unsupported, 1u);
}

TEST_F(GxTexture, CacheFollowsFlushesAndInvalidation) {
  u8* tex = Alloc(32);
  tex[0] = 0x40;
  GXTexObj obj;
  GXInitTexObj(&obj, tex, 8, 4, GX_TF_I8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  EXPECT_EQ(Texel(Drawn(obj), 0, 0)[0], 0x40);
  Drawn(obj);
  EXPECT_EQ(GXGetStats().textureDecodes, 1u);
  // A flush over the texels decodes again.
  tex[0] = 0x50;
  DCFlushRange(tex, 32);
  EXPECT_EQ(Texel(Drawn(obj), 0, 0)[0], 0x50);
  EXPECT_EQ(GXGetStats().textureDecodes, 2u);
  // A flush elsewhere does not.
  DCFlushRange(tex + 64, 32);
  Drawn(obj);
  EXPECT_EQ(GXGetStats().textureDecodes, 2u);
  // Invalidating every texture re-reads only changed texels.
  GXInvalidateTexAll();
  Drawn(obj);
  EXPECT_EQ(GXGetStats().textureDecodes, 2u);
  tex[0] = 0x60;  // changed without a flush
  GXInvalidateTexAll();
  EXPECT_EQ(Texel(Drawn(obj), 0, 0)[0], 0x60);
  EXPECT_EQ(GXGetStats().textureDecodes, 3u);
#ifndef NDEBUG
  EXPECT_EQ(GXGetStats().missedFlushes, 1u);
#endif
}

TEST_F(GxTexture, ClearedBufferCopiesToStudioRangeWords) {
  struct Case {
    GXColor clear;
    u32 word;  // Y Cb Y Cr
  };
  const Case cases[] = {
      {{0, 0, 0, 255}, 0x10801080u},
      {{255, 255, 255, 255}, 0xEB80EB80u},
      {{255, 0, 0, 255}, 0x525A52F0u},
  };
  u8* xfb = Alloc(640 * 448 * 2);
  GXSetDispCopySrc(0, 0, 640, 448);
  GXSetDispCopyDst(640, 448);
  const u8 filter[7] = {8, 8, 10, 12, 10, 8, 8};
  GXSetCopyFilter(GX_FALSE, nullptr, GX_TRUE, filter);
  for (const Case& c : cases) {
    GXSetCopyClear(c.clear, 0xFFFFFF);
    GXCopyDisp(xfb, GX_TRUE);  // clears to the colour
    GXCopyDisp(xfb, GX_FALSE);
    for (u32 off : {0u, 640u * 2 * 447 + 636u})
      EXPECT_EQ(plat::be32(xfb + off), c.word) << std::hex << c.word << " at " << std::dec << off;
  }
  u32 z = 0;
  GXSetCopyClear(GXColor{0, 0, 0, 0}, 0x123456);
  GXCopyDisp(xfb, GX_TRUE);
  GXPeekZ(10, 10, &z);
  EXPECT_EQ(z, 0x123456u);
  // Colour writes off: the clear leaves colour and sets depth.
  GXSetColorUpdate(GX_FALSE);
  GXSetCopyClear(GXColor{255, 255, 255, 255}, 0xFFFFFF);
  GXCopyDisp(xfb, GX_TRUE);
  GXCopyDisp(xfb, GX_FALSE);
  EXPECT_EQ(plat::be32(xfb), 0x10801080u);
  GXPeekZ(10, 10, &z);
  EXPECT_EQ(z, 0xFFFFFFu);
}

TEST_F(GxTexture, TextureCopyWritesTiledRgba8AndHalves) {
  GXSetCopyClear(GXColor{10, 20, 30, 40}, 0xFFFFFF);
  u8* xfb = Alloc(640 * 2 * 16);
  GXSetDispCopySrc(0, 0, 16, 16);
  GXSetDispCopyDst(640, 16);
  GXCopyDisp(xfb, GX_TRUE);
  u8* tex = Alloc(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0));
  GXSetTexCopySrc(0, 0, 16, 16);
  GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_TRUE);
  GXCopyTex(tex, GX_FALSE);
  EXPECT_EQ(tex[0], 40);   // alpha
  EXPECT_EQ(tex[1], 10);   // red
  EXPECT_EQ(tex[32], 20);  // green
  EXPECT_EQ(tex[33], 30);  // blue
  GXResetStats();
  GXSetTexCopyDst(8, 8, GX_TF_RGB565, GX_FALSE);
  GXCopyTex(tex, GX_FALSE);
  EXPECT_EQ(GXGetStats().unsupported, 1u);
}

TEST(GxModes, OverscanMakesThe448LineFrame) {
  GXRenderModeObj m;
  GXAdjustForOverscan(&GXNtsc480IntDf, &m, 0, 16);
  EXPECT_EQ(m.fbWidth, 640);
  EXPECT_EQ(m.efbHeight, 448);
  EXPECT_EQ(m.xfbHeight, 448);
  EXPECT_EQ(m.viYOrigin, 16);
  EXPECT_EQ(m.viHeight, 448);
  EXPECT_EQ(GXGetNumXfbLines(448, GXGetYScaleFactor(448, 448)), 448);
}

}  // namespace
