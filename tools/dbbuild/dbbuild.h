// Database builder: turns the readable schema-and-rows source into a
// database image with the engine's own writer.
//
// Source format, one statement a line ('#' starts a comment):
//   table ID ROWS [template]     a persistent table with ROWS row slots
//   col ID TYPE BITS             TYPE: int, uint, float, string, binary
//   index ID [unique] COL...     an index over the table's columns
//   row V...                     values in column order; strings quoted
// Ids are written in stored form, first character most significant.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace dbbuild {
// Builds an image; the memory manager, the database heap and the engine
// must be up. Returns false with a message naming the line on error.
bool BuildImage(const std::string& source, std::vector<u8>* image, std::string* error);
// The game database's source text.
extern const char* const kVeltraSource;
}  // namespace dbbuild
