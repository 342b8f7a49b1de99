// Golden pictures of the race particles: every particle type emitted for 60
// ticks from its emitter over a grey ground (the distance-laid tyre smokes
// from an emitter swinging 6 ft each tick, as they need a path), the
// library's stream seeded, drawn by the reference rasterizer and by GL.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/Texture/texture.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/particles.h"
#include "game/render/shaders.h"
#include "partparm/partparm.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 64, kH = 48;
constexpr GXColor kGround = {128, 128, 128, 255};

// Brings up the heap, shaders, matrices, textures and particle library once per test, then renders
// one particle system at a time through both rasterizers.
class ParticleGold : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_EQ(TestMainHeapUp(0x1000000), 0u);
    Up(64, 64, 16);
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    ShadersInit();
    DSInit();
    ASSERT_EQ(ObjInit(17), 0u);
    ASSERT_EQ(MatInit(1), 0u);
    // The first stack after the reserved ones becomes current, and Scene loads its camera onto it.
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    ASSERT_EQ(TexInit(MEM_HEAP_MAIN, 8, 8), 0u);
    AnimTexLibInitParms_t tp{PARTICLE_NUM_TEXTURES};
    ASSERT_EQ(AnimTexLibInit(&tp), 0u);
    for (const auto& [name, res] : partparm::RaceParticleTextures()) {
      // The image bytes move to the rig's heap, so the registered texture does not point into the
      // list this loop walks.
      u8* p = Heap(res.size());
      std::memcpy(p, res.data(), res.size());
      AnimExternRes ext{};
      ASSERT_NE(AnimTexObjAddExtern(reinterpret_cast<AnimTexParms*>(p), u32(res.size()), &ext, 0), nullptr) << name;
    }
    PartSysInitParmsT p{8, PARTICLE_NUM_TYPES, PARTICLES_MAX_PER_SYSTEM, 60, 32.0f, 0, 0, 25, PLIB_SPACE_Z_UP,
                        LLParticlesDraw, 0};
    ASSERT_EQ(ParticleLibInit(&p), 0u);
    const auto files = partparm::RaceParticleFiles();
    // Files are taken by index, so their order must be that of the type numbers.
    for (u32 t = 0; t < PARTICLE_NUM_TYPES; ++t) {
      ASSERT_TRUE(ParticleParmLoad(&parms_[t], files[t].second.data(), u32(files[t].second.size()), 0)) << t;
      // One system per pool, created in type order: the returned id must equal t, because the test
      // borrows by PPoolID(t).
      ASSERT_EQ(ParticlePoolCreate(1, &parms_[t]), PPoolID(t));
    }
    // The count matches the 25 in the init parameters; the type numbers set below, up to 23, must
    // stay under it.
    ParticleLibInitCustomBehavior(25);
    for (u16 t : {19, 21, 22, 23}) {
      ParticleLibCustomSetGenNewFunc(_ParticlesDistEmitGenNew, t);
      ParticleLibCustomSetUpdateFunc(_ParticlesGrowthStuntUpdate, t);
    }
    for (u16 t : {5, 10, 12}) {
      ParticleLibCustomSetGenNewFunc(_ParticlesFlamesGenNew, t);
      ParticleLibCustomSetUpdateFunc(_ParticlesFlamesUpdate, t);
    }
    LLParticlesInit();
  }
  void TearDown() override {
    LLParticlesShutdown();
    ParticleLibShutdown();
    AnimTexLibShutdown();
    TexShutdown();
    TMRenderReset();
    MatShutdown();
    ObjShutdown();
    ShadersShutdown();
    Down();
    MemShutdown();
  }
  // The emitter 12 ft ahead of a camera 3 ft up, 60 degrees wide.
  static std::function<void()> Scene(ParticleSysObjT* s) {
    // Captures the system by pointer and only draws it, never updates it, so repeated runs show
    // the same state. The system must stay borrowed until the last run.
    return [s] {
      Mat_t cam;
      MatMakeUnitMatrix(&cam);
      // x right, z up in the world; the camera looks along +y.
      const f32 rows[3][4] = {{1, 0, 0, 0}, {0, 0, 1, -3}, {0, -1, 0, -12}};
      // The emitter at the world origin lands at (0, -3, -12) in view space: 3 ft below the axis
      // and 12 ft in front.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) cam.m[r * 4 + c] = rows[r][c];
      f32 p[4][4];
      // 0.57735 is tan 30, half of the 60 degree width; the half height is 0.57735 x 48 / 64 =
      // 0.433, which keeps pixels square.
      const f32 n = 1.0f, hw = n * 0.57735f, hh = hw * f32(kH) / f32(kW);
      MTXFrustum(p, hh, -hh, -hw, hw, n, 500.0f);
      GXSetProjection(p, GX_PERSPECTIVE);
      MatLoad(&cam);
      LLParticlesDrawSetup();
      LLParticlesDraw(&s->header, 1);
      LLParticlesDrawDone();
    };
  }
  // The back end must be set before GXInit, as the GX calls go to the current one. The result is
  // RGBA, 64 x 48 x 4 = 12288 bytes.
  Pixels Draw(plat::gx::Backend* b, const std::function<void()>& scene) {
    plat::gx::SetBackend(b);
    GXInit(fifo_, 0x10000);
    const u32 rect[4] = {0, 0, kW, kH};
    b->Clear(rect, kGround, 0xFFFFFF, true, true, true);
    GXSetViewport(0, 0, f32(kW), f32(kH), 0, 1);
    GXSetScissor(0, 0, kW, kH);
    scene();
    Pixels px(size_t(kW) * kH * 4);
    b->ReadColor(rect, px.data());
    return px;
  }
  // Draws the scene twice with the reference, then once with GL if there is a context. Both ways
  // out clear the current back end, and the reference picture is returned, so the caller's checks
  // do not depend on GL.
  Pixels Golden(const std::string& name, const std::function<void()>& scene) {
    Pixels ref = Draw(ref_.get(), scene);
    EXPECT_EQ(ref, Draw(ref_.get(), scene)) << name;  // the same on every run
    if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs(name, ref, ref, kW, kH);
    if (!gl_) {
      gxgold::ReportNoGl("no context");
      plat::gx::SetBackend(nullptr);
      return ref;
    }
    Pixels gl = Draw(gl_, scene);
    plat::gx::SetBackend(nullptr);
    gxgold::ExpectAlike(name, ref, gl, kW, kH);
    return ref;
  }
  // Members rather than locals of SetUp, so the addresses given to the pools stay valid through
  // TearDown.
  ParticleSysParmT parms_[PARTICLE_NUM_TYPES];
};

TEST_F(ParticleGold, EveryTypeAfterSixtyTicksOverGreyGround) {
  for (u32 t = 0; t < PARTICLE_NUM_TYPES; ++t) {
    SCOPED_TRACE(t);
    // Seeding per type (type 3 gets 94) keeps one type's picture independent of how many random
    // numbers the earlier types drew.
    ParticleLibSeed(91 + t);
    ParticleSysObjT* s = ParticlePoolBorrow(PPoolID(t));
    ASSERT_NE(s, nullptr);
    Mat_t parent;
    MatMakeUnitMatrix(&parent);
    // The system keeps a pointer to this local, so writing to parent later moves the emitter.
    s->pParentXform = &parent;
    s->hasParentXform = 1;
    const bool byDistance = t == PARTICLE_TIRE_SMOKE || t == PARTICLE_TIRE_PEEL || t == PARTICLE_TIRE_SMOKE_GRASS ||
                            t == PARTICLE_TIRE_SMOKE_DIRT;
    if (byDistance) ParticlesInitDistEmit(s);
    else ParticlesInitEmitPos(s);
    for (int tick = 0; tick < 60; ++tick) {
      // Element 3 is the x translation: -3 on even ticks, 3 on odd ones. The first step, from the
      // origin, is therefore only 3 ft.
      if (byDistance) parent.m[3] = tick % 2 ? 3.0f : -3.0f;
      ParticleObjUpdate(&s->header, 1);
    }
    ASSERT_GT(s->numParticles, 0u);
    const Pixels px = Golden("particle_" + std::to_string(t), Scene(s));
    // Something of the effect shows over the ground (sparks are a pixel or two).
    u32 changed = 0;
    // Alpha is left out; a pixel counts once if its red, green or blue differs from the clear
    // colour.
    for (size_t i = 0; i < px.size(); i += 4)
      changed += px[i] != kGround.r || px[i + 1] != kGround.g || px[i + 2] != kGround.b;
    EXPECT_GT(changed, 0u);
    // Only after the last draw, since the scene still reads the system.
    ParticlePoolReturn(s);
  }
}

}  // namespace
