// The sample disc's streamed music: nmusic.dat holds two synthesized stereo
// songs, XA-style ADPCM at 24 kHz, each a whole number of bars so it loops
// cleanly; nsound.dat's preview resources 44-48 hold short stereo snippets.
#include <algorithm>
#include <cmath>

#include "resfile/resfile.h"
#include "sndstream/sndstream.h"

namespace sndstream {
namespace {

constexpr u32 kRate = 24000;

// A bar-aligned arpeggio over a chord progression with a soft bass, panned
// apart between the channels. Deterministic: plain double arithmetic.
std::vector<std::vector<s16>> Song(u32 seed, f64 seconds) {
  static const f64 kRoots[2][4] = {{220.0, 174.61, 261.63, 196.0}, {246.94, 196.0, 164.81, 220.0}};
  const f64* roots = kRoots[seed & 1];
  const u32 n = u32(seconds * kRate);
  const u32 bar = n / 4;
  std::vector<std::vector<s16>> ch(2, std::vector<s16>(n));
  for (u32 i = 0; i < n; ++i) {
    const u32 b = i / bar;
    const f64 root = roots[b % 4];
    const u32 step = (i % bar) / (bar / 8);
    static const f64 kSteps[8] = {1.0, 1.25, 1.5, 2.0, 1.5, 1.25, 1.0, 0.75};
    const f64 t = f64(i) / kRate;
    const f64 local = f64(i % (bar / 8)) / kRate;
    const f64 env = std::exp(-6.0 * local);
    const f64 lead = std::sin(2 * M_PI * root * kSteps[step] * t) * env;
    const f64 bass = std::sin(2 * M_PI * root * 0.5 * t);
    // The ends of a song fade over 10 ms so the loop point does not click.
    const f64 edge = std::min(1.0, std::min(f64(i), f64(n - 1 - i)) / (0.01 * kRate));
    ch[0][i] = s16(std::lround(edge * (7000 * lead + 3500 * bass)));
    ch[1][i] = s16(std::lround(edge * (4500 * lead + 5000 * bass)));
  }
  return ch;
}

std::vector<u8> Coded(u32 seed, f64 seconds) {
  Spec spec;
  spec.rep = 10;
  spec.rate = u16(kRate);
  spec.generic = true;
  return Encode(Song(seed, seconds), spec);
}

}  // namespace

std::vector<u8> PreviewStream(u32 index) { return Coded(index, 1.5); }

bool WriteNmusic(const std::string& dir, std::string* error) {
  std::vector<resfile::Entry> entries = {{"song_0", Coded(0, 4.0), 0}, {"song_1", Coded(1, 4.0), 0}};
  std::vector<u8> image;
  if (!resfile::Build(entries, resfile::Options(), image, error)) return false;
  if (!resfile::WriteFile(dir + "/nmusic.dat", image)) {
    if (error) *error = "cannot write " + dir + "/nmusic.dat";
    return false;
  }
  return true;
}

}  // namespace sndstream
