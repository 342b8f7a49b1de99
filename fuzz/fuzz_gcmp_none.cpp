// Fuzz target: the none decoder on arbitrary input.
#include "fuzz_gcmp_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzDecode(GCMP_NONE, data, size, true);
  return 0;
}
