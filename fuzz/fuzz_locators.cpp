// Feeds "Loca" chunks to the victory lane's stage-light set-up: the locator
// reading (a big-endian count, seven floats each), bounded by the room left
// in the effect pool, and each locator turned into a light's place and
// direction in the scene's frame; then the same chunk through the set-up
// itself, which adds the lights to the effect pool the race shares, and
// takes them out again.
// Input: the room left in the pool (one byte), then the chunk.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "fuzz_setup.h"
#include "game/render/optics.h"
#include "game/render/victorylane.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = [] {
    VELTRA_LSAN_DISABLE();
    FuzzMemUp(0x1000000);
    MathInit();
    OpticsInit(-1);
    VELTRA_LSAN_ENABLE();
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

  // The pool is left with `cap` free effects (or more when cap is 32: up to
  // the whole pool): the race's other lights hold the rest.
  const u32 room = cap == 32 ? kOpticsMaxEffects : cap;
  std::vector<OpticalEffect_T*> others;
  OpticalEffectParmBlock block;
  OpticsCopyEffectParmBlock(&block, &OPTICS_PARM_EFFECT_LIGHT);
  while (OpticsGetNumInUse() + room < kOpticsMaxEffects) {
    OpticalEffect_T* e = OpticsAddEffect(&block);
    if (!e) break;
    others.push_back(e);
  }
  const u32 before = OpticsGetNumInUse();
  const u32 added = VLAddLocatorEffects(data + 1, u32(size - 1));
  if (added > kOpticsMaxEffects - before || OpticsGetNumInUse() > kOpticsMaxEffects) std::abort();
  if (OpticsGetNumInUse() > before + added) std::abort();
  VLRemoveLocatorEffects();
  if (OpticsGetNumInUse() != before) std::abort();
  for (OpticalEffect_T* e : others) OpticsRemoveEffect(e);
  if (OpticsGetNumInUse() != 0) std::abort();
  return 0;
}
