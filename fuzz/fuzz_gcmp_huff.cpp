// Fuzz target: the Huffman decoder on arbitrary input. The grown-output
// decode runs only for claimed sizes up to 1 MiB: a one-symbol tree codes
// any length in no bits.
#include "fuzz_gcmp_common.h"
#include "platform/byteorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDecode(GCMP_HUFFMAN, data, size, size >= 4 && plat::be32(data) <= (1u << 20));
  return 0;
}
