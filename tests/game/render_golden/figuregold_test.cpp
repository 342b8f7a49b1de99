// Golden pictures of the generated pit-crew figure as a motion object: at
// rest, a walk blended half way into a run, one frame raw and compressed,
// and its shadows by day and at night; reference rasterizer against GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/char/char.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/figures.h"
#include "animfile/humanoid.h"
#include "game/render/animintf.h"
#include "game/render/dmsdw.h"
#include "game/render/light.h"
#include "game/render/motobj.h"
#include "game/render/shaders.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/mtx.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 48, kH = 64;
constexpr f32 kPxPerFt = 8.0f;  // the upright views: 6 by 8 feet
constexpr GXColor kClear = {20, 40, 60, 0};

class FigureGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    MathInit();
    Up(64, 256, 64);
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    ASSERT_EQ(MatInit(1), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    AnimFileSetCustomRelocateFunc(AnimExtnRelocateFile);
    // The crew as the pit crew's loader takes it from the disc: skeleton 240,
    // model 243 with its clusters remapped by name, the crew's textures.
    ASSERT_TRUE(resfile::ReadFile(std::string(TestDiscRoot()) + "/chardat.dat", disc_));
    skel_ = reinterpret_cast<CharSkel_t*>(Entry(animfile::kCrewSkeleton, &skelSize_));
    ASSERT_NE(skel_, nullptr);
    ASSERT_EQ(CharRelocateSkeleton(skel_, skelSize_), 0u);
    u32 size = 0;
    auto* h = reinterpret_cast<TMHeader_t*>(Entry(animfile::kCrewModel, &size));
    ASSERT_NE(h, nullptr);
    TMModelResRelocate(h, size);
    TMModelBindModelRes(&model_, h);
    TMModelAllocChannels(&model_);
    TMModelRemapClusters(&model_, skel_);
    LoadTextures(animfile::CrewTextures(false), "pitcrew");
    TMMaterialListAllocDefs(&list_, model_.pMatDefList);
    ASSERT_NE(model_.pClusterList, nullptr);
    ASSERT_EQ(TMClusterObjInit(2160, TMCLUSTEROBJ_SINGLEBUFFERED), 0u);
    LightInit(nullptr);
  }
  void TearDown() override {
    for (MotObj_t* o : objs_) LLMotObjDel(&o->Def), delete o;
    TMClusterObjShutdown();
    AnimFileSetCustomRelocateFunc(nullptr);
    _DMSdw_Info.uNumShadows = 0;
    TMRenderReset();
    MatShutdown();
    CommonShShutdown();
    CarShShutdown();
    TrackShShutdown();
    Down();
  }
  u8* Entry(u32 n, u32* size) {
    std::vector<u8> data;
    if (!resfile::Extract(disc_, n, data) || data.empty()) return nullptr;
    u8* p = Heap(data.size());
    std::memcpy(p, data.data(), data.size());
    *size = u32(data.size());
    return p;
  }
  // A crew member as the pit crew creates one: regular body, a helmet, arms,
  // gloves, its shadow geometry.
  MotObj_t* Crew(u8 shadows = 1) {
    _DMSdw_Info.uNumShadows = shadows;
    auto* o = new MotObj_t{};
    objs_.push_back(o);
    const LLMotObjParm_t p = {0, animfile::kRootUnit, skel_, &model_, &list_, 1};
    LLMotObjAdd(&o->Def, &p);
    LLMotObjSetNodeState(&o->Def.NodeStates, animfile::kCrewBody, 1);
    LLMotObjSetNodeState(&o->Def.NodeStates, animfile::kCrewHead, 0);
    for (u32 n : {animfile::kCrewArms, animfile::kCrewHands, animfile::kCrewEyes, animfile::kCrewItemL,
                  animfile::kCrewItemR})
      LLMotObjSetNodeState(&o->Def.NodeStates, n, 0);
    LLMotObjSetNodeState(&o->Def.pShadow->NodeStates, animfile::kCrewShadow, 0);
    o->uObjFlags = 0x2;
    return o;
  }
  // A motion file of the humanoid, relocated as the game relocates it.
  AnimFileFormat_t* Motions(animfile::Motion m, bool compressed) {
    const std::vector<u8> bytes = animfile::Build(animfile::MotionFile(1, {m}, compressed, false));
    auto* f = reinterpret_cast<AnimFileFormat_t*>(Heap(bytes.size()));
    std::memcpy(f, bytes.data(), bytes.size());
    EXPECT_EQ(AnimFileRelocate(f, u32(bytes.size())), 0u);
    return f;
  }
  static AnimMotWeightFrame_t Frame(const AnimFileFormat_t* f, u32 k, f32 blend) {
    AnimMotWeightFrame_t w{};
    w.BlendPct = blend;
    w.pCmpTbl = f->pCompressInfo;
    w.pFrame = AnimFileGetFramePerState(f, 0, 0, k, 0);
    return w;
  }

  // Upright: the figure faces the camera, the ground at the bottom row but
  // four, orthographic.
  static void Upright() {
    f32 p[4][4];
    MTXOrtho(p, f32(kH) / kPxPerFt - 0.5f, -0.5f, -f32(kW) / kPxPerFt / 2, f32(kW) / kPxPerFt / 2, 1.0f, 100.0f);
    GXSetProjection(p, GX_ORTHOGRAPHIC);
    Mat_t cam{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -20, 0, 0, 0, 1}};
    MatLoad(&cam);
    LightSet({0.4f, -0.5f, -0.77f});
  }
  static void LightSet(Vec3_t viewDir) {
    Light_CurParms[0].ViewDir = viewDir;
    Light_CurParms[1].ViewDir = {-viewDir.vx, viewDir.vy, viewDir.vz};
    LightBind(-1.0f);
  }
  std::function<void()> Scene(const std::function<void()>& camera, const std::vector<MotObj_t*>& objs,
                              bool shadows = false) {
    return [=] {
      TMRenderBeginFrame();
      TMClusterObjResetMatrices();
      camera();
      TMRenderSetZMode(1, GX_LEQUAL, 1);
      if (shadows) {
        // The ground, then the shadows on it, then the figures.
        DrawGround();
        std::vector<DMSdwObj_t> list(objs.size());
        for (size_t i = 0; i < objs.size(); ++i) list[i] = {objs[i], i + 1 < objs.size() ? &list[i + 1] : nullptr};
        LLDMShadowInit();
        LLDMShadowPreRender();
        LLDMShadowRender(list.data());
        LLDMShadowPostRender();
        camera();
      }
      for (MotObj_t* o : objs) LLMotObjDraw_OptionallySetLights(&o->Def, 0);
      TMRenderEndFrame();
    };
  }
  static void DrawGround() {
    TMRenderBindShader(nullptr);
    TMRenderBindMaterialList(nullptr);
    TMRenderSetBlendMode(TMRENDER_BLEND_NONE);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_VTX, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetNumTexGens(0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT1, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetCurrentMtx(GX_PNMTX0);
    const Mat_t* top = MatGetCurMatrixPtr();
    GXLoadPosMtxImm(reinterpret_cast<const f32(*)[4]>(top->m), GX_PNMTX0);
    GXBegin(GX_QUADS, GX_VTXFMT1, 4);
    const f32 q[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
    for (const auto& c : q) {
      GXPosition3f32(c[0], c[1], 0.0f);
      GXColor4u8(150, 160, 140, 255);
    }
    GXEnd();
  }

  Pixels Draw(plat::gx::Backend* b, const std::function<void()>& scene) {
    return gxgold::DrawScene(b, fifo_, kW, kH, kClear, scene, TMRenderBeginViewport);
  }
  Pixels Golden(const std::string& name, const std::function<void()>& scene) {
    return gxgold::GoldenScene(name, [&](plat::gx::Backend* b) { return Draw(b, scene); }, ref_.get(), gl_, kW, kH);
  }
  static bool Bg(const Pixels& p, u32 x, u32 y) {
    const u8* c = &p[(size_t(y) * kW + x) * 4];
    return c[0] == kClear.r && c[1] == kClear.g && c[2] == kClear.b;
  }
  // Rows (top, bottom) and columns the figure covers.
  static void Cover(const Pixels& p, s32* top, s32* bottom, s32* left, s32* right) {
    *top = *left = 1 << 20, *bottom = *right = -1;
    for (u32 y = 0; y < kH; ++y)
      for (u32 x = 0; x < kW; ++x)
        if (!Bg(p, x, y)) *top = std::min(*top, s32(y)), *bottom = std::max(*bottom, s32(y)),
                          *left = std::min(*left, s32(x)), *right = std::max(*right, s32(x));
  }
  // Pixels with a channel off by more than `by`.
  static u32 Differ(const Pixels& a, const Pixels& b, int by = 0) {
    u32 n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
      n += std::abs(a[i] - b[i]) > by || std::abs(a[i + 1] - b[i + 1]) > by || std::abs(a[i + 2] - b[i + 2]) > by;
    return n;
  }

  std::vector<u8> disc_;
  CharSkel_t* skel_ = nullptr;
  u32 skelSize_ = 0;
  std::vector<MotObj_t*> objs_;
};

TEST_F(FigureGold, TheCrewAtRestStandsBetweenFiveAndAHalfAndSixAndAHalfFeet) {
  MotObj_t* o = Crew();
  const Pixels px = Golden("figure_rest", Scene(Upright, {o}));
  s32 top, bottom, left, right;
  Cover(px, &top, &bottom, &left, &right);
  ASSERT_GE(bottom, 0);
  // The soles on the ground line (0.5 ft above the bottom edge).
  EXPECT_NEAR(f32(kH) - 0.5f * kPxPerFt - f32(bottom + 1), 0.0f, 1.0f);
  const f32 feet = f32(bottom - top + 1) / kPxPerFt;
  EXPECT_GE(feet, 5.5f);
  EXPECT_LE(feet, 6.5f);
  // Arms by the sides: narrower than three feet, and lit (not black).
  EXPECT_LE(f32(right - left + 1) / kPxPerFt, 3.0f);
  const u8* chest = &px[(size_t(top + 20) * kW + kW / 2) * 4];
  EXPECT_GT(chest[0] + chest[1] + chest[2], 60);

  // The sponsor crew's model on the same skeleton, its heaviest build with
  // hair: as tall.
  u32 size = 0;
  auto* h = reinterpret_cast<TMHeader_t*>(Entry(animfile::kCrewSponsorModel, &size));
  ASSERT_NE(h, nullptr);
  TMModelResRelocate(h, size);
  TMModel_T sponsor{};
  TMModelBindModelRes(&sponsor, h);
  TMModelAllocChannels(&sponsor);
  TMModelRemapClusters(&sponsor, skel_);
  TMMaterialList_t list{};
  TMMaterialListAllocDefs(&list, sponsor.pMatDefList);
  auto* s = new MotObj_t{};
  objs_.push_back(s);
  const LLMotObjParm_t p = {0, animfile::kRootUnit, skel_, &sponsor, &list, 0};
  LLMotObjAdd(&s->Def, &p);
  for (u32 n : {animfile::kCrewArms, animfile::kCrewHands}) LLMotObjSetNodeState(&s->Def.NodeStates, n, 0);
  LLMotObjSetNodeState(&s->Def.NodeStates, animfile::kCrewBody, 2);
  LLMotObjSetNodeState(&s->Def.NodeStates, animfile::kCrewHead, 3);
  const Pixels spx = Draw(ref_.get(), Scene(Upright, {s}));
  Cover(spx, &top, &bottom, &left, &right);
  EXPECT_GE(f32(bottom - top + 1) / kPxPerFt, 5.5f);
  EXPECT_LE(f32(bottom - top + 1) / kPxPerFt, 6.5f);
  LLMotObjDel(&s->Def);
  objs_.pop_back();
  delete s;
  TMMaterialListFree(&list);
  TMModelFreeChannels(&sponsor);
}

TEST_F(FigureGold, AWalkBlendedHalfWayIntoARunLiesBetweenThem) {
  AnimFileFormat_t* walk = Motions(animfile::Motion::Walk, true);
  AnimFileFormat_t* run = Motions(animfile::Motion::Run, true);
  MotObj_t* o = Crew();
  auto pose = [&](f32 t) {
    AnimMotFrameList_t l{};
    l.NumFrames = 2;
    l.Frames[0] = Frame(walk, 8, 1.0f);  // a quarter through each stride: legs apart
    l.Frames[1] = Frame(run, 5, t);
    LLMotAnimCompositeFrame(&o->Def, &l);
    // Seen from the side: the stride shows.
    return [] {
      Upright();
      Mat_t side;
      MatMakeUnitMatrix(&side);
      side.m[0] = 0, side.m[2] = 1, side.m[8] = -1, side.m[10] = 0;  // a quarter turn about Y
      MatCat(&side);
    };
  };
  const Pixels walkPx = Golden("figure_walk", Scene(pose(0.0f), {o}));
  const Pixels blendPx = Golden("figure_walk_run_05", Scene(pose(0.5f), {o}));
  const Pixels runPx = Golden("figure_run", Scene(pose(1.0f), {o}));
  s32 t[3], b[3], l[3], r[3];
  Cover(walkPx, &t[0], &b[0], &l[0], &r[0]);
  Cover(blendPx, &t[1], &b[1], &l[1], &r[1]);
  Cover(runPx, &t[2], &b[2], &l[2], &r[2]);
  // The run's longer stride: the blend's reach lies between the two.
  EXPECT_LT(r[0] - l[0], r[2] - l[2]);
  EXPECT_GE(r[1] - l[1], r[0] - l[0]);
  EXPECT_LE(r[1] - l[1], r[2] - l[2]);
  EXPECT_GT(Differ(walkPx, blendPx), 10u);
  EXPECT_GT(Differ(blendPx, runPx), 10u);
}

TEST_F(FigureGold, AFrameRawAndCompressedLookAlike) {
  AnimFileFormat_t* raw = Motions(animfile::Motion::Wave, false);
  AnimFileFormat_t* cmp = Motions(animfile::Motion::Wave, true);
  MotObj_t* o = Crew();
  auto pose = [&](const AnimFileFormat_t* f) {
    AnimMotFrameList_t l{};
    l.NumFrames = 1;
    l.Frames[0] = Frame(f, 7, 1.0f);
    LLMotAnimCompositeFrame(&o->Def, &l);
  };
  const Pixels rest = Draw(ref_.get(), Scene(Upright, {o}));
  pose(raw);
  const Pixels rawPx = Golden("figure_frame_raw", Scene(Upright, {o}));
  pose(cmp);
  const Pixels cmpPx = Golden("figure_frame_compressed", Scene(Upright, {o}));
  // An error of at most 24 angle units moves an edge pixel or two.
  EXPECT_LE(Differ(rawPx, cmpPx, 24), 4u);
  EXPECT_GT(Differ(rawPx, rest, 24), 40u);
  // The waving arm is up: the figure is taller than at rest.
  s32 top, bottom, left, right;
  Cover(rawPx, &top, &bottom, &left, &right);
  EXPECT_GT(f32(bottom - top + 1) / kPxPerFt, 6.5f);
}

TEST_F(FigureGold, TheRaceGirlScaledFromCentimetresStandsAsTall) {
  tmodel::Model m;
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(tmodel::BuildFigure(animfile::RaceGirlFigure(), &m, &error)) << error;
  ASSERT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
  auto* h = reinterpret_cast<TMHeader_t*>(Heap(bytes.size()));
  std::memcpy(h, bytes.data(), bytes.size());
  TMModelResRelocate(h, u32(bytes.size()));
  TMModel_T girl{};
  TMModelBindModelRes(&girl, h);
  TMModelAllocChannels(&girl);
  // Her loader: the model's skeleton scaled by 0.0328, then remapped.
  ASSERT_NE(girl.pSkeleton, nullptr);
  for (u32 b = 0; b < girl.pSkeleton->NumBones; ++b) {
    Vec3_t& p = girl.pSkeleton->pBones.get()[b].Pos;
    p.vx *= animfile::kRaceGirlSkelScale, p.vy *= animfile::kRaceGirlSkelScale, p.vz *= animfile::kRaceGirlSkelScale;
  }
  TMModelRemapClusters(&girl, skel_);
  TMMaterialList_t list{};
  TMMaterialListAllocDefs(&list, girl.pMatDefList);
  auto* o = new MotObj_t{};
  objs_.push_back(o);
  const LLMotObjParm_t p = {0, animfile::kRootUnit, skel_, &girl, &list, 1};
  LLMotObjAdd(&o->Def, &p);
  LLMotObjSetNodeState(&o->Def.NodeStates, 0, 0);
  const Pixels px = Golden("race_girl_rest", Scene(Upright, {o}));
  s32 top, bottom, left, right;
  Cover(px, &top, &bottom, &left, &right);
  ASSERT_GE(bottom, 0);
  EXPECT_NEAR(f32(kH) - 0.5f * kPxPerFt - f32(bottom + 1), 0.0f, 1.0f);
  EXPECT_GE(f32(bottom - top + 1) / kPxPerFt, 5.5f);
  EXPECT_LE(f32(bottom - top + 1) / kPxPerFt, 6.5f);
  LLMotObjDel(&o->Def);
  objs_.pop_back();
  delete o;
  TMMaterialListFree(&list);
  TMModelFreeChannels(&girl);
}

TEST_F(FigureGold, EveryModelOfTheDiscBindsAndRemapsOntoItsSkeleton) {
  // The sponsor crew on the crew skeleton, each prop on its own (jack: two joints).
  std::vector<std::pair<u32, u32>> pairs = {{animfile::kCrewSponsorModel, animfile::kCrewSkeleton}};
  for (u32 k = 0; k < 7; ++k)
    pairs.push_back({animfile::kPropModels[k], animfile::kPropSkeletons[animfile::kPropSkeletonOf[k]]});
  for (const auto& [model, skel] : pairs) {
    SCOPED_TRACE(model);
    u32 size = 0;
    auto* s = reinterpret_cast<CharSkel_t*>(Entry(skel, &size));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(CharRelocateSkeleton(s, size), 0u);
    auto* h = reinterpret_cast<TMHeader_t*>(Entry(model, &size));
    ASSERT_NE(h, nullptr);
    TMModelResRelocate(h, size);
    TMModel_T m{};
    TMModelBindModelRes(&m, h);
    ASSERT_NE(m.pClusterList, nullptr);
    ASSERT_NE(m.pSGHeader, nullptr);
    TMModelRemapClusters(&m, s);
    // Every cluster names a joint of the skeleton (the root's own stays 0).
    for (u32 c = 0; c < m.pClusterList->nClusters; ++c)
      EXPECT_LT(m.pClusterList->pClusters.get()[c].iNode, s->NumJoints) << c;
    // Node 0 draws something in variant 0; the last node is the shadow.
    u16 refs[64];
    EXPECT_GT(TMSwapGetGeomRefs(m.pSGHeader, refs, 64, 0, 0), 0u);
    EXPECT_GT(TMSwapGetGeomRefs(m.pSGHeader, refs, 64, m.pSGHeader->numSGNodes - 1, 0), 0u);
  }
}

// From above and behind, the figure standing on the ground (Z up).
void Overhead() {
  f32 p[4][4];
  MTXFrustum(p, 0.3f, -0.3f, -0.225f, 0.225f, 1.0f, 200.0f);
  GXSetProjection(p, GX_PERSPECTIVE);
  // Eye at (0, -18, 16) looking at (0, 0, 2.5).
  const f32 e[3] = {0, -18, 16}, c[3] = {0, 0, 2.5f};
  f32 f[3] = {c[0] - e[0], c[1] - e[1], c[2] - e[2]};
  const f32 fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  for (f32& v : f) v /= fl;
  const f32 r[3] = {1, 0, 0};
  const f32 u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
  const f32* rows[3] = {r, u, f};
  Mat_t cam;
  MatMakeUnitMatrix(&cam);
  for (int i = 0; i < 3; ++i) {
    const f32 s = i == 2 ? -1.0f : 1.0f;
    for (int k = 0; k < 3; ++k) cam.m[4 * i + k] = s * rows[i][k];
    cam.m[4 * i + 3] = -s * (rows[i][0] * e[0] + rows[i][1] * e[1] + rows[i][2] * e[2]);
  }
  MatLoad(&cam);
  Light_CurParms[0].ViewDir = {0.3f, -0.8f, -0.5f};
  LightBind(-1.0f);
}

// Stands a Y-up figure on the Z-up ground at (x, y).
void StandAt(MotObj_t* o, f32 x, f32 y) {
  Mat_t& m = o->Def.LocalMat;
  MatMakeUnitMatrix(&m);
  m.m[5] = 0, m.m[6] = -1, m.m[9] = 1, m.m[10] = 0;  // Y up to Z up, facing -Y (the camera)
  m.m[3] = x, m.m[7] = y;
}

TEST_F(FigureGold, OneShadowByDayAndFourAtNight) {
  MotObj_t* day = Crew(DMSDW_DAY_SHADOWS);
  StandAt(day, 0, 0);
  const Vec3_t sun = {0.3f, 0.4f, 0.87f};  // towards the light
  DMSdwSetDayShadowParams(day, &sun, 0.0f);
  const Pixels dayPx = Golden("figure_shadow_day", Scene(Overhead, {day}, true));

  MotObj_t* night = Crew(DMSDW_NIGHT_SHADOWS);
  StandAt(night, 0, 0);
  const Vec3_t lights[4] = {{0.4f, 0.4f, 0.82f}, {-0.4f, 0.4f, 0.82f}, {0.4f, -0.4f, 0.82f}, {-0.4f, -0.4f, 0.82f}};
  DMSdwSetNightShadowParams(night, lights, 0.0f);
  const Pixels nightPx = Golden("figure_shadow_night", Scene(Overhead, {night}, true));

  // The ground is (150, 160, 140); one shadow halves it, whatever parts of
  // the figure overlap in it (each shadow blends once), and a second shadow
  // over it halves it again.
  auto count = [](const Pixels& p, u8 r, u8 g, u8 b) {
    u32 n = 0;
    for (size_t i = 0; i < p.size(); i += 4)
      n += std::abs(p[i] - r) <= 2 && std::abs(p[i + 1] - g) <= 2 && std::abs(p[i + 2] - b) <= 2;
    return n;
  };
  const u32 dayOne = count(dayPx, 75, 80, 70), dayTwo = count(dayPx, 37, 40, 35);
  const u32 nightOne = count(nightPx, 75, 80, 70), nightTwo = count(nightPx, 37, 40, 35);
  EXPECT_GT(dayOne, 10u);
  EXPECT_EQ(dayTwo, 0u);
  EXPECT_GT(nightOne, 3 * dayOne);  // four shadows round the figure
  EXPECT_GT(nightTwo, 0u);          // crossing under the feet
  // The figure itself drawn after its shadows is lit, not shadow-black.
  for (const Pixels* p : {&dayPx, &nightPx}) {
    u32 lit = 0;
    for (size_t i = 0; i < p->size(); i += 4) lit += (*p)[i] > 170 && (*p)[i + 1] > 170 && (*p)[i + 2] > 170;
    EXPECT_GT(lit, 5u);
  }
}

}  // namespace
