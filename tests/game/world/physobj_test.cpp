// Rigid body: inertia, impulse clamps, the resting rule, pose setters, a
// tumbling body followed bit for bit and the batch step against single bodies.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "game/world/physobj.h"
#include "world_fixture.h"

namespace {
// Test base that holds one body. Mass, size, inertia and corner constants live in the global
// Physics_Constants table under the body's type, so bodies of one type share them and a test that
// changes an entry changes it for each body of that type.
class PhysObjTest : public WorldTest {
 protected:
  PhysObj_t body{};
  // Clears the body first, because some tests call this repeatedly and old momentum or rest
  // requests must not carry over. The type has to be set before the two size calls, since it picks
  // the Physics_Constants entry they fill.
  void MakeCar(u8 type = PHYSOBJ_TYPE_CAR) {
    std::memset(&body, 0, sizeof body);
    NewPhysObj(&body, type, nullptr);
    InitPhysicsObject_Generic(&body, 110.0f, 16.2f, 6.25f, 4.38f);
    InitBoundingBox_Generic(&body, 16.2f, 6.25f, 4.38f);
  }
  // Copies the raw bits so that comparisons are exact: unlike a float compare, this tells 0.0 from
  // -0.0 and lets a NaN be matched by its pattern.
  static u32 Bits(f32 f) {
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
  }
};

TEST_F(PhysObjTest, InertiaUsesShorterWiderBoxOnlyForLongBodies) {
  struct Case {
    f32 length, width, height, l, w;
  } cases[] = {{16.2f, 6.25f, 4.38f, 15.2f, 7.25f}, {5.0f, 2.0f, 1.0f, 5.0f, 2.0f}, {6.0f, 2.0f, 1.0f, 6.0f, 2.0f}};
  for (const Case& c : cases) {
    body.uType = 3;
    InitPhysicsObject_Generic(&body, 10.0f, c.length, c.width, c.height);
    const PhysConstants_t& k = Physics_Constants[3];
    // Solid box formula, mass x (a² + b²) / 12, where a and b are the two sides across the axis.
    // Index 0 therefore uses length and height, index 1 height and width, index 2 length and
    // width.
    EXPECT_FLOAT_EQ(k.afInvInertia[0], 1.0f / (10.0f * (c.l * c.l + c.height * c.height) * 0.083333336f)) << c.length;
    EXPECT_FLOAT_EQ(k.afInvInertia[1], 1.0f / (10.0f * (c.height * c.height + c.w * c.w) * 0.083333336f));
    EXPECT_FLOAT_EQ(k.afInvInertia[2], 1.0f / (10.0f * (c.l * c.l + c.w * c.w) * 0.083333336f));
    EXPECT_EQ(k.fLength, c.length);  // the stored sizes stay as given
    EXPECT_EQ(k.fWidth, c.width);
    EXPECT_EQ(body.uImpulseFactor, 10);
  }
}

TEST_F(PhysObjTest, BoxCornersTopEvenBottomOddInOrder) {
  MakeCar();
  const Vec4_t* k = Physics_Constants[PHYSOBJ_TYPE_CAR].aCorners;
  // Half of the 6.25 width and half of the 16.2 length. The body origin is centred in plan, but
  // the heights run from 0.6 to 4.38 rather than being centred.
  const f32 w = 3.125f, l = 8.1f;
  const f32 expect[8][3] = {{w, -l, 4.38f}, {w, -l, 0.6f}, {-w, -l, 4.38f}, {-w, -l, 0.6f},
                            {w, l, 4.38f},  {w, l, 0.6f},  {-w, l, 4.38f},  {-w, l, 0.6f}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(k[i].vx, expect[i][0]) << i;
    EXPECT_FLOAT_EQ(k[i].vy, expect[i][1]) << i;
    EXPECT_FLOAT_EQ(k[i].vz, expect[i][2]) << i;
  }
  const Vec3_t at{100.0f, 50.0f, 2.0f};
  PhysSetPositionVector(&body, &at);
  PhysBB_t bb;
  UpdateBoundingBox_Generic(&body, &bb);
  // With no rotation a world corner is the local corner plus the position: 50 + 8.1 = 58.1 here,
  // and 100 - 3.125 = 96.875 for corner 3.
  EXPECT_FLOAT_EQ(bb.aCorners[4].vy, 58.1f);
  EXPECT_FLOAT_EQ(bb.aCorners[3].vx, 96.875f);
}

TEST_F(PhysObjTest, ImpulseClampsUpwardMomentumAndAngularMomentum) {
  MakeCar();
  // Pushing at the centre of mass leaves no lever arm, so only linear momentum changes and the
  // vertical clamp is tested by itself.
  Vec4_t at = body.vCenterOfMass;
  Vec4_t up{0.0f, 0.0f, 35.0f, 0.0f};
  ApplyImpulseForce_Generic(&body, &at, &up, &up);
  EXPECT_EQ(body.vMomentum.vz, 20.0f);
  body.vMomentum = {};
  Vec4_t down{0.0f, 0.0f, -35.0f, 0.0f};
  ApplyImpulseForce_Generic(&body, &at, &down, &down);
  // The limit of 20 holds for upward momentum only; the same push downwards keeps its full 35.
  EXPECT_EQ(body.vMomentum.vz, -35.0f);

  body.vAngMomentum = {240.0f, 0.0f, 320.0f, 0.0f};  // length 400
  Vec4_t none{};
  // Even a zero impulse runs the angular clamp. The vector of length 400 is scaled down to 200
  // with its direction kept, so 240 and 320 become 120 and 160.
  ApplyImpulseForce_Generic(&body, &at, &none, &none);
  EXPECT_NEAR(body.vAngMomentum.vx, 120.0f, 1e-3f);
  EXPECT_NEAR(body.vAngMomentum.vz, 160.0f, 1e-3f);
}

TEST_F(PhysObjTest, RestingRule) {
  // Rest request 1: everything stops, pose unchanged.
  MakeCar();
  body.uRestRequest = 1;
  body.vMomentum = {1.0f, 0.5f, 0.0f, 0.0f};  // velocity 0.009 ft/tick
  body.vAngMomentum = {0.1f, 0.0f, 0.0f, 0.0f};
  const Mat_t before = body.mOrientation;
  UpdatePhysicsModel_Generic(&body, 1.0f);
  EXPECT_EQ(body.vMomentum.vx, 0.0f);
  EXPECT_EQ(body.vAngMomentum.vx, 0.0f);
  EXPECT_EQ(std::memcmp(&before, &body.mOrientation, sizeof before), 0);

  // Rest request 2 and 6: momentum shortened by 0.0007 or 0.005 x mass, no sideways part.
  for (u32 request : {2u, 6u}) {
    // Rebuilt for each request because the check edits the momentum in place.
    MakeCar();
    body.uRestRequest = request;
    body.vMomentum = {0.0f, 3.0f, 0.0f, 0.0f};
    // Set by hand to momentum / mass, as the check is called directly here without a model step
    // before it.
    body.vVelocity = {0.0f, 3.0f / 110.0f, 0.0f, 0.0f};
    EXPECT_EQ(CheckForRestingState(&body), 0u);
    // For request 6 this is 110 x 0.005 = 0.55, leaving 2.45 of the 3.0; for request 2 it is
    // 0.077, leaving 2.923.
    const f32 t = 110.0f * (request == 6 ? 0.005f : 0.0007f);
    EXPECT_NEAR(body.vMomentum.vy, 3.0f - t, 1e-5f) << request;
    // The unturned body faces +y, so x is its sideways direction and has to vanish completely.
    body.vMomentum = {2.0f, 2.0f, 0.0f, 0.0f};
    CheckForRestingState(&body);
    EXPECT_NEAR(body.vMomentum.vx, 0.0f, 1e-6f) << request;
  }
}

TEST_F(PhysObjTest, PoseSettersKeepTheOtherHalfAndTheCentreOfMass) {
  MakeCar();
  SetCenterOfMassOffset_Generic(&body, 0.0f, 0.8f, 1.7f);
  const Vec3_t at{10.0f, 20.0f, 3.0f};
  // Position goes first and rotation second, so the checks below can show that turning keeps
  // vPosition and swings only the centre of mass around it.
  PhysSetPositionVector(&body, &at);
  const Orient3_t turn{0, 0, MATH_ANGLE_QUARTERTURN};
  PhysSetOrientation(&body, &turn);
  EXPECT_EQ(body.vPosition.vx, 10.0f);
  EXPECT_EQ(body.vPosition.vy, 20.0f);
  // The offset turned with the body: forward (body y) now points along -x.
  EXPECT_NEAR(body.vCenterOfMass.vx, 10.0f - 0.8f, 1e-5f);
  EXPECT_NEAR(body.vCenterOfMass.vz, 4.7f, 1e-5f);
  const Mat_t rot = body.mOrientation;
  const Vec3_t moved{-5.0f, 1.0f, 0.0f};
  PhysSetPositionVector(&body, &moved);
  // These nine indices are the 3x3 rotation inside rows of four; 3, 7 and 11 are left out of the
  // comparison.
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(body.mOrientation.m[i], rot.m[i]);
  // A step with no motion leaves the body where the setters put it.
  UpdatePhysicsModel_Generic(&body, 1.0f);
  EXPECT_NEAR(body.vPosition.vx, -5.0f, 1e-5f);
  EXPECT_NEAR(body.vPosition.vy, 1.0f, 1e-5f);
}

// A tumbling, falling car with a fixed push, followed for 10,000 ticks.
void Tumble(PhysObj_t* b, int steps, f32* maxError) {
  *maxError = 0.0f;
  for (int i = 0; i < steps; ++i) {
    // Cleared every tick so that each step sees just gravity and this one push, with nothing
    // summed from earlier ticks.
    b->vForce = {};
    b->vTorque = {};
    ApplyGravity(b, 1.0f);
    // The lever is fixed in world axes and does not turn with the body.
    Vec4_t at{b->vCenterOfMass.vx + 1.0f, b->vCenterOfMass.vy + 6.0f, b->vCenterOfMass.vz, 0.0f};
    Vec4_t push{0.004f, 0.0f, 0.0095f, 0.0f};
    ApplyForce_Generic(b, &at, &push);
    UpdatePhysicsModel_Generic(b, 1.0f);
    const f32* m = b->mOrientation.m;
    for (int c = 0; c < 3; ++c)
      for (int d = c; d < 3; ++d) {
        // Dot product of columns c and d, which is 1 for a column with itself and 0 for two
        // different ones in a pure rotation. Starting d at c covers each pair once.
        const f32 dot = m[c] * m[d] + m[4 + c] * m[4 + d] + m[8 + c] * m[8 + d];
        *maxError = std::fmax(*maxError, std::fabs(dot - (c == d ? 1.0f : 0.0f)));
      }
  }
}

TEST_F(PhysObjTest, TumblingBodyFollowsGoldenTrajectoryAndStaysOrthonormal) {
  MakeCar();
  SetCenterOfMassOffset_Generic(&body, 0.0f, 0.8f, 1.67f);
  body.vAngMomentum = {30.0f, -12.0f, 55.0f, 0.0f};
  body.vMomentum = {4.0f, 9.0f, 2.0f, 0.0f};
  f32 err = 0.0f;
  Tumble(&body, 10000, &err);
  // Bounds the worst drift seen on any tick, not just that of the final pose.
  EXPECT_LT(err, 1e-5f);
  // The order and number of these values must match the golden list below.
  const f32 got[] = {body.vPosition.vx, body.vPosition.vy, body.vPosition.vz, body.mOrientation.m[0],
                     body.mOrientation.m[5], body.mOrientation.m[10], body.vAngMomentum.vx, body.vAngMomentum.vz};
  // Regenerate only on purpose: a change here changes every race.
  const u32 golden[] = {0x45087548, 0x444cb256, 0xc8d7ff54, 0xbe3ac1ff, 0x3e1c15b2, 0xbf6c7875, 0x42c477c6, 0xc223f3f9};
  for (size_t i = 0; i < sizeof golden / sizeof golden[0]; ++i)
    EXPECT_EQ(Bits(got[i]), golden[i]) << "value " << i << " = " << got[i] << std::hex << " bits 0x" << Bits(got[i]);
}
// The field's bodies go through one batch a tick (sixteen or eight to a group
// of packed registers, the last group short): each must come out bit for bit
// as when stepped alone.
TEST_F(PhysObjTest, BatchStepsMatchSingleBodiesBitForBit) {
  constexpr int kBodies = 19;
  static PhysObj_t alone[kBodies], batch[kBodies];
  for (int i = 0; i < kBodies; ++i) {
    // Every third body has the other type, so one packed group mixes bodies that read different
    // constants.
    MakeCar(i % 3 == 2 ? PHYSOBJ_TYPE_PACECAR : PHYSOBJ_TYPE_CAR);
    SetCenterOfMassOffset_Generic(&body, 0.0f, 0.8f, 1.67f);
    body.vAngMomentum = {30.0f - 3.0f * f32(i), -12.0f + 1.5f * f32(i), 55.0f - 5.0f * f32(i), 0.0f};
    body.vMomentum = {4.0f + f32(i), 9.0f, 2.0f - 0.5f * f32(i), 0.0f};
    alone[i] = batch[i] = body;
  }
  PhysObj_t* list[kBodies];
  for (int i = 0; i < kBodies; ++i) list[i] = &batch[i];
  auto push = [](PhysObj_t* b, int i) {
    b->vForce = {};
    b->vTorque = {};
    ApplyGravity(b, 1.0f);
    Vec4_t at{b->vCenterOfMass.vx + 1.0f, b->vCenterOfMass.vy + 6.0f - f32(i), b->vCenterOfMass.vz, 0.0f};
    Vec4_t f{0.004f * f32(i % 5), 0.001f, 0.0095f, 0.0f};
    ApplyForce_Generic(b, &at, &f);
  };
  for (int step = 0; step < 300; ++step) {
    // Single bodies step right after their push, while the batch gets all its pushes first and
    // then one step. Results can only agree if no body affects another.
    for (int i = 0; i < kBodies; ++i) {
      push(&alone[i], i);
      UpdatePhysicsModel_Generic(&alone[i], 1.0f);
      push(&batch[i], i);
    }
    UpdatePhysicsModelBatch(list, kBodies, 1.0f);
  }
  // Compares raw bytes from the start of the struct through uRestRequest; fields stored after it
  // are not compared.
  for (int i = 0; i < kBodies; ++i)
    EXPECT_EQ(std::memcmp(&alone[i], &batch[i], offsetof(PhysObj_t, uRestRequest) + sizeof alone[i].uRestRequest), 0)
        << "body " << i;
}
}  // namespace
