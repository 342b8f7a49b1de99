// The event-module slot's contact sounds (bank 2): the grind of the three
// scrape classes, the tire-stamp donut, a hanging part's creak and flap and
// the clatter of debris, as samples and the graphs that play them.
#pragma once
#include <vector>

#include "aemsbank/aemsbank.h"
#include "sndbank/sndbank.h"
#include "vormsys/vormsys.h"

namespace aemsbank {

inline constexpr u32 kContactRate = 24000;
// Patches after the tire and wind ones (from base): grinds 0-2 (car on car,
// car on wall or roof, rim on ground), the donut 3, the creak 4 and flap 5,
// debris 6-10 by part class.
inline constexpr s32 kGrindPatch = 0, kDonutPatch = 3, kCreakPatch = 4, kFlapPatch = 5, kDebrisPatch = 6;
inline constexpr u32 kContactPatches = 11;
inline constexpr u32 kDebrisPartClasses = 5;
// A grind loop with spark partials (kind 0..2), a part's clatter (class 0..4).
std::vector<s16> GrindLoop(u32 kind);
std::vector<s16> DebrisClatter(u32 partClass);
sndbank::Bank ContactSamples();

// The graphs' tables (4096 = 1.0): a scrape's level at an intensity 0..127
// and its pitch at a speed 0..255 mph; a donut's level at a speed; a hanging
// part's level at its swing -128..127; debris level at an intensity 0..127.
s32 ScrapeGain(s32 intensity);
s32 ScrapePitch(s32 mph);
s32 DonutGain(s32 mph);
s32 SwingGain(s32 swing);

// The graph of a contact class over a bank whose contact patches start at
// base; false for other classes.
bool ContactClassGraph(const vormsys::ClassRow& row, s32 base, Graph* out);

}  // namespace aemsbank
