// Graphs of the field's classes: the AI car's engine voice is the engine
// graph that also takes its azimuth, so a passing car crosses the stage.
#pragma once
#include "aemsbank/aemsbank.h"

namespace aemsbank {

// An engine voice (rpm to pitch, a volume word to level, fading out after
// the release) panned by an azimuth word; it pauses with the race.
Graph PannedEngineGraph(const Id& cls, u32 count, u32 rpm, u32 level, u32 azimuth, s32 patch, f32 pitchScale);
// The field's class graphs this file writes, or false for a class it leaves
// to the generic ones.
bool FieldClassGraph(const vormsys::ClassRow& row, Graph* out);

// The AI engines and the pack live in the player engine's slot-0 bank: the
// banks of those rows become the bank of the GEN5_Engine row.
void FieldBanks(const std::vector<const vormsys::ClassRow*>& rows, std::vector<u32>* banks);

}  // namespace aemsbank
