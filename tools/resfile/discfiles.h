// The sample disc's resource files, built with the resource-file writer.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "texfile/texfile.h"

namespace resfile {
// Writes the fixed resource files that the game opens by index (car parts,
// front-end car resources, car data, sky; effect.dat comes from
// tools/partparm) and the save icon file
// icons.dat into Dir. False on failure.
bool WriteDiscFiles(const std::string& Dir, std::string* error = nullptr);

// The save icon: 32 x 32 pixels, and as RGB5A3 texels in the console's 4 x 4
// tiles, big-endian, 2,048 bytes.
texfile::Image SaveIconImage();
std::vector<u8> SaveIconTexels();
// icons.dat's one entry: the icon as a texture file made by the texture-file
// writer.
std::vector<u8> IconsEntry();
// A material texture file ("MMAP", version 2) holding one material with one
// texture of ready texels of the given size and storage type and no
// palettes, laid out as the texture-file writer lays it out.
std::vector<u8> MaterialTextureFile(const std::vector<u8>& texels, u16 width, u16 height, u16 storageType);
}  // namespace resfile
