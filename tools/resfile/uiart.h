// The front end's interface pictures: track pictures and logos from the
// sample tracks, number plates, sponsor and race logos, cars, trophies,
// backgrounds, event art and merchandise, with our own texts in DejaVu.
#pragma once
#include <string>

#include "platform/types.h"
#include "texfile/texfile.h"

namespace resfile {

// Items of a front-end library file the art draws (0: not one of them).
u32 FrontEndArtItems(const std::string& file);
// One item's picture with its storage (C8 with 16- or 32-bit palettes,
// RGB5A3 or RGBA8); false for a library or item the art does not draw.
bool FrontEndArt(const std::string& file, u32 item, texfile::Texture* out);

}  // namespace resfile
