// Engine cameras: kinds and the object pool, attaching to viewports, the
// eased approach and the two engine kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "Source/Common/Camera/camera.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/viewport/viewport.h"
#include "../glib/glib_fixture.h"

namespace {

using namespace glibtest;

// Incremented by User and reset in SetUp, so a test reads the number of callback runs since it
// began.
int g_userCalls = 0;
void User(VptViewportHdr_t*, CamHdr_t*) { ++g_userCalls; }

// The index into this table is the kind number given to CamCreate. Kinds 0 and 1 share the
// free-float definition and differ in the user callback; kind 2 is the focus camera. A test that
// casts the created header must cast to the type whose size stands in that row.
const CamDescrip_t kKinds[3] = {
    {&CamFreeFloatDef, sizeof(CamFreeFloat_t), nullptr},
    {&CamFreeFloatDef, sizeof(CamFreeFloat_t), User},
    {&CamFocusDef, sizeof(CamFocus_t), nullptr},
};

// Brings up the modules in dependency order and opens one 640 by 448 viewport for the tests to
// attach cameras to. The camera pool holds four objects, a limit the pool test relies on.
class Cam : public GlibTest {
 protected:
  void SetUp() override {
    GlibTest::SetUp();
    DSInit();
    ASSERT_EQ(ObjInit(4), 0u);
    const VptInitBlock_t block = {5, 12, 80, 0, 8, nullptr};
    ASSERT_EQ(VptInit(&block), 0u);
    ASSERT_EQ(CamInit(4, 3, kKinds, 0), 0u);
    VptViewportParms_t p{};
    p.Width = 640;
    p.Height = 448;
    vpt_ = VptOpen(&p);
    // Attaching a camera leaves the near plane alone, so the 1.0 that later tests read from the
    // viewport comes from this call.
    VptSetPerspective(vpt_, 60.0f, 1.0f, 1.0f, 900.0f);
    g_userCalls = 0;
  }
  void TearDown() override {
    // A test may have shut the camera module down itself, and a second shutdown reports an error,
    // hence the check. The rest comes down in the reverse of the order in SetUp.
    if (CamIsActive()) CamShutdown();
    VptShutdown();
    ObjShutdown();
    DSShutdown();
    GlibTest::TearDown();
  }
  VptViewportHdr_t* vpt_ = nullptr;
};

TEST_F(Cam, StartStopAndAnEmptyPool) {
  EXPECT_EQ(CamInit(4, 3, kKinds, 0), CAM_ERROR_MODACTIVE);
  CamHdr_t* c[4];
  for (auto& p : c) {
    p = CamCreate(0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Fovy, 45.0f);
    EXPECT_FLOAT_EQ(p->Aspect, 4.0f / 3.0f);
    EXPECT_EQ(p->pViewport, nullptr);
  }
  // The loop above took all four slots, so a fifth camera of a valid kind gives null. Kind 7 lies
  // outside the three-row table and gives null too.
  EXPECT_EQ(CamCreate(0, nullptr), nullptr);
  EXPECT_EQ(CamCreate(7, nullptr), nullptr);
  // The freed slot held a kind 0 camera and is then taken by a kind 2 one, so slots are not tied
  // to a kind.
  EXPECT_EQ(CamDestroy(c[0]), 0u);
  EXPECT_NE(CamCreate(2, nullptr), nullptr);
  EXPECT_EQ(CamShutdown(), 0u);
  EXPECT_EQ(CamShutdown(), CAM_ERROR_MODINACTIVE);
  EXPECT_EQ(CamCreate(0, nullptr), nullptr);
}

TEST_F(Cam, LerpArrivesAndStops) {
  f32 v = 5.0f, vel = 3.0f;
  // Starting on the target counts as arrival even with velocity left over; the velocity must be
  // cleared, or it would carry into the next move.
  EXPECT_EQ(CamLerp(&v, &vel, 5.0f, 0.2f, 0.1f), 1u);
  EXPECT_EQ(v, 5.0f);
  EXPECT_EQ(vel, 0.0f);
  // Toward a target: the velocity grows, the value approaches, then arrives.
  v = 0.0f;
  u32 steps = 0;
  f32 last = v;
  // The cap on steps ends the loop if the value stalls short of the target; the exact comparisons
  // after it then fail.
  while (!CamLerp(&v, &vel, 10.0f, 0.2f, 0.1f) && steps < 10000) {
    EXPECT_GT(v, last);
    EXPECT_LT(v, 10.0f);
    last = v;
    ++steps;
  }
  EXPECT_EQ(v, 10.0f);
  EXPECT_EQ(vel, 0.0f);
  // A full-speed step that passes the target lands on it.
  v = 0.0f, vel = 0.0f;
  EXPECT_EQ(CamLerp(&v, &vel, -1.0f, 2.0f, 1.0f), 1u);
  EXPECT_EQ(v, -1.0f);
}

TEST_F(Cam, RLerpTakesTheShortWayAcrossZero) {
  struct Case {
    s32 from, to;
    // The expected direction of travel. Angles wrap at 0x1000000, so from 0xF00000 to 0x100000 the
    // short way is up by 0x200000 through zero, not down by 0xE00000.
    s32 dir;
  } cases[] = {{0xF00000, 0x100000, 1}, {0x100000, 0xF00000, -1}, {0x200000, 0x300000, 1}};
  for (const Case& c : cases) {
    s32 a = c.from, vel = 0;
    u32 steps = 0;
    u32 r = 0;
    while (!(r = CamRLerp(&a, &vel, c.to, 0x199999, 0xCCCCC)) && steps < 100000) {
      // Never through the far side of the circle.
      const s32 fromStart = ((a - c.from) & 0xFFFFFF);
      // Distance covered in the expected direction. Going down from 0x100000 to 0x080000,
      // fromStart wraps to 0xF80000 and its complement gives 0x080000. A step the wrong way would
      // show up as nearly a full turn and break the limit below.
      const s32 travelled = c.dir > 0 ? fromStart : (0x1000000 - fromStart) & 0xFFFFFF;
      EXPECT_LE(travelled, 0x200000) << std::hex << a;
      EXPECT_EQ(vel == 0 || (vel > 0) == (c.dir > 0), true);
      ++steps;
    }
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(a, c.to);
    EXPECT_EQ(vel, 0);
    // Arriving in three steps or fewer would mean the angle jumped instead of easing.
    EXPECT_GT(steps, 3u);
  }
  // At the target already: arrived at once.
  s32 a = 0x123456, vel = 99;
  // The target is 0x123456 plus one full turn, so arrival is judged modulo the turn.
  EXPECT_EQ(CamRLerp(&a, &vel, 0x1123456, 0x199999, 0xCCCCC), 1u);
  EXPECT_EQ(vel, 0);
}

TEST_F(Cam, OnlyTheCurrentCameraIsRemoved) {
  CamHdr_t* a = CamCreate(0, nullptr);
  CamHdr_t* b = CamCreate(0, nullptr);
  // The camera has no viewport yet, so the values are kept on it and reach the viewport when it is
  // attached.
  CamSetFieldOfView(a, 50.0f, 2.0f);
  ASSERT_EQ(CamAddCameraToViewport(vpt_, a), 0u);
  EXPECT_EQ(a->pViewport, vpt_);
  EXPECT_EQ(vpt_->Fovy, 50.0f);
  EXPECT_EQ(vpt_->AspectRatio, 2.0f);
  EXPECT_EQ(vpt_->NearPlane, 1.0f);
  EXPECT_EQ(VptGetCamera(vpt_), a);
  // Removing a camera that is not the viewport's current one must change nothing. A null camera,
  // as used below, removes whichever is current.
  CamRemoveCameraFromViewport(vpt_, b);
  EXPECT_EQ(VptGetCamera(vpt_), a);
  EXPECT_EQ(a->pViewport, vpt_);
  CamRemoveCameraFromViewport(vpt_, nullptr);
  EXPECT_EQ(VptGetCamera(vpt_), nullptr);
  EXPECT_EQ(a->pViewport, nullptr);
  // Destroying an attached camera detaches it first.
  CamAddCameraToViewport(vpt_, b);
  CamDestroy(b);
  EXPECT_EQ(vpt_->pCameraFunction, nullptr);
  // Near plane and field of view together; depth scale through the camera.
  CamAddCameraToViewport(vpt_, a);
  // The aspect ratio is not an argument here, so the 2.0 set earlier must survive.
  CamSetNearAndFOV(a, 3.0f, 45.0f);
  EXPECT_EQ(vpt_->NearPlane, 3.0f);
  EXPECT_EQ(vpt_->AspectRatio, 2.0f);
  CamSetZScale(a, 0.5f);
  EXPECT_NEAR(vpt_->ZScale, 0.5f, 1e-5f);
}

// A camera moved to another viewport leaves the first; a camera replaced on
// its viewport no longer steers it; destroying either leaves no viewport
// running it.
TEST_F(Cam, AttachingKeepsOneCameraPerViewportAndOneViewportPerCamera) {
  VptViewportParms_t p{};
  p.Width = 320;
  p.Height = 224;
  VptViewportHdr_t* other = VptOpen(&p);
  ASSERT_NE(other, nullptr);
  VptSetPerspective(other, 60.0f, 1.0f, 1.0f, 900.0f);
  CamHdr_t* a = CamCreate(0, nullptr);
  CamHdr_t* b = CamCreate(0, nullptr);
  CamAddCameraToViewport(vpt_, a);
  CamAddCameraToViewport(other, a);
  EXPECT_EQ(VptGetCamera(vpt_), nullptr);
  EXPECT_EQ(vpt_->pCameraFunction, nullptr);
  EXPECT_EQ(VptGetCamera(other), a);
  EXPECT_EQ(a->pViewport, other);

  CamAddCameraToViewport(other, b);
  EXPECT_EQ(a->pViewport, nullptr);
  EXPECT_EQ(b->pViewport, other);
  // The replaced camera has lost its viewport, so this changes its own fields and leaves the
  // viewport at the 45 degrees it took from b.
  CamSetFieldOfView(a, 20.0f, 3.0f);
  EXPECT_EQ(other->Fovy, 45.0f) << "the replaced camera no longer sets the projection";
  CamDestroy(a);
  EXPECT_EQ(VptGetCamera(other), b);
  CamDestroy(b);
  EXPECT_EQ(other->pCameraFunction, nullptr);
  VptClose(other);
}

TEST_F(Cam, AFreeFloatCameraEasesAndWritesItsViewMatrix) {
  // Kind 1 is used because its row carries the User callback, whose calls are counted below.
  auto* c = reinterpret_cast<CamFreeFloat_t*>(CamCreate(1, nullptr));
  EXPECT_EQ(c->PosVelFactor.vy, 0.2f);
  EXPECT_EQ(c->AngVelFactor.vz, 0x199999);
  CamAddCameraToViewport(vpt_, &c->CamHeader);
  CamFreeSetPos(c, 1, 2, 3);
  // CamFreeSetPos places the camera at once, while the move calls set a destination that updates
  // ease toward. After one update x must therefore lie strictly between 1 and 11.
  CamFreeMovePos(c, 11, 2, 3);
  CamFreeMoveAngle(c, 0, 0, 0x400000);
  VptUpdateCamera(vpt_);
  EXPECT_EQ(g_userCalls, 1);
  EXPECT_GT(c->CamHeader.ObjHdr.Pos.vx, 1.0f);
  EXPECT_LT(c->CamHeader.ObjHdr.Pos.vx, 11.0f);
  EXPECT_GT(c->CamHeader.Angle.vz, 0);
  for (int i = 0; i < 400; ++i) VptUpdateCamera(vpt_);
  EXPECT_EQ(c->CamHeader.ObjHdr.Pos.vx, 11.0f);
  EXPECT_EQ(c->CamHeader.Angle.vz, 0x400000);
  // The view matrix takes the camera's position to the origin.
  MatSetStack(VptGetMatrixStack());
  // Vec3Mat34Mul takes no matrix argument; it works with the one on the current stack, so the
  // stack must be chosen and the matrix loaded first.
  MatLoad(&vpt_->CameraMatrix);
  Vec3_t p = {11, 2, 3}, out;
  Vec3Mat34Mul(&out, &p);
  EXPECT_NEAR(out.vx, 0.0f, 1e-4f);
  EXPECT_NEAR(out.vy, 0.0f, 1e-4f);
  EXPECT_NEAR(out.vz, 0.0f, 1e-4f);
  CamFreeClearVelocity(c);
  EXPECT_EQ(c->PosVel.vx, 0.0f);
}

TEST_F(Cam, AFocusCameraWithoutATargetStaysAndWithOneOrbits) {
  auto* c = reinterpret_cast<CamFocus_t*>(CamCreate(2, nullptr));
  EXPECT_EQ(c->DestDist, 4.0f);
  CamAddCameraToViewport(vpt_, &c->CamHeader);
  // Without a target the updates leave position and angle as they were, but the requested angles
  // are kept and show up after the warp below.
  CamFocusMoveAngle(c, 0x100000, 0x200000);
  for (int i = 0; i < 10; ++i) VptUpdateCamera(vpt_);
  EXPECT_EQ(c->CamHeader.ObjHdr.Pos.vx, 0.0f);
  EXPECT_EQ(c->CamHeader.ObjHdr.Pos.vz, 0.0f);
  EXPECT_EQ(c->CamHeader.Angle.vx, 0);
  // With a target: warped, it sits at the distance from the target.
  Vec3_t target = {100, 50, 0};
  CamFocusSetTarget(c, &target);
  c->DestDist = 20.0f;
  // Applies the pending distance and angles without easing, so a single update is enough for the
  // exact angle checks.
  CamFocusWarpToDest(c);
  VptUpdateCamera(vpt_);
  const Vec3_t& pos = c->CamHeader.ObjHdr.Pos;
  const f32 dx = pos.vx - 100, dy = pos.vy - 50, dz = pos.vz;
  EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 20.0f, 1e-3f);
  EXPECT_EQ(c->CamHeader.Angle.vx, 0x100000);
  EXPECT_EQ(c->CamHeader.Angle.vz, 0x200000);
  // A moving target is followed.
  target.vx = 140;
  // The target is changed through the local variable with no new CamFocusSetTarget call. The
  // camera thus reads through the pointer it was given, and the vector must outlive the updates.
  for (int i = 0; i < 300; ++i) VptUpdateCamera(vpt_);
  EXPECT_NEAR(c->Target.Pos.vx, 140.0f, 1e-3f);
}

}  // namespace
