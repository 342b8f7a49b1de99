// Golden pictures of the marks, the full-screen effects and the driving
// line, reference rasterizer against GL: an S-shaped skid over asphalt,
// dirt and sand; a wall scrape with its start smear and an event mark;
// motion blur with its edge alphas; shimmer over a far backdrop; a ribbon
// wrapping past the end of its ring. Textures come from the sample disc's
// effect.dat.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/camera/camneeds.h"
#include "game/camera/vptmanager.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate_local.h"
#include "game/render/effects.h"
#include "game/render/iblrender.h"
#include "game/render/llframebuffer.h"
#include "game/render/markpool.h"
#include "game/render/motblur.h"
#include "game/render/presrand.h"
#include "game/render/scuff.h"
#include "game/render/shaders.h"
#include "game/render/shimmer.h"
#include "game/render/skid.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_fixture.h"
#include "game/world/ptrackloc.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"
#include "effectgold_fixture.h"

namespace {

using gxgold::Pixels;
using effectgold::kGround;
constexpr u32 kW = 64, kH = 48;

class MarksGold : public effectgold::EffectGold<64, 48> {
 protected:
  // Looking straight down on (cx, cy) from h ft, 60 degrees wide.
  static void TopView(f32 cx, f32 cy, f32 h = 100.0f) {
    Mat_t cam;
    MatMakeUnitMatrix(&cam);
    const f32 rows[3][4] = {{1, 0, 0, -cx}, {0, 1, 0, -cy}, {0, 0, 1, -h}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) cam.m[r * 4 + c] = rows[r][c];
    f32 p[4][4];
    const f32 n = 1.0f, hw = n * 0.57735f, hh = hw * f32(kH) / f32(kW);
    MTXFrustum(p, hh, -hh, -hw, hw, n, 500.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    MatLoad(&cam);
  }
  // Looking along +y from 1 ft up, 20 ft from the wall at y = 5.
  static void WallView(f32 cx) {
    Mat_t cam;
    MatMakeUnitMatrix(&cam);
    const f32 rows[3][4] = {{1, 0, 0, -cx}, {0, 0, 1, -1}, {0, -1, 0, -15}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) cam.m[r * 4 + c] = rows[r][c];
    f32 p[4][4];
    const f32 n = 1.0f, hw = n * 0.57735f, hh = hw * f32(kH) / f32(kW);
    MTXFrustum(p, hh, -hh, -hw, hw, n, 500.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    MatLoad(&cam);
  }
  static u32 Changed(const Pixels& px, GXColor from) {
    u32 n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += px[i] != from.r || px[i + 1] != from.g || px[i + 2] != from.b;
    return n;
  }
  static const u8* At(const Pixels& p, u32 x, u32 y) { return &p[(size_t(y) * kW + x) * 4]; }
};

// An S laid left to right: asphalt, then dirt, then sand, each crossing
// continuing the strip in the new ground's list.
TEST_F(MarksGold, SShapedSkidOverThreeGrounds) {
  SkidInitSkids();
  SkidClearSkids();
  for (int i = 0; i <= 60; ++i) {
    const f32 x = -30.0f + f32(i);
    SkidTireInput_t in;
    in.point = {x, 10.0f * std::sin(x * 0.1f), 0.2f};
    in.normal = {0, 0, 1};
    in.xAxis = {0, 1, 0};
    in.groundClass = x < -10.0f ? 0u : x < 10.0f ? 1u : 2u;
    in.halfWidth = 1.0f;
    in.intensity = 1.0f;
    in.slice = 0;
    SkidLayMark(0, 0, in);
  }
  for (u32 k = 0; k < 3; ++k) ASSERT_NE(SkidGetRenderList(k)[0], nullptr) << k;
  const Pixels px = Golden("skid_s", [](plat::gx::Backend*) {
    TopView(0, 0, 55.0f);
    LLSkidRenderMarks();
  });
  EXPECT_GT(Changed(px, kGround), 80u);
  EXPECT_EQ(At(px, 2, 2)[0], kGround.r) << "away from the strip the ground shows";
  SkidDestroySkids();
}

// A human car grinding along a wall: the strip in the car's colour with
// its fading start smear, and an event mark further on.
TEST_F(MarksGold, ScrapeStripWithItsStartSmearAndAnEventMark) {
  TrackFixture f;
  f.Tri(0, 0, f.Vert(-1000, -1000), f.Vert(1000, -1000), f.Vert(-1000, 1000));
  f.Quad(0, 5, -500, 5, 500, 5);
  const std::vector<u8> blob = f.Blob();
  ASSERT_EQ(PtkLoadFromMemory(blob.data(), u32(blob.size())), 0u);
  PtkSliceQuad(PtkGetSlice(0), 5, 0)->surface = 8;
  Car_t* const savedCars = cars;
  Car_t* garage = reinterpret_cast<Car_t*>(Heap(sizeof(Car_t) * 2));
  cars = garage;
  const s32 savedRacers = _gmData.numRacers;
  _gmData.numRacers = 2;
  for (s32 i = 0; i < 2; ++i) {
    Car_t& c = cars[i];
    c.iCarIndex = i;
    c.cPlayerIndex = CAR_PLAYER_AI;
    c.pPhysObj = reinterpret_cast<PhysObj_t*>(Heap(sizeof(PhysObj_t)));
    c.pPhysObj->uType = PHYSOBJ_TYPE_CAR;
    c.pSetup = reinterpret_cast<CarSetup_t*>(Heap(sizeof(CarSetup_t)));
    c.pSetup->uCarModel = 3;
    c.pInfo = reinterpret_cast<CarInfo_t*>(Heap(sizeof(CarInfo_t)));
    c.pInfo->aColors[0] = 30, c.pInfo->aColors[1] = 60, c.pInfo->aColors[2] = 220;
    c.pBB = reinterpret_cast<PhysBB_t*>(Heap(sizeof(PhysBB_t)));
    c.pTrackLoc = reinterpret_cast<CarTrackLoc_t*>(Heap(sizeof(CarTrackLoc_t)));
    c.pTrackLoc->vGroundPlane = {0, 0, 1, 0};
    PtkLocSetSlice(&c.pTrackLoc->ground, PtkGetSlice(0));
    c.pTrackLoc->ground.kind = PTK_POLY_GROUND0;
    PtkLocSetSlice(&c.pTrackLoc->wall, PtkGetSlice(0));
    c.pTrackLoc->wall.kind = PTK_POLY_WALL5;
  }
  cars[0].cPlayerIndex = 0;
  cars[1].pInfo->aColors[0] = 230, cars[1].pInfo->aColors[1] = 200, cars[1].pInfo->aColors[2] = 20;
  EQInitEventQueueSystem();
  ScuffInitScuffs();
  PresRandSeed(2);
  for (int i = 0; i <= 10; ++i) {
    const f32 x = -10.0f + f32(i);
    PhysObj_t& b = *cars[0].pPhysObj;
    b.vPosition = {x, 1.9f, 0, 0};
    b.vVelocity = {80.0f / 60.0f, 0, 0, 0};
    for (s32 k = 0; k < 8; ++k)
      cars[0].pBB->aCorners[k] = {x + (k >= 4 ? 8.0f : -8.0f), 1.9f + ((k & 2) ? 3.0f : -3.0f), (k & 1) ? 0.0f : 4.0f, 0};
    ScuffProcess(&cars[0]);
  }
  // The wall hit's event, handled as the queue would.
  alignas(4) u8 buf[EQ_HEADER_BYTES + sizeof(RaceEventScuff_T)] = {};
  auto* e = reinterpret_cast<_VeltraEvent_t*>(buf);
  e->type = EQ_Scuff;
  e->payloadBytes = sizeof(RaceEventScuff_T);
  RaceEventScuff_T hit;
  hit.carIndex = 1;
  hit.wall = 1;
  hit.position[0] = 9.0f, hit.position[1] = 5.0f, hit.position[2] = 1.0f;
  std::memcpy(EQPayload(e), &hit, sizeof hit);
  HandleRaceEventScuff(e);
  ASSERT_EQ(ScuffGetNumPaintMarks(), 2u);
  const Pixels px = Golden("scrape", [](plat::gx::Backend*) {
    WallView(1.0f);
    LLScuffRenderMarks();
  });
  EXPECT_GT(Changed(px, kGround), 100u);
  ScuffDestroyScuffs();
  EQKillEventQueueSystem();
  cars = savedCars;
  _gmData.numRacers = savedRacers;
  PtkFreeModel();
}

// Blur: the last frame's copy (bands) over a new, plain frame; the fan's
// edges keep half of the old picture, its centre none.
TEST_F(MarksGold, MotionBlurWithEdgeAlphas) {
  const GXColor bands[4] = {{220, 40, 40, 255}, {40, 220, 40, 255}, {40, 40, 220, 255}, {230, 230, 40, 255}};
  const Pixels px = Golden("motion_blur", [&](plat::gx::Backend* b) {
    for (u32 i = 0; i < 4; ++i) {
      const u32 r[4] = {i * 16, 0, 16, kH};
      b->Clear(r, bands[i], 0xFFFFFF, true, true, true);
    }
    ASSERT_TRUE(LLFrameBufferInit());
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    LLFrameBufferCopyFrame(0);
    const u32 all[4] = {0, 0, kW, kH};
    b->Clear(all, kGround, 0xFFFFFF, true, true, true);
    LLMotBlurInit();
    const u32 parm[8] = {0, 64, 64, 64, 64, 64, 64, 64};
    LLMotBlurSetParm(parm);
    LLMotBlurSetEnable(1);
    LLMotBlurPause(0);
    LLMotBlurDraw();
    LLMotBlurSetEnable(0);
    LLMotBlurShutdown();
    LLFrameBufferShutdown();
  });
  // The centre is the new frame; the left edge half red.
  EXPECT_NEAR(At(px, 32, 24)[0], kGround.r, 8);
  EXPECT_NEAR(At(px, 1, 24)[0], (220 + 150) / 2, 12);
  EXPECT_NEAR(At(px, 62, 24)[2], (40 + 150) / 2, 12);
}

// Shimmer redraws only what lies at or beyond the grid's depth: the far
// backdrop's stripes wobble, a near block stays as it was.
TEST_F(MarksGold, ShimmerOverAFarBackdrop) {
  ASSERT_TRUE(TestDbEngineUp(0x40000));
  ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
  ASSERT_TRUE(TestDbLoadSource("table KCRT 4\ncol DIRT uint 8\ncol MIHS uint 8\nrow 1 1\n"
                               "table FNIG 1\ncol DIRT uint 8\nrow 1\n"));
  const s32 savedType = _rsRaceState.raceType;
  _rsRaceState.raceType = RS_RACETYPE_DEMO;
  gameData.uTime = 7000;
  ShimmerInit();
  ASSERT_EQ(ShimmerIsAllowed(), 1);
  const ShimmerView_t view = {60.0f, 4.0f / 3.0f, -0x400000 - 0x100000, 0, {0, 0, 20.0f}};
  gameData.uTime = 7001;
  auto quad = [](f32 x0, f32 x1, f32 y0, f32 y1, f32 z, GXColor c) {
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const f32 v[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (const auto& p : v) {
      GXPosition3f32(p[0], p[1], z);
      GXColor4u8(c.r, c.g, c.b, c.a);
    }
    GXEnd();
  };
  const Pixels px = Golden("shimmer", [&](plat::gx::Backend*) {
    PresRandSeed(3);
    ShimmerUpdateView(&view);
    ASSERT_TRUE(LLFrameBufferInit());
    ShimmerSetEnable(1);
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    LLFrameBufferCopyFrame(0);  // the first quarter copy
    // The backdrop (thin stripes, 9000 ft) and a near block (100 ft), in the
    // shimmer's own projection.
    f32 saved[7];
    GXGetProjectionv(saved);
    f32 ortho[4][4];
    MTXOrtho(ortho, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 10000.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    const f32 unit[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(unit, GX_PNMTX0);
    GXSetCurrentMtx(GX_PNMTX0);
    TMRenderBindShader(nullptr);
    TMRenderBindShader(TMShaderLibGetShader("ComColorNL"));
    TMRenderSetBlendMode(TMRENDER_BLEND_NONE);
    TMRenderSetZMode(1, GX_LEQUAL, 1);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    for (u32 i = 0; i < 32; ++i)
      quad(f32(i) / 32.0f, f32(i + 1) / 32.0f, 0.0f, 1.0f, -9000.0f,
           i & 1 ? GXColor{250, 250, 250, 255} : GXColor{20, 20, 120, 255});
    quad(0.0f, 0.25f, 0.5f, 1.0f, -100.0f, GXColor{200, 30, 30, 255});
    GXSetProjectionv(saved);
    LLFrameBufferCopyFrame(0);
    LLShimmerRender();
    ShimmerSetEnable(0);
    LLFrameBufferShutdown();
  });
  // The far stripes below the horizon come back from the half-size copy,
  // filtered and wobbled; the near block is untouched.
  u32 redrawn = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    const u8 r = px[i];
    redrawn += r != 20 && r != 250 && r != 200;
  }
  EXPECT_GT(redrawn, 100u);
  EXPECT_EQ(At(px, 4, 44)[0], 200);
  EXPECT_EQ(At(px, 4, 44)[1], 30);
  ShimmerShutdown();
  _rsRaceState.raceType = savedType;
  QDbDestroy(DB_VRDB);
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
}

// The ribbon from pair 95 past the ring's end to pair 4: one strip in the
// player's colour across the seam.
TEST_F(MarksGold, RibbonWrappingPastTheRingsEnd) {
  static IBLPair_t ring[100];
  for (u32 i = 0; i < 100; ++i) {
    const f32 a = f32(i) * 0.0628318f, r = 20.0f;
    ring[i] = {{(r + 3) * std::cos(a), (r + 3) * std::sin(a), 0}, {(r - 3) * std::cos(a), (r - 3) * std::sin(a), 0}};
  }
  LLIBLSetRing(ring, 100);
  const u8 colour[4] = {40, 230, 60, 200};
  LLIBLSetColor(0, colour);
  VptManagerSetSlotTypeForTest(0, VPT_FULL);
  VptParmSetVpt(0);
  const Pixels px = Golden("ribbon_wrap", [](plat::gx::Backend*) {
    TopView(20.0f, 0.0f, 30.0f);
    LLIBLRender(0, 95, 4);
  });
  EXPECT_GT(Changed(px, kGround), 100u);
  // On the ring across the seam (x = 20, y = 0: the picture's centre).
  EXPECT_GT(At(px, 32, 24)[1], 180);
  LLIBLSetRing(nullptr, 0);
}

}  // namespace
