// Body-damage configuration of the sample disc: the zones, blend targets and
// blend channels of each series class, written as dmgcfg.dat (one resource
// entry in the layout of game/render/damageconfig.h).
#pragma once
#include <string>
#include <vector>

#include "game/render/damageconfig.h"

namespace dmgcfg {
// The sample configuration.
DamageConfig_t SampleConfig();
// The entry bytes and the resource file that holds them.
std::vector<u8> SampleEntry();
bool BuildFile(const DamageConfig_t& config, std::vector<u8>* out, std::string* error);
// Writes Dir/dmgcfg.dat; false with a reason.
bool WriteDiscFile(const std::string& dir, std::string* error);
}  // namespace dmgcfg
