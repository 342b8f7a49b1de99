// Track-light glows: camera-facing add-alpha quads at the track's lamp
// points, through the recording back end; a track without lamp points
// changes no render state; the glow texture is the optics' or a copy of the
// effects file's own.
#include <cmath>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "game/render/lltracklight.h"
#include "game/render/optics_local.h"
#include "game/render/shaders.h"
#include "game/world/ptrack.h"
#include "platform/dvd.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "render_fixture.h"
#include "support/engine_state.h"

namespace {

using namespace rendertest;

// The glow library as optics hold it while a lamp effect is alive (null:
// no effect holds it).
void LendGlow(const TMTexLib_t* lib) {
  OpticsResInfo[OPTICS_RES_LIGHT_GLOW] = {};
  if (lib) OpticsResInfo[OPTICS_RES_LIGHT_GLOW] = {3, kOpticsFirstResource + OPTICS_RES_LIGHT_GLOW, nullptr, 1, *lib};
}

class TrackLightGlow : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    texels_ = InHeap(std::vector<u8>(4 * 4 * 4, 0xFF));
    TMTextureTexNew(&tex_, texels_, 4, 4, GX_TF_RGBA8, 1, 4 * 4 * 4, nullptr);
    lib_.nTextures = 1;
    lib_.pTextures = &tex_;
    PTrack_pHdr = &track_;
  }
  void TearDown() override {
    LLTracklightUninstallTextures();
    LendGlow(nullptr);
    PTrack_pHdr = nullptr;
    RenderTest::TearDown();
  }
  u8* texels_ = nullptr;
  TMTexture_t tex_{};
  TMTexLib_t lib_{};
  ptrack_t track_;
};

TEST_F(TrackLightGlow, NoLampPointsDrawNothingAndChangeNoState) {
  LendGlow(&lib_);
  LLTracklightInstallTextures();
  ASSERT_EQ(LLTracklightGetTexture(), &tex_);
  Rec().ClearJournal();
  LLTracklightRender();
  PTrack_pHdr = nullptr;
  LLTracklightRender();
  EXPECT_TRUE(Rec().calls.empty());
}

TEST_F(TrackLightGlow, EachLampIsAViewSpaceQuadOf150Feet) {
  LendGlow(&lib_);
  LLTracklightInstallTextures();
  track_.glows = {{10, 20, 30}, {-40, 5, 0}};
  // The camera: 1,600 ft back along z (from 1,500 ft on a glow has its full size).
  MatMakeUnit();
  MatGetCurMatrixPtr()->m[11] = -1600.0f;
  // A projection that leaves view space as it is.
  f32 ortho[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  Rec().recordDraws = true;
  Rec().recordStates = true;
  LLTracklightRender();
  ASSERT_EQ(Rec().draws.size(), 1u);
  const auto& d = Rec().draws[0];
  EXPECT_EQ(d.primitive, GX_QUADS);
  ASSERT_EQ(d.vertices.size(), 8u);
  // Corners 75 ft either side of the lamp in view space, the glow's texture
  // corners with them; white, opaque.
  struct Corner {
    f32 dx, dy, s, t;
  } const corners[4] = {{-75, -75, 1, 0}, {75, -75, 1, 1}, {75, 75, 0, 1}, {-75, 75, 0, 0}};
  const Vec3_t lamps[2] = {{10, 20, -1570}, {-40, 5, -1600}};
  for (u32 l = 0; l < 2; ++l)
    for (u32 k = 0; k < 4; ++k) {
      const auto& v = d.vertices[4 * l + k];
      EXPECT_FLOAT_EQ(v.clip[0], lamps[l].vx + corners[k].dx) << l << " " << k;
      EXPECT_FLOAT_EQ(v.clip[1], lamps[l].vy + corners[k].dy) << l << " " << k;
      EXPECT_FLOAT_EQ(v.tex[0][0], corners[k].s) << l << " " << k;
      EXPECT_FLOAT_EQ(v.tex[0][1], corners[k].t) << l << " " << k;
      EXPECT_EQ(v.color[0][3], 255);
    }
  // The draw's own state: add-alpha blending, depth tested but not written.
  const plat::gx::DrawState* s = Rec().StateOf(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->frag.blendType, GX_BM_BLEND);
  EXPECT_EQ(s->frag.blendSrc, GX_BL_SRCALPHA);
  EXPECT_EQ(s->frag.blendDst, GX_BL_ONE);
  EXPECT_EQ(s->frag.zEnable, 1);
  EXPECT_EQ(s->frag.zUpdate, 0);
  // Afterwards depth writes and alpha blending are back.
  plat::gx::DrawState after;
  plat::gx::ReadDrawState(&after);
  EXPECT_EQ(after.frag.zUpdate, 1);
  EXPECT_EQ(after.frag.blendDst, GX_BL_INVSRCALPHA);
  Rec().recordDraws = Rec().recordStates = false;
}

// Through the reference back end: the lamp's glow lights the picture round
// its point and nowhere past its 75 ft.
TEST_F(TrackLightGlow, AGlowLightsThePictureRoundItsLamp) {
  CommonShInit();
  LendGlow(&lib_);  // opaque white texels
  LLTracklightInstallTextures();
  ASSERT_NE(TMShaderLibGetShader("ComOnePassNL"), nullptr);
  track_.glows = {{0, 0, 0}};
  plat::gx::RefBackend ref;
  plat::gx::SetBackend(&ref);
  const u32 screen[4] = {0, 0, 640, 480};
  ref.Clear(screen, GXColor{0, 0, 0, 0}, 0xFFFFFF, true, true, true);
  GXSetViewport(0, 0, 640, 480, 0, 1);
  TMRenderBeginViewport();
  GXSetScissor(0, 0, 640, 480);
  f32 ortho[4][4];
  MTXOrtho(ortho, 240, -240, -320, 320, 1, 2000);  // a unit a pixel
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  MatMakeUnit();
  MatGetCurMatrixPtr()->m[11] = -1600.0f;
  LLTracklightRender();
  const u32 at[4] = {300, 220, 40, 40}, far[4] = {0, 0, 40, 40};
  std::vector<u8> centre(40 * 40 * 4), corner(40 * 40 * 4);
  ref.ReadColor(at, centre.data());
  ref.ReadColor(far, corner.data());
  plat::gx::SetBackend(nullptr);
  LLTracklightUninstallTextures();
  CommonShShutdown();
  u32 lit = 0, farLit = 0;
  for (size_t i = 0; i < centre.size(); i += 4) lit += centre[i] > 128;
  for (size_t i = 0; i < corner.size(); i += 4) farLit += corner[i] > 0;
  EXPECT_GT(lit, 40u * 40u / 2);
  EXPECT_EQ(farLit, 0u);
}

// A lamp nearer than 1,500 ft keeps its glow's angular size: the half width
// is 0.05 of the lamp's view depth up to 75 ft. (A television camera beside a
// light pole had the pole's four 150-ft glows over half its picture.)
TEST_F(TrackLightGlow, ANearLampsGlowShrinksWithItsDistance) {
  LendGlow(&lib_);
  LLTracklightInstallTextures();
  const struct {
    f32 depth, half;
  } cases[] = {{100, 5}, {600, 30}, {1000, 50}, {1490, 74.5f}, {1500, 75}, {3000, 75}};
  f32 unit[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(unit, GX_ORTHOGRAPHIC);
  for (const auto& c : cases) {
    track_.glows = {{0, 0, -c.depth}};
    MatMakeUnit();
    Rec().recordDraws = true;
    Rec().draws.clear();
    LLTracklightRender();
    ASSERT_EQ(Rec().draws.size(), 1u) << c.depth;
    const auto& v = Rec().draws[0].vertices;
    ASSERT_EQ(v.size(), 4u) << c.depth;
    EXPECT_NEAR(v[0].clip[0], -c.half, 1e-3f) << c.depth;
    EXPECT_NEAR(v[2].clip[1], c.half, 1e-3f) << c.depth;
    Rec().recordDraws = false;
  }
}

// One draw's vertex count is 16 bits: a longer glow list is drawn in batches.
TEST_F(TrackLightGlow, LongGlowListsAreDrawnInBatches) {
  LendGlow(&lib_);
  LLTracklightInstallTextures();
  track_.glows.assign(16384, Vec3_t{0, 0, -50});
  Rec().recordDraws = true;
  LLTracklightRender();
  ASSERT_EQ(Rec().draws.size(), 2u);
  EXPECT_EQ(Rec().draws[0].vertices.size(), 4u * 16383u);
  EXPECT_EQ(Rec().draws[1].vertices.size(), 4u);
  Rec().recordDraws = false;
}

TEST_F(TrackLightGlow, ABorrowedTextureStaysAndAnOwnCopyComesFromTheEffectsFile) {
  // Borrowed: nothing of its own is loaded or unloaded.
  LendGlow(&lib_);
  LLTracklightInstallTextures();
  EXPECT_EQ(LLTracklightGetTexture(), &tex_);
  EXPECT_EQ(LLTracklightGetOwnRes(), 0xFFFFFFFFu);
  LLTracklightUninstallTextures();
  EXPECT_EQ(LLTracklightGetTexture(), nullptr);
  EXPECT_EQ(lib_.nTextures, 1);
  // Own: entry 39 of the sample disc's effect.dat, unloaded again.
  LendGlow(nullptr);
  PlatDvdSetRoot(TestDiscRoot());
  ASSERT_EQ(TestFilesUp(8), 0u);
  ASSERT_EQ(ResInit(8), 0u);
  ResManInit();
  ResManOpenResource(3);
  ResFileT* fx = ResManGetResource(3);
  ASSERT_NE(fx, nullptr) << "the sample disc's effect.dat";
  LLTracklightInstallTextures();
  EXPECT_EQ(LLTracklightGetOwnRes(), kTrackLightGlowRes);
  ASSERT_NE(LLTracklightGetTexture(), nullptr);
  EXPECT_EQ(ResIsLoaded(fx, kTrackLightGlowRes), 1u);
  LLTracklightUninstallTextures();
  EXPECT_EQ(LLTracklightGetOwnRes(), 0xFFFFFFFFu);
  EXPECT_EQ(ResIsLoaded(fx, kTrackLightGlowRes), 0u);
  ResManCloseResource(3);
  ResShutdown();
  FileShutdown();
}

}  // namespace
