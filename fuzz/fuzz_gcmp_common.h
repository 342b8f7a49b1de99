// Shared body of the decoder fuzz targets: a fresh heap and registry per
// input, then the whole-buffer decode into a module-grown output and into a
// complete destination.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Source/Common/GCmp/gcmp.h"
#include "gcmp/gcmptool.h"

inline void FuzzDecode(u32 type, const uint8_t* data, size_t size, bool grown) {
  gcmptool::Reset();
  std::vector<u8> in(data, data + size), out;
  if (grown) gcmptool::Decompress(type, in, out);
  gcmptool::Decompress(type, in, out, 65536);
  gcmptool::Decompress(type, in, out, 3);
}
