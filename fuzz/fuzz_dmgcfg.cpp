// Fuzz target: the body-damage configuration parser on arbitrary entries. An
// entry is refused or parsed into tables whose every index lies inside them,
// and a parsed entry writes back to the same bytes (padding aside).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/render/damageconfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<u8> entry(data, data + size);
  DamageConfig_t c;
  if (!DamageConfigParse(entry.data(), u32(entry.size()), &c)) return 0;
  for (const DamageClass_t& k : c.aClass) {
    for (const DamageZone_t& z : k.aZone) {
      if (z.uNumTargets > DC_ZONE_TARGETS) std::abort();
      for (s32 i = 0; i < z.uNumTargets; ++i)
        if (z.auTargets[i] >= DC_NUM_TARGETS) std::abort();
    }
    for (const DamageTarget_t& t : k.aTarget)
      if (t.cUnderside < -1 || t.cUnderside >= DC_NUM_UNDERSIDE) std::abort();
  }
  DamageConfig_t again;
  const std::vector<u8> bytes = DamageConfigSerialise(c);
  if (!DamageConfigParse(bytes.data(), u32(bytes.size()), &again) || DamageConfigSerialise(again) != bytes) std::abort();
  return 0;
}
