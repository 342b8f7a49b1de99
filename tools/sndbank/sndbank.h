// Sample-bank writer: "BNKb" banks of "PT" patches (each one or more layers
// of tagged timbres) with their samples coded by sndenc, and "GSTR" generic
// stream headers. Banks are described in code or by a line source:
//
//   # comment                       (blank lines and comments are skipped)
//   patch NAME                      a patch; its index is its order
//   empty                           a patch index with no patch (offset 0)
//   layer                           a timbre of the current patch
//   tone WAVE HZ MS [AMP% [SEED]]   its sample: a tone (sine, square, saw,
//   noise MS [AMP% [SEED]]          triangle), noise, or a mono WAV file
//   wav FILE                        (relative to the source's folder)
//   rate HZ | adpcm | pcm16 | rep N | loop START | channels N (copies)
//   cpu                             coded for the CPU mixer (rep 7 PCM, 10
//                                   XA-style ADPCM, 4 or 22 block speech)
//   set NAME VALUE ...              settings by name (see kSettings)
//   envelope TICKS:LEVEL ...        envelope points (-1 ticks: hold)
//   volcurve|bendcurve|volmod|pitchmod V ...   tables of signed bytes
//   userdata HEXBYTES               a user-data block
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace sndbank {

// Named timbre settings and the tags that carry them.
struct Setting {
  const char* name;
  u8 tag;
};
inline constexpr Setting kSettings[] = {
    {"vellow", 1},       {"velhigh", 2},        {"keylow", 3},         {"keyhigh", 4},
    {"priority", 6},     {"root", 7},           {"release", 8},        {"bendrange", 10},
    {"pan", 12},         {"panrange", 13},      {"volume", 14},        {"volrange", 15},
    {"finetune", 16},    {"pitchrange", 17},    {"fx", 19},            {"envstart", 28},
    {"volmodlength", 30}, {"volmodstart", 31},  {"pitchmodlength", 33}, {"pitchmoddepth", 34},
    {"pitchmodrandom", 35}, {"patchpitchrange", 36}, {"render", 140},  {"version", 128},
};

struct Timbre {
  std::vector<std::vector<s16>> channels;  // one vector per channel, equal lengths
  u8 rep = 18;                             // 18 DSP ADPCM, 7 16-bit PCM (others: PCM-coded)
  u16 rate = 32000;
  s32 loopStart = -1;                      // -1: a one-shot
  // Coded for the CPU mixer and kept in the resident part (render mode 4 and
  // codec version 3 unless the settings give them).
  bool cpu = false;
  std::vector<std::pair<u8, s32>> settings;  // numeric tags in order
  std::vector<std::pair<s32, s32>> envelope;  // {ticks, level}
  std::vector<s8> volumeCurve, bendCurve, volMod, pitchMod;
  std::vector<std::vector<u8>> userData;
  std::vector<std::pair<u8, std::vector<u8>>> raw;  // extra tags, written last as given
  void Set(u8 tag, s32 value) { settings.emplace_back(tag, value); }
};

struct Patch {
  std::string name;
  bool empty = false;  // no patch at this index
  std::vector<Timbre> layers;
};

struct Bank {
  std::vector<Patch> patches;
};

// The bank image; false with a reason (a layer without a sample, channels of
// different lengths, a loop outside the sample).
bool Build(const Bank& bank, std::vector<u8>* out, std::string* error);
// A generic stream header: "GSTR", four zero bytes, channels, rate, frames,
// representation, the end mark.
std::vector<u8> GenericHeader(u8 channels, u16 rate, u32 frames, u8 rep);
// Reads a line source; dir is where WAV names are found. Errors name the line.
bool ParseSource(const std::string& text, const std::string& dir, Bank* out, std::string* error);

// The race's mix headroom: every timbre of a race bank plays at
// kRaceTimbreVolume of 127 (about -12 dB; a volume the timbre sets is scaled
// by the same factor). Forty cars, tires, wind, crashes and the pit crew sum
// on one bus: this keeps their sum under full scale and the race about as
// loud as the menus' music, with the streams (speech, crowd, music) over it.
inline constexpr s32 kRaceTimbreVolume = 32;
void LeaveRaceHeadroom(Bank* bank);

// Sample banks for the fuzz seeds and the sample disc: a blip bank, an engine
// loop, crash and scrape bursts and a tyre squeal, a few patches each.
Bank SampleBank(u32 kind);
// A bank of timbres the CPU mixer plays: PCM, XA-style ADPCM one-shot and
// looped (codec versions 2 and 3), stereo, and block speech.
Bank CpuSampleBank();
// Writes fuzz seeds under dir/fuzz_sndbank and dir/fuzz_sndpatch.
bool WriteSeeds(const std::string& dir, std::string* error);

}  // namespace sndbank
