// nsound.dat of the sample disc, built from one table in resource order.
#pragma once
#include <string>
#include <vector>

#include "resfile/resfile.h"

namespace sndbank {

// Resource indexes 0..48; the patch banks are 27-29 and 35-40.
inline constexpr u32 kNsoundEntries = 49;
bool NsoundEntries(std::vector<resfile::Entry>* out, std::string* error);
bool WriteNsound(const std::string& dir, std::string* error);

}  // namespace sndbank
