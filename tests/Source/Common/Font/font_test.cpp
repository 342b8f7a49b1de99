// Bitmap fonts: image checks, layout (kerning, alignment, wrapping, the
// length limit), drawing with shadow and outline, and the built-in font.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "../glib/glib_fixture.h"
#include "Source/Common/Font/font.h"
#include "fontfile/fontfile.h"
#include "platform/byteorder.h"

namespace {

using namespace glibtest;
using Bytes = std::vector<u8>;

// Makes a glyph whose texels all hold one value. The advance is independent of the width, and a
// zero width or height gives an empty pixel list, as the space needs.
fontfile::Glyph Box(u16 code, u32 w, u32 h, s8 advance, u8 value = 15, s8 xoff = 0, s8 yoff = 0) {
  fontfile::Glyph g;
  g.Code = code;
  g.Width = w, g.Height = h;
  g.Pixels.assign(size_t(w) * h, value);
  g.Advance = advance;
  g.XOffset = xoff, g.YOffset = yoff;
  return g;
}

// A font of fixed-width boxes: 'A' and 'V' with a kerning pair, '.' one
// pixel wide; 'B' has a kerning pair but no glyph.
fontfile::Font TestFont() {
  fontfile::Font f;
  f.LineHeight = 20;
  f.PageWidth = 64;
  f.PageHeight = 32;
  f.Glyphs = {Box('A', 6, 8, 8, 15, 1, 2), Box('V', 6, 8, 8), Box('a', 4, 4, 8), Box('.', 1, 1, 1), Box(' ', 0, 0, 5)};
  // The pair 'A','V' pulls V two pixels left; the pair 'B','V' exists to show what a first
  // character without a glyph does to the one after it.
  f.Kerning = {{'A', 'V', -2}, {'B', 'V', -3}};
  return f;
}

class FontTest : public GlibTest {
 protected:
  void SetUp() override {
    GlibTest::SetUp();
    // The leading 3 is the room in the font list: the tests below fill it with three fonts and
    // expect the fourth to be refused.
    const FontInitParms_t parms = {3, 1, MEM_HEAP_MAIN, 640, 480};
    ASSERT_EQ(FontInit(&parms), 0u);
  }
  void TearDown() override {
    // A test may already have shut the module down, and a second shutdown would return
    // FONT_ERROR_MODINACTIVE.
    if (FontIsActive()) FontShutdown();
    GlibTest::TearDown();
  }
  static Bytes Image(const fontfile::Font& f) {
    Bytes b;
    std::string error;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can't be used in a function that
    // returns a value.
    EXPECT_TRUE(fontfile::Build(f, &b, &error)) << error;
    return b;
  }
  // A copy in the heap (the graphics library reads texels there).
  static u8* InHeap(const Bytes& b) {
    u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(b.size()), MEM_FLAG_ALIGN32, 0));
    std::memcpy(p, b.data(), b.size());
    return p;
  }
  Font_t* Add(const fontfile::Font& f, u32 num = 1) {
    const Bytes b = Image(f);
    // The font is registered from the heap copy, since b is gone when this returns.
    EXPECT_EQ(FontAddFontFromBuffer(nullptr, num, InHeap(b), u32(b.size())), 0u);
    return FontCreateFont(num);
  }
};

TEST_F(FontTest, ModuleCodesAndTheFontList) {
  const FontInitParms_t parms = {3, 1, MEM_HEAP_MAIN, 640, 480};
  EXPECT_EQ(FontInit(&parms), FONT_ERROR_MODACTIVE);
  const f32 c[4] = {1, 0, 0, 1};
  EXPECT_EQ(FontSetRenderColor(2, c), FONT_ERROR_BADCOLORTYPE);
  EXPECT_EQ(FontRemoveFont(7), FONT_ERROR_NOFONT);
  EXPECT_EQ(FontCreateFont(7), nullptr);
  // FontCreateFont returns a pointer, so the reason for a null comes through the last-error value.
  EXPECT_EQ(SysGetLastError(), FONT_ERROR_NOFONT);
  const Bytes b = Image(TestFont());
  for (u32 n = 1; n <= 3; ++n) EXPECT_EQ(FontAddFontFromBuffer(nullptr, n, InHeap(b), u32(b.size())), 0u);
  // A full list refuses the fourth.
  EXPECT_EQ(FontAddFontFromBuffer(nullptr, 4, InHeap(b), u32(b.size())), FONT_ERROR_LISTFULL);
  // No instance of font 2 exists, so its slot is free at once and font 4 fits. The next test shows
  // the other case.
  EXPECT_EQ(FontRemoveFont(2), 0u);
  EXPECT_EQ(FontAddFontFromBuffer(nullptr, 4, InHeap(b), u32(b.size())), 0u);
  EXPECT_NE(FontCreateFont(4), nullptr);
  // The instance of font 4 is still open here, and shutdown succeeds all the same.
  EXPECT_EQ(FontShutdown(), 0u);
  EXPECT_EQ(FontShutdown(), FONT_ERROR_MODINACTIVE);
  EXPECT_EQ(FontCreateFont(1), nullptr);
  EXPECT_EQ(SysGetLastError(), FONT_ERROR_MODINACTIVE);
}

// A font removed while an instance reads it is no longer loaded, but its
// image and list slot stay until the last instance goes.
TEST_F(FontTest, ARemovedFontStaysForItsInstances) {
  const Bytes b = Image(TestFont());
  for (u32 n = 1; n <= 3; ++n) ASSERT_EQ(FontAddFontFromBuffer(nullptr, n, InHeap(b), u32(b.size())), 0u);
  Font_t* f = FontCreateFont(2);
  ASSERT_NE(f, nullptr);
  // Measured before the removal, so that the same call afterwards shows the instance can still
  // read its image.
  const s32 width = FontGetTextWidth(f, "AV", 0);
  EXPECT_EQ(FontRemoveFont(2), 0u);
  EXPECT_EQ(FontCreateFont(2), nullptr);
  // By number the font is already gone, although its slot is still taken, as the LISTFULL below
  // shows.
  EXPECT_EQ(FontRemoveFont(2), FONT_ERROR_NOFONT);
  EXPECT_EQ(FontGetTextWidth(f, "AV", 0), width);
  EXPECT_EQ(FontAddFontFromBuffer(nullptr, 4, InHeap(b), u32(b.size())), FONT_ERROR_LISTFULL);
  // This was the only instance, so the slot is released and the add that has just failed now
  // succeeds.
  FontDestroyFont(f);
  EXPECT_EQ(FontAddFontFromBuffer(nullptr, 4, InHeap(b), u32(b.size())), 0u);
}

TEST_F(FontTest, DamagedImagesAreRefusedAndStrayGlyphsSkipped) {
  const Bytes good = Image(TestFont());
  // Each case spoils one thing in a good image. The two that only shorten the size write 'F' at 0,
  // so that the size alone is wrong.
  struct Case {
    const char* what;
    size_t at;
    u32 value;  // written as u32 big-endian (or a byte when at < 4)
    u32 size;   // 0: whole
  } cases[] = {
      {"tag", 0, 'X', 0},
      {"glyph table past the end", 20, 0xFFFFFFF0u, 0},
      {"glyph count past the end", 8, 0x0000FFFFu, 0},
      {"kerning past the end", 24, u32(good.size()), 0},
      {"page past the end", 28, u32(good.size() - 8), 0},
      {"truncated texels", 0, 'F', u32(good.size() - 1)},
      {"short header", 0, 'F', 20},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    if (c.at < 4) b[c.at] = u8(c.value);
    else plat::put_be32(b.data() + c.at, c.value);
    // Only the size passed in shrinks; the heap copy stays whole, so the refusal has to come from
    // checking the size.
    const u32 size = c.size ? c.size : u32(b.size());
    EXPECT_EQ(FontAddFontFromBuffer(nullptr, 1, InHeap(b), size), FONT_ERROR_BADFILE) << c.what;
  }
  // A kerning count beyond the image.
  Bytes b = good;
  // Offset 24 holds the position of the kerning table, which opens with its 32-bit pair count.
  const u32 kern = plat::be32(b.data() + 24);
  plat::put_be32(b.data() + kern, 0x10000000u);
  EXPECT_EQ(FontAddFontFromBuffer(nullptr, 1, InHeap(b), u32(b.size())), FONT_ERROR_BADFILE);
  // A glyph off the page is skipped, the others stay.
  b = good;
  // Glyph records are 12 bytes long and start with the character code. Moving 'V', 6 pixels wide,
  // to 62 makes it end at 62 + 6 = 68 on a page 64 wide.
  const u32 glyphs = plat::be32(b.data() + 20);
  for (u32 i = 0; i < plat::be16(b.data() + 10); ++i)
    if (plat::be16(b.data() + glyphs + i * 12) == 'V') plat::put_be16(b.data() + glyphs + i * 12 + 4, 62);
  ASSERT_EQ(FontAddFontFromBuffer(nullptr, 1, InHeap(b), u32(b.size())), 0u);
  Font_t* f = FontCreateFont(1);
  // A skipped glyph measures 0, just like a code the font never had.
  EXPECT_EQ(FontGetCharWidth(f, 'V'), 0);
  EXPECT_EQ(FontGetCharWidth(f, 'A'), 8);
}

TEST_F(FontTest, KerningAlignmentAndWrapping) {
  Font_t* f = Add(TestFont());
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FontGetDescent(f), 20);
  // 8 + 8 - 2 = 14 with the kerning pair, 16 without it. For several lines the widest counts:
  // "AAA" is 3 * 8 = 24, against 14 for "AV".
  EXPECT_EQ(FontGetTextWidth(f, "AV", 0), 14);
  EXPECT_EQ(FontGetTextWidth(f, "AV", FONT_LAYOUT_NOKERN), 16);
  EXPECT_EQ(FontGetTextWidth(f, "AV\nAAA", 0), 24);
  FontRenderMap_t m[FONT_MAX_CHARS];
  ASSERT_EQ(FontDrawText(f, "AV", 0, m, FONT_MAX_CHARS, 0), 2u);
  // Positions include the glyph's own offsets: 'A' sits at pen 0 plus (1, 2). 'V' has none, so it
  // lands at 8 - 2 = 6.
  EXPECT_EQ(m[0].x, 1);
  EXPECT_EQ(m[0].y, 2);
  EXPECT_EQ(m[1].x, 6);
  // Width 101: twelve 'a' and five '.', centred moves left by 50, right by 101.
  const std::string line = std::string(12, 'a') + ".....";
  // An odd width pins the rounding of the centring: 101 / 2 is cut to 50, not rounded to 51.
  ASSERT_EQ(FontGetTextWidth(f, line.c_str(), 0), 101);
  FontDrawText(f, line.c_str(), FONT_LAYOUT_CENTER, m, FONT_MAX_CHARS, 0);
  EXPECT_EQ(m[0].x, -50);
  FontDrawText(f, line.c_str(), FONT_LAYOUT_RIGHT, m, FONT_MAX_CHARS, 0);
  EXPECT_EQ(m[0].x, -101);
  // Maximum width 100: the character reached at pen 104 starts the next line,
  // the one reached at 96 does not.
  const std::string wrap(14, 'a');
  const u32 n = FontDrawText(f, wrap.c_str(), 0, m, FONT_MAX_CHARS, 100);
  ASSERT_EQ(n, 14u);
  // The limit is compared with the pen before the character is placed, not with where it ends:
  // index 12 starts at 96 and stays, though its advance runs to 104. The new line is one
  // LineHeight, 20, further down.
  EXPECT_EQ(m[12].x, 96);
  EXPECT_EQ(m[12].y, 0);
  EXPECT_EQ(m[13].x, 0);
  EXPECT_EQ(m[13].y, 20);
  // A character without a glyph still counts as the previous one.
  ASSERT_EQ(FontDrawText(f, "BV", 0, m, FONT_MAX_CHARS, 0), 1u);
  // 'B' takes no map entry and no advance, so 'V' starts from pen 0 and only the pair's -3 moves
  // it.
  EXPECT_EQ(m[0].x, -3);
  ASSERT_EQ(FontDrawText(f, "BV", FONT_LAYOUT_NOKERN, m, FONT_MAX_CHARS, 0), 1u);
  EXPECT_EQ(m[0].x, 0);
}

TEST_F(FontTest, TextsOverTheLimitAreNotDrawn) {
  Font_t* f = Add(TestFont());
  FontRenderMap_t m[FONT_MAX_CHARS];
  // 354 characters is the longest text accepted. One more gives 0 entries, not a shortened text.
  // Narrow dots are used, with no maximum width, so that only the count matters.
  EXPECT_EQ(FontDrawText(f, std::string(354, '.').c_str(), 0, m, FONT_MAX_CHARS, 0), 354u);
  EXPECT_EQ(FontDrawText(f, std::string(355, '.').c_str(), 0, m, FONT_MAX_CHARS, 0), 0u);
  FontLLRenderBegin();
  Rec().draws.clear();
  const Vec3_t at = {10, 10, 0};
  // The render path applies the same limit. The short text after it shows that a refused one
  // doesn't block later drawing: without shadow or outline, "AV" gives one draw per glyph.
  FontLLRenderText(f, std::string(355, 'A').c_str(), 0, 0, &at);
  EXPECT_TRUE(Rec().draws.empty());
  FontLLRenderText(f, "AV", 0, 0, &at);
  EXPECT_EQ(Rec().draws.size(), 2u);
}

TEST_F(FontTest, ShadowComesFirstAndColoursAreClamped) {
  Font_t* f = Add(TestFont());
  FontLLRenderBegin();
  // Covers both clamps and the conversion to bytes: 1.5 and 2.0 become 255, -0.5 becomes 0, and
  // 0.5 * 255 = 127.5 is cut to 127.
  const f32 over[4] = {1.5f, -0.5f, 0.5f, 2.0f};
  const f32 shadow[4] = {0, 0, 1, 0.5f};
  FontSetRenderColor(FONT_COLORTYPE_BASE, over);
  FontSetRenderColor(FONT_COLORTYPE_SHADOW, shadow);
  FontSetRenderFlags(FONT_RENDER_SHADOW);
  Rec().draws.clear();
  const Vec3_t at = {100, 50, 0};
  FontLLRenderText(f, "A", 0, 0, &at);
  ASSERT_EQ(Rec().draws.size(), 2u);
  // Draw 0 is the shadow and draw 1 the body. The body must come second to lie on top.
  const auto& s = Rec().draws[0].vertices[0];
  const auto& b = Rec().draws[1].vertices[0];
  EXPECT_EQ(s.color[0][2], 255);
  EXPECT_EQ(s.color[0][3], 127);
  EXPECT_EQ(b.color[0][0], 255);
  EXPECT_EQ(b.color[0][1], 0);
  EXPECT_EQ(b.color[0][2], 127);
  EXPECT_EQ(b.color[0][3], 255);
  FontResetRenderState();
  EXPECT_EQ(FontGetRenderState()->Flags, 0);
  EXPECT_EQ(FontGetRenderState()->ShadowColor[3], 0.5f);
  EXPECT_EQ(FontGetRenderState()->ShadowOffset.vx, 3.0f);
}

TEST_F(FontTest, OutlineTexelsTakeTheirAlphaFromTheTwoPalettes) {
  fontfile::Font of;
  of.Outline = true;
  of.PageWidth = 8;
  of.PageHeight = 8;
  fontfile::Glyph g = Box('O', 2, 1, 3);
  // One low and one high texel level, side by side in a single row, so each pass can be checked at
  // both.
  g.Pixels = {3, 12};
  of.Glyphs = {g};
  Font_t* f = Add(of);
  ASSERT_NE(f, nullptr);
  FontLLRenderBegin();
  Rec().draws.clear();
  const Vec3_t at = {0, 0, 0};
  FontLLRenderText(f, "O", 0, 0, &at);
  // The test never sets this flag; drawing an outline font turns it on.
  EXPECT_TRUE(FontGetRenderState()->Flags & FONT_RENDER_OUTLINE);
  ASSERT_EQ(Rec().draws.size(), 2u);
  const plat::gx::Texture* outside = Rec().draws[0].map0;
  const plat::gx::Texture* inside = Rec().draws[1].map0;
  ASSERT_NE(outside, nullptr);
  ASSERT_NE(inside, nullptr);
  // Texels are four bytes with alpha last, so indices 3 and 7 are the alphas of the two texels.
  // The low level, 3, shows only in the outside pass (109 against 0); the high level, 12, shows in
  // both (255 and 145).
  EXPECT_EQ(outside->rgba[3], 109);
  EXPECT_EQ(outside->rgba[7], 255);
  EXPECT_EQ(inside->rgba[3], 0);
  EXPECT_EQ(inside->rgba[7], 145);
}

TEST_F(FontTest, TheBuiltInFontHoldsEveryCodeOnItsPage) {
  // Offset 10 is the big-endian glyph count, the same field the damage test overwrites.
  EXPECT_EQ(plat::be16(_SystemFontData + 10), 105u);
  EXPECT_EQ(_SystemFontData[19], 22u);
  Bytes b(_SystemFontData, _SystemFontData + kSystemFontSize);
  ASSERT_EQ(FontAddFontFromBuffer(nullptr, 0, InHeap(b), kSystemFontSize), 0u);
  Font_t* f = FontCreateFont(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->PageWidth, 112u);
  EXPECT_EQ(f->PageHeight, 192u);
  // A font without kerning pairs has a null table, so code that reads pairs must check for it.
  EXPECT_EQ(f->pKerning, nullptr);
  // The width functions take single-byte characters, hence the cast. 0x7F, which has no glyph, is
  // the counter-check.
  for (u16 c : fontfile::SystemFontCodes()) EXPECT_GT(FontGetCharWidth(f, u8(c)), 0) << c;
  EXPECT_EQ(FontGetCharWidth(f, 0x7F), 0);
  EXPECT_GT(FontGetTextWidth(f, "The Disc Cover is open.", 0), 100);
}

TEST_F(FontTest, TheToolReproducesTheBuiltInFont) {
#ifndef VELTRA_HAVE_FREETYPE
  GTEST_SKIP() << "built without FreeType";
#else
  if (!std::filesystem::exists(fontfile::DefaultDejaVuPath())) GTEST_SKIP() << "DejaVu Sans is not installed";
  Bytes b;
  std::string error;
  ASSERT_TRUE(fontfile::BuildSystemFont(fontfile::DefaultDejaVuPath(), &b, &error)) << error;
  // Fatal on purpose: memcmp below reads kSystemFontSize bytes from b and would run past a shorter
  // result.
  ASSERT_EQ(b.size(), size_t(kSystemFontSize));
  // The match is byte for byte, so a change in the tool's output means the built-in array has to
  // be regenerated as well.
  EXPECT_EQ(std::memcmp(b.data(), _SystemFontData, kSystemFontSize), 0);
#endif
}

}  // namespace
