// The race's engine sounds: ten invented V8 characters, each written as
// looped samples at six anchor speeds (on load and off load, open and
// muffled), a backfire pop for each, and the player engine's graph that
// pitches, crossfades and mixes those loops from the engine class's members.
#pragma once
#include <string>
#include <vector>

#include "aemsbank/aemsbank.h"
#include "sndbank/sndbank.h"
#include "sndgen/sndgen.h"
#include "vormsys/vormsys.h"

namespace aemsbank {

inline constexpr u32 kEngineCharacterCount = 10;
inline constexpr u32 kEngineAnchorCount = 6;
inline constexpr u32 kEngineRate = 24000;
// The anchor speeds (rpm): each divides 2,880,000, so one engine cycle (two
// turns) is a whole number of samples at 24 kHz.
inline constexpr s32 kEngineAnchorRpm[kEngineAnchorCount] = {1200, 2000, 3200, 4800, 7200, 10000};

// One character's synthesis parameters.
struct EngineCharacter {
  const char* name;
  f64 unevenAmp;     // cylinder-to-cylinder pulse strength spread (half orders)
  f64 unevenTime;    // firing-time spread, fraction of a firing interval
  f64 pulseMs;       // exhaust pulse length (shorter is brighter)
  f64 resonance[3];  // exhaust and body resonances (Hz)
  f64 resonanceQ;    // their sharpness
  f64 resonanceMix;  // resonances against the dry pulse train
  f64 noise;         // combustion noise on load
  f64 noiseHz;       // its band centre
  f64 burble;        // off-load cycle-to-cycle irregularity
  f64 levelRise;     // loudness rise per anchor (fraction)
  u32 seed;
};
extern const EngineCharacter kEngineCharacters[kEngineCharacterCount];

// Loop layout inside a character's patches: anchor a, load l (0 on, 1 off),
// tone t (0 open, 1 muffled).
inline constexpr u32 EnginePatch(u32 anchor, u32 load, u32 tone) { return anchor * 4 + load * 2 + tone; }
inline constexpr u32 kEnginePatchCount = kEngineAnchorCount * 4;
// Samples in one loop at an anchor: whole engine cycles and whole 14-sample
// coding frames, about half a second.
u32 EngineLoopLength(u32 anchor);
// One loop as 16-bit samples (the loop is the whole sample).
std::vector<s16> EngineLoop(u32 character, u32 anchor, u32 load, u32 tone);
// The loop of length samples from the middle of a signal of three lengths,
// its start crossfaded with what follows its end, scaled to an rms level
// and softly limited.
std::vector<s16> CutLoop(const sndgen::Signal& x, u32 length, f64 rms);
// The character's 24 looped patches, in EnginePatch order.
sndbank::Bank EngineCharacterBank(u32 character);
// The character's backfire pop: a one-shot of at most 1,500 samples.
std::vector<s16> BackfirePop(u32 character);
inline constexpr u32 kBackfirePopMax = 1500;
// The samples of a bank that plays the player engine: the generic engine
// loops, scrapes and squeal (patches 0-5, as the other graphs play them),
// the character's loops from kPlayerEnginePatchBase and its pop last.
inline constexpr s32 kPlayerEnginePatchBase = 6;
inline constexpr s32 kBackfirePopPatch = kPlayerEnginePatchBase + s32(kEnginePatchCount);
sndbank::Bank PlayerEngineSamples(u32 character);
// The field's engines in the same bank: an air rush looped under an AI
// car's engine for a moment after it passes the listener, and the pack's
// chorus loops (one an anchor, muffled: six engines of other characters,
// detuned against each other, heard from the grandstands' side).
inline constexpr s32 kPassByRushPatch = kBackfirePopPatch + 1;
inline constexpr s32 kPackChorusPatchBase = kPassByRushPatch + 1;
inline constexpr u32 kPackChorusEngines = 6;
// The chorus engines' speeds against the anchor, and their mean (the graph
// pitches the loops by rpm / (anchor x mean)).
inline constexpr f64 kPackChorusDetune[kPackChorusEngines] = {1.0, 0.988, 0.976, 0.994, 0.982, 0.970};
inline constexpr f64 kPackChorusCentre = 0.985;
std::vector<s16> PassByRush();
std::vector<s16> PackChorusLoop(u32 anchor);
// The character of an nsound.dat engine bank: the pairs 0/1, 7/8, 9/10 ...
// 25/26 hold characters 0-9 (-1 for any other index).
s32 EngineCharacterOfBank(u32 index);

// The player engine's graph over a bank whose patches from patchBase are a
// character's loops (EnginePatch order): each anchor's loops pitched to
// rpm / anchor, equal-power crossfades between neighbouring anchors, the
// throttle's equal-power mix of on- and off-load loops, the camera
// perspective's mix of open and muffled loops, the limiter's 14 Hz cut,
// a dip on each gear change, `running` 0 silencing it, the race's pause
// variable pausing it, a backfire creating one `BackfireEvent` through a
// controlled class, and a 300 ms fade after the release.
Graph PlayerEngineGraph(const vormsys::ClassRow& row, s32 patchBase);
// The backfire's graph: the pop at patch, at the volume member, sounding on
// after its release until it ends.
Graph BackfireGraph(const vormsys::ClassRow& row, s32 patch);

// An AI car's engine: the character's on-load loops, each anchor pitched to
// rpm / anchor (the rpm carries the doppler) with the player engine's
// equal-power crossfade between neighbouring anchors, open loops near and
// muffled ones far off (the distance's low-pass, with its level), the whole
// voice panned by the azimuth and faded 300 ms after the release; the
// pass-by flag swells the air rush in over 60 ms and lets it die over 500 ms.
Graph AICarEngineGraph(const vormsys::ClassRow& row, s32 patchBase, s32 rushPatch);
// The pack: the chorus loops crossfaded by rpm at the volume member, and the
// crowd: one instance of the crowd class through a controlled class, its
// volume the pack's faded level, released with the pack.
Graph PackGraph(const vormsys::ClassRow& row, s32 chorusBase, const vormsys::ClassRow& crowd);
// An AI car's open (tone 0) and muffled (tone 1) weights at a distance (ft):
// open up to 40 ft, muffled from 600 ft, the muffled loop losing up to 40 %
// of its level by 1,000 ft.
s32 FieldToneWeight(u32 tone, s32 distance);
// The pass-by rush's envelope times (ms): rise and fall.
inline constexpr s32 kPassByRushRiseMs = 60;
inline constexpr s32 kPassByRushFallMs = 500;

// Weights the graph's tables hold (0..4096), for tests: anchor a's weight at
// an rpm, the on-load (load 0) or off-load weight at a throttle member, and
// the open (tone 0) or muffled weight at a camera perspective.
s32 EngineAnchorWeight(u32 anchor, s32 rpm);
s32 EngineLoadWeight(u32 load, s32 throttle);
s32 EngineToneWeight(u32 tone, s32 perspective);

}  // namespace aemsbank
