// KMV video codec: 16x16 macroblocks of planar 4:2:0, key frames coded with
// an 8x8 DCT, reference and droppable frames coding or copying each block.
#pragma once
#include <cstddef>

#include "Source/Common/MovieRcmp/rcmp.h"
#include "platform/types.h"

namespace RCMP {

constexpr u32 kKmvKey = MakeId('K', 'M', 'V', 'k');
constexpr u32 kKmvRef = MakeId('K', 'M', 'V', 'm');
constexpr u32 kKmvDrop = MakeId('K', 'M', 'V', 'e');
constexpr u32 kKmvMaxSize = 1024;
constexpr u32 kKmvHeaderSize = 24;

bool KMV_CODEC_is_chunk_for_codec(u32 id);
CODEC* KMV_CODEC_create();

// Planes of one picture; stride = width (padded to whole macroblocks).
struct KMV_PLANES {
  u8* y;
  u8* u;
  u8* v;
  u32 width;   // multiple of 16
  u32 height;  // multiple of 16
};

// Decodes one frame chunk (from its id on, size bytes) into out, copying from
// ref (null: mid-grey). Reads never pass size; bits past it read 0.
void KMV_decodepicture(const u8* chunk, u32 size, const KMV_PLANES* ref, const KMV_PLANES& out);

// Tables shared with the encoder and tests.
extern const u8 quanttbl[64];
extern const u8 zigzag[64];
// Delta code: value of the next 6 bits (left-aligned) and its length.
s32 KMV_decodedelta(u32 next6, u32* bits);
// 9-bit-domain value to pixel byte.
u8 KMV_clipbias(s32 v);

struct KMV_CODE {
  u8 length;  // without the sign bit
  u8 run;
  u8 level;
  u16 code;   // right-aligned
};
// The run-level codes (escape and end of block excluded).
const KMV_CODE* KMV_codes(size_t* count);

}  // namespace RCMP
