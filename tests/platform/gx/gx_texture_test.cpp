// Texture decoding, palettes, the decoded-texture cache and the copies.
#include <gtest/gtest.h>

#include <algorithm>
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

// Whole tiles and tiles cut by the picture's edge take different decoding
// paths; with random texels both must give the same colours. A column of
// tiles cut one texel narrower (and a row cut one texel shorter) goes
// through the edge path everywhere, the uncut one through the whole-tile path.
TEST(GxTextureDecode, WholeAndEdgeTilesAgree) {
  struct Case {
    const char* name;
    u32 format, tw, th;
  };
  const Case cases[] = {
      {"I4", GX_TF_I4, 8, 8},         {"IA4", GX_TF_IA4, 8, 4},     {"I8", GX_TF_I8, 8, 4},
      {"IA8", GX_TF_IA8, 4, 4},       {"RGB565", GX_TF_RGB565, 4, 4}, {"RGB5A3", GX_TF_RGB5A3, 4, 4},
      {"RGBA8", GX_TF_RGBA8, 4, 4},   {"C4", GX_TF_C4, 8, 8},       {"C8", GX_TF_C8, 8, 4},
      {"CMPR", GX_TF_CMPR, 8, 8},
  };
  constexpr u32 kTiles = 64;
  u16 tlut[256];
  u32 seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, u8(seed >> 16); };
  for (u16& e : tlut) e = u16(next() << 8 | next());
  for (const Case& c : cases) {
    for (u32 across = 0; across < 2; ++across) {
      u32 w = across ? c.tw * kTiles : c.tw, h = across ? c.th : c.th * kTiles;
      u32 cw = across ? w : w - 1, chh = across ? h - 1 : h;
      u32 size = GXGetTexBufferSize(u16(w), u16(h), c.format, GX_FALSE, 0);
      ASSERT_EQ(size, GXGetTexBufferSize(u16(cw), u16(chh), c.format, GX_FALSE, 0)) << c.name;
      std::vector<u8> src(size);
      for (u8& b : src) b = next();
      std::vector<u8> whole(size_t(w) * h * 4), cut(size_t(cw) * chh * 4);
      ASSERT_TRUE(plat::gx::DecodeTexels(src.data(), size, w, h, c.format, tlut, GX_TL_RGB5A3, whole.data()));
      ASSERT_TRUE(plat::gx::DecodeTexels(src.data(), size, cw, chh, c.format, tlut, GX_TL_RGB5A3, cut.data()));
      u32 diffs = 0;
      for (u32 y = 0; y < chh; ++y)
        for (u32 x = 0; x < cw; ++x)
          diffs += std::memcmp(&whole[(size_t(y) * w + x) * 4], &cut[(size_t(y) * cw + x) * 4], 4) != 0;
      EXPECT_EQ(diffs, 0u) << c.name << (across ? " row of tiles" : " column of tiles");
    }
  }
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

// Bands and a block: where neighbouring lines differ the filter mixes them,
// and a line whose neighbourhood repeats the one above must still come out as
// if worked out afresh.
TEST_F(GxTexture, DisplayCopyOfBandsMatchesEachLineWorkedOut) {
  constexpr u32 kW = 64, kH = 48;
  auto colour = [](u32 x, u32 y) -> GXColor {
    if (y >= 30 && y < 34 && x < 20) return {250, 10, 40, 255};
    if (y < 10) return {0, 0, 0, 255};
    if (y < 11) return {200, 200, 200, 255};
    if (y < 29) return {30, 140, 220, 255};
    return {255, 255, 0, 255};
  };
  auto paint = [&] {
    for (u32 y = 0; y < kH; ++y)
      for (u32 x = 0; x < kW; ++x) {
        const u32 r[4] = {x, y, 1, 1};
        Rec().Clear(r, colour(x, y), 0xFFFFFF, true, true, true);
      }
  };
  // The filtered line y, then the Y Cb Y Cr word of pixel pair p.
  auto want = [&](const u32 taps[3], u32 y, u32 p) {
    u32 rgb[2][3];
    for (u32 i = 0; i < 2; ++i) {
      const u32 x = 2 * p + i;
      const GXColor a = colour(x, y ? y - 1 : 0), m = colour(x, y), b = colour(x, y + 1 < kH ? y + 1 : y);
      const u8 ac[3] = {a.r, a.g, a.b}, mc[3] = {m.r, m.g, m.b}, bc[3] = {b.r, b.g, b.b};
      for (u32 k = 0; k < 3; ++k) {
        const u32 v = (ac[k] * taps[0] + mc[k] * taps[1] + bc[k] * taps[2] + 32) >> 6;
        rgb[i][k] = v > 255 ? 255 : v;
      }
    }
    auto clamp = [](s32 v) { return u32(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    const s32 y0 = 16 + s32((66 * rgb[0][0] + 129 * rgb[0][1] + 25 * rgb[0][2] + 128) >> 8);
    const s32 y1 = 16 + s32((66 * rgb[1][0] + 129 * rgb[1][1] + 25 * rgb[1][2] + 128) >> 8);
    const s32 r = s32(rgb[0][0] + rgb[1][0] + 1) / 2, g = s32(rgb[0][1] + rgb[1][1] + 1) / 2,
              bl = s32(rgb[0][2] + rgb[1][2] + 1) / 2;
    const s32 cb = 128 + ((-38 * r - 74 * g + 112 * bl + 128) >> 8);
    const s32 cr = 128 + ((112 * r - 94 * g - 18 * bl + 128) >> 8);
    return clamp(y0) << 24 | clamp(cb) << 16 | clamp(y1) << 8 | clamp(cr);
  };
  u8* xfb = Alloc(kW * 2 * kH);
  GXSetDispCopySrc(0, 0, kW, kH);
  GXSetDispCopyDst(kW, kH);
  const u8 filter[7] = {8, 8, 10, 12, 10, 8, 8};
  const u32 filtered[3] = {16, 32, 16}, plain[3] = {0, 64, 0};
  for (bool vf : {true, false}) {
    GXSetCopyFilter(GX_FALSE, nullptr, vf ? GX_TRUE : GX_FALSE, filter);
    paint();
    std::memset(xfb, 0xA5, kW * 2 * kH);
    GXCopyDisp(xfb, GX_FALSE);
    u32 bad = 0;
    for (u32 y = 0; y < kH; ++y)
      for (u32 p = 0; p < kW / 2; ++p) {
        const u32 got = plat::be32(xfb + y * kW * 2 + p * 4), w = want(vf ? filtered : plain, y, p);
        if (got != w && bad++ < 5) ADD_FAILURE() << "filter " << vf << " line " << y << " pair " << p << std::hex
                                                  << ": got " << got << ", want " << w;
      }
    EXPECT_EQ(bad, 0u);
  }
}

// Bands cleared across whole rows, which the back end knows to be one colour
// each and the copy need not read, copy to the same words as the same bands
// painted a pixel at a time and read back.
TEST_F(GxTexture, DisplayCopyOfRowsKnownOneColourMatchesTheReadCopy) {
  constexpr u32 kW = 64, kH = 48;
  auto colour = [](u32 y) -> GXColor {
    if (y < 10) return {0, 0, 0, 255};
    if (y < 11) return {200, 200, 200, 255};
    if (y < 29) return {30, 140, 220, 255};
    if (y == 35) return {0, 0, 0, 255};  // one line, like one well above it
    return {255, 255, 0, 255};
  };
  u8* xfb = Alloc(kW * 2 * kH * 2);
  u8* xfbRead = xfb + kW * 2 * kH;
  GXSetDispCopySrc(0, 0, kW, kH);
  GXSetDispCopyDst(kW, kH);
  const u8 filter[7] = {8, 8, 10, 12, 10, 8, 8};
  for (bool vf : {true, false}) {
    SCOPED_TRACE(vf);
    GXSetCopyFilter(GX_FALSE, nullptr, vf ? GX_TRUE : GX_FALSE, filter);
    for (u32 y = 0; y < kH; ++y) {
      const u32 r[4] = {0, y, plat::gx::kEfbWidth, 1};
      Rec().Clear(r, colour(y), 0xFFFFFF, true, true, true);
    }
    std::memset(xfb, 0xA5, kW * 2 * kH);
    GXCopyDisp(xfb, GX_FALSE);
    for (u32 y = 0; y < kH; ++y)
      for (u32 x = 0; x < kW; ++x) {
        const u32 r[4] = {x, y, 1, 1};
        Rec().Clear(r, colour(y), 0xFFFFFF, true, true, true);
      }
    // A pixel past the copied columns keeps the rows from being known one colour.
    const u32 off[4] = {kW + 1, 0, 1, kH};
    Rec().Clear(off, GXColor{1, 2, 3, 4}, 0xFFFFFF, true, true, true);
    std::memset(xfbRead, 0x5A, kW * 2 * kH);
    GXCopyDisp(xfbRead, GX_FALSE);
    EXPECT_EQ(std::memcmp(xfb, xfbRead, kW * 2 * kH), 0);
  }
}

// A texture copy of rows each one colour (written tile by tile) equals the
// copy of the same picture read texel by texel, whole and halved, with
// destinations that end inside a tile.
TEST_F(GxTexture, TextureCopyOfFlatRowsEqualsTheTexelByTexelCopy) {
  constexpr u32 kW = 14, kH = 11;
  auto colour = [](u32 y) { return GXColor{u8(y * 20), u8(250 - y * 7), u8(y * y), u8(100 + y)}; };
  GXSetTexCopySrc(0, 0, kW, kH);
  struct Case {
    u32 w, h;
    GXBool half;
  };
  for (const Case& c : {Case{kW, kH, GX_FALSE}, Case{kW / 2, (kH + 1) / 2, GX_TRUE}, Case{16, 12, GX_FALSE}}) {
    SCOPED_TRACE(c.w);
    const u32 size = GXGetTexBufferSize(u16(c.w), u16(c.h), GX_TF_RGBA8, GX_FALSE, 0);
    u8* flat = Alloc(size);
    u8* read = Alloc(size);
    GXSetTexCopyDst(u16(c.w), u16(c.h), GX_TF_RGBA8, c.half);
    for (u32 y = 0; y < kH; ++y) {
      const u32 r[4] = {0, y, plat::gx::kEfbWidth, 1};
      Rec().Clear(r, colour(y), 0xFFFFFF, true, true, true);
    }
    std::memset(flat, 0xA5, size);
    GXCopyTex(flat, GX_FALSE);
    // A pixel past the copied columns keeps the rows from being known one colour.
    const u32 off[4] = {kW + 1, 0, 1, kH};
    Rec().Clear(off, GXColor{1, 2, 3, 4}, 0xFFFFFF, true, true, true);
    std::memset(read, 0x5A, size);
    GXCopyTex(read, GX_FALSE);
    EXPECT_EQ(std::memcmp(flat, read, size), 0);
  }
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

namespace {

// A program that shows no picture: with the recorder in use the copies leave
// their destinations, the clears they ask for still happen; another back end
// copies as ever.
TEST_F(GxTexture, UnseenCopiesLeaveTheirDestinationsButStillClear) {
  u8* xfb = Alloc(640 * 448 * 2);
  const u32 texBytes = GXGetTexBufferSize(64, 32, GX_TF_RGBA8, GX_FALSE, 0);
  u8* tex = Alloc(texBytes);
  GXSetDispCopySrc(0, 0, 640, 448);
  GXSetDispCopyDst(640, 448);
  GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
  GXSetTexCopySrc(0, 0, 64, 32);
  GXSetTexCopyDst(64, 32, GX_TF_RGBA8, GX_FALSE);
  auto copyBoth = [&](u32 clearZ) {
    std::memset(xfb, 0xA5, 640 * 448 * 2);
    std::memset(tex, 0x5A, texBytes);
    GXSetCopyClear(GXColor{255, 255, 255, 255}, clearZ);
    GXCopyDisp(xfb, GX_TRUE);
    GXCopyTex(tex, GX_TRUE);
  };
  auto all = [](const u8* p, size_t n, u8 v) { return std::all_of(p, p + n, [v](u8 b) { return b == v; }); };
  plat::gx::SetCopiesUnseen(true);
  EXPECT_TRUE(plat::gx::CopiesUnseen());
  copyBoth(0x123456);
  EXPECT_TRUE(all(xfb, 640 * 448 * 2, 0xA5));
  EXPECT_TRUE(all(tex, texBytes, 0x5A));
  u32 z = 0;
  GXPeekZ(10, 10, &z);
  EXPECT_EQ(z, 0x123456u);
  // A picture back end installed: the copies are seen.
  plat::gx::RecordingBackend other;
  plat::gx::SetBackend(&other);
  EXPECT_FALSE(plat::gx::CopiesUnseen());
  copyBoth(0xFFFFFF);
  EXPECT_EQ(plat::be32(xfb), 0x10801080u);  // the other buffer's black
  EXPECT_FALSE(all(tex, texBytes, 0x5A));
  plat::gx::SetBackend(nullptr);
  plat::gx::SetCopiesUnseen(false);
  copyBoth(0xFFFFFF);
  EXPECT_EQ(plat::be32(xfb), 0xEB80EB80u);  // the recorder's white, cleared above
}

}  // namespace
