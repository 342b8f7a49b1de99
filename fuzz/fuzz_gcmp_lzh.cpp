// Fuzz target: the LZH memory decoder, the stage decoder with a complete
// output fed in pieces, and the stage decoder with a small output grown by
// doubling. The first byte picks the piece size.
#include "fuzz_gcmp_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDecode(GCMP_LZH, data, size, true);
  if (!size) return 0;
  u32 piece = 1u + data[0] * 61u;
  std::vector<u8> in(data + 1, data + size), out;
  gcmptool::LZHDecodePieces(in, piece, true, 65536, out);
  gcmptool::LZHDecodePieces(in, piece, false, 16, out);
  return 0;
}
