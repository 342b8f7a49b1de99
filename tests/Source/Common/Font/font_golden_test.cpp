// Golden draws: the disc-error screen and an outline string, as the graphics
// library hands them to the back end (window positions, colours, texture
// coordinates and the decoded textures), hashed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../glib/glib_fixture.h"
#include "Source/Common/Font/font.h"
#include "Source/Common/fileio/fileasync.h"
#include "Source/Common/viewport/viewport.h"
#include "fontfile/fontfile.h"
#include "platform/dvd.h"

namespace {

using namespace glibtest;

// Folds n bytes into h and returns the new value, so calls chain. Each step xors before it
// multiplies (64-bit FNV-1a), so the order of the bytes counts as well as their values.
u64 Fnv(u64 h, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  return h;
}

// Positions to 1/16 pixel, so the hash follows what is drawn, not rounding.
u64 HashDraws() {
  // The standard 64-bit FNV offset basis.
  u64 h = 0xcbf29ce484222325ull;
  for (const auto& d : Rec().draws) {
    h = Fnv(h, &d.primitive, 1);
    for (const auto& v : d.vertices) {
      // Adding 0.5/16 pixel or more can change the result: x = 10.02 gives lround(160.32) = 160,
      // as 10.0 does, while 10.04 gives 161.
      const s32 pos[2] = {s32(std::lround(v.win[0] * 16)), s32(std::lround(v.win[1] * 16))};
      const s32 tex[2] = {s32(std::lround(v.tex[0][0] * 4096)), s32(std::lround(v.tex[0][1] * 4096))};
      h = Fnv(h, pos, sizeof pos);
      h = Fnv(h, v.color[0], 4);
      h = Fnv(h, tex, sizeof tex);
    }
    // An untextured draw adds nothing here. Texels are hashed once for each draw that uses them,
    // after its vertices.
    if (d.map0) h = Fnv(h, d.map0->rgba.data(), d.map0->rgba.size());
  }
  return h;
}

class Golden : public GlibTest {
 protected:
  void SetUp() override {
    GlibTest::SetUp();
    const VptInitBlock_t vb = {5, 12, 80, 0, 8, nullptr};
    ASSERT_EQ(VptInit(&vb), 0u);
    const FontInitParms_t fp = {4, 1, MEM_HEAP_MAIN, 640, 480};
    ASSERT_EQ(FontInit(&fp), 0u);
  }
  void TearDown() override {
    // Undoes SetUp in reverse, then puts the drive state back so that an open cover can't leak
    // into the next test.
    FontShutdown();
    VptShutdown();
    PlatDvdSetDriveState(DVD_STATE_END);
    GlibTest::TearDown();
  }
};

void CloseCover(void*) { PlatDvdSetDriveState(DVD_STATE_END); }

TEST_F(Golden, TheDiscErrorScreen) {
  FileInitErrorMessages(nullptr, 0);
  PlatDvdSetDriveState(DVD_STATE_COVER_OPEN);
  // Due two and a half retraces from now, so the cover closes while the check below is running,
  // and midway between two retraces.
  PlatScheduleInterruptIn(2 * VI_RETRACE_TICKS + VI_RETRACE_TICKS / 2, CloseCover, nullptr);
  Rec().draws.clear();
  FileAsyncCheckError();
  // Three lines per shown frame, then "Loading...".
  ASSERT_GE(Rec().draws.size(), 20u);
  const u64 h = HashDraws();
  // A mismatch prints the new hash in hex, in the form of the constant.
  EXPECT_EQ(h, 0xb5e3f2db62f17ad5ull) << std::hex << h;
}

TEST_F(Golden, AnOutlineStringWithItsOutlineBehind) {
#ifndef VELTRA_HAVE_FREETYPE
  GTEST_SKIP() << "built without FreeType";
#else
  std::vector<fontfile::ListedFont> fonts;
  std::string error;
  if (!fontfile::SampleFonts(&fonts, &error)) GTEST_SKIP() << error;
  const std::vector<u8>& img = fonts[1].Image;
  u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(img.size()), MEM_FLAG_ALIGN32, 0));
  std::memcpy(p, img.data(), img.size());
  ASSERT_EQ(FontAddFontFromBuffer(nullptr, 2, p, u32(img.size())), 0u);
  Font_t* f = FontCreateFont(2);
  ASSERT_NE(f, nullptr);
  MatSetStack(VptGetMatrixStack());
  MatResetStack();
  const f32 base[4] = {1.0f, 0.8f, 0.1f, 1.0f}, shadow[4] = {0.1f, 0.1f, 0.3f, 1.0f};
  FontSetRenderColor(FONT_COLORTYPE_BASE, base);
  FontSetRenderColor(FONT_COLORTYPE_SHADOW, shadow);
  FontSetRenderFlags(FONT_RENDER_SHADOW);
  FontLLRenderBegin();
  Rec().draws.clear();
  const Vec3_t at = {40, 200, 0};
  FontLLRenderText(f, "Velo 43 laps", FONT_LAYOUT_CENTER, 0, &at);
  // The text has twelve characters with its two spaces, and 2 * 12 = 24, so spaces count as draws
  // too.
  ASSERT_EQ(Rec().draws.size(), 24u);  // twelve glyphs (the space empty), outline then body
  const u64 h = HashDraws();
  EXPECT_EQ(h, 0x46e8fe635c2dd569ull) << std::hex << h;
#endif
}

}  // namespace
