// The autograph scene's figures from the sample disc: the fans and the
// garage loaded, added and dressed as the scene draws them (textures,
// palettes, switch nodes, the no-photo case, values past their lists), and
// golden pictures of each fan variant, reference rasterizer against GL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/char/char.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/autograph.h"
#include "game/render/aggarage.h"
#include "game/render/agscene_ll.h"
#include "game/render/animintf.h"
#include "game/render/autographgarage.h"
#include "game/render/light.h"
#include "game/render/shaders.h"
#include "game/render/vlfans.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/mtx.h"
#include "support/engine_state.h"
#include "support/figure_rig.h"
#include "support/tmrender_rig.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 48, kH = 64;
// At 8 pixels a foot the 48 x 64 picture takes in 6 feet across and 8 feet up, and HeightFeet uses
// the same scale to turn rows back into feet.
constexpr f32 kPxPerFt = 8.0f;
// Background colour that Bg tells the figure from by red, green and blue alone, so a figure pixel
// of exactly this colour counts as background.
constexpr GXColor kClear = {20, 40, 60, 0};

// Fixture that gives each test a heap, the two character files and the four skeletons, but leaves
// the figures' own Init calls to the test. The figures, files and skeleton pointers are globals,
// so a test that changes one of these pointers puts it back, and TearDown clears the rest for the
// next test.
class FanGold : public ::testing::Test, public tmrig::Rig {
 protected:
  // The heap comes first because the skeletons are loaded into it. The scene helper is wrapped in
  // ASSERT_NO_FATAL_FAILURE because a failed ASSERT inside it would return from the helper alone
  // and let the set-up run on.
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    ASSERT_NO_FATAL_FAILURE(tmrig::FigureSceneUp(*this));
    LightInit(nullptr);
    AnimIntf_Resource = ResOpenDevice("chardat.dat", FILE_DEVICE_DEFAULT);
    Autograph_TexFile = ResOpenDevice("chartex.dat", FILE_DEVICE_DEFAULT);
    ASSERT_NE(AnimIntf_Resource, nullptr);
    ASSERT_NE(Autograph_TexFile, nullptr);
    // The scene's skeletons as the garage scene loads them.
    for (u32 i = 0; i < 4; ++i) {
      const u32 id = kAGPropSkelFirst + i;
      auto* s = static_cast<CharSkel_t*>(ResLoad(AnimIntf_Resource, id, MEM_HEAP_MAIN));
      ASSERT_NE(s, nullptr) << id;
      // The loaded block is relocated, with its size, before its pointer is handed to the globals
      // that the figures read.
      ASSERT_EQ(CharRelocateSkeleton(s, ResGetSize(AnimIntf_Resource, id)), 0u) << id;
      (i < 2 ? _AutographGarage_pPropSkelRes[i] : _AutographGarage_pCrowdSkelRes[i - 2]) = s;
    }
  }
  // Takes things down from user to used: the motion objects that point at the figures' models,
  // then the figures, then the skeletons, then the files these were loaded from. The figure
  // shutdowns also run in tests that never loaded a figure or have already shut it down.
  void TearDown() override {
    // The comma keeps both calls in the loop body, so each object is taken down by LLMotObjDel
    // before its memory is freed.
    for (LLMotObjDef_t* d : defs_) LLMotObjDel(d), delete d;
    LLVLMaleFanShutdown();
    LLVLFemaleFanShutdown();
    LLAutograph_GarageSceneShutdown();
    // Unloading goes by resource id through the file, so it has to come before ResClose.
    for (u32 i = 0; i < 4; ++i) ResUnLoad(AnimIntf_Resource, kAGPropSkelFirst + i);
    _AutographGarage_pPropSkelRes[0] = _AutographGarage_pPropSkelRes[1] = nullptr;
    _AutographGarage_pCrowdSkelRes[0] = _AutographGarage_pCrowdSkelRes[1] = nullptr;
    ResClose(Autograph_TexFile);
    ResClose(AnimIntf_Resource);
    Autograph_TexFile = AnimIntf_Resource = nullptr;
    ResShutdown();
    TestFlowLeftoversDown();
    TMClusterObjShutdown();
    TMRenderReset();
    MatShutdown();
    CommonShShutdown();
    CarShShutdown();
    TrackShShutdown();
    Down();
  }
  // Returns a zeroed motion object that the fixture owns; TearDown deletes it, so a test must not.
  // The pointer stays good when the vector grows, since the vector holds pointers and not the
  // objects.
  LLMotObjDef_t* NewDef() {
    defs_.push_back(new LLMotObjDef_t{});
    return defs_.back();
  }
  // The texture (and palette k) a material of a figure's list shows.
  static TMTexState_T State(LLVLFigure_t& f, u32 material) {
    // A missing material, or one without texture states, gives a zeroed state, so a caller sees a
    // null pTexture instead of reading past the list.
    TMMaterial_t* m = TMMaterialListGetMaterial(&f.MatList, s32(material));
    return m && m->iNumTexStates > 0 ? m->TexState[0] : TMTexState_T{};
  }
  static TMTexture_t* Tex(LLVLFigure_t& f, const char* name) { return TMTexLibGetTexture(&f.TexLib, name); }
  static TMClut_t* Clut(LLVLFigure_t& f, const char* name, s32 k) { return TMTexLibGetClut(&f.TexLib, name, k); }

  // The figure faces the camera, the ground four pixels up, orthographic.
  static void Upright() {
    f32 p[4][4];
    // The bounds are top 7.5, bottom -0.5, left -3 and right 3 feet, which keeps both axes at 8
    // pixels a foot.
    MTXOrtho(p, f32(kH) / kPxPerFt - 0.5f, -0.5f, -f32(kW) / kPxPerFt / 2, f32(kW) / kPxPerFt / 2, 1.0f, 100.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    // Moves the figure 20 units down the view axis, between the near plane at 1 and the far plane
    // at 100. Under an orthographic projection the distance doesn't change its size.
    Mat_t cam{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -20, 0, 0, 0, 1}};
    MatLoad(&cam);
    // The two lights mirror each other in x, and each direction is about unit length: 0.16 + 0.25
    // + 0.593 is roughly 1.
    Light_CurParms[0].ViewDir = {0.4f, -0.5f, -0.77f};
    Light_CurParms[1].ViewDir = {-0.4f, -0.5f, -0.77f};
    LightBind(-1.0f);
  }
  // Wraps the test's draw call in a whole frame and hands it to the shared golden check with both
  // back ends. The scene sets up its matrices, camera, lights and depth mode itself, so it can be
  // run again on another back end. The returned picture is what the tests measure.
  Pixels Golden(const std::string& name, const std::function<void()>& draw) {
    auto scene = [&] {
      TMRenderBeginFrame();
      TMClusterObjResetMatrices();
      Upright();
      TMRenderSetZMode(1, GX_LEQUAL, 1);
      draw();
      TMRenderEndFrame();
    };
    auto draw1 = [&](plat::gx::Backend* b) {
      return gxgold::DrawScene(b, fifo_, kW, kH, kClear, scene, TMRenderBeginViewport);
    };
    return gxgold::GoldenScene(name, draw1, ref_.get(), gl_, kW, kH);
  }
  // Pixels are four bytes each, row after row: (10, 2) starts at byte (2 * 48 + 10) * 4 = 424.
  // Alpha is left out of the comparison.
  static bool Bg(const Pixels& p, u32 x, u32 y) {
    const u8* c = &p[(size_t(y) * kW + x) * 4];
    return c[0] == kClear.r && c[1] == kClear.g && c[2] == kClear.b;
  }
  // Rows are scanned in order, so the first hit fixes top and the last one bottom. Both rows
  // count, hence the + 1: rows 12 to 59 are 48 pixels, or 6 feet. An empty picture gives 0, which
  // fails the tests' lower bound.
  static f32 HeightFeet(const Pixels& p) {
    s32 top = -1, bottom = -1;
    for (u32 y = 0; y < kH; ++y)
      for (u32 x = 0; x < kW; ++x)
        if (!Bg(p, x, y)) {
          if (top < 0) top = s32(y);
          bottom = s32(y);
        }
    return top < 0 ? 0.0f : f32(bottom - top + 1) / kPxPerFt;
  }
  // Counts the pixels whose colour differs at all, each once however many channels differ. Both
  // pictures must be the same size, since the loop runs to the end of the first.
  static u32 Differ(const Pixels& a, const Pixels& b) {
    u32 n = 0;
    for (size_t i = 0; i < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
  }

  std::vector<LLMotObjDef_t*> defs_;
};

// Fields not named here stay zero. The shirt goes in aColour[1] because the index is the
// material's number, and the value is the palette chosen for it.
LLVLFemaleFanAddParm_t Female(u32 hat, u32 shirt, u32 trousers, u32 hair, u32 photo, u32 noPhoto = 0) {
  LLVLFemaleFanAddParm_t p{};
  p.uNode3 = hat;
  p.aColour[1] = shirt;
  p.uTrousers = trousers, p.uHair = hair, p.uPhoto = photo, p.uNoPhoto = noPhoto;
  return p;
}
// The body is given twice, as the first and last geometry choice. Trousers, hair and photo get
// fixed values that a test overwrites when it checks them.
LLVLMaleFanAddParm_t Male(u32 body, u32 head, u32 shirt, u32 shades, u32 polo, u32 tee, u32 cap) {
  LLVLMaleFanAddParm_t p{};
  p.Geom = {body, head, shirt, shades, body};
  p.aColour[5] = polo, p.aColour[6] = tee, p.aColour[8] = cap;
  p.uTrousers = 1, p.uHair = 2, p.uPhoto = 3;
  return p;
}

TEST_F(FanGold, InitLoadsBindsAndShutdownLetsEverythingGo) {
  LLVLFemaleFanInit();
  LLVLMaleFanInit();
  LLAutograph_GarageSceneInit();
  struct Row {
    LLVLFigure_t* f;
    u32 materials, model, tex;
    // The fans take their textures from the separate texture file, while the garage's come from
    // the same file as its model.
    ResFileT* texFile;
    const char* lib;
  } rows[] = {
      {&_LLVLFemaleFan_Data, 10, 780, 50, Autograph_TexFile, "VLFemaleFan/HAIR"},
      {&_LLVLMaleFan_Data, 12, 779, 49, Autograph_TexFile, "VLMaleFan/HAIR"},
      {&_LLAutographGarage_Data, 22, 482, 484, AnimIntf_Resource, "AutographProps/FLOOR"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.model);
    ASSERT_EQ(r.f->bInited, 1);
    EXPECT_EQ(r.f->MatList.nMaterials, r.materials);
    EXPECT_TRUE(ResIsLoaded(AnimIntf_Resource, r.model));
    EXPECT_TRUE(ResIsLoaded(r.texFile, r.tex));
    // Every material found its one texture while the library was registered,
    // and the library is no longer registered.
    for (u32 m = 0; m < r.materials; ++m) EXPECT_NE(State(*r.f, m).pTexture, nullptr) << m;
    // A null library makes the lookup go through the registered libraries, so finding nothing
    // shows the figure's library has left the registry.
    EXPECT_EQ(TMTexLibGetTexNode(nullptr, r.lib), nullptr);
  }
  // The fans' materials follow their definitions: material 4 the trousers.
  EXPECT_EQ(State(_LLVLFemaleFan_Data, 4).pTexture, Tex(_LLVLFemaleFan_Data, "PANTS"));
  EXPECT_EQ(State(_LLVLMaleFan_Data, 10).pTexture, Tex(_LLVLMaleFan_Data, "PHOTO"));
  // The garage's bones scaled from centimetres back to the skeleton's feet.
  EXPECT_NEAR(_LLAutographGarage_Data.Model.pSkeleton->pBones.get()[0].Pos.vy, 0.0f, 1e-6f);

  LLVLFemaleFanShutdown();
  LLVLMaleFanShutdown();
  LLAutograph_GarageSceneShutdown();
  // The files are still open here, so ResIsLoaded can tell whether each model and texture resource
  // was let go.
  for (const Row& r : rows) {
    EXPECT_EQ(r.f->bInited, 0);
    EXPECT_EQ(r.f->MatList.nMaterials, 0u);
    EXPECT_EQ(r.f->Model.pGeometry, nullptr);
    EXPECT_FALSE(ResIsLoaded(AnimIntf_Resource, r.model)) << r.model;
    EXPECT_FALSE(ResIsLoaded(r.texFile, r.tex)) << r.tex;
  }
  // A second shutdown and a draw after it do nothing.
  LLVLMaleFanShutdown();
  LLMotObjDef_t* d = NewDef();
  LLVLFemaleFanObjAdd(d);
  const LLVLFemaleFanAddParm_t p = Female(1, 0, 0, 0, 0);
  LLVLFemaleFanDraw(d, &p);
  EXPECT_EQ(d->pModel, nullptr);  // added on its skeleton only: it animates, draws nothing
  EXPECT_NE(d->pSkel, nullptr);
}

// Each case takes away one thing a figure needs, expects its init to give up, and puts the pointer
// back so the next case lacks only its own.
TEST_F(FanGold, WithoutTheirSkeletonOrTexturesTheFiguresStayUnloaded) {
  CharSkel_t* male = _AutographGarage_pCrowdSkelRes[0];
  _AutographGarage_pCrowdSkelRes[0] = nullptr;
  LLVLMaleFanInit();
  EXPECT_EQ(_LLVLMaleFan_Data.bInited, 0);
  EXPECT_FALSE(ResIsLoaded(AnimIntf_Resource, 779));
  _AutographGarage_pCrowdSkelRes[0] = male;
  ResFileT* tex = Autograph_TexFile;
  // No file; a file whose entry 50 is no texture file (a pit sequence's).
  for (ResFileT* f : {static_cast<ResFileT*>(nullptr), AnimIntf_Resource}) {
    Autograph_TexFile = f;
    LLVLFemaleFanInit();
    EXPECT_EQ(_LLVLFemaleFan_Data.bInited, 0);
    // A failure at the textures must not leave the model behind in memory.
    EXPECT_FALSE(ResIsLoaded(AnimIntf_Resource, 780));
  }
  Autograph_TexFile = tex;
  CharSkel_t* prop = _AutographGarage_pPropSkelRes[1];
  _AutographGarage_pPropSkelRes[1] = nullptr;
  LLAutograph_GarageSceneInit();
  EXPECT_EQ(_LLAutographGarage_Data.bInited, 0);
  _AutographGarage_pPropSkelRes[1] = prop;
}

TEST_F(FanGold, TheFemaleFansDrawBindsHerChoicesAndKeepsWhatIsOutOfRange) {
  LLVLFemaleFanInit();
  // An ASSERT, since everything after it reads the loaded figure.
  ASSERT_EQ(_LLVLFemaleFan_Data.bInited, 1);
  LLVLFigure_t& f = _LLVLFemaleFan_Data;
  LLMotObjDef_t* d = NewDef();
  LLVLFemaleFanObjAdd(d);
  EXPECT_EQ(d->pModel, &f.Model);
  EXPECT_EQ(d->pMatList, &f.MatList);
  EXPECT_EQ(d->pSkel, _AutographGarage_pCrowdSkelRes[1]);
  EXPECT_FLOAT_EQ(d->Scale, 6.5616803f);
  for (u32 n = 0; n < 3; ++n) EXPECT_EQ(d->NodeStates.State[n], 0) << n;

  // The choices count from 0 while the texture names count from 1: hair 4 is HAIR05 and photo 5 is
  // PHOTO6. Shirt 3 picks palette 3 of the one SHIRT texture.
  LLVLFemaleFanAddParm_t p = Female(1, 3, 1, 4, 5);
  LLVLFemaleFanDraw(d, &p);
  EXPECT_EQ(d->NodeStates.State[3], 1);
  EXPECT_EQ(State(f, 4).pTexture, Tex(f, "PANTS_KHAKI"));
  EXPECT_EQ(State(f, 0).pTexture, Tex(f, "HAIR05"));
  EXPECT_EQ(State(f, 8).pTexture, Tex(f, "PHOTO6"));
  EXPECT_EQ(State(f, 8).pClut, Clut(f, "PHOTO6", 0));
  EXPECT_EQ(State(f, 1).pTexture, Tex(f, "SHIRT"));
  EXPECT_EQ(State(f, 1).pClut, Clut(f, "SHIRT", 3));

  // The no-photo flag keeps the photo the material held.
  p = Female(0, 7, 0, 0, 1, 1);
  // Without the flag, photo 1 would replace PHOTO6. The other choices still take effect, which
  // leaves jeans, HAIR01 and palette 7 as the state the next draw must keep.
  LLVLFemaleFanDraw(d, &p);
  EXPECT_EQ(State(f, 8).pTexture, Tex(f, "PHOTO6"));
  EXPECT_EQ(d->NodeStates.State[3], 0);
  EXPECT_EQ(State(f, 1).pClut, Clut(f, "SHIRT", 7));

  // Past the lists and the palettes: every choice keeps its state.
  p = Female(2, 8, 2, 5, 6);
  // Each value is one past the last that works: hat 1, palette 7, trousers 1, hair 4 and photo 5
  // are all accepted above. The no-photo flag is 0 here, so it is the range check that keeps the
  // photo.
  LLVLFemaleFanDraw(d, &p);
  EXPECT_EQ(d->NodeStates.State[3], 0);
  EXPECT_EQ(State(f, 4).pTexture, Tex(f, "PANTS_JEANS"));
  EXPECT_EQ(State(f, 0).pTexture, Tex(f, "HAIR01"));
  EXPECT_EQ(State(f, 8).pTexture, Tex(f, "PHOTO6"));
  EXPECT_EQ(State(f, 1).pClut, Clut(f, "SHIRT", 7));
  // Read as a signed number this is -1, so a signed check of the upper bound alone would let it
  // through.
  p = Female(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  LLVLFemaleFanDraw(d, &p);
  EXPECT_EQ(d->NodeStates.State[3], 0);
  EXPECT_EQ(State(f, 1).pClut, Clut(f, "SHIRT", 7));
}

TEST_F(FanGold, TheMaleFansDrawBindsTexturesPalettesAndNodes) {
  LLVLMaleFanInit();
  ASSERT_EQ(_LLVLMaleFan_Data.bInited, 1);
  LLVLFigure_t& f = _LLVLMaleFan_Data;
  LLMotObjDef_t* d = NewDef();
  LLVLMaleFanObjAdd(d);
  EXPECT_EQ(d->pSkel, _AutographGarage_pCrowdSkelRes[0]);
  LLVLMaleFanAddParm_t p = Male(2, 1, 1, 1, 4, 5, 6);
  p.uTrousers = 0, p.uHair = 1, p.uPhoto = 0;
  LLVLMaleFanDraw(d, &p);
  EXPECT_EQ(State(f, 4).pTexture, Tex(f, "PANTS_JEANS"));
  EXPECT_EQ(State(f, 7).pTexture, Tex(f, "HAIR02"));
  EXPECT_EQ(State(f, 10).pTexture, Tex(f, "PHOTO1"));
  EXPECT_EQ(State(f, 5).pClut, Clut(f, "POLOSHIRT", 4));
  EXPECT_EQ(State(f, 6).pClut, Clut(f, "TSHIRT", 5));
  EXPECT_EQ(State(f, 8).pClut, Clut(f, "CAP", 6));
  // The node states aren't the raw choices: geometry {2, 1, 1, 1, 2} comes out as {2, 6, 6, 2, 2}.
  const u8 want[5] = {2, 6, 6, 2, 2};
  for (u32 n = 0; n < 5; ++n) EXPECT_EQ(d->NodeStates.State[n], want[n]) << n;
  // Past the lists and palettes; the no-photo flag.
  p = Male(2, 1, 1, 1, 8, 100, 0xFFFFFFFFu);
  // Trousers and hair are kept because their values lie past the lists, the photo because of the
  // flag.
  p.uTrousers = 2, p.uHair = 3, p.uPhoto = 2, p.uNoPhoto = 1;
  LLVLMaleFanDraw(d, &p);
  EXPECT_EQ(State(f, 4).pTexture, Tex(f, "PANTS_JEANS"));
  EXPECT_EQ(State(f, 7).pTexture, Tex(f, "HAIR02"));
  EXPECT_EQ(State(f, 10).pTexture, Tex(f, "PHOTO1"));
  EXPECT_EQ(State(f, 5).pClut, Clut(f, "POLOSHIRT", 4));
  EXPECT_EQ(State(f, 6).pClut, Clut(f, "TSHIRT", 5));
  EXPECT_EQ(State(f, 8).pClut, Clut(f, "CAP", 6));
}

TEST_F(FanGold, TheGaragePropsSkeletonAndShadow) {
  LLAutograph_GarageSceneInit();
  ASSERT_EQ(_LLAutographGarage_Data.bInited, 1);
  const struct {
    u32 skel;
    u8 shadow;
    CharSkel_t* want;
  } cases[] = {{1, 1, _AutographGarage_pPropSkelRes[1]}, {0, 0, _AutographGarage_pPropSkelRes[0]}, {2, 0, nullptr}};
  for (const auto& c : cases) {
    LLMotObjDef_t* d = NewDef();
    AutographPropParm_t prop{};
    prop.uSkelIndex = c.skel;
    prop.bShadow = c.shadow;
    LLAutographGarage_AnimObjAdd(d, &prop);
    EXPECT_EQ(d->pSkel, c.want) << c.skel;
    EXPECT_EQ(d->pModel, &_LLAutographGarage_Data.Model);
    EXPECT_EQ(d->pMatList, &_LLAutographGarage_Data.MatList);
    EXPECT_EQ(d->pShadow != nullptr, c.shadow == 1);
  }
}

// Each fan variant, reference against GL: the male's four builds with both
// heads, both shirts and the sunglasses on and off, the female without and
// with her hat; each stands 5-6.5 feet and every variant looks different.
TEST_F(FanGold, EachFanVariant) {
  LLVLMaleFanInit();
  LLVLFemaleFanInit();
  LLMotObjDef_t* man = NewDef();
  LLMotObjDef_t* woman = NewDef();
  LLVLMaleFanObjAdd(man);
  LLVLFemaleFanObjAdd(woman);
  std::vector<Pixels> all;
  for (u32 body = 0; body < 4; ++body) {
    // The bits of body run through the four pairs of head and shirt. Body 2, for example, gives
    // head 0, shirt 1, sunglasses 1 and palettes 2, 3 and 4.
    const LLVLMaleFanAddParm_t p = Male(body, body & 1, body >> 1, (body + 1) & 1, body, body + 1, body + 2);
    // The lambda holds p by reference, which is fine because Golden has finished drawing when it
    // returns.
    const Pixels px = Golden("fan_male_" + std::to_string(body), [&] { LLVLMaleFanDraw(man, &p); });
    const f32 h = HeightFeet(px);
    EXPECT_GE(h, 5.0f) << body;
    EXPECT_LE(h, 6.5f) << body;
    all.push_back(px);
  }
  for (u32 hat = 0; hat < 2; ++hat) {
    // With the hat on, the shirt palette, trousers, hair and photo change as well, so the two
    // pictures differ in more than the hat.
    const LLVLFemaleFanAddParm_t p = Female(hat, hat * 4, hat, hat + 2, hat);
    const Pixels px = Golden("fan_female_" + std::to_string(hat), [&] { LLVLFemaleFanDraw(woman, &p); });
    const f32 h = HeightFeet(px);
    EXPECT_GE(h, 5.0f) << hat;
    EXPECT_LE(h, 6.5f) << hat;
    all.push_back(px);
  }
  // Compares each pair once, 15 pairs for the six pictures, and wants more than 10 of the 3072
  // pixels to differ.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_GT(Differ(all[i], all[j]), 10u) << i << " vs " << j;
}

}  // namespace
