// vmvdump: a readable listing of an interface-movie image: its characters,
// timelines with their frame controls, imports, exports and disassembled
// action streams. The image is validated first.
#pragma once
#include <string>

#include "platform/types.h"

namespace vmvdump {

// False (with the validator's reason in out) for an image that fails.
bool Dump(const u8* movie, u32 movieSize, const u8* constants, u32 constantSize, std::string* out);

}  // namespace vmvdump
