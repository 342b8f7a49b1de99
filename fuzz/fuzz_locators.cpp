// Feeds "Loca" chunks to the victory lane's stage-light set-up: the locator
// reading (a big-endian count, seven floats each), bounded by the room left
// in the effect pool, and each locator turned into a light's place and
// direction in the scene's frame.
// Input: the room left in the pool (one byte), then the chunk.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "game/render/victorylane.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = [] {
    MathInit();
    return true;
  }();
  (void)up;
  if (size < 1 || size > (1u << 16)) return 0;
  VLLocator_t locs[32];
  const u32 cap = data[0] % 33;
  const u32 n = VLParseLocators(data + 1, u32(size - 1), locs, cap);
  if (n > cap) std::abort();
  Mat_t m;
  VLSceneMatrix(&m);
  for (u32 i = 0; i < n; ++i) {
    const Vec3_t fwd = {0, 0, 1};
    Vec3_t dir;
    Vec3RotateZYX(&dir, &fwd, locs[i].aRot[2], locs[i].aRot[1], locs[i].aRot[0]);
    const Vec3_t& p = locs[i].Pos;
    const f32 x = m.m[0] * p.vx + m.m[1] * p.vy + m.m[2] * p.vz;
    if (!std::isfinite(x) || !std::isfinite(dir.vx) || !std::isfinite(dir.vy) || !std::isfinite(dir.vz)) std::abort();
  }
  return 0;
}
