// Fuzz target: the track model loader on arbitrary entries. A blob is either
// refused with the bad-blob code or parsed, processed within the list limits
// and written back to bytes that parse to the same model again; its shadow
// curves answer from inside their tables.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/world/ptrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so any read past the entry is caught.
  std::vector<u8> blob(data, data + size);
  ptrack_t m;
  const u32 err = PtkParseBlob(blob.data(), u32(blob.size()), &m);
  if (err != 0) {
    if (err != PTK_ERR_BAD_BLOB) std::abort();
    return 0;
  }
  const std::vector<u8> again = PtkSerialiseBlob(m);
  ptrack_t m2;
  if (PtkParseBlob(again.data(), u32(again.size()), &m2) != 0 || PtkSerialiseBlob(m2) != again) std::abort();
  // Shadow curves answer within their tables for every segment and one past.
  const PtkShadowChunk_t& c = m.shadow;
  for (u32 k = 0; k < c.curves.size(); ++k)
    for (u32 s = 0; s <= c.curves[k].numSegs; ++s) {
      (void)PtkShadowGetPartialSegLength(&c, k, s, 0.5f);
      (void)PtkShadowGetLengthFromStart(&c, k, f32(s) + 0.5f);
      const Vec4_t* block = PtkGetShadowSegCoeffs(&c, k, s);
      if (block && (block < c.coeff.data() || block + 4 > c.coeff.data() + c.coeff.size())) std::abort();
    }
  const u32 p = PtkProcessModel(&m);
  if (p != 0 && p != PTK_ERR_BAD_BLOB) std::abort();
  return 0;
}
