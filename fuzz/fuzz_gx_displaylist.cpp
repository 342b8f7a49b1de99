// Fuzzes the display-list and vertex decoder: the input is a small set-up
// block (descriptors, formats, array offsets) followed by the list. The input
// sits at the very end of main RAM, so any read past it leaves the console
// map and must be refused.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/memmap.h"

namespace {
constexpr size_t kSetup = 32;
constexpr size_t kMaxInput = 1 << 16;

const GXAttr kAttrs[] = {GX_VA_PNMTXIDX, GX_VA_POS, GX_VA_NRM, GX_VA_CLR0, GX_VA_CLR1, GX_VA_TEX0, GX_VA_TEX1, GX_VA_TEX7};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static u8* fifo = [] {
    plat::MemMapInit();
    return static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase));
  }();
  if (size < kSetup || size > kMaxInput) return 0;
  u8* ram = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + plat::kMainRamSize - u32(size)));
  std::memcpy(ram, data, size);
  GXInit(fifo, 0x10000);
  const u8* h = data;
  f32 ortho[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(ortho, (h[0] & 1) ? GX_ORTHOGRAPHIC : GX_PERSPECTIVE);
  GXSetNumChans(h[0] >> 6);
  GXSetChanCtrl(GX_COLOR0A0, h[0] & 2, GX_SRC_VTX, GX_SRC_VTX, h[1], GXDiffuseFn(h[2] % 3), GXAttnFn(h[2] / 3 % 3));
  GXSetNumTexGens(h[3] & 7);
  GXSetTexCoordGen2(GX_TEXCOORD0, GXTexGenType(h[3] >> 4 & 1), GXTexGenSrc(h[4] % 21), GX_TEXMTX0, h[4] >> 7,
                    GX_PTIDENTITY);
  GXClearVtxDesc();
  for (u32 i = 0; i < sizeof kAttrs / sizeof kAttrs[0]; ++i) {
    GXAttr a = kAttrs[i];
    u8 f = h[5 + i];
    GXSetVtxDesc(a, GXAttrType(f & 3));
    GXSetVtxAttrFmt(GXVtxFmt(h[13] & 7), a, GXCompCnt(f >> 2 & 1), GXCompType(f >> 3 & 7), u8(h[14 + i] & 31));
    u32 off = (u32(h[22 + i % 8]) * 131u) % u32(size);
    GXSetArray(a, ram + off, h[14 + i]);
  }
  // Bit 2 of the first byte leaves the matrix arrays unset, as a list may
  // load matrices before anyone set them.
  const bool noMatrices = h[0] & 4;
  GXSetArray(GX_POS_MTX_ARRAY, noMatrices ? nullptr : ram + h[30] % size, 48);
  GXSetArray(GX_NRM_MTX_ARRAY, noMatrices ? nullptr : ram + h[31] % size, 36);
  GXCallDisplayList(ram + kSetup, u32(size - kSetup));
  return 0;
}
