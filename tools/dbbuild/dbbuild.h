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
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "resfile/resfile.h"

namespace dbbuild {
// Starts the memory manager, the database heap and the engine, runs build,
// then shuts them all down again (the resource compressor too, if build
// started it). Returns what build returned.
bool WithEngine(const std::function<bool()>& build);

// Builds an image; the memory manager, the database heap and the engine
// must be up. Returns false with a message naming the line on error.
bool BuildImage(const std::string& source, std::vector<u8>* image, std::string* error);
// The game database's source text.
extern const char* const kVeltraSource;

// The mode databases: resource 0 lightning challenges, 1 career, 2 speed
// zone, 3 credits of "gmodedb.dat".
inline constexpr u32 kGameModeCount = 4;
extern const char* const kGameModeSources[kGameModeCount];
extern const char* const kGameModeLabels[kGameModeCount];
// Builds the images of the given sources and puts them, stored, into one
// resource file image, one per resource in order. Same prerequisites as
// BuildImage; false with a message naming the failing resource.
bool BuildResourceFile(const std::vector<std::string>& sources, const std::vector<std::string>& labels,
                       std::vector<u8>* file, std::string* error, const resfile::Options& opt = resfile::Options{});
// gmodedb.dat from the mode sources.
bool BuildGameModeFile(std::vector<u8>* file, std::string* error);
}  // namespace dbbuild
