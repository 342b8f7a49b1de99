// The contact and pit patch banks: modal-synthesis crashes (noise bursts
// through panel and frame resonances, a thump, a rattle), the repair ratchet
// and part impact, the blown engine, and the pit crew's tools and voices.
#pragma once
#include "sndbank/sndbank.h"

namespace sndbank {

// Resource 36: crash patches 0-4 by weight, 5 the repair ratchet, 6 the
// flying-part impact, then the resident sample kinds it carried before.
Bank CrashBaseBank();
// Resource 37: heavy crashes 0-5, 6 a frame crunch, 7 the blown engine.
Bank CrashHeavyBank();
// Resource 27: pit patches 3-56 (gun, jack, fuel, the pit-lane loop, crew).
Bank PitRowBank();
// The sample rate of these banks.
inline constexpr u32 kContactRate = 24000;

}  // namespace sndbank
