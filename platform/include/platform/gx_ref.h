// The reference rasterizer: a plain C++ back end that draws what the GL back
// end draws, slowly and exactly (integer texture environment, top-left fill,
// perspective-correct attributes, GX filtering and level of detail). It is the
// oracle of the generated shaders and the picture back end when no GL context
// can be had.
#pragma once
#include <vector>

#include "platform/gx_backend.h"

namespace plat::gx {

class RefBackend : public Backend {
 public:
  RefBackend();
  void DrawPrimitive(const FragmentState& state, const Draw& draw) override;
  void Clear(const u32 rect[4], GXColor color, u32 z, bool colorMask, bool alphaMask, bool zMask) override;
  void ReadColor(const u32 rect[4], u8* rgba) override;
  u32 ReadZ(u32 x, u32 y) override;

  // Fragments shaded so far (for measurements).
  u64 fragments = 0;

 private:
  std::vector<u8> color_;
  std::vector<u32> depth_;
  u8 pixelFmt_ = 0;
};

// The integer texture-environment arithmetic both back ends share, one stage
// combiner for one component. a, b, c are 8-bit, d signed 11-bit.
s32 TevCombine(s32 a, s32 b, s32 c, s32 d, u8 op, u8 bias, u8 scale, u8 clamp);
// Konst values of the fraction selections (1, 7/8 ... 1/8).
u8 TevKonstFraction(u8 sel);

}  // namespace plat::gx
