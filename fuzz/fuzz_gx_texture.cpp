// Fuzzes texture and palette decoding: an 8-byte header (format, width,
// height, palette format and size, mip flag), then palette and texels. The
// input sits at the very end of main RAM, so texels the header claims beyond
// the input leave the console map and must be refused.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/byteorder.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/memmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static u8* fifo = [] {
    plat::MemMapInit();
    return static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase));
  }();
  if (size < 8 || size > (1 << 20)) return 0;
  u8* ram = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + plat::kMainRamSize - u32(size)));
  std::memcpy(ram, data, size);
  GXInit(fifo, 0x10000);
  u32 format = data[0] & 15;
  u16 w = u16(1 + (plat::be16(data + 1) & 511));
  u16 h = u16(1 + (plat::be16(data + 3) & 511));
  u16 entries = u16(data[6] + 1);
  GXTlutObj tl;
  GXInitTlutObj(&tl, ram + 8, GXTlutFmt(data[5] % 3), entries);
  GXLoadTlut(&tl, 0);
  GXTexObj obj;
  GXInitTexObjCI(&obj, ram + 8, w, h, GXCITexFmt(format), GX_REPEAT, GX_REPEAT, data[7] & 1, 0);
  if (data[7] & 1) GXInitTexObjLOD(&obj, GX_LIN_MIP_LIN, GX_LINEAR, 0, f32(data[7] >> 1 & 15), 0, 0, 0, GX_ANISO_1);
  GXLoadTexObj(&obj, GX_TEXMAP0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XY, GX_U8, 0);
  GXBegin(GX_POINTS, GX_VTXFMT0, 1);
  GXPosition2u8(0, 0);
  GXEnd();
  return 0;
}
