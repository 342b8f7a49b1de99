/*
 * Checks how shape data is parsed, how a clip's colour transform is applied, and how text is
 * broken into lines and laid out. Unit builds the shape data as big-endian bytes for
 * FenraRenderUnit::Create, and bad input is made by patching or cutting a good block at known
 * offsets. Text is measured by callbacks that count ten units a character, so expected widths can
 * be worked out by hand. The parsing and text tests need FenraTestEnv called first, directly or
 * through Lines and Layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fenra_fixture.h"
#include "platform/byteorder.h"
#include "ui/host/fenra.h"
#include "ui/runtime/IvoxRender.h"

namespace {

// ---- render-unit data ---------------------------------------------------------------
struct StyleSpec {
  u32 type;
  u8 r, g, b, a;
  std::vector<float> xy;  // 6 floats a triangle
};
// Layout: a 16-bit chunk count, then for each chunk a 16-bit style count and its styles. A style
// is a 44-byte record followed by its floats. The triangle count is xy.size() / 6, so xy must hold
// whole triangles or the count and the floats disagree.
std::vector<u8> Unit(const std::vector<std::vector<StyleSpec>>& chunks) {
  std::vector<u8> d(2);
  plat::put_be16(&d[0], u16(chunks.size()));
  for (const auto& ch : chunks) {
    // Offsets are kept rather than pointers, because each resize may move the buffer.
    const size_t at = d.size();
    d.resize(at + 2);
    plat::put_be16(&d[at], u16(ch.size()));
    for (const StyleSpec& s : ch) {
      const size_t o = d.size();
      d.resize(o + 44, 0);
      plat::put_be16(&d[o], u16(s.xy.size() / 6));
      plat::put_be32(&d[o + 4], s.type);
      d[o + 12] = s.r, d[o + 13] = s.g, d[o + 14] = s.b, d[o + 15] = s.a;
      plat::put_be32(&d[o + 16], 0xFFFFFFFFu);
      for (float f : s.xy) {
        const size_t p = d.size();
        d.resize(p + 4);
        plat::put_bef32(&d[p], f);
      }
    }
  }
  return d;
}

TEST(FenraRenderUnit, ParsesStylesAndBounds) {
  FenraTestEnv();
  // The bounds span both chunks: left -7 and bottom 11 come from the second, top -3 and right 5
  // from the first. The style without triangles adds nothing.
  const auto d = Unit({{{2, 10, 20, 30, 40, {1, 2, 5, -3, 4, 9}}, {3, 0, 0, 0, 0, {}}},
                       {{0, 1, 2, 3, 4, {-7, 0, 0, 0, 0, 11, 2, 2, 3, 3, 4, 4}}}});
  FenraRenderUnit* u = FenraRenderUnit::Create(7, d.data(), u32(d.size()));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->m_iID, 7);
  ASSERT_EQ(u->m_uNumChunks, 2);
  EXPECT_EQ(u->m_pChunks[0].m_uNumStyles, 2);
  EXPECT_EQ(u->m_pChunks[1].m_pStyles[0].m_uNumTris, 2);
  EXPECT_EQ(u->m_LocalBounds.m_fLeft, -7.0f);
  EXPECT_EQ(u->m_LocalBounds.m_fTop, -3.0f);
  EXPECT_EQ(u->m_LocalBounds.m_fRight, 5.0f);
  EXPECT_EQ(u->m_LocalBounds.m_fBottom, 11.0f);
  FenraRenderUnitColor c;
  u->GetStyleColor(0, 0, &c);
  EXPECT_EQ(c.m_uRed, 10);
  EXPECT_EQ(c.m_uAlpha, 40);
  FenraDelete(static_cast<FenraAsset*>(u));

  // Just a zero chunk count, two bytes: still a valid unit, with its bounds at zero.
  const auto empty = Unit({});
  u = FenraRenderUnit::Create(1, empty.data(), u32(empty.size()));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->m_LocalBounds.m_fRight, 0.0f);
  FenraDelete(static_cast<FenraAsset*>(u));
}

TEST(FenraRenderUnit, CountsAreCheckedAgainstTheData) {
  FenraTestEnv();
  // 96 bytes: chunk count at 0, style count at 2, the style record at 4 with its triangle count
  // first, and 48 bytes of floats from 48. Claiming three triangles would need 72 bytes there.
  const auto good = Unit({{{2, 1, 1, 1, 1, {0, 0, 1, 0, 0, 1, 1, 1, 2, 1, 1, 2}}}});
  struct Case {
    const char* what;
    size_t at;
    u16 value;
    // Bytes dropped from the end; 0 keeps the whole block.
    size_t cut;
  } cases[] = {
      {"more chunks", 0, 2, 0},          {"many chunks", 0, 0xFFFF, 0}, {"more styles", 2, 2, 0},
      {"more triangles", 4, 3, 0},       {"huge triangles", 4, 0xFFFF, 0}, {"cut in a triangle", 0, 1, 10},
      {"cut in a style", 0, 1, good.size() - 60}, {"cut before styles", 0, 1, good.size() - 2},
  };
  for (const Case& c : cases) {
    std::vector<u8> d = good;
    plat::put_be16(&d[c.at], c.value);
    if (c.cut) d.resize(d.size() - c.cut);
    EXPECT_EQ(FenraRenderUnit::Create(1, d.data(), u32(d.size())), nullptr) << c.what;
  }
  std::vector<u8> d = good;
  plat::put_be32(&d[4 + 4], 9);  // style type
  EXPECT_EQ(FenraRenderUnit::Create(1, d.data(), u32(d.size())), nullptr);
  EXPECT_EQ(FenraRenderUnit::Create(1, d.data(), 1), nullptr);
  EXPECT_EQ(FenraRenderUnit::Create(1, nullptr, 0), nullptr);
}

TEST(FenraRenderUnit, StyleColourUnderTheClipTransform) {
  struct Case {
    float mul[4], add[4];
    u8 want[4];  // r g b a
  } cases[] = {
      {{1, 1, 1, 1}, {0, 0, 0, 0}, {200, 100, 50, 255}},
      {{0.5f, 1, 1, 1}, {0, 0, 0, 0}, {200, 100, 50, 127}},
      {{1, 1, 1, 1}, {0.5f, 0, 0, 0}, {200, 100, 50, 127}},  // addend alpha 0.5 lowers by half the range
      {{1, 2, 1, 0}, {0, 0, 0.5f, 0}, {255, 227, 0, 255}},
      {{1, -1, 1, 1}, {0, 0, 0, 0}, {0, 100, 50, 255}},
  };
  // Alpha comes first here and in mul and add, but last in the result. In the fourth case red 200
  // x 2 is held at 255, green 100 + 127.5 is cut to 227, and blue x 0 gives 0.
  const u8 argb[4] = {255, 200, 100, 50};
  for (const Case& c : cases) {
    IvoxClipTransform clip{};
    std::memcpy(clip.colorMul, c.mul, sizeof c.mul);
    std::memcpy(clip.colorAdd, c.add, sizeof c.add);
    u8 out[4];
    FenraStyleColour(argb, &clip, out);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.want[k]) << k;
  }
}

// ---- line breaking -----------------------------------------------------------------
s32 Width10(const void*, u8) { return 10; }
s32 Text10(const void*, const char* t) { return s32(10 * std::strlen(t)); }

std::vector<std::string> Lines(const std::string& text, float maxWidth) {
  FenraTestEnv();
  std::vector<std::string> out;
  const char* p = text.c_str();
  // Ends the loop should GetLine ever stop moving p forward.
  int guard = 0;
  while (*p && guard++ < 1000) {
    // Starts at a value no line can have, so a width left unwritten fails the check below.
    float w = -1;
    char* line = FenraString::GetLine(&p, &w, maxWidth, nullptr, Width10, Text10);
    // A null line stands for an empty one, with width 0.
    out.push_back(line ? line : "");
    EXPECT_EQ(w, line ? float(10 * std::strlen(line)) : 0.0f);
    Fenra::FreeMem(line);
  }
  return out;
}
using L = std::vector<std::string>;

TEST(FenraString, LineBreaking) {
  EXPECT_EQ(Lines("ab cd", 100000), (L{"ab cd"}));
  EXPECT_EQ(Lines("ab cd", 100), (L{"ab cd"}));
  EXPECT_EQ(Lines("ab cd", 30), (L{"ab", "cd"}));
  // The whole run of spaces at the break is dropped, while a hyphen stays on the line it ends.
  EXPECT_EQ(Lines("ab    cd", 30), (L{"ab", "cd"}));
  EXPECT_EQ(Lines("abc-def", 50), (L{"abc-", "def"}));
  // Empty lines do not simply follow the number of line-end characters: \r\n leaves one, \n\n\n
  // also one, and \r\n\r\n two.
  EXPECT_EQ(Lines("ab\r\ncd", 1000), (L{"ab", "", "cd"}));
  EXPECT_EQ(Lines("ab\n\n\ncd", 1000), (L{"ab", "", "cd"}));
  EXPECT_EQ(Lines("ab\r\n\r\ncd", 1000), (L{"ab", "", "", "cd"}));
  EXPECT_EQ(Lines(" ab", 1000), (L{" ab"}));
  EXPECT_EQ(Lines("abcdef", 30), (L{"abc", "def"}));  // no break: cut where the width ran out
  EXPECT_EQ(Lines("abc", 0), (L{"a", "b", "c"}));       // a line takes one character at least
  EXPECT_EQ(Lines("a\xC3\xA9z", 1000), (L{"a\xE9z"}));  // UTF-8 to the fonts' 8-bit codes
}

TEST(FenraString, LongLinesAreCutAtTheScratchSize) {
  // 400 characters measure 4000, far below the width given, and hold no break, so only the scratch
  // size can cut them.
  const std::string text(400, 'x');
  const L lines = Lines(text, 100000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), FenraString::kLineChars);
  EXPECT_EQ(lines[1].size(), 400 - FenraString::kLineChars);
}

struct Laid {
  std::vector<std::string> slots;
  IvoxAllocateStringParameters req;
  u16 lines;
};
Laid Layout(const char* text, bool multiline, s32 offset, IvoxStringAlignment box = IvoxStringAlignment_Left,
            float height = 1000) {
  FenraTestEnv();
  FenraFonts none;
  IvoxAllocateStringParameters req{};
  req.x0 = 0, req.y0 = 0, req.x1 = 64, req.y1 = height;
  req.bMultiline = multiline;
  req.nLineOffset = offset;
  req.eBoxAlignment = box;
  req.szString = text;
  FenraString s(none, &req);
  s.Layout(&req, nullptr, 10.0f, Width10, Text10);
  // Copied after Layout has run, since the measurements come back in the request itself.
  Laid out{{}, req, s.m_uNumLines};
  // A null slot shows as "-", which keeps it apart from an empty string.
  for (u32 i = 0; i < s.m_uNumLines; ++i) out.slots.push_back(s.m_astrString[i] ? s.m_astrString[i] : "-");
  return out;
}

TEST(FenraString, LayoutWrapsScrollsAndMeasures) {
  Laid a = Layout("ab cd ef", false, 1);  // single line never wraps
  EXPECT_EQ(a.slots, (L{"ab cd ef"}));
  // In these cases the maximum scroll equals the number of lines in the whole text, whatever is
  // scrolled off or does not fit.
  EXPECT_EQ(a.req.nMaxScroll, 1);
  EXPECT_EQ(a.req.fTextWidth, 80.0f);
  EXPECT_EQ(a.req.x1, 64.0f);  // restored
  // "ab cd" takes 50 of the 60 and adding " ef" would make 80; two lines of height 10 give 20.
  Laid b = Layout("ab cd ef", true, 1);  // 60 wide after the border: wraps
  EXPECT_EQ(b.slots, (L{"ab cd", "ef"}));
  EXPECT_EQ(b.req.fTextHeight, 20.0f);
  // The offset counts from 1, so 2 starts at the second line.
  Laid c = Layout("one\ntwo\nsix", true, 2);  // the first line scrolled off
  EXPECT_EQ(c.slots, (L{"two", "six"}));
  EXPECT_EQ(c.req.nMaxScroll, 3);
  Laid d = Layout("a\nb\nc\nd", true, 1, IvoxStringAlignment_None, 34);  // 30 high: three lines fit
  EXPECT_EQ(d.slots, (L{"a", "b", "c"}));
  EXPECT_EQ(d.req.nMaxScroll, 4);
  Laid e = Layout("a", true, 5);  // scrolled past everything
  EXPECT_EQ(e.lines, 0);
}

}  // namespace
