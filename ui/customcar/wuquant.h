// Colour quantiser (Wu's greedy variance split over a 6-bit colour cube),
// remap to palette indices, and the create-a-car screen's HSV sliders.
// Pixels are 32-bit colours stored as bytes A, R, G, B; palettes are u32
// values 0xAARRGGBB.
#pragma once
#include "platform/types.h"

struct WuInverseTable_t {
  u32 size;  // 262,156, the allocation's own size
  u8 flag;
  u8 redBits, greenBits, blueBits;
  u8 table[64 * 64 * 64];
  u8 pad[4];  // the allocation is this much longer than its cells
};
static_assert(sizeof(WuInverseTable_t) == 262156);

struct WUBOX {
  s32 r0, r1, g0, g1, b0, b1;
  s32 vol;
};

inline constexpr u32 kWuSide = 65;
inline constexpr u32 kWuTableBytes = kWuSide * kWuSide * kWuSide * 4;  // 1,098,500

// Allocates the working data (five zeroed tables); false when the memory is
// not there (nothing held).
bool WU_init();
// Adds the pixels to the histogram (nothing without working data).
void WU_setdata(const void* pixels, u32 stride, u32 width, u32 height);
// Builds up to K colours, frees the working data. Null without working data
// or memory; *inverse and *count as asked. The caller frees with MemFree.
u32* WU_shutdown(s32 K, WuInverseTable_t** inverse, s32* count, s32 alpha);

// Turns width x height pixels (rows packed) into indices, through the
// inverse table or by nearest colour; MusicProcess every 64 rows.
void CRAPI_remap(void* dst8, const u32* palette, const void* src, u16 K, u32 dstStride, s32 width, s32 height,
                 const WuInverseTable_t* inverse);
u32 CREMAP_findcolour(const u32* palette, u32 pixel, u32 K);
// Forgets the one-entry memory of CREMAP_findcolour.
void CREMAP_reset();

void CustomCarColHSVtoRGB(u32 h, u32 s, u32 v, s32 out[3]);
void CustomCarColRGBtoHSV(u32 r, u32 g, u32 b, s32 out[3]);
