#include "aemsbank/aemsfield.h"

#include <cmath>
#include <cstring>

#include "aemsbank/engines.h"
#include "sndgen/sndgen.h"

namespace aemsbank {

namespace {
Id PauseVariableId() {
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (r.global && std::strcmp(r.name, "RacePaused") == 0) return Id{r.name, vormsys::kSystemId, s16(r.id)};
  return Id{"RacePaused", vormsys::kSystemId, 0};
}
const vormsys::ClassRow* Row(const char* name) {
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}
}  // namespace

const char* CrowdClassName() { return "AmbienceEvent"; }

Graph CrowdGraph(const vormsys::ClassRow& row) {
  Graph g(Id{row.name, vormsys::kSystemId, s16(row.id)}, 1);
  const u32 dtor = g.Destructor();
  const u32 paused = g.Global(PauseVariableId());
  const u32 data = g.Data(vormsys::MemberCount(row));
  const u32 pauseState = g.Module(36, State{}.S32(1).S32(0));
  const u32 latch = g.Module(6, State{}.S32(0).S32(1).S32(0).U8(1).Pad(3).S32(0).S32(-1));
  const u32 held = g.Module(23, State{}.S32(1).S32(0));
  const u32 target = g.Module(24, State{}.S32(0).S32(0));
  const u32 fade = g.Module(29, State{}.F32(0).F32(0).S32(0).S32(0).S32(kCrowdFadeMs).S32(4096).S32(0));
  // The stream loops from its start for as long as the instance lives.
  const u32 player = g.Player({{2, 0, 0, 0}}, {0, 2}, false);
  const u32 awake = g.Module(36, State{}.S32(0).S32(0));
  const u32 silent = g.Module(10, State{}.S32(0).S32(0).S32(1).S32(0x7FFFFFFF).U8(0).U8(0).Pad(2).S32(0));
  const u32 destroy = g.DestroyBlock();
  std::memcpy(&g.templ[Graph::PlayerState(player)], "\x01\0\0\0", 4);
  const s32 unity = 4096;
  std::memcpy(&g.templ[Graph::PlayerControl(player, 0)], &unity, 4);
  g.Call(0, dtor);
  g.Store(latch + 16);
  g.Call(1, data);
  g.Call(6, latch);
  g.Store(held + 4);
  g.Call(23, held);
  g.Store(target + 4);
  g.Store(awake + 4);
  g.Copy(Graph::DataWord(data, u32(vormsys::MemberIndex(row, "volume"))), target);
  g.Call(24, target);
  g.Store(fade + 24);
  g.Call(29, fade);
  g.Store(awake);
  g.Store(Graph::PlayerControl(player, 1));
  g.Call(2, paused);
  g.Store(pauseState + 4);
  g.Call(36, pauseState);
  g.Store(Graph::PlayerState(player));
  g.Call(27, player);
  g.Call(36, awake);
  g.Store(silent + 20);
  g.Call(10, silent);
  g.Store(destroy + 12);
  g.Call(4, destroy);
  return g;
}

bool FieldClassGraph(const vormsys::ClassRow& row, Graph* out) {
  if (std::strcmp(row.name, "EngineEvent_AICar") == 0) {
    *out = AICarEngineGraph(row, kPlayerEnginePatchBase, kPassByRushPatch);
    return true;
  }
  if (std::strcmp(row.name, "ThePack") == 0) {
    const vormsys::ClassRow* crowd = Row(CrowdClassName());
    if (!crowd) return false;
    *out = PackGraph(row, kPackChorusPatchBase, *crowd);
    return true;
  }
  if (std::strcmp(row.name, CrowdClassName()) == 0) {
    *out = CrowdGraph(row);
    return true;
  }
  return false;
}

namespace {

// splitmix64, our own small generator.
struct Rng {
  u64 s;
  f64 Unit() {
    u64 z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return f64(z >> 11) / 9007199254740992.0;
  }
  f64 Sym() { return 2.0 * Unit() - 1.0; }
};

// A band-pass biquad whose centre may move between calls.
struct Resonator {
  f64 b0 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  void Tune(f64 hz, f64 q, f64 rate) {
    const f64 w = 2.0 * 3.14159265358979323846 * hz / rate, alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = -2.0 * std::cos(w) / a0;
    a2 = (1.0 - alpha) / a0;
  }
  f64 Run(f64 x) {
    const f64 y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Vowel-like formant pairs (Hz) a talker's syllables move between.
constexpr f64 kVowels[][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {440, 1020}, {300, 870},
                              {660, 1720}, {490, 1350}, {390, 1990}, {640, 1190}};

}  // namespace

// The bed's soft limit (in RMS levels) and its peak (of full scale).
constexpr f64 kCrowdLimit = 4.0;
constexpr f64 kCrowdPeak = 0.3;

std::vector<s16> CrowdBed(u32 seed) {
  constexpr u32 kFade = kCrowdRate;  // the last second crossfades into the first
  const u32 n = kCrowdRate * kCrowdSeconds;
  const u32 total = n + kFade;
  const f64 rate = kCrowdRate;
  Rng rng{u64(seed) * 0x2545F4914F6CDD1Dull + 1};
  // Babble: talkers, each a noise source through two moving formants, in
  // syllables (80-260 ms) with pauses between phrases.
  constexpr u32 kTalkers = 20;
  sndgen::Signal babble(total, 0.0);
  for (u32 k = 0; k < kTalkers; ++k) {
    Resonator f1, f2;
    const f64 pitchLift = 0.85 + 0.4 * rng.Unit();  // voices differ
    const f64 gain = 0.5 + rng.Unit();
    u32 at = u32(rng.Unit() * rate);
    while (at < total) {
      const u32 syllables = 2 + u32(rng.Unit() * 8.0);
      for (u32 s = 0; s < syllables && at < total; ++s) {
        const auto& v = kVowels[u32(rng.Unit() * 10.0) % 10];
        f1.Tune(v[0] * pitchLift, 4.0, rate);
        f2.Tune(v[1] * pitchLift, 5.0, rate);
        const u32 len = u32((0.08 + 0.18 * rng.Unit()) * rate);
        const f64 amp = gain * (0.6 + 0.4 * rng.Unit());
        for (u32 i = 0; i < len && at + i < total; ++i) {
          const f64 e = std::sin(3.14159265358979323846 * f64(i) / f64(len));
          const f64 src = rng.Sym();
          babble[at + i] += amp * e * (f1.Run(src) + 0.6 * f2.Run(src));
        }
        at += len;
      }
      at += u32((0.2 + 1.2 * rng.Unit()) * rate);  // breath between phrases
    }
  }
  // Applause: dense short claps, band-passed noise bursts, in a few bouts.
  sndgen::Signal claps(total, 0.0);
  for (u32 bout = 0; bout < 4; ++bout) {
    const f64 start = (5.0 + 13.0 * bout + 5.0 * rng.Unit()) * rate;
    const f64 length = (4.0 + 3.0 * rng.Unit()) * rate;
    const u32 count = u32(length / rate * 350.0);
    for (u32 c = 0; c < count; ++c) {
      const f64 t = rng.Unit();
      const u32 at = u32(start + t * length);
      const f64 shape = std::sin(3.14159265358979323846 * t);  // the bout swells and dies
      const f64 amp = shape * (0.5 + rng.Unit());
      for (u32 i = 0; i < 96 && at + i < total; ++i) claps[at + i] += amp * rng.Sym() * std::exp(-f64(i) / 18.0);
    }
  }
  sndgen::BandPass(&claps, 2200.0, 0.9, kCrowdRate);
  sndgen::HighPass(&babble, 150.0, 0.7, kCrowdRate);
  // Swells: the crowd rises and falls slowly, with a few big roars.
  const f64 p1 = 2.0 * 3.14159265358979323846 * rng.Unit(), p2 = 2.0 * 3.14159265358979323846 * rng.Unit();
  const f64 roar[] = {11.0, 29.0, 47.0};
  sndgen::Signal x(total);
  for (u32 i = 0; i < total; ++i) {
    const f64 t = f64(i) / rate;
    f64 swell = 1.0 + 0.25 * std::sin(2.0 * 3.14159265358979323846 * t / 12.0 + p1) +
                0.15 * std::sin(2.0 * 3.14159265358979323846 * t / 5.0 + p2);
    for (f64 r : roar) {
      const f64 d = (t - r) / 2.5;
      swell += 0.9 * std::exp(-d * d);
    }
    x[i] = swell * babble[i] / std::sqrt(f64(kTalkers)) + 0.8 * claps[i];
  }
  // Joined end to start: the second past the end fades into the first.
  for (u32 i = 0; i < kFade; ++i) {
    const f64 w = f64(i) / f64(kFade);
    x[i] = x[i] * w + x[n + i] * (1.0 - w);
  }
  x.resize(n);
  // A soft limit on the bed's loudest moments, so the crowd is heard all
  // the time over the field and its roars still stand out.
  f64 sum = 0.0;
  for (f64 v : x) sum += v * v;
  const f64 rms = std::sqrt(sum / f64(n));
  if (rms > 0.0)
    for (f64& v : x) v = std::tanh(v / (kCrowdLimit * rms));
  return sndgen::ToSamples(x, kCrowdPeak);
}

}  // namespace aemsbank
