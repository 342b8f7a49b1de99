// Writer of audio-core system descriptors: a 40-byte header (counts at 10,
// 12 and 14, system id at 16, big-endian), the function and class entries
// (12 bytes: client list 0, name offset, interface id, stamp 0), the
// global-variable entries (16 bytes: clients 0, value, name offset, id,
// stamp 0), then the zero-terminated names.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace vormdesc {

struct Item {
  std::string name;
  s16 id = 0;
  u32 value = 0;  // global variables only
};

std::vector<u8> Build(s16 systemId, const std::vector<Item>& functions, const std::vector<Item>& classes,
                      const std::vector<Item>& globals);

}  // namespace vormdesc
