// Engine characters and the player engine's graph. A loop is synthesized
// over three loop lengths: a V8 pulse train (eight firings a cycle, each
// cylinder with its own strength and timing, so the cycle's half orders
// sound), exhaust resonances, combustion noise in bursts after each firing;
// off load the pulses are softer and duller with an irregular burble and
// crackle. The middle length is the loop, its start crossfaded with what
// follows its end so that it joins without a click.
#include "aemsbank/engines.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "aemsbank/graphkit.h"
#include "sndgen/sndgen.h"

namespace aemsbank {

// Ten invented characters: short-stroke stock cars, long-stroke trucks,
// open-header modifieds and a few between.
const EngineCharacter kEngineCharacters[kEngineCharacterCount] = {
    // name                 unevenA unevenT pulse  resonances          Q    mix   noise  noiseHz burble rise  seed
    {"stock short-stroke", 0.08, 0.015, 0.9, {140, 410, 1250}, 3.0, 0.55, 0.18, 2200, 0.15, 0.10, 11},
    {"stock tunnel-ram", 0.06, 0.010, 0.7, {180, 520, 1600}, 3.5, 0.50, 0.22, 2800, 0.12, 0.12, 23},
    {"truck long-stroke", 0.11, 0.020, 1.4, {95, 300, 880}, 2.5, 0.65, 0.14, 1600, 0.20, 0.08, 37},
    {"truck big-block", 0.13, 0.025, 1.6, {85, 260, 760}, 2.2, 0.70, 0.12, 1400, 0.22, 0.07, 41},
    {"modified open headers", 0.14, 0.020, 0.6, {210, 640, 1900}, 4.0, 0.40, 0.30, 3200, 0.25, 0.12, 53},
    {"modified crate", 0.10, 0.015, 0.8, {160, 470, 1400}, 3.0, 0.50, 0.24, 2600, 0.20, 0.10, 67},
    {"late-model sealed", 0.07, 0.010, 1.0, {130, 380, 1150}, 2.8, 0.60, 0.16, 2000, 0.14, 0.09, 71},
    {"short-track flat-crank", 0.04, 0.005, 0.7, {190, 560, 1700}, 3.2, 0.45, 0.20, 3000, 0.10, 0.11, 83},
    {"dirt late-model", 0.12, 0.020, 0.9, {150, 450, 1350}, 2.6, 0.55, 0.28, 2400, 0.24, 0.10, 97},
    {"vintage flathead-style", 0.15, 0.025, 1.8, {110, 330, 950}, 2.0, 0.70, 0.10, 1500, 0.25, 0.06, 101},
};

namespace {

constexpr f64 kPi = 3.14159265358979323846;

// splitmix64: a small generator of our own, the same everywhere.
struct Rng {
  u64 s;
  f64 Unit() {  // 0..1
    u64 z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return f64(z >> 11) / 9007199254740992.0;
  }
  f64 Sym() { return 2.0 * Unit() - 1.0; }
};

f64 Rms(const sndgen::Signal& x, size_t from, size_t to) {
  f64 s = 0;
  for (size_t i = from; i < to; ++i) s += x[i] * x[i];
  return to > from ? std::sqrt(s / f64(to - from)) : 0.0;
}

// A pulse of the given length (samples) added at a fractional position.
void AddPulse(sndgen::Signal& x, f64 at, f64 amp, f64 len) {
  const s64 first = s64(std::ceil(at));
  const s64 last = s64(std::floor(at + len));
  for (s64 i = first; i <= last; ++i) {
    if (i < 0 || size_t(i) >= x.size()) continue;
    const f64 t = (f64(i) - at) / len;
    x[size_t(i)] += amp * std::sin(kPi * t) * (1.0 - 0.6 * t);
  }
}

// The whole synthesis over three loop lengths; the loop is cut from it.
sndgen::Signal Synthesize(u32 character, u32 anchor, u32 load) {
  const EngineCharacter& c = kEngineCharacters[character % kEngineCharacterCount];
  const u32 length = EngineLoopLength(anchor);
  const size_t n = size_t(3) * length;
  const f64 cycle = 2880000.0 / f64(kEngineAnchorRpm[anchor]);  // samples per two turns
  const f64 firing = cycle / 8.0;
  // The character's cylinders, the same at every anchor and load.
  Rng cyl{u64(c.seed) * 7919u};
  f64 strength[8], offset[8];
  for (u32 i = 0; i < 8; ++i) {
    strength[i] = 1.0 + c.unevenAmp * cyl.Sym();
    offset[i] = c.unevenTime * cyl.Sym() * firing;
  }
  Rng rng{u64(c.seed) * 1000003u + anchor * 131u + load * 17u};
  const bool on = load == 0;
  const f64 perMs = f64(kEngineRate) / 1000.0;
  f64 pulseLen = c.pulseMs * perMs * (on ? 1.0 : 1.8);
  if (pulseLen > 0.7 * firing) pulseLen = 0.7 * firing;
  sndgen::Signal pulses(n, 0.0), bursts(n, 0.0);
  const f64 burstTau = 0.3 * firing;
  for (f64 k = 0; k * cycle < f64(n) + cycle; ++k) {
    for (u32 i = 0; i < 8; ++i) {
      const f64 at = k * cycle + f64(i) * firing + offset[i];
      f64 amp = strength[i];
      if (!on) amp *= 1.0 + c.burble * rng.Sym();
      AddPulse(pulses, at, amp, pulseLen);
      // The burst envelope of the combustion noise after this firing.
      const s64 from = s64(std::ceil(at));
      for (s64 j = from; j < from + s64(4.0 * burstTau); ++j)
        if (j >= 0 && size_t(j) < n) bursts[size_t(j)] += amp * std::exp(-(f64(j) - at) / burstTau);
    }
  }
  sndgen::HighPass(&pulses, 25.0, 0.7, kEngineRate);
  // Exhaust and body resonances over the dry train.
  sndgen::Signal wet(n, 0.0);
  for (u32 r = 0; r < 3; ++r) {
    sndgen::Signal band = pulses;
    sndgen::BandPass(&band, c.resonance[r], c.resonanceQ, kEngineRate);
    const f64 g = r == 0 ? 1.0 : r == 1 ? 0.7 : 0.4;
    for (size_t i = 0; i < n; ++i) wet[i] += g * band[i];
  }
  const f64 dryRms = Rms(pulses, 0, n), wetRms = Rms(wet, 0, n);
  sndgen::Signal x(n, 0.0);
  for (size_t i = 0; i < n; ++i)
    x[i] = (1.0 - c.resonanceMix) * pulses[i] / (dryRms > 0 ? dryRms : 1.0) +
           c.resonanceMix * wet[i] / (wetRms > 0 ? wetRms : 1.0);
  // Combustion noise, band-limited, in bursts after each firing.
  sndgen::Signal noise = sndgen::NoiseSignal(c.seed * 31u + anchor * 7u + load + 1u, u32(n));
  sndgen::BandPass(&noise, c.noiseHz * (on ? 1.0 : 0.7), 0.8, kEngineRate);
  for (size_t i = 0; i < n; ++i) noise[i] *= bursts[i];
  const f64 noiseRms = Rms(noise, 0, n);
  const f64 noiseGain = (on ? c.noise : 0.35 * c.noise) / (noiseRms > 0 ? noiseRms : 1.0);
  for (size_t i = 0; i < n; ++i) x[i] += noiseGain * noise[i];
  if (!on) {
    // Duller, with an occasional crackle of unburnt fuel in the pipes.
    sndgen::LowPass(&x, 1400.0 + 80.0 * f64(anchor), 0.7, kEngineRate);
    sndgen::Signal crackle(n, 0.0);
    const u32 pops = u32(f64(n) / f64(kEngineRate) * 6.0 * c.burble);
    for (u32 p = 0; p < pops; ++p) {
      const size_t at = size_t(rng.Unit() * f64(n - 200));
      const f64 amp = 1.5 + 2.0 * rng.Unit();
      for (size_t j = 0; j < 120; ++j) crackle[at + j] += amp * rng.Sym() * std::exp(-f64(j) / 25.0);
    }
    sndgen::BandPass(&crackle, 1800.0, 1.0, kEngineRate);
    for (size_t i = 0; i < n; ++i) x[i] += crackle[i];
  }
  return x;
}

f64 Level(const EngineCharacter& c, u32 anchor, u32 load, u32 tone) {
  const f64 base = (load == 0 ? 0.16 : 0.09) * (1.0 + c.levelRise * f64(anchor));
  return tone == 0 ? base : 0.85 * base;
}

// Equal-power weights as the graph's tables hold them.
s32 Weight(f64 w) { return s32(std::lround(4096.0 * (w < 0 ? 0 : w > 1 ? 1 : w))); }
f64 Clamp01(f64 t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

using kit::AddLoop;
using kit::AddRelease;
using kit::EndRelease;
using kit::kTableInput;
using kit::Loop;
using kit::Release;
using kit::RunLoop;
using kit::RunRelease;
using kit::TableBytes;
using kit::TableState;

// The race's pause variable, as the class table declares it.
Id PauseId() {
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (r.global && std::strcmp(r.name, "RacePaused") == 0) return Id{r.name, vormsys::kSystemId, s16(r.id)};
  return Id{"RacePaused", vormsys::kSystemId, 0};
}
const vormsys::ClassRow* RowNamed(const char* name) {
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

}  // namespace

// The loop from the middle of a signal, its start crossfaded with what
// follows its end, scaled to an rms level and softly limited.
std::vector<s16> CutLoop(const sndgen::Signal& x, u32 length, f64 rms) {
  constexpr u32 kSeam = 256;
  sndgen::Signal y(length);
  for (u32 i = 0; i < length; ++i) {
    const f64 a = x[size_t(length) + i];
    if (i < kSeam) {
      const f64 w = f64(i) / f64(kSeam);
      y[i] = a * w + x[size_t(2) * length + i] * (1.0 - w);
    } else {
      y[i] = a;
    }
  }
  const f64 have = Rms(y, 0, length);
  std::vector<s16> out(length);
  for (u32 i = 0; i < length; ++i) {
    const f64 v = 0.95 * std::tanh(y[i] * (have > 0 ? rms / have : 0.0) / 0.95);
    out[i] = s16(std::lround(v * 32767.0));
  }
  return out;
}

u32 EngineLoopLength(u32 anchor) {
  const u32 cycle = 2880000u / u32(kEngineAnchorRpm[anchor % kEngineAnchorCount]);
  u32 a = cycle, b = 14;
  while (b) {
    const u32 t = a % b;
    a = b;
    b = t;
  }
  const u32 step = cycle / a * 14;  // whole cycles and whole coding frames
  u32 n = step;
  while (n < 9000) n += step;
  return n;
}

std::vector<s16> EngineLoop(u32 character, u32 anchor, u32 load, u32 tone) {
  character %= kEngineCharacterCount;
  anchor %= kEngineAnchorCount;
  sndgen::Signal x = Synthesize(character, anchor, load);
  if (tone) {
    // Heard from inside the car: the firewall and glass take the top off.
    // The firing rate itself still comes through.
    const f64 cutoff = std::max(520.0, 1.6 * f64(kEngineAnchorRpm[anchor]) / 15.0);
    sndgen::LowPass(&x, cutoff, 0.7, kEngineRate);
    sndgen::LowPass(&x, cutoff, 0.7, kEngineRate);
  }
  return CutLoop(x, EngineLoopLength(anchor), Level(kEngineCharacters[character], anchor, load, tone));
}

sndbank::Bank EngineCharacterBank(u32 character) {
  sndbank::Bank b;
  for (u32 a = 0; a < kEngineAnchorCount; ++a)
    for (u32 l = 0; l < 2; ++l)
      for (u32 t = 0; t < 2; ++t) {
        sndbank::Timbre tb;
        tb.channels = {EngineLoop(character, a, l, t)};
        tb.rate = u16(kEngineRate);
        tb.loopStart = 0;
        b.patches.push_back({"engine" + std::to_string(character) + "_" + std::to_string(kEngineAnchorRpm[a]) +
                                 (l ? "_off" : "_on") + (t ? "_in" : ""),
                             false,
                             {tb}});
      }
  return b;
}

std::vector<s16> BackfirePop(u32 character) {
  const EngineCharacter& c = kEngineCharacters[character % kEngineCharacterCount];
  constexpr u32 kLength = 1200;  // 50 ms
  sndgen::Signal crack = sndgen::NoiseSignal(c.seed * 577u + 3u, kLength);
  sndgen::BandPass(&crack, c.resonance[2], 1.2, kEngineRate);
  sndgen::Signal thump = sndgen::Partials(c.resonance[0] * 0.6, {{1.0, 1.0, 0.012}, {2.0, 0.4, 0.008}}, kEngineRate,
                                          kLength, 0);
  sndgen::Signal x(kLength);
  for (u32 i = 0; i < kLength; ++i) {
    const f64 t = f64(i) / f64(kEngineRate);
    const f64 attack = i < 24 ? f64(i) / 24.0 : 1.0;
    x[i] = attack * (2.5 * crack[i] * std::exp(-t / 0.006) + thump[i] * std::exp(-t / 0.015));
  }
  return sndgen::ToSamples(x, 0.9);
}

std::vector<s16> PassByRush() {
  // Air torn by a body going by: broadband, strongest around 700 Hz, with a
  // low rumble under it. Whole coding frames, about half a second.
  constexpr u32 kLength = 858 * 14;
  sndgen::Signal air = sndgen::NoiseSignal(4711, 3 * kLength);
  sndgen::Signal rumble = air;
  sndgen::BandPass(&air, 700.0, 0.6, kEngineRate);
  sndgen::LowPass(&air, 2500.0, 0.7, kEngineRate);
  sndgen::LowPass(&rumble, 160.0, 0.7, kEngineRate);
  const f64 ra = Rms(air, 0, air.size()), rr = Rms(rumble, 0, rumble.size());
  sndgen::Signal x(air.size());
  for (size_t i = 0; i < x.size(); ++i) x[i] = air[i] / (ra > 0 ? ra : 1.0) + 0.5 * rumble[i] / (rr > 0 ? rr : 1.0);
  return CutLoop(x, kLength, 0.16);
}

std::vector<s16> PackChorusLoop(u32 anchor) {
  anchor %= kEngineAnchorCount;
  static const u32 kCharacters[kPackChorusEngines] = {1, 2, 4, 5, 7, 8};
  const u32 length = EngineLoopLength(anchor);
  sndgen::Signal sum(size_t(3) * length, 0.0);
  for (u32 k = 0; k < kPackChorusEngines; ++k) {
    // Each engine a little slower than the anchor: read its signal slower.
    const sndgen::Signal x = Synthesize(kCharacters[k], anchor, 0);
    const f64 rms = Rms(x, 0, x.size());
    for (size_t i = 0; i < sum.size(); ++i) {
      const f64 at = f64(i) * kPackChorusDetune[k];
      const size_t j = size_t(at);
      const f64 f = at - f64(j);
      const f64 v = j + 1 < x.size() ? x[j] * (1.0 - f) + x[j + 1] * f : 0.0;
      sum[i] += v / (rms > 0 ? rms : 1.0);
    }
  }
  // Heard from afar: the top goes, the firing rate stays.
  const f64 cutoff = std::max(520.0, 1.6 * f64(kEngineAnchorRpm[anchor]) / 15.0);
  sndgen::LowPass(&sum, cutoff, 0.7, kEngineRate);
  sndgen::LowPass(&sum, cutoff, 0.7, kEngineRate);
  return CutLoop(sum, length, 0.14);
}

sndbank::Bank PlayerEngineSamples(u32 character) {
  sndbank::Bank samples;
  for (u32 kind : {1u, 3u, 4u}) {  // engine loops, scrapes, squeal
    const sndbank::Bank part = sndbank::SampleBank(kind);
    samples.patches.insert(samples.patches.end(), part.patches.begin(), part.patches.end());
  }
  const sndbank::Bank loops = EngineCharacterBank(character);
  samples.patches.insert(samples.patches.end(), loops.patches.begin(), loops.patches.end());
  sndbank::Timbre pop;
  pop.channels = {BackfirePop(character)};
  pop.rate = u16(kEngineRate);
  samples.patches.push_back({"backfire" + std::to_string(character), false, {pop}});
  sndbank::Timbre rush;
  rush.channels = {PassByRush()};
  rush.rate = u16(kEngineRate);
  rush.loopStart = 0;
  samples.patches.push_back({"passbyrush", false, {rush}});
  // The chorus is the same in every character's bank: made once.
  static const std::vector<std::vector<s16>> chorus = [] {
    std::vector<std::vector<s16>> c;
    for (u32 a = 0; a < kEngineAnchorCount; ++a) c.push_back(PackChorusLoop(a));
    return c;
  }();
  for (u32 a = 0; a < kEngineAnchorCount; ++a) {
    sndbank::Timbre t;
    t.channels = {chorus[a]};
    t.rate = u16(kEngineRate);
    t.loopStart = 0;
    samples.patches.push_back({"pack_" + std::to_string(kEngineAnchorRpm[a]), false, {t}});
  }
  return samples;
}

s32 EngineCharacterOfBank(u32 index) {
  if (index <= 1) return 0;
  if (index >= 7 && index <= 26 && index != 15 && index != 16) return s32(index <= 14 ? (index - 7) / 2 + 1 : (index - 17) / 2 + 5);
  return -1;
}

s32 EngineAnchorWeight(u32 anchor, s32 rpm) {
  const s32 a = s32(anchor % kEngineAnchorCount), last = s32(kEngineAnchorCount) - 1;
  const f64 r = f64(rpm);
  const f64 here = kEngineAnchorRpm[a];
  if (r <= here) {
    if (a == 0) return 4096;
    const f64 below = kEngineAnchorRpm[a - 1];
    if (r <= below) return 0;
    return Weight(std::sin(0.5 * kPi * (r - below) / (here - below)));
  }
  if (a == last) return 4096;
  const f64 above = kEngineAnchorRpm[a + 1];
  if (r >= above) return 0;
  return Weight(std::cos(0.5 * kPi * (r - here) / (above - here)));
}

s32 EngineLoadWeight(u32 load, s32 throttle) {
  const f64 t = Clamp01((f64(throttle) - 16383.0) / 16384.0);
  return Weight(load == 0 ? std::sin(0.5 * kPi * t) : std::cos(0.5 * kPi * t));
}

s32 EngineToneWeight(u32 tone, s32 perspective) {
  const f64 m = Clamp01((f64(perspective) - 300.0) / 400.0);
  return Weight(tone == 0 ? std::sin(0.5 * kPi * m) : std::cos(0.5 * kPi * m));
}

Graph PlayerEngineGraph(const vormsys::ClassRow& row, s32 patchBase) {
  const Id id{row.name, vormsys::kSystemId, s16(row.id)};
  auto member = [&](const char* name) { return u32(vormsys::MemberIndex(row, name)); };
  Graph g(id, 8);
  const u32 dtor = g.Destructor();
  const u32 paused = g.Global(PauseId());
  const u32 data = g.Data(vormsys::MemberCount(row));
  auto word = [&](const char* name) { return Graph::DataWord(data, member(name)); };
  constexpr f32 kUnit = 1.0f / 4096.0f;
  // 1 plays, 2 pauses (the race's pause variable).
  const u32 playState = g.Module(36, State{}.S32(1).S32(0));
  // Release: "released" latches on the destructor; the level fades over
  // 300 ms once released, and the instance goes when it is silent.
  const u32 latch = g.Module(6, State{}.S32(0).S32(1).S32(0).U8(1).Pad(3).S32(0).S32(-1));
  const u32 held = g.Module(23, State{}.S32(1).S32(0));
  const u32 target = g.Module(24, State{}.S32(0).S32(0));
  const u32 fade = g.Module(29, State{}.F32(0).F32(0).S32(0).S32(0).S32(300).S32(4096).S32(0));
  const u32 awake = g.Module(36, State{}.S32(0).S32(0));
  const u32 silent = g.Module(10, State{}.S32(0).S32(0).S32(1).S32(0x7FFFFFFF).U8(0).U8(0).Pad(2).S32(0));
  // The limiter: a 70 ms square cut, its depth from the member (64 cuts
  // the level to a quarter).
  const u32 cutDepth = g.Module(35, State{}.F32(48.0f).S32(0).S32(1));
  const u32 cut = g.Module(28, State{}.U8(1).Pad(3).F32(0).S32(70).S32(0));
  const u32 cutGain = g.Module(23, State{}.S32(4096).S32(0));
  // The gear dip: half the level within 15 ms of a change, back over 150 ms.
  const u32 dipTarget = g.Module(35, State{}.F32(2048.0f).S32(0).S32(1));
  const u32 dipFast = g.Module(35, State{}.F32(-135.0f).S32(0).S32(1));
  const u32 dipTime = g.Module(36, State{}.S32(150).S32(0));
  const u32 dip = g.Module(29, State{}.F32(0).F32(0).S32(0).S32(0).S32(150).S32(4096).S32(0));
  const u32 dipGain = g.Module(23, State{}.S32(4096).S32(0));
  const u32 level1 = g.Module(35, State{}.F32(kUnit).S32(0).S32(0));
  const u32 level2 = g.Module(35, State{}.F32(kUnit).S32(0).S32(0));
  const u32 level = g.Module(24, State{}.S32(0).S32(0));  // times `running`
  // Throttle, smoothed over 60 ms, to the on- and off-load weights; the
  // camera perspective to the open and muffled weights.
  const u32 throttle = g.Module(29, State{}.F32(16383.0f).F32(0).S32(0).S32(0).S32(60).S32(4096).S32(16383));
  u32 loadTable[2], toneTable[2];
  for (u32 l = 0; l < 2; ++l) {
    std::vector<s32> e;
    for (u32 i = 0; i <= 16; ++i) e.push_back(EngineLoadWeight(l, s32(16383 + 1024 * i)));
    loadTable[l] = g.TableModule(15, TableState(), TableBytes(16383, 32767, 16.0f / 16384.0f, e));
  }
  for (u32 t = 0; t < 2; ++t) {
    std::vector<s32> e;
    for (u32 i = 0; i <= 64; ++i) e.push_back(EngineToneWeight(t, s32(16 * i)));
    toneTable[t] = g.TableModule(15, TableState(), TableBytes(0, 1024, 1.0f / 16.0f, e));
  }
  struct Voice {
    u32 volume, gate, state, player;
  };
  u32 pitch[kEngineAnchorCount], weight[kEngineAnchorCount], anchorLevel[kEngineAnchorCount];
  u32 loadLevel[kEngineAnchorCount][2];
  Voice voice[kEngineAnchorCount][2][2];
  for (u32 a = 0; a < kEngineAnchorCount; ++a) {
    pitch[a] = g.Module(35, State{}.F32(4096.0f / f32(kEngineAnchorRpm[a])).S32(0).S32(1));
    std::vector<s32> e;
    for (u32 i = 0; i <= 110; ++i) e.push_back(EngineAnchorWeight(a, s32(100 * i)));
    weight[a] = g.TableModule(15, TableState(), TableBytes(0, 11000, 0.01f, e));
    anchorLevel[a] = g.Module(35, State{}.F32(kUnit).S32(0).S32(0));
    for (u32 l = 0; l < 2; ++l) {
      loadLevel[a][l] = g.Module(35, State{}.F32(kUnit).S32(0).S32(0));
      for (u32 t = 0; t < 2; ++t) {
        Voice& v = voice[a][l][t];
        v.volume = g.Module(35, State{}.F32(kUnit).S32(0).S32(0));
        v.gate = g.Module(33, State{}.S32(0).S32(1));  // sounding: volume at least 1
        v.state = g.Module(24, State{}.S32(0).S32(0));
        v.player = g.Player({{0, 0, patchBase + s32(EnginePatch(a, l, t)), 0}}, {0, 2}, false);
      }
    }
  }
  // The backfire: one BackfireEvent from each request, released (so that
  // its pop plays out) when the request ends.
  const vormsys::ClassRow* bf = RowNamed("BackfireEvent");
  const u32 pop = g.Module(23, State{}.S32(1).S32(0));
  const u32 popClass = g.Control(Id{bf->name, vormsys::kSystemId, s16(bf->id)}, 1, {{0, 32767}});
  const u32 destroy = g.DestroyBlock();

  g.Call(0, dtor);
  g.Store(latch + 16);
  g.Call(1, data);
  g.Call(2, paused);
  g.Store(playState + 4);
  // Release and the faded level.
  g.Call(6, latch);
  g.Store(held + 4);
  g.Call(23, held);
  g.Store(target + 4);
  g.Store(awake + 4);
  g.Copy(word("volumeA"), target);
  g.Call(24, target);
  g.Store(fade + 24);
  g.Call(29, fade);
  g.Store(awake);
  g.Store(level1 + 4);
  // Limiter cut.
  g.Copy(word("limiterDepth"), cutDepth + 4);
  g.Call(35, cutDepth);
  g.Store(cut + 12);
  g.Call(28, cut);
  g.Store(cutGain + 4);
  g.Call(23, cutGain);
  g.Store(level1 + 8);
  // Gear dip.
  g.Copy(word("gearShift"), dipTarget + 4);
  g.Call(35, dipTarget);
  g.Store(dip + 24);
  g.Copy(word("gearShift"), dipFast + 4);
  g.Call(35, dipFast);
  g.Store(dipTime + 4);
  g.Call(36, dipTime);
  g.Store(dip + 16);
  g.Call(29, dip);
  g.Store(dipGain + 4);
  g.Call(23, dipGain);
  g.Store(level2 + 8);
  g.Call(35, level1);
  g.Store(level2 + 4);
  g.Call(35, level2);
  g.Store(level);
  g.Copy(word("running"), level + 4);
  g.Call(24, level);
  for (u32 a = 0; a < kEngineAnchorCount; ++a) g.Store(anchorLevel[a] + 4);
  g.Store(Graph::ControlMember(popClass, 1, 0));
  // Weights.
  g.Copy(word("throttle"), throttle + 24);
  g.Call(29, throttle);
  g.Store(loadTable[0] + kTableInput);
  g.Store(loadTable[1] + kTableInput);
  for (u32 l = 0; l < 2; ++l) {
    g.Call(15, loadTable[l]);
    for (u32 a = 0; a < kEngineAnchorCount; ++a) g.Store(loadLevel[a][l] + 8);
  }
  for (u32 t = 0; t < 2; ++t) {
    g.Copy(word("cameraPerspective"), toneTable[t] + kTableInput);
    g.Call(15, toneTable[t]);
    for (u32 a = 0; a < kEngineAnchorCount; ++a)
      for (u32 l = 0; l < 2; ++l) g.Store(voice[a][l][t].volume + 8);
  }
  g.Call(36, playState);
  for (u32 a = 0; a < kEngineAnchorCount; ++a)
    for (u32 l = 0; l < 2; ++l)
      for (u32 t = 0; t < 2; ++t) g.Store(voice[a][l][t].state + 4);
  // Each anchor: pitch rpm / anchor, its crossfade weight, then its four
  // loops.
  for (u32 a = 0; a < kEngineAnchorCount; ++a) {
    g.Copy(word("rpm"), pitch[a] + 4);
    g.Call(35, pitch[a]);
    for (u32 l = 0; l < 2; ++l)
      for (u32 t = 0; t < 2; ++t) g.Store(Graph::PlayerControl(voice[a][l][t].player, 0));
    g.Copy(word("rpm"), weight[a] + kTableInput);
    g.Call(15, weight[a]);
    g.Store(anchorLevel[a] + 8);
    g.Call(35, anchorLevel[a]);
    g.Store(loadLevel[a][0] + 4);
    g.Store(loadLevel[a][1] + 4);
    for (u32 l = 0; l < 2; ++l) {
      g.Call(35, loadLevel[a][l]);
      g.Store(voice[a][l][0].volume + 4);
      g.Store(voice[a][l][1].volume + 4);
      for (u32 t = 0; t < 2; ++t) {
        const Voice& v = voice[a][l][t];
        g.Call(35, v.volume);
        g.Store(Graph::PlayerControl(v.player, 1));
        g.Store(v.gate);
        g.Call(33, v.gate);
        g.Store(v.state);
        g.Call(24, v.state);
        g.Store(Graph::PlayerState(v.player));
        g.Call(27, v.player);
      }
    }
  }
  // Backfire.
  g.Copy(word("backfire"), pop + 4);
  g.Call(23, pop);
  g.Store(Graph::ControlRelease(popClass, 1));
  g.Copy(word("backfire"), Graph::ControlCreate(popClass, 1));
  g.Call(38, popClass);
  // Gone once released and silent.
  g.Call(36, awake);
  g.Store(silent + 20);
  g.Call(10, silent);
  g.Store(destroy + 12);
  g.Call(4, destroy);
  return g;
}

Graph BackfireGraph(const vormsys::ClassRow& row, s32 patch) {
  // Released by the engine's graph the push after it was made: the pop
  // plays on for 300 ms.
  return NoiseGraph(Id{row.name, vormsys::kSystemId, s16(row.id)}, vormsys::MemberCount(row),
                    vormsys::MemberIndex(row, "volume"), -1, patch, 300, -1, Pause::Follows);
}


s32 FieldToneWeight(u32 tone, s32 distance) {
  const f64 d = f64(distance);
  const f64 m = Clamp01((d - 40.0) / 560.0);
  if (tone == 0) return Weight(std::cos(0.5 * kPi * m));
  return Weight(std::sin(0.5 * kPi * m) * (1.0 - 0.4 * Clamp01((d - 40.0) / 960.0)));
}

Graph AICarEngineGraph(const vormsys::ClassRow& row, s32 patchBase, s32 rushPatch) {
  const Id id{row.name, vormsys::kSystemId, s16(row.id)};
  auto member = [&](const char* name) { return u32(vormsys::MemberIndex(row, name)); };
  Graph g(id, 8);
  const u32 dtor = g.Destructor();
  const u32 paused = g.Global(PauseId());
  const u32 data = g.Data(vormsys::MemberCount(row));
  auto word = [&](const char* name) { return Graph::DataWord(data, member(name)); };
  constexpr f32 kUnit = 1.0f / 4096.0f;
  const u32 playState = g.Module(36, State{}.S32(1).S32(0));
  const Release rel = AddRelease(g, 300);
  u32 toneTable[2];
  for (u32 t = 0; t < 2; ++t) {
    std::vector<s32> e;
    for (u32 i = 0; i <= 100; ++i) e.push_back(FieldToneWeight(t, s32(10 * i)));
    toneTable[t] = g.TableModule(15, TableState(), TableBytes(0, 1000, 0.1f, e));
  }
  u32 pitch[kEngineAnchorCount], weight[kEngineAnchorCount], anchorLevel[kEngineAnchorCount];
  Loop voice[kEngineAnchorCount][2];
  for (u32 a = 0; a < kEngineAnchorCount; ++a) {
    pitch[a] = g.Module(35, State{}.F32(4096.0f / f32(kEngineAnchorRpm[a])).S32(0).S32(1));
    std::vector<s32> e;
    for (u32 i = 0; i <= 110; ++i) e.push_back(EngineAnchorWeight(a, s32(100 * i)));
    weight[a] = g.TableModule(15, TableState(), TableBytes(0, 11000, 0.01f, e));
    anchorLevel[a] = g.Module(35, State{}.F32(kUnit).S32(0).S32(0));
    for (u32 t = 0; t < 2; ++t) voice[a][t] = AddLoop(g, patchBase + s32(EnginePatch(a, 0, t)), kUnit, {0, 2, 3});
  }
  // The pass-by layer: a ramp to 4096 while the flag is 1 (over the rise),
  // back to 0 after it (over the fall); the rush's level is the ramp times
  // the voice's level.
  const u32 rushTarget = g.Module(35, State{}.F32(4096.0f).S32(0).S32(1));
  const u32 rushStep = g.Module(35, State{}.F32(f32(kPassByRushRiseMs - kPassByRushFallMs)).S32(0).S32(1));
  const u32 rushTime = g.Module(36, State{}.S32(kPassByRushFallMs).S32(0));
  const u32 rushRamp = g.Module(29, State{}.F32(0).F32(0).S32(0).S32(0).S32(kPassByRushFallMs).S32(4096).S32(0));
  const Loop rush = AddLoop(g, rushPatch, kUnit * 0.8f, {0, 2, 3});
  const u32 destroy = g.DestroyBlock();
  const s32 unity = 4096;
  std::memcpy(&g.templ[Graph::PlayerControl(rush.player, 0)], &unity, 4);

  g.Call(0, dtor);
  g.Store(rel.latch + 16);
  g.Call(1, data);
  g.Call(2, paused);
  g.Store(playState + 4);
  RunRelease(g, rel, word("volume"));
  for (u32 a = 0; a < kEngineAnchorCount; ++a) g.Store(anchorLevel[a] + 4);
  g.Store(rush.volume + 8);
  g.Call(36, playState);
  for (u32 a = 0; a < kEngineAnchorCount; ++a)
    for (u32 t = 0; t < 2; ++t) g.Store(voice[a][t].state + 4);
  g.Store(rush.state + 4);
  for (u32 t = 0; t < 2; ++t) {
    g.Copy(word("distance"), toneTable[t] + kTableInput);
    g.Call(15, toneTable[t]);
    for (u32 a = 0; a < kEngineAnchorCount; ++a) g.Store(voice[a][t].volume + 8);
  }
  for (u32 a = 0; a < kEngineAnchorCount; ++a) {
    g.Copy(word("rpm"), pitch[a] + 4);
    g.Call(35, pitch[a]);
    g.Store(Graph::PlayerControl(voice[a][0].player, 0));
    g.Store(Graph::PlayerControl(voice[a][1].player, 0));
    g.Copy(word("rpm"), weight[a] + kTableInput);
    g.Call(15, weight[a]);
    g.Store(anchorLevel[a] + 8);
    g.Call(35, anchorLevel[a]);
    g.Store(voice[a][0].volume + 4);
    g.Store(voice[a][1].volume + 4);
    for (u32 t = 0; t < 2; ++t) {
      g.Copy(word("azimuth"), Graph::PlayerControl(voice[a][t].player, 2));
      RunLoop(g, voice[a][t]);
    }
  }
  g.Copy(word("passBy"), rushTarget + 4);
  g.Call(35, rushTarget);
  g.Store(rushRamp + 24);
  g.Copy(word("passBy"), rushStep + 4);
  g.Call(35, rushStep);
  g.Store(rushTime + 4);
  g.Call(36, rushTime);
  g.Store(rushRamp + 16);
  g.Call(29, rushRamp);
  g.Store(rush.volume + 4);
  g.Copy(word("azimuth"), Graph::PlayerControl(rush.player, 2));
  RunLoop(g, rush);
  EndRelease(g, rel, destroy);
  return g;
}

Graph PackGraph(const vormsys::ClassRow& row, s32 chorusBase, const vormsys::ClassRow& crowd) {
  const Id id{row.name, vormsys::kSystemId, s16(row.id)};
  auto member = [&](const char* name) { return u32(vormsys::MemberIndex(row, name)); };
  Graph g(id, 1);
  const u32 dtor = g.Destructor();
  const u32 paused = g.Global(PauseId());
  const u32 data = g.Data(vormsys::MemberCount(row));
  auto word = [&](const char* name) { return Graph::DataWord(data, member(name)); };
  constexpr f32 kUnit = 1.0f / 4096.0f;
  const u32 playState = g.Module(36, State{}.S32(1).S32(0));
  const Release rel = AddRelease(g, 300);
  u32 pitch[kEngineAnchorCount], weight[kEngineAnchorCount];
  Loop voice[kEngineAnchorCount];
  for (u32 a = 0; a < kEngineAnchorCount; ++a) {
    pitch[a] = g.Module(35, State{}.F32(f32(4096.0 / (f64(kEngineAnchorRpm[a]) * kPackChorusCentre))).S32(0).S32(1));
    std::vector<s32> e;
    for (u32 i = 0; i <= 110; ++i) e.push_back(EngineAnchorWeight(a, s32(100 * i)));
    weight[a] = g.TableModule(15, TableState(), TableBytes(0, 11000, 0.01f, e));
    voice[a] = AddLoop(g, chorusBase + s32(a), kUnit, {0, 2});
  }
  // The crowd: made while the pack lives and has none (the controlled class
  // passes members on only between creations), released with the pack.
  const u32 have = g.Module(33, State{}.S32(0).S32(1));
  const u32 lacking = g.Module(23, State{}.S32(1).S32(0));
  const u32 create = g.Module(24, State{}.S32(0).S32(0));
  const u32 crowdClass = g.Control(Id{crowd.name, vormsys::kSystemId, s16(crowd.id)}, 1, {{0, 32767}});
  const u32 destroy = g.DestroyBlock();

  g.Call(0, dtor);
  g.Store(rel.latch + 16);
  g.Call(1, data);
  g.Call(2, paused);
  g.Store(playState + 4);
  RunRelease(g, rel, word("volume"), Graph::ControlRelease(crowdClass, 1));
  for (u32 a = 0; a < kEngineAnchorCount; ++a) g.Store(voice[a].volume + 4);
  g.Store(Graph::ControlMember(crowdClass, 1, 0));
  g.Call(36, playState);
  for (u32 a = 0; a < kEngineAnchorCount; ++a) g.Store(voice[a].state + 4);
  for (u32 a = 0; a < kEngineAnchorCount; ++a) {
    g.Copy(word("rpm"), pitch[a] + 4);
    g.Call(35, pitch[a]);
    g.Store(Graph::PlayerControl(voice[a].player, 0));
    g.Copy(word("rpm"), weight[a] + kTableInput);
    g.Call(15, weight[a]);
    g.Store(voice[a].volume + 8);
    RunLoop(g, voice[a]);
  }
  g.Call(33, have);
  g.Store(lacking + 4);
  g.Call(23, lacking);
  g.Store(create);
  g.Copy(rel.target + 4, create + 4);  // not released
  g.Call(24, create);
  g.Store(Graph::ControlCreate(crowdClass, 1));
  g.Call(38, crowdClass);
  g.Store(have);
  EndRelease(g, rel, destroy);
  return g;
}

}  // namespace aemsbank
