#pragma once
#include <string>
#include <vector>

#include "Source/Common/fileio/file.h"

// Fewer stream slots than disc slots, so a full stream table can be reached
// while disc slots remain.
inline constexpr u32 kTestDiscSlots = 12;
inline constexpr u32 kTestStreamSlots = 8;
inline constexpr size_t kBigSize = 70000;

std::vector<u8> TestPattern(size_t n, u32 seed);
const std::string& TestDiscRoot();
void FileTestEnv();
