// loaddata.dat writer: the loading screens' pictures (cold-boot picture,
// progress-bar strip, tips, the prologue tip, track banners and front-end
// hints) as one-texture material files at their resource indexes.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace loaddata {

// Resource index -> picture: 0 cold boot, 1 bar strip, 5-17 tips, 18 the
// prologue tip, 19 + n track banners (numBanners), 72-85 hints; skipped
// indexes are empty entries.
bool Build(u32 numBanners, std::vector<u8>* out, std::string* error = nullptr);
bool WriteDiscFile(const std::string& dir, std::string* error = nullptr);

}  // namespace loaddata
