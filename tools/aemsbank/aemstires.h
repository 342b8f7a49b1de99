// The event-module slot's tire and wind sounds (bank 2): terrain loops under
// the player's car, skids, the blow-out and the wind, as samples and the
// graphs that play them.
#pragma once
#include <vector>

#include "aemsbank/aemsbank.h"
#include "sndbank/sndbank.h"
#include "vormsys/vormsys.h"

namespace aemsbank {

inline constexpr u32 kTireRate = 24000;
// Terrain codes 0-6: asphalt, seams, grass, dirt, rumble strip, gravel and
// a flat tyre's flap, each a loop as heard at kTerrainReferenceMph; the
// graph pitches it by speed, so the seams, the strip's buzz and the flap
// keep in step with the car.
inline constexpr u32 kTerrainCodes = 7;
inline constexpr s32 kTerrainReferenceMph = 60;
inline constexpr f64 kRumbleStripHz = 24000.0 / 300.0;  // the strip's buzz at 60 mph
// Skid loops by the skid's terrain class: 0 squeal, 1 scrub, 2 dirt.
inline constexpr u32 kSkidKinds = 3;
// Wind loops by speed, darker to brighter (their low-pass cut-offs), and
// the draft's buffeting.
inline constexpr u32 kWindBands = 3;
inline constexpr s32 kWindBandMph[kWindBands] = {40, 110, 190};
inline constexpr f64 kWindBandCutoff[kWindBands] = {450.0, 1300.0, 3600.0};

std::vector<s16> TerrainLoop(u32 code);
std::vector<s16> SkidLoop(u32 kind);
std::vector<s16> BlowOut();
std::vector<s16> WindLoop(u32 band);
std::vector<s16> DraftLoop();

// Patches after the bank's generic ones (from base): terrain 0-6, skids
// 7-9, the blow-out 10, wind 11-13, the draft 14.
inline constexpr s32 kTerrainPatch = 0, kSkidPatch = 7, kBlowOutPatch = 10, kWindPatch = 11, kDraftPatch = 14;
inline constexpr u32 kTireAndWindPatches = 15;
sndbank::Bank TireAndWindSamples();

// The graphs' tables (0..4096 unless said): the terrain's level at a speed
// (silent at rest, full from 30 mph); a skid's level and pitch (4096 = 1.0)
// at an intensity 0..127; the blow-out's level at a strength 0..255; a wind
// band's equal-power weight and the wind's pitch at a speed (mph).
s32 TerrainSpeedGain(s32 mph);
s32 SkidGain(s32 intensity);
s32 SkidPitch(s32 intensity);
s32 BlowOutGain(s32 strength);
s32 WindBandWeight(u32 band, s32 mph);
s32 WindPitch(s32 mph);

// The graph of a tire or wind class over a bank whose tire and wind patches
// start at base; false for other classes.
bool TireClassGraph(const vormsys::ClassRow& row, s32 base, Graph* out);

}  // namespace aemsbank
