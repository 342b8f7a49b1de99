// Golden picture of a car's effects (engine smoke and fire, a fuel-tank fire
// with its trail, wall sparks with their companion, a smoke trail) from
// above: the reference rasterizer against GL, and the reference picture's
// digest pinned so a change to any of the effects shows.
#include "game/render/carparticles_fixture.h"
#include "platform/gx_gl/golden_fixture.h"

namespace {

using carfx::CarFxTest;

u64 Fnv1a(const std::vector<u8>& b) {
  u64 h = 0xcbf29ce484222325ull;
  for (u8 c : b) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

TEST_F(CarFxTest, TheCarsEffectsFromAboveOnBothBackEnds) {
  carfx::EffectsScene();
  const std::vector<u8> ref = carfx::EffectsDraw(*this, ref_.get());
  EXPECT_EQ(carfx::EffectsDraw(*this, ref_.get()), ref) << "drawing moves nothing";
  EXPECT_EQ(Fnv1a(ref), 0xc2ce0b873afca88bull) << std::hex << "0x" << Fnv1a(ref);
  if (const char* v = std::getenv("VELTRA_GOLDEN_VERBOSE"); v && *v) gxgold::WriteFailurePngs("carfx", ref, ref, 64, 64);
  std::string why;
  plat::gx::GlBackend* gl = gxgold::SharedGl(&why);
  if (!gl) {
    gxgold::ReportNoGl(why);
    return;
  }
  gxgold::ExpectAlike("carfx", ref, carfx::EffectsDraw(*this, gl), 64, 64);
}

}  // namespace
