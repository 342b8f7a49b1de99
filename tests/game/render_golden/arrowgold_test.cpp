// Golden picture of the block arrows, reference rasterizer against GL. The
// turn follows the player's side (its x axis): a car being held straight
// behind (green) has its arrow behind the player, unturned; a car closing on
// the right behind it (red) has its arrow shifted and turned toward that
// side; a car level on the left (red) has its arrow out on the left. The
// texture comes from the sample disc's effect.dat.
#include <cstring>
#include <functional>
#include <string>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/glib/glib_local.h"
#include "Source/Common/matrix/matrix.h"
#include "game/modes/blockarrow_local.h"
#include "game/modes/speedzone.h"
#include "game/render/shaders.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "platform/dvd.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"
#include "effectgold_fixture.h"

namespace {

using gxgold::Pixels;
constexpr u32 kW = 128, kH = 96;

class ArrowGold : public effectgold::EffectGold<128, 96> {
 protected:
  // Looking straight down on the origin from h ft, 60 degrees wide.
  static void TopView(f32 h) {
    Mat_t cam;
    MatMakeUnitMatrix(&cam);
    const f32 rows[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -h}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) cam.m[r * 4 + c] = rows[r][c];
    f32 p[4][4];
    const f32 n = 1.0f, hw = n * 0.57735f, hh = hw * f32(kH) / f32(kW);
    MTXFrustum(p, hh, -hh, -hw, hw, n, 500.0f);
    GXSetProjection(p, GX_PERSPECTIVE);
    MatLoad(&cam);
  }
  Car_t* MakeCar(f32 x, f32 y) {
    Car_t* c = reinterpret_cast<Car_t*>(Heap(sizeof(Car_t)));
    std::memset(static_cast<void*>(c), 0, sizeof(Car_t));
    c->pPhysObj = reinterpret_cast<PhysObj_t*>(Heap(sizeof(PhysObj_t)));
    std::memset(static_cast<void*>(c->pPhysObj), 0, sizeof(PhysObj_t));
    PhysObj_t& b = *c->pPhysObj;
    MatMakeUnitMatrix(&b.mOrientation);
    b.mOrientation.m[3] = x, b.mOrientation.m[7] = y;
    b.vPosition = {x, y, 0, 0};
    b.vXAxis = {1, 0, 0, 0};
    b.vYAxis = {0, 1, 0, 0};
    b.vZAxis = {0, 0, 1, 0};
    return c;
  }
  static u32 Count(const Pixels& px, bool (*test)(const u8*)) {
    u32 n = 0;
    for (size_t i = 0; i < px.size(); i += 4) n += test(&px[i]) ? 1 : 0;
    return n;
  }
};

TEST_F(ArrowGold, RedGreenAndBesideThePlayer) {
  SZBlockArrowInit();
  Car_t* player = MakeCar(0.0f, 0.0f);
  Car_t* behind = MakeCar(0.0f, -40.0f);      // being blocked: green
  Car_t* rightBehind = MakeCar(20.0f, -35.0f);  // closing on the right: red
  Car_t* left = MakeCar(-40.0f, 0.0f);        // level on the left: red
  SZBlockArrowSetPlayerCar(player);
  SZBlockArrowAddBlockee(behind, 1);
  SZBlockArrowAddBlockee(rightBehind, 0);
  SZBlockArrowAddBlockee(left, 0);
  const Pixels px = Golden("block_arrows", [](plat::gx::Backend*) {
    TopView(90.0f);
    SZBlockArrowDrawAll();
  });
  auto isRed = [](const u8* p) { return p[0] > p[1] + 30 && p[0] > p[2] + 30; };
  auto isGreen = [](const u8* p) { return p[1] > p[0] + 30 && p[1] > p[2] + 30; };
  const u32 red = Count(px, isRed);
  const u32 green = Count(px, isGreen);
  EXPECT_GT(red, 50u);
  EXPECT_GT(green, 25u);
  // Columns: the green arrow at the player's own column, a red arrow on each
  // side of it.
  u32 redLeft = 0, redRight = 0, greenOff = 0;
  for (u32 y = 0; y < kH; ++y)
    for (u32 x = 0; x < kW; ++x) {
      const u8* p = &px[(size_t(y) * kW + x) * 4];
      if (isRed(p)) (x < kW / 2 ? redLeft : redRight) += 1;
      if (isGreen(p) && (x + 12 < kW / 2 || x > kW / 2 + 12)) ++greenOff;
    }
  EXPECT_GT(redLeft, 10u);
  EXPECT_GT(redRight, 10u);
  EXPECT_EQ(greenOff, 0u) << "the held car's arrow is straight behind the player";
  // No player car: nothing drawn at all.
  SZBlockArrowSetPlayerCar(nullptr);
  const Pixels none = Golden("block_arrows_none", [](plat::gx::Backend*) {
    TopView(90.0f);
    SZBlockArrowDrawAll();
  });
  EXPECT_EQ(Count(none, [](const u8* p) { return p[0] != 150 || p[1] != 150 || p[2] != 150; }), 0u);
  SZBlockArrowShutdown();
}
}  // namespace
