// Animated-texture resources: the parameters, the texture after them and the
// coordinates of every frame.
#include "Source/Common/Texture/texture.h"
#include "Source/Common/animtexlib/animtexlib.h"
#include "fuzz_anim_common.h"

// Offers a copy of the input to the animated-texture library as an external resource and, if an
// object results, generates four coordinates for each of 70 frames. The library is brought up once
// per process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  static bool up = [] {
    TexInit(MEM_HEAP_MAIN, 8, 8);
    AnimTexLibInitParms_t p{2};
    AnimTexLibInit(&p);
    return true;
  }();
  (void)up;
  if (size > (1u << 18)) return 0;
  u8* img = animfuzz::Copy(data, size);
  if (!img) return 0;
  AnimExternRes ext{};
  if (AnimTexObj_t* t = AnimTexObjAddExtern(reinterpret_cast<AnimTexParms*>(img), u32(size), &ext, 0)) {
    Vec2_t uv[4];
    for (u32 f = 0; f < 70; ++f) {
      AnimTexGenUVsWithOffset(t, f * 7, f, 3, uv);
      // The range test is negated as a whole so that a NaN, which fails every comparison, aborts
      // too.
      for (const Vec2_t& c : uv)
        if (!(c.vx >= 0.0f && c.vx <= 1.0f && c.vy >= 0.0f && c.vy <= 1.0f)) std::abort();
    }
    AnimTexObjDelete(t);
  }
  MemFree(img);
  return 0;
}
