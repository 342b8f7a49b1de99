// Fuzz target: the recorded line speeds loader on arbitrary entries. A blob
// is refused or loaded; a loaded one answers every line of every type at
// both ends of its segments without reading outside the entry.
#include <cstdint>
#include <vector>

#include "game/ai/aicore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so any read past the entry is caught.
  std::vector<u8> blob(data, data + size);
  if (AISpeedsLoadBlob(blob.data(), u32(blob.size()))) {
    for (s32 type = 0; type < 19; ++type)
      for (s32 line = 0; line < 4; ++line)
        for (s32 seg = 0; seg < 64; seg += 7)
          for (f32 t : {0.0f, 0.5f, 0.999f, 1.0f}) (void)AISpeedsGet(type, line, seg, t);
  }
  AISpeedsUnloadBlob();
  return 0;
}
