// Graphs of the field's classes: the AI car's engine voice, the pack with
// the crowd it controls, and the crowd's own graph over its stream.
#pragma once
#include "aemsbank/aemsbank.h"

namespace aemsbank {

// The field's class graphs this file writes, or false for a class it leaves
// to the generic ones.
bool FieldClassGraph(const vormsys::ClassRow& row, Graph* out);
// The crowd: loops the bank's stream at the volume member, paused with the
// race, fading out over kCrowdFadeMs after the release.
inline constexpr s32 kCrowdFadeMs = 1000;
Graph CrowdGraph(const vormsys::ClassRow& row);
// The crowd's class, which the event-module slot-2 banks (3 and 15) play
// over their streams (4 and 16).
const char* CrowdClassName();


// The crowd bed that the slot-2 streams loop: a 60 s mono signal at 24 kHz
// of shaped babble, slow swells and bursts of applause, joined end to start.
inline constexpr u32 kCrowdRate = 24000;
inline constexpr u32 kCrowdSeconds = 60;
std::vector<s16> CrowdBed(u32 seed);

}  // namespace aemsbank
