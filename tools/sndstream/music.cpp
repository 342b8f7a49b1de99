// The sample disc's streamed music, written by a seeded pattern sequencer
// over a declarative song list: each song names its tempo, key, mode and
// sections (a chord per bar and which parts play). Drums, bass, pads and a
// lead are synthesized into stereo 24 kHz and XA-style ADPCM coded.
// Deterministic: plain double arithmetic and the sequencer's own generator.
#include <algorithm>
#include <cmath>

#include "resfile/resfile.h"
#include "sndstream/sndstream.h"

namespace sndstream {
namespace {

constexpr u32 kRate = 24000;
constexpr f64 kTwoPi = 6.283185307179586;

// Parts of a section, as bits.
enum : u8 { kDrums = 1, kBass = 2, kPad = 4, kLead = 8, kHats = 16, kAll = 31 };

struct Section {
  const char* chords;  // one scale degree per bar, '1'..'7'
  u8 parts;
};

struct SongDef {
  const char* name;
  u32 seed;
  f64 bpm;
  s32 key;  // semitones above A (220 Hz)
  bool minor;
  std::vector<Section> sections;
};

// The song list. nmusic.dat: 0-7 the soundtracks (0 the main-menu song),
// 18-20 the speed zone's, 27 the prologue's. nsound.dat: 49 and 50 the
// celebration (start, loop), 51-87 victory-lane songs, 88-92 series themes,
// 44 and 45 the music previews.
const std::vector<SongDef>& Songs() {
  static const std::vector<SongDef> songs = {
      {"menu", 11, 112, 3, false, {{"1451", kPad | kBass}, {"1645", kAll}, {"1645", kAll}, {"4511", kPad | kLead}}},
      {"lapped", 12, 128, 0, true, {{"1674", kDrums | kBass | kHats}, {"1674", kAll}, {"6714", kAll}}},
      {"banking", 13, 96, 5, false, {{"1415", kPad}, {"1625", kPad | kBass | kLead}, {"4565", kAll}}},
      {"window", 14, 140, 7, true, {{"1713", kDrums | kHats}, {"1713", kAll}, {"6457", kAll}}},
      {"apron", 15, 120, 2, false, {{"1564", kAll}, {"4156", kAll}, {"1564", kPad | kLead}}},
      {"wrecker", 16, 132, 10, true, {{"1761", kDrums | kBass}, {"1761", kAll}, {"4676", kAll}}},
      {"waltz", 17, 90, 8, false, {{"1425", kPad | kLead}, {"6425", kAll}, {"1451", kPad}}},
      {"stickers", 18, 124, 1, false, {{"1645", kAll}, {"2545", kAll}, {"1645", kAll}}},
      {"cones", 21, 150, 4, true, {{"1616", kDrums | kHats | kBass}, {"1674", kAll}, {"1674", kAll}}},
      {"split", 22, 138, 6, false, {{"1564", kAll}, {"1564", kAll}, {"4545", kAll}}},
      {"lift", 23, 146, 9, true, {{"1747", kAll}, {"6747", kAll}, {"1747", kAll}}},
      {"prologue", 27, 100, 0, false, {{"1111", kPad}, {"1451", kPad | kBass}, {"1645", kAll}, {"4515", kAll}}},
      {"celebrate", 49, 132, 3, false, {{"1451", kAll}}},
      {"celebrate_loop", 50, 132, 3, false, {{"1451", kAll}}},
      {"theme3", 88, 126, 2, false, {{"1645", kAll}, {"4515", kAll}}},
      {"theme2", 89, 118, 7, true, {{"1674", kAll}, {"6745", kAll}}},
      {"theme1", 90, 134, 5, false, {{"1564", kAll}, {"4515", kAll}}},
      {"theme0", 91, 122, 0, false, {{"1451", kAll}, {"1645", kAll}}},
      {"theme4", 92, 142, 10, true, {{"1717", kAll}, {"6747", kAll}}},
      // The previews hold one steady texture, so a level change is heard as one.
      {"preview_music", 44, 120, 3, false, {{"1111", kPad | kBass | kHats}}},
      {"preview_master", 45, 120, 0, false, {{"1111", kPad | kHats}}},
  };
  return songs;
}

// The sequencer's generator (the same on every host).
struct Rng {
  u32 s;
  explicit Rng(u32 seed) : s(seed * 2654435761u + 0x9E3779B9u) {}
  u32 Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  f64 Unit() { return f64(Next() >> 8) / 16777216.0; }
  u32 Below(u32 n) { return n ? Next() % n : 0; }
};

f64 Hz(s32 semitonesAboveA220) { return 220.0 * std::pow(2.0, semitonesAboveA220 / 12.0); }

// The scale step of a degree (0-based), wrapping into higher octaves.
s32 Step(bool minor, s32 degree) {
  static const s32 kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
  static const s32 kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
  const s32 oct = degree >= 0 ? degree / 7 : -((6 - degree) / 7);
  const s32 d = degree - oct * 7;
  return (minor ? kMinor : kMajor)[d] + 12 * oct;
}

// The mastering's loudness (RMS of a channel, full scale 1.0) and the
// limit's ceiling: about -21 dBFS and -2.7 dBFS.
constexpr f64 kMasterRms = 0.12;
constexpr f64 kMasterPeak = 24000.0;

struct Mix {
  std::vector<f64> l, r;
  void Add(u32 at, f64 v, f64 pan) {  // pan 0 left .. 1 right
    if (at >= l.size()) return;
    l[at] += v * (1.0 - pan);
    r[at] += v * pan;
  }
};

void Kick(Mix* m, u32 at, f64 gain) {
  f64 phase = 0;
  for (u32 i = 0; i < kRate / 5; ++i) {
    const f64 t = f64(i) / kRate;
    phase += kTwoPi * (45.0 + 90.0 * std::exp(-t * 30.0)) / kRate;
    m->Add(at + i, gain * std::sin(phase) * std::exp(-t * 14.0), 0.5);
  }
}

void Snare(Mix* m, Rng* rng, u32 at, f64 gain) {
  f64 lp = 0;
  for (u32 i = 0; i < kRate / 6; ++i) {
    const f64 t = f64(i) / kRate;
    const f64 n = rng->Unit() * 2.0 - 1.0;
    lp += 0.45 * (n - lp);
    const f64 v = (n - lp) * std::exp(-t * 22.0) + 0.5 * std::sin(kTwoPi * 185.0 * t) * std::exp(-t * 30.0);
    m->Add(at + i, gain * v, 0.45);
  }
}

void Hat(Mix* m, Rng* rng, u32 at, f64 gain, f64 pan) {
  f64 prev = 0;
  for (u32 i = 0; i < kRate / 25; ++i) {
    const f64 n = rng->Unit() * 2.0 - 1.0;
    const f64 v = n - prev;  // a first difference leaves the hiss
    prev = n;
    m->Add(at + i, gain * v * std::exp(-f64(i) / kRate * 70.0), pan);
  }
}

// A tone of a few odd and even harmonics through a one-pole low pass, with
// attack and release.
void Tone(Mix* m, u32 at, u32 len, f64 hz, f64 gain, f64 pan, u32 harmonics, f64 bright, f64 attack, f64 release) {
  f64 lp = 0;
  const f64 a = 1.0 - std::exp(-kTwoPi * bright / kRate);
  const u32 total = len + u32(release * kRate);
  for (u32 i = 0; i < total; ++i) {
    const f64 t = f64(i) / kRate;
    // Harmonics by the sine recurrence: sin((h+1)x) = 2 cos(x) sin(hx) - sin((h-1)x).
    const f64 x = kTwoPi * hz * t;
    const f64 s1 = std::sin(x), c2 = 2.0 * std::cos(x);
    f64 prev = 0, cur = s1, v = 0;
    for (u32 h = 1; h <= harmonics; ++h) {
      v += cur / f64(h);
      const f64 next = c2 * cur - prev;
      prev = cur;
      cur = next;
    }
    lp += a * (v - lp);
    f64 env = std::min(1.0, t / attack);
    if (i >= len) env *= std::exp(-f64(i - len) / kRate / release * 4.0);
    m->Add(at + i, gain * env * lp, pan);
  }
}

std::vector<std::vector<s16>> Render(const SongDef& song, f64 seconds) {
  const u32 n = u32(seconds * kRate);
  Mix m{std::vector<f64>(n), std::vector<f64>(n)};
  Rng rng(song.seed);
  const u32 beat = u32(60.0 / song.bpm * kRate);
  const u32 bar = beat * 4;
  // One lead pattern and one bass pattern per song, varied per section.
  u32 leadPattern[8], bassPattern[8];
  for (u32 i = 0; i < 8; ++i) {
    leadPattern[i] = rng.Below(6);
    bassPattern[i] = rng.Below(3);
  }
  u32 b = 0;
  for (u32 bars = 0; bars * bar < n; ++bars) {
    const Section& sec = song.sections[(bars / 4) % song.sections.size()];
    const char c = sec.chords[bars % 4];
    const s32 degree = (c >= '1' && c <= '7') ? c - '1' : 0;
    const u32 start = b;
    const s32 root = song.key + Step(song.minor, degree);
    if (sec.parts & kPad) {
      for (s32 k = 0; k < 3; ++k) {
        const s32 note = song.key + Step(song.minor, degree + 2 * k) + 12;
        Tone(&m, start, bar, Hz(note) * (1.0 + 0.002 * k), 0.06, 0.2 + 0.3 * k, 4, 1800, 0.15, 0.3);
      }
    }
    for (u32 e = 0; e < 8; ++e) {  // eighth notes
      const u32 at = start + e * beat / 2;
      if (sec.parts & kDrums) {
        if (e == 0 || e == 4 || (e == 6 && (rng.Below(4) == 0))) Kick(&m, at, 0.5);
        if (e == 2 || e == 6) Snare(&m, &rng, at, 0.22);
      }
      if (sec.parts & kHats) Hat(&m, &rng, at, e % 2 ? 0.06 : 0.1, 0.7);
      if ((sec.parts & kBass) && bassPattern[e] != 0) {
        const s32 note = root - 12 + (bassPattern[e] == 2 ? 12 : 0);
        Tone(&m, at, beat / 2 - beat / 16, Hz(note) / 2.0, 0.22, 0.5, 5, 600, 0.005, 0.04);
      }
      if ((sec.parts & kLead) && (e % 2 == 0 || rng.Below(3) == 0)) {
        const s32 step = s32(leadPattern[(e + bars) % 8]);
        const s32 note = song.key + Step(song.minor, degree + step) + 12;
        Tone(&m, at, beat / 2, Hz(note), 0.1, 0.65, 3, 3200, 0.01, 0.08);
      }
    }
    b += bar;
  }
  // Mastered as released music is: the mix brought to one loudness
  // (kMasterRms before the soft limit) whatever its parts, peaks held under
  // kMasterPeak by the limit, so every song, theme and victory-lane tune
  // sits at one level and the settings' music volumes scale that.
  f64 sum = 0.0;
  for (u32 i = 0; i < n; ++i) sum += m.l[i] * m.l[i] + m.r[i] * m.r[i];
  const f64 rms = n ? std::sqrt(sum / (2.0 * n)) : 0.0;
  const f64 gain = rms > 1e-9 ? kMasterRms / rms : 1.0;
  std::vector<std::vector<s16>> ch(2, std::vector<s16>(n));
  // Edges fade over 10 ms so a queued follow-on does not click.
  for (u32 i = 0; i < n; ++i) {
    const f64 edge = std::min(1.0, std::min(f64(i), f64(n - 1 - i)) / (0.01 * kRate));
    const f64 l = std::tanh(gain * m.l[i]) * edge, r = std::tanh(gain * m.r[i]) * edge;
    ch[0][i] = s16(std::lround(l * kMasterPeak));
    ch[1][i] = s16(std::lround(r * kMasterPeak));
  }
  return ch;
}

const SongDef& SongNamed(const char* name) {
  for (const SongDef& s : Songs())
    if (std::string(s.name) == name) return s;
  return Songs()[0];
}

std::vector<u8> Coded(const std::vector<std::vector<s16>>& pcm) {
  Spec spec;
  spec.rep = 10;
  spec.rate = u16(kRate);
  spec.generic = true;
  return Encode(pcm, spec);
}

// The old arpeggio snippets, kept for the speech and effect previews 46-48.
std::vector<std::vector<s16>> Arpeggio(u32 seed, f64 seconds) {
  static const f64 kRoots[2][4] = {{220.0, 174.61, 261.63, 196.0}, {246.94, 196.0, 164.81, 220.0}};
  const f64* roots = kRoots[seed & 1];
  const u32 n = u32(seconds * kRate);
  const u32 bar = n / 4;
  std::vector<std::vector<s16>> ch(2, std::vector<s16>(n));
  for (u32 i = 0; i < n; ++i) {
    const f64 root = roots[(i / bar) % 4];
    const u32 step = (i % bar) / (bar / 8);
    static const f64 kSteps[8] = {1.0, 1.25, 1.5, 2.0, 1.5, 1.25, 1.0, 0.75};
    const f64 t = f64(i) / kRate;
    const f64 local = f64(i % (bar / 8)) / kRate;
    const f64 lead = std::sin(kTwoPi * root * kSteps[step] * t) * std::exp(-6.0 * local);
    const f64 bass = std::sin(kTwoPi * root * 0.5 * t);
    const f64 edge = std::min(1.0, std::min(f64(i), f64(n - 1 - i)) / (0.01 * kRate));
    ch[0][i] = s16(std::lround(edge * (7000 * lead + 3500 * bass)));
    ch[1][i] = s16(std::lround(edge * (4500 * lead + 5000 * bass)));
  }
  return ch;
}

constexpr f64 kSongSeconds = 16.0;
constexpr f64 kVictorySeconds = 4.0;

}  // namespace

std::vector<std::vector<s16>> RenderSong(const std::string& name, f64 seconds) {
  return Render(SongNamed(name.c_str()), seconds);
}

std::vector<std::string> SongNames() {
  std::vector<std::string> out;
  for (const SongDef& s : Songs()) out.push_back(s.name);
  return out;
}

std::vector<u8> PreviewStream(u32 index) {
  // 44 and 45: the music previews of the music and master settings.
  if (index < 2) {
    return Coded(Render(SongNamed(index == 0 ? "preview_music" : "preview_master"), 3.0));
  }
  return Coded(Arpeggio(index, 1.5));
}

std::vector<u8> EffectStream(u32 resource) {
  if (resource == 49 || resource == 50) return Coded(Render(SongNamed(resource == 49 ? "celebrate" : "celebrate_loop"), 4.0));
  if (resource >= 88 && resource <= 92) {
    static const char* const kThemes[5] = {"theme3", "theme2", "theme1", "theme0", "theme4"};
    return Coded(Render(SongNamed(kThemes[resource - 88]), 8.0));
  }
  if (resource >= 51 && resource <= 87) {
    // Victory-lane songs: the soundtracks' songs in turn, each with its own seed.
    SongDef s = Songs()[(resource - 51) % 8];
    s.seed = resource * 7919u;
    s.bpm += f64((resource * 5) % 17);
    return Coded(Render(s, kVictorySeconds));
  }
  return {};
}

bool WriteNmusic(const std::string& dir, std::string* error) {
  std::vector<resfile::Entry> entries;
  static const char* const kSlots[28] = {"menu",  "lapped", "banking", "window", "apron", "wrecker", "waltz",
                                         "stickers", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, "cones", "split", "lift",
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "prologue"};
  for (u32 i = 0; i < 28; ++i) {
    const char* name = kSlots[i];
    entries.push_back({name ? std::string("song_") + name : "empty_" + std::to_string(i),
                       name ? Coded(Render(SongNamed(name), kSongSeconds)) : std::vector<u8>{}, 0});
  }
  std::vector<u8> image;
  if (!resfile::Build(entries, resfile::Options(), image, error)) return false;
  if (!resfile::WriteFile(dir + "/nmusic.dat", image)) {
    if (error) *error = "cannot write " + dir + "/nmusic.dat";
    return false;
  }
  return true;
}

}  // namespace sndstream
