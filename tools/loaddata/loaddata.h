// loaddata.dat writer: the loading screens' pictures (cold-boot picture,
// progress-bar strip, tips, the prologue tip, track banners and front-end
// hints) as one-texture material files at their resource indexes.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "texfile/texfile.h"

namespace loaddata {

// Resource index -> picture: 0 cold boot (640 x 448), 1 bar strip, 5-17
// tips, 18 the prologue tip (640 x 284, under the banner), 19 + n banners
// (640 x 168: the first the series', then the sample tracks'), 72-85 the
// front end's hints (640 x 448); an index with no picture gives an empty image.
texfile::Image PictureOf(u32 index, u32 numBanners);
// Skipped indexes are empty entries.
bool Build(u32 numBanners, std::vector<u8>* out, std::string* error = nullptr);
bool WriteDiscFile(const std::string& dir, std::string* error = nullptr);

}  // namespace loaddata
