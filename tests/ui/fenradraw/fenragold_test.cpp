// Golden pictures of movies drawn by the UI host layer: each frame drawn on
// the reference rasterizer and on the GL back end, compared with the
// harness's thresholds, and probe pixels checked on the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "build_paths.h"
#include "fenradraw_fixture.h"
#include "platform/gx.h"
#include "platform/gx_gl.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"
#include "Source/Common/MovieRcmp/movierc.h"
#include "Source/Common/stream/stream.h"
#include "kmvenc/kmvenc.h"
#include "platform/os.h"
#include "ui/host/fenracontrols.h"
#include "ui/host/vui.h"
#include "ui/runtime/IvoxRender.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace fenradraw {
namespace {

using gxgold::Pixels;
constexpr u32 kW = 96, kH = 96;
constexpr GXColor kClear = {20, 40, 60, 255};

class FenraGold : public FenraDraw {
 protected:
  void SetUp() override {
    FenraDraw::SetUp();
    std::string why;
    gl_ = gxgold::SharedGl(&why);
    ref_ = std::make_unique<plat::gx::RefBackend>();
    xfb_ = MemHAllocMem(MEM_HEAP_MAIN, kW * kH * 2, MEM_FLAG_ALIGN32, 0);
    // The font renderer takes its matrix from the viewport stack, as under
    // the UI camera; the draws share that stack here.
    VptInitBlock_t vb{1, 1, 0, u8(MAT_NUM_RESERVED_STACKS + 1), 16, nullptr};
    ASSERT_EQ(VptInit(&vb), 0u);
  }
  void TearDown() override {
    plat::gx::SetBackend(nullptr);
    MemFree(xfb_);
    VptShutdown();
    FenraDraw::TearDown();
  }

  // One movie in the project on level 0, advanced by `frames` updates.
  void Load(const std::string& scene, int frames = 1) {
    Project({scene});
    const size_t q = scene.find('"'), e = scene.find('"', q + 1);
    fenra->LoadAnimation(scene.substr(q + 1, e - q - 1).c_str(), "_level0");
    for (int i = 0; i < frames; ++i) fenra->Process(33);
  }

  // The movie with a texture asset for its first character (an image): a
  // 4x4 checker of two colours in a material file.
  void LoadTextured(const std::string& scene) {
    vmvc::Image image;
    std::string error;
    ASSERT_TRUE(vmvc::Compile(scene, &image, &error)) << error;
    texfile::Texture t;
    t.Name = "t", t.Format = GX_TF_RGBA8;
    t.Pixels.Width = t.Pixels.Height = 4;
    for (u32 y = 0; y < 4; ++y)
      for (u32 x = 0; x < 4; ++x) {
        const bool odd = (x ^ y) & 1;
        t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(odd ? 240 : 40), u8(odd ? 200 : 40), 40, 255});
      }
    vmvc::Image::Asset tex{1, 1, {}};
    ASSERT_TRUE(texfile::BuildMaterialFile({t}, {}, &tex.data, &error)) << error;
    image.assets.push_back(std::move(tex));
    vuiproj::Group g{"UIDRAW.DAT", {}};
    vuiproj::Movie m{"gold/texture", {}};
    ASSERT_TRUE(vmvc::WriteMovieFile(image, &m.file, &error)) << error;
    g.movies.push_back(std::move(m));
    std::vector<u8> proj;
    std::vector<std::vector<u8>> files;
    ASSERT_TRUE(vuiproj::Build({g}, &proj, &files, &error)) << error;
    const std::string& root = TestTempFolder("fenradraw");
    ASSERT_TRUE(resfile::WriteFile(root + "/UI_PROJ.DAT", proj));
    ASSERT_TRUE(resfile::WriteFile(root + "/UIDRAW.DAT", files[0]));
    ASSERT_TRUE(fenra->LoadProject("UI_PROJ.DAT"));
    fenra->LoadAnimation("gold/texture", "_level0");
    fenra->Process(33);
  }

  // Every level drawn into the scene rectangle, stage units as pixels; with
  // `copyClear` the rectangle is first cleared by a display copy, as the
  // frame driver does, so the movie's background shows.
  Pixels Draw(plat::gx::Backend* b, bool copyClear, const std::function<void()>& body = nullptr) {
    plat::gx::SetBackend(b);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, kClear, 0xFFFFFF, true, true, true);
    if (copyClear) {
      GXSetDispCopySrc(0, 0, u16(kW), u16(kH));
      GXSetDispCopyDst(u16(kW), u16(kH));
      GXCopyDisp(xfb_, GX_TRUE);
      GXSetDispCopySrc(0, 0, u16(GlibGetScreenWidth()), u16(GlibGetScreenHeight()));
      GXSetDispCopyDst(u16(GlibGetScreenWidth()), u16(GlibGetXFBHeight()));
    }
    f32 ortho[4][4];
    MTXOrtho(ortho, 0, f32(kH), 0, f32(kW), 0, 1000);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    // Stage units as pixels, z turned and pushed ahead as the UI camera
    // does, so masks sit nearer than the shapes they clip.
    Mat_t stage;
    MatMakeUnitMatrix(&stage);
    stage.m[10] = -1.0f, stage.m[11] = -1.0f;
    MatSetStack(VptGetMatrixStack());
    MatResetStack();
    MatSetSlot(3, &stage);
    if (body) body();
    else IvoxRender();
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }

  Pixels Golden(const std::string& name, bool copyClear = false, const std::function<void()>& body = nullptr) {
    Pixels ref = Draw(ref_.get(), copyClear, body);
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      plat::gx::SetBackend(nullptr);
      return ref;
    }
    Pixels gl = Draw(gl_, copyClear, body);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }

  // The reference picture against golden/NAME.png (VELTRA_REGEN_UI_GOLDEN=1
  // rewrites it).
  static void MatchesPng(const std::string& name, const Pixels& ref) {
#if VELTRA_HAVE_PNG
    const std::string path = std::string(VELTRA_SOURCE_DIR) + "/tests/ui/fenradraw/golden/" + name + ".png";
    texfile::Image img;
    if (const char* regen = std::getenv("VELTRA_REGEN_UI_GOLDEN"); regen && std::string(regen) == "1") {
      img.Width = kW, img.Height = kH, img.Rgba = ref;
      std::vector<u8> bytes;
      ASSERT_TRUE(texfile::EncodePng(img, &bytes));
      ASSERT_TRUE(resfile::WriteFile(path, bytes));
      return;
    }
    std::string error;
    ASSERT_TRUE(texfile::ReadPng(path, &img, &error)) << path << ": " << error;
    ASSERT_EQ(img.Width * img.Height, kW * kH) << path;
    const gxgold::Diff d = gxgold::Compare(ref, img.Rgba);
    EXPECT_TRUE(d.over2 * kW * kH <= 64.0 && d.mean < 0.05) << name << ": " << d.over2 * kW * kH << " pixels off";
#else
    (void)name, (void)ref;
#endif
  }

  static std::string Rgba(const Pixels& p, u32 x, u32 y) {
    const u8* c = &p[(size_t(y) * kW + x) * 4];
    char s[32];
    std::snprintf(s, sizeof s, "%u %u %u", c[0], c[1], c[2]);
    return s;
  }
  static size_t Count(const Pixels& p, u8 r, u8 g, u8 b) {
    size_t n = 0;
    for (size_t i = 0; i < p.size(); i += 4) n += p[i] == r && p[i + 1] == g && p[i + 2] == b;
    return n;
  }
  static size_t Differing(const Pixels& a, const Pixels& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
  }

  plat::gx::GlBackend* gl_ = nullptr;
  std::unique_ptr<plat::gx::RefBackend> ref_;
  void* xfb_ = nullptr;
};

TEST_F(FenraGold, SolidStyles) {
  Load(R"(movie "gold/solid"
shape box rect 0 0 40 20 fill #3060C0
shape tri polygon 0 0 30 0 15 30 fill #80C04020
frame { place box depth 1 at 8 8; place tri depth 2 at 40 20 }
)");
  const Pixels p = Golden("fenra_solid");
  EXPECT_EQ(Rgba(p, 20, 12), "48 96 192");
  EXPECT_EQ(Rgba(p, 2, 2), "20 40 60");
  // Half-transparent red over the clear colour.
  const u8* c = &p[(size_t(24) * kW + 55) * 4];
  EXPECT_NEAR(c[0], (0xC0 * 128 + 20 * 127) / 255, 2);
}


TEST_F(FenraGold, NestedTransforms) {
  // Scale and offset compose down two sprites.
  Load(R"(movie "gold/nested"
shape tile rect 0 0 4 4 fill #20C040
sprite inner { frame { place tile depth 1 at 2 2 } }
sprite outer { frame { place inner depth 1 at 1 1 scale 2 } }
frame { place outer depth 1 at 10 6 scale 2 }
)");
  const Pixels p = Golden("fenra_nested");
  // 10 + 2 * (1 + 2 * 2) = 20; side 4 * 2 * 2 = 16.
  EXPECT_EQ(Rgba(p, 19, 16), "20 40 60");
  EXPECT_EQ(Rgba(p, 21, 17), "32 192 64");
  EXPECT_EQ(Rgba(p, 35, 31), "32 192 64");
  EXPECT_EQ(Rgba(p, 37, 33), "20 40 60");
  EXPECT_EQ(Count(p, 32, 192, 64), 16u * 16u);
}

TEST_F(FenraGold, AlphaMultipliesDownTheTreeWithChildOffsets) {
  Load(R"(movie "gold/alpha"
shape w rect 0 0 16 16 fill #FFFFFF
sprite pair { frame { place w depth 1 at 0 0; place w depth 2 at 24 0 color 1 1 1 0.5 } }
frame { place w depth 1 at 4 40; place pair depth 2 at 4 8 color 1 1 1 0.5 }
)");
  const Pixels p = Golden("fenra_alpha");
  auto near = [&](u32 x, u32 y, int a) {
    const u8* c = &p[(size_t(y) * kW + x) * 4];
    EXPECT_NEAR(c[0], (255 * a + 20 * (255 - a)) / 255, 2) << x << "," << y;
  };
  near(10, 46, 255);  // the unfaded one
  near(10, 14, 128);  // 0.5
  near(34, 14, 64);   // 0.5 x 0.5, offset 24 to the right
  EXPECT_EQ(Rgba(p, 24, 14), "20 40 60");
}

TEST_F(FenraGold, AMaskClipsItsDepthsAndItsSubtractEndsIt) {
  // The cover masks depths 2 and 3; the bar at depth 5 is drawn whole.
  Load(R"(movie "gold/mask"
shape cover rect 0 0 32 32
shape red rect 0 0 80 12 fill #E03030
shape blue rect 0 0 80 12 fill #3030E0
frame {
  place cover depth 1 clipdepth 3 at 8 4
  place red depth 2 at 0 10
  place blue depth 5 at 0 40
}
)");
  const Pixels p = Golden("fenra_mask");
  EXPECT_EQ(Rgba(p, 20, 14), "224 48 48");  // inside the mask
  EXPECT_EQ(Rgba(p, 60, 14), "20 40 60");   // outside it
  EXPECT_EQ(Rgba(p, 4, 14), "20 40 60");
  EXPECT_EQ(Rgba(p, 60, 44), "48 48 224");  // after the subtract
  EXPECT_EQ(Rgba(p, 20, 8), "20 40 60");    // the mask itself draws no colour
}

TEST_F(FenraGold, StaticTextFromGlyphShapes) {
  Load(R"(movie "gold/static"
shape g0 rect 0 0 10 10
shape g1 polygon 0 0 10 0 5 10
font body "Velo Sans" glyphs g0 g1
statictext title box 0 0 90 40 { run body height 20 at 4 24 color #FFE040FF glyphs 0:240 1:240 0:240 }
frame { place title depth 1 at 4 4 }
)");
  const Pixels p = Golden("fenra_static");
  // The host draws every glyph with the text's clip transform (the glyph
  // matrices and run colours reach it only as the vertex matrix and colour
  // announcements, which drawing does not take): the glyphs sit at the
  // text's place at their own size.
  EXPECT_EQ(Count(p, 255, 255, 255), 100u);
  EXPECT_EQ(Rgba(p, 8, 8), "255 255 255");
  EXPECT_EQ(Rgba(p, 30, 30), "20 40 60");
}

TEST_F(FenraGold, FieldsAlignedWrappedAndScrolled) {
  const char* kFields = R"(movie "gold/fields"
shape g0 rect 0 0 10 10
font body "Velo Sans" glyphs g0
text l box 0 0 90 14 font body height 12 left color #FFFFFFFF init "Left"
text c box 0 0 90 14 font body height 12 center color #FFFFFFFF init "Mid"
text r box 0 0 90 14 font body height 12 right color #FFFFFFFF init "Right"
text w box 0 0 40 56 font body height 10 multiline wordwrap color #FFFFFF00 init "one two three four five"
frame { place l depth 1 at 2 0; place c depth 2 at 2 14; place r depth 3 at 2 28; place w depth 4 name "w" at 2 42 }
)";
  Load(kFields, 2);
  const Pixels p = Golden("fenra_fields");
  EXPECT_GT(Count(p, 255, 255, 255), 20u);
  // The wrapped field breaks onto a second line.
  size_t second = 0;
  for (u32 y = 68; y < kH; ++y)
    for (u32 x = 0; x < kW; ++x) second += Rgba(p, x, y) == "255 255 0";
  EXPECT_GT(second, 10u);
}

TEST_F(FenraGold, AScrolledFieldShowsLaterLines) {
  const std::string kField = R"(movie "gold/scroll"
shape g0 rect 0 0 10 10
font body "Velo Sans" glyphs g0
text w box 0 0 40 24 font body height 10 multiline wordwrap color #FFFFFF00 init "aa bb cc dd ee ff gg hh"
frame { place w depth 1 name "w" at 2 2 }
frame { actions { Push "w"; GetVariable; Push "scroll" 2; SetMember; Stop } }
)";
  Load(kField, 1);
  const Pixels top = Golden("fenra_scroll_top");
  fenra->Process(33);
  fenra->Process(33);
  const Pixels scrolled = Golden("fenra_scroll_2");
  EXPECT_GT(Count(top, 255, 255, 0), 20u);
  EXPECT_GT(Differing(top, scrolled), 10u);
}

TEST_F(FenraGold, AButtonInEachState) {
  Load(R"(movie "gold/button"
shape up rect 0 0 40 20 fill #C03030
shape over rect 0 0 40 20 fill #30C030
shape down rect 0 0 40 20 fill #3030C0
button b { record up up; record over over; record down down; record hit up }
frame { place b depth 1 name "item0_0" at 20 4; place b depth 2 name "item0_1" at 20 36; actions { Stop } }
)");
  const Pixels up = Golden("fenra_button_up");
  EXPECT_EQ(Rgba(up, 30, 10), "192 48 48");
  EXPECT_EQ(Rgba(up, 30, 40), "192 48 48");
  fenra->AddUserInput(0, IvoxInputType_Down, 1.0f);
  fenra->Process(33);
  fenra->AddUserInput(0, IvoxInputType_Down, 0.0f);
  fenra->Process(33);
  const Pixels over = Golden("fenra_button_over");
  EXPECT_EQ(Rgba(over, 30, 10), "192 48 48");
  EXPECT_EQ(Rgba(over, 30, 40), "48 192 48");
  fenra->AddUserInput(0, IvoxInputType_MouseButton0, 1.0f);  // the select key
  fenra->Process(33);
  fenra->Process(33);
  const Pixels down = Golden("fenra_button_down");
  EXPECT_EQ(Rgba(down, 30, 40), "48 48 192");
}

TEST_F(FenraGold, TheBackgroundColourClearsTheFrame) {
  Load(R"(movie "gold/background"
shape box rect 0 0 20 20 fill #FFFFFF
frame { background #406080; place box depth 1 at 30 30 }
)");
  const Pixels p = Golden("fenra_background", true);
  EXPECT_EQ(Rgba(p, 2, 2), "64 96 128");
  EXPECT_EQ(Rgba(p, 40, 40), "255 255 255");
}

TEST_F(FenraGold, NestedRotationAndScale) {
  // A square turned 45 degrees inside a sprite scaled by 2: a diamond.
  Load(R"(movie "gold/turn"
shape sq rect -5 -5 5 5 fill #E0E040
sprite inner { frame { place sq depth 1 rotate 45 } }
frame { place inner depth 1 at 48 40 scale 2 }
)");
  const Pixels p = Golden("fenra_turn");
  EXPECT_EQ(Rgba(p, 48, 40), "224 224 64");
  EXPECT_EQ(Rgba(p, 48, 28), "224 224 64");  // the top point reaches 40 - 14.1
  EXPECT_EQ(Rgba(p, 39, 31), "20 40 60");    // the square's corner is cut away
  EXPECT_EQ(Rgba(p, 48, 24), "20 40 60");
}

TEST_F(FenraGold, ColourOffsetsAddAfterTheMultiply) {
  Load(R"(movie "gold/offset"
shape g rect 0 0 20 20 fill #FF404040
sprite s { frame { place g depth 1 add 0 0 0.5 0 } }
frame { place g depth 1 at 4 4 add 0.5 0 0 0; place s depth 2 at 30 4 color 1 0.5 1 1 add 0 0.25 0 0 }
)");
  const Pixels p = Golden("fenra_offset");
  const u8* a = &p[(size_t(10) * kW + 10) * 4];
  EXPECT_NEAR(a[0], 64 + 128, 1);
  EXPECT_EQ(a[1], 64);
  // Down the tree: the child's blue offset, the parent's green halved then
  // offset.
  const u8* b = &p[(size_t(10) * kW + 36) * 4];
  EXPECT_EQ(b[0], 64);
  EXPECT_NEAR(b[1], 32 + 64, 1);
  EXPECT_NEAR(b[2], 64 + 128, 1);
}

TEST_F(FenraGold, AMorphAtAQuarter) {
  // The runtime announces the blend through the colour transform, which the
  // host does not take: both ends draw whole, the end over the start.
  Load(R"(movie "gold/morph"
shape s rect 0 0 20 20 fill #D03030
shape e rect 0 0 40 10 fill #3030D0
morph m s e
frame { place m depth 1 at 10 10 ratio 0.25 }
)");
  const Pixels p = Golden("fenra_morph");
  EXPECT_EQ(Rgba(p, 15, 25), "208 48 48");
  EXPECT_EQ(Rgba(p, 15, 15), "48 48 208");
  EXPECT_EQ(Rgba(p, 45, 15), "48 48 208");
}

TEST_F(FenraGold, ClampedAndWrappedTextureStyles) {
  // Both shapes 16 units over a 4x4 texture: the clamped one stretches the
  // edge texels, the wrapped one repeats the checker.
  LoadTextured(R"(movie "gold/texture"
image checker
shape clamped rect 0 0 16 16 texture checker clamped
shape wrapped rect 0 0 16 16 texture checker wrapped
shape tinted rect 0 0 16 16 fill #FF8080FF texture checker wrapped
frame { place clamped depth 1 at 4 4; place wrapped depth 2 at 30 4; place tinted depth 3 at 56 4 }
)");
  const Pixels p = Golden("fenra_texture");
  // Past the texture: the edge texels of each row.
  EXPECT_EQ(Rgba(p, 4 + 12, 4), Rgba(p, 4 + 3, 4));
  EXPECT_EQ(Rgba(p, 4 + 12, 5), Rgba(p, 4 + 3, 5));
  EXPECT_NE(Rgba(p, 4 + 12, 4), Rgba(p, 4 + 12, 5));
  EXPECT_EQ(Rgba(p, 4 + 9, 4), Rgba(p, 4 + 12, 4));
  EXPECT_NE(Rgba(p, 4 + 14, 4 + 14), "20 40 60");
  // Wrapped: texel (1, 0) again at (5, 0), alternating along the row.
  EXPECT_EQ(Rgba(p, 30 + 5, 4), Rgba(p, 30 + 1, 4));
  EXPECT_NE(Rgba(p, 30 + 5, 4), Rgba(p, 30 + 6, 4));
  // Vertex colour times texture.
  const u8* w = &p[(size_t(4) * kW + 31) * 4];
  const u8* t = &p[(size_t(4) * kW + 57) * 4];
  EXPECT_NEAR(t[0], w[0] / 2, 2);
  EXPECT_NEAR(t[2], w[2], 1);
}

// Swappable images of the three library kinds the screens use (8-bit
// indices over a 16-bit palette, 32-bit pixels, 8-bit indices over a 32-bit
// palette), and one fading in with mirrored corners under a colour transform.
TEST_F(FenraGold, SwappableImagesOfEachKindAndAFade) {
  auto texture = [](u32 format, u32 pal) {
    texfile::Texture t;
    t.Format = format, t.PalFormat = pal;
    t.Pixels.Width = t.Pixels.Height = 8;
    for (u32 y = 0; y < 8; ++y)
      for (u32 x = 0; x < 8; ++x) {
        const bool left = x < 4, top = y < 4;
        const u8 c[4] = {u8(left ? 230 : 30), u8(top ? 200 : 60), u8(left == top ? 40 : 220), 255};
        t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), c, c + 4);
      }
    std::vector<u8> out;
    std::string error;
    EXPECT_TRUE(texfile::BuildMaterialFile({t}, {}, &out, &error)) << error;
    return out;
  };
  std::vector<resfile::Entry> entries = {{"c8", texture(GX_TF_C8, 2), 0},
                                         {"rgba8", texture(GX_TF_RGBA8, 2), 0},
                                         {"c8pal32", texture(GX_TF_C8, 6), 0}};
  std::vector<u8> file;
  ASSERT_TRUE(resfile::Build(entries, resfile::Options{}, file));
  ASSERT_TRUE(resfile::WriteFile(TestTempFolder("fenradraw") + "/ART.DAT", file));
  fenra->SetLibrary(2, "ART.DAT", FENRA_LIBTYPE_PREOPEN);
  FenraSwappableC* sw = FenraSwappableC::GetInstance();
  sw->Init(4, fenra->m_pOpaque);
  for (int i = 0; i < 4; ++i) sw->ProcessAction("init");
  sw->SetExternVariable("fenraImageID", "3");
  sw->SetExternVariable("fenraImageFadeFrames", "3");
  const f32 mirrored[4][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
  for (u8 c = 0; c < 4; ++c) sw->Slot(3)->SetU(c, mirrored[c][0]), sw->Slot(3)->SetV(c, mirrored[c][1]);
  const u8 white[4] = {255, 255, 255, 255};
  FenraRenderUnit* units[4] = {MakeRect(4, 4, 36, 36, white), MakeRect(52, 4, 84, 36, white),
                               MakeRect(4, 52, 36, 84, white), MakeRect(52, 52, 84, 84, white)};
  const char* props[4] = {"_nID=0&_nLib=2&_nItem=0", "_nID=1&_nLib=2&_nItem=1", "_nID=2&_nLib=2&_nItem=2",
                          "_nID=3&_nLib=2&_nItem=1"};
  // The fading one is drawn once before the picture: its second frame,
  // alpha 0.8 x 2/4.
  const f32 fade[4] = {0.8f, 1.0f, 0.5f, 1.0f};
  ASSERT_TRUE(IvoxMath::ClipStackPushUnit());
  std::memcpy(IvoxMath::ClipStackGetTop()->colorMul, fade, sizeof fade);
  gIvoxFuncs.pfnCustomControlRender(const_cast<char*>("fenraImage"), const_cast<char*>("/f"), units[3], props[3]);
  IvoxMath::ClipStackPop();
  auto draw = [&] {
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE(IvoxMath::ClipStackPushUnit());
      if (i == 3) std::memcpy(IvoxMath::ClipStackGetTop()->colorMul, fade, sizeof fade);
      gIvoxFuncs.pfnCustomControlRender(const_cast<char*>("fenraImage"), const_cast<char*>("/i"), units[i], props[i]);
      IvoxMath::ClipStackPop();
    }
  };
  // The picture is drawn twice (reference, then GL): each draw starts from
  // the same step of the fade.
  const Pixels p = Golden("swappable_kinds", false, [&] {
    sw->Slot(3)->m_uFadeFrames = 3;
    sw->Slot(3)->m_uFramesLoaded = 1;
    draw();
  });
  // Each kind shows its four quarters: top-left red-yellow, top-right blue;
  // the 16-bit palette keeps 5 bits a channel.
  EXPECT_EQ(Rgba(p, 8, 8), "231 206 41");
  EXPECT_EQ(Rgba(p, 32, 8), "24 206 222");
  EXPECT_EQ(Rgba(p, 60, 8), "230 200 40");
  EXPECT_EQ(Rgba(p, 80, 32), "30 60 40");
  // The 32-bit palette reads its own colours (the 16-bit palette rounds to
  // 5 bits).
  EXPECT_EQ(Rgba(p, 8, 56), "230 200 40");
  EXPECT_EQ(Rgba(p, 32, 80), "30 60 40");
  // Mirrored: the top-left of the fading one shows the picture's top-right
  // (blue), green halved, at alpha 0.4 over the clear colour.
  const u8* f = &p[(size_t(56) * kW + 56) * 4];
  EXPECT_NEAR(f[0], (30 * 102 + 20 * 153) / 255, 2);
  EXPECT_NEAR(f[1], (100 * 102 + 40 * 153) / 255, 2);
  EXPECT_NEAR(f[2], (220 * 102 + 60 * 153) / 255, 2);
  for (FenraRenderUnit* u : units) FenraDelete(u);
  MatchesPng("swappable_kinds", p);
}

namespace video {
s64 g_sixtieths = 0;
s64 Ticks() { return g_sixtieths * s64(OS_TIMER_CLOCK / 60); }
}  // namespace video

// An interface video's first frame over a 96x96 quad: a 64x48 video without
// its alpha map (opaque), then the alpha-map video (a disc over the bars),
// each decoded at the same virtual time.
TEST_F(FenraGold, AVideoFrameWithAndWithoutItsAlphaMap) {
  kmvenc::Options o;
  o.searchRange = 0;
  std::vector<kmvenc::Picture> plain = {kmvenc::TestPicture(64, 48, 0, 1), kmvenc::TestPicture(64, 48, 1, 2)};
  std::vector<resfile::Entry> e = {{"plain", kmvenc::EncodeMovie(plain, o, 0), 0},
                                   {"alpha", kmvenc::EncodeAlphaMovie(64, 48, 2), 0}};
  resfile::Options ro;
  ro.Compress = false;
  std::vector<u8> file;
  ASSERT_TRUE(resfile::Build(e, ro, file));
  ASSERT_TRUE(resfile::WriteFile(TestTempFolder("fenradraw") + "/UIFMV.DAT", file));
  StreamInit();
  MovieRcmpSetTimeSource(video::Ticks);
  const UIGLibrariesInitParms_t parms = {1, 0, 1};
  UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, UIGLibraryInit(&parms));
  const u8 white[4] = {255, 255, 255, 255};
  FenraRenderUnit* unit = MakeRect(8, 8, 88, 88, white);
  FenraFmv* fmv = FenraFmv::GetInstance();
  const char* names[2] = {"video_plain", "video_alpha"};
  Pixels pictures[2];
  for (int alpha = 0; alpha < 2; ++alpha) {
    UIGFmvResetState();
    VuiSetFMVLibrary(0, "UIFMV.DAT", u8(alpha), 0);
    fmv->SetExternVariable("fenraFmvItem", alpha ? "1" : "0");
    fmv->SetExternVariable("fenraFmvLoop", "1");
    const f32 uv[4][2] = {{0, 0}, {0.2f, 0}, {0, 0.2f}, {0.2f, 0.2f}};  // the 64x48 corner of the texture
    for (u8 c = 0; c < 4; ++c) fmv->m_UVs[c] = {uv[c][0], uv[c][1]};
    video::g_sixtieths = 600;
    fmv->ProcessAction("play");
    // Frames at 30 a second until the first has been converted.
    auto* inst = static_cast<UIGFmvInstance_t*>(UIGLibraryGetItemData(UIGLibraryGetGlobal(1), 0, alpha));
    ASSERT_NE(inst, nullptr);
    for (int i = 0; i < 3; ++i) {
      UIGLibraryProcess(UIGLibraryGetGlobal(1));
      video::g_sixtieths += 2;
      DrawCustom("fenraFmv", unit, "");
    }
    pictures[alpha] = Golden(names[alpha], false, [&] {
      ASSERT_TRUE(IvoxMath::ClipStackPushUnit());
      gIvoxFuncs.pfnCustomControlRender(const_cast<char*>("fenraFmv"), const_cast<char*>("/v"), unit, "");
      IvoxMath::ClipStackPop();
    });
    MatchesPng(names[alpha], pictures[alpha]);
    fmv->Reset();
  }
  // Opaque: the bars cover the quad. With the alpha map the corners (outside
  // the disc) show the clear colour and the middle the bars.
  EXPECT_NE(Rgba(pictures[0], 10, 10), "20 40 60");
  EXPECT_EQ(Rgba(pictures[1], 10, 10), "20 40 60");
  EXPECT_NE(Rgba(pictures[1], 40, 48), "20 40 60");
  FenraDelete(unit);
  VuiClearFMVLibrary();
  MovieRcmpSetTimeSource(nullptr);
  StreamShutdown();
}

}  // namespace
}  // namespace fenradraw
