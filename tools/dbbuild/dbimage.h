// Database image helpers for writers, tests and fuzzers.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace dbbuild {
// Recomputes every CRC word of an image in place (header, table list, and
// each table's record and body), trusting its table list for block bounds.
// Returns false when the image is too short to hold its list.
bool FixImageCRCs(u8* image, size_t size);
inline bool FixImageCRCs(std::vector<u8>& image) { return FixImageCRCs(image.data(), image.size()); }
}  // namespace dbbuild
