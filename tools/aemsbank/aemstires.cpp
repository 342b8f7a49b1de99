#include "aemsbank/aemstires.h"

#include <cmath>
#include <cstring>

#include "aemsbank/engines.h"
#include "aemsbank/graphkit.h"
#include "sndgen/sndgen.h"

namespace aemsbank {

namespace {

constexpr f64 kPi = 3.14159265358979323846;
constexpr u32 kHalfSecond = 858 * 14;  // whole coding frames
constexpr u32 kSecond = 1715 * 14;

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

f64 Rms(const sndgen::Signal& x) {
  f64 s = 0;
  for (f64 v : x) s += v * v;
  return x.empty() ? 0.0 : std::sqrt(s / f64(x.size()));
}
// x normalised to rms 1 (silence stays).
sndgen::Signal Unit(sndgen::Signal x) {
  const f64 r = Rms(x);
  if (r > 0)
    for (f64& v : x) v /= r;
  return x;
}
void Add(sndgen::Signal& to, const sndgen::Signal& x, f64 gain) {
  for (size_t i = 0; i < to.size() && i < x.size(); ++i) to[i] += gain * x[i];
}
sndgen::Signal Band(u32 seed, size_t n, f64 centre, f64 q) {
  sndgen::Signal x = sndgen::NoiseSignal(seed, u32(n));
  sndgen::BandPass(&x, centre, q, kTireRate);
  return Unit(x);
}
sndgen::Signal Low(u32 seed, size_t n, f64 cutoff) {
  sndgen::Signal x = sndgen::NoiseSignal(seed, u32(n));
  sndgen::LowPass(&x, cutoff, 0.7, kTireRate);
  sndgen::LowPass(&x, cutoff, 0.7, kTireRate);
  return Unit(x);
}
// A slowly wandering gain 1 - depth .. 1 (smoothed random steps at hz).
sndgen::Signal Wander(u32 seed, size_t n, f64 hz, f64 depth) {
  Rng rng{u64(seed) * 7717u + 5};
  sndgen::Signal g(n);
  const size_t step = size_t(f64(kTireRate) / hz);
  f64 from = rng.Unit(), to = rng.Unit();
  for (size_t i = 0; i < n; ++i) {
    if (i % step == 0) from = to, to = rng.Unit();
    const f64 t = f64(i % step) / f64(step), s = 0.5 - 0.5 * std::cos(kPi * t);
    g[i] = 1.0 - depth * (from + (to - from) * s);
  }
  return g;
}
// A decaying thump (a low partial and its octave) at a sample.
void Thump(sndgen::Signal& x, size_t at, f64 hz, f64 amp, f64 tau) {
  for (size_t i = 0; at + i < x.size() && i < size_t(6.0 * tau * kTireRate); ++i) {
    const f64 t = f64(i) / kTireRate;
    x[at + i] += amp * std::exp(-t / tau) * (std::sin(2 * kPi * hz * t) + 0.4 * std::sin(4 * kPi * hz * t));
  }
}
// Short clicks (stones, claps) of noise at random places, density a second.
sndgen::Signal Clicks(u32 seed, size_t n, f64 perSecond, f64 centre, f64 tauMs) {
  Rng rng{u64(seed) * 104729u + 11};
  sndgen::Signal x(n, 0.0);
  const u32 count = u32(f64(n) / kTireRate * perSecond);
  const size_t len = size_t(tauMs * 6.0 * kTireRate / 1000.0);
  for (u32 c = 0; c < count; ++c) {
    const size_t at = size_t(rng.Unit() * f64(n - 1));
    const f64 amp = 0.3 + rng.Unit();
    for (size_t i = 0; i < len && at + i < n; ++i)
      x[at + i] += amp * rng.Sym() * std::exp(-f64(i) / (tauMs * kTireRate / 1000.0));
  }
  sndgen::BandPass(&x, centre, 0.9, kTireRate);
  return Unit(x);
}

sndgen::Signal Asphalt(u32 seed, size_t n) {
  // Tread roar: a broad band around 900 Hz over a low rumble.
  sndgen::Signal x = Band(seed, n, 900.0, 0.5);
  Add(x, Low(seed + 1, n, 300.0), 0.6);
  return x;
}

}  // namespace

std::vector<s16> TerrainLoop(u32 code) {
  code %= kTerrainCodes;
  u32 length = kHalfSecond;
  if (code == 1) length = 6006 * 2;  // two seams, 22 ft apart at 60 mph
  if (code == 4) length = 2100 * 6;  // whole periods of the strip's buzz
  if (code == 6) length = 14000;     // seven turns of the wheel
  const size_t n = size_t(3) * length;
  const u32 seed = 300 + code * 17;
  sndgen::Signal x(n, 0.0);
  f64 rms = 0.15;
  switch (code) {
    case 0:
      x = Asphalt(seed, n);
      break;
    case 1:  // seams: a thump of each axle (10 ft apart) at each joint
      Add(x, Asphalt(seed, n), 0.8);
      for (size_t at = 1000; at < n; at += 6006) {
        Thump(x, at, 75.0, 3.0, 0.035);
        if (at + 2700 < n) Thump(x, at + 2700, 75.0, 2.4, 0.035);
      }
      break;
    case 2: {  // grass: a soft swish that comes and goes
      x = Low(seed, n, 700.0);
      const sndgen::Signal w = Wander(seed, n, 6.0, 0.5);
      for (size_t i = 0; i < n; ++i) x[i] *= w[i];
      Add(x, Band(seed + 2, n, 3000.0, 0.8), 0.15);
      rms = 0.12;
      break;
    }
    case 3:  // dirt: a crunchy rumble with the odd stone
      x = Low(seed, n, 1500.0);
      Add(x, Clicks(seed + 3, n, 60.0, 2500.0, 1.0), 0.5);
      break;
    case 4: {  // rumble strip: a bump a foot, a buzz through the body
      sndgen::Signal p(n, 0.0);
      for (size_t at = 0; at < n; at += 300)
        for (size_t i = 0; i < 60 && at + i < n; ++i) p[at + i] += std::sin(kPi * f64(i) / 60.0);
      sndgen::Signal body = p;
      sndgen::BandPass(&body, 160.0, 2.5, kTireRate);
      sndgen::BandPass(&p, 420.0, 2.0, kTireRate);
      x = Unit(body);
      Add(x, Unit(p), 0.5);
      Add(x, Asphalt(seed, n), 0.3);
      rms = 0.2;
      break;
    }
    case 5:  // gravel: stones in a hail over a hiss
      x = Clicks(seed, n, 500.0, 3000.0, 0.6);
      Add(x, Low(seed + 4, n, 1000.0), 0.4);
      break;
    default:  // a flat tyre's flap: a slap and a thump each turn (12 a second)
      Add(x, Asphalt(seed, n), 0.5);
      for (size_t at = 300; at < n; at += 2000) {
        Thump(x, at, 60.0, 2.5, 0.03);
        const sndgen::Signal slap = Band(seed + u32(at), 360, 1200.0, 0.8);
        for (size_t i = 0; i < slap.size() && at + i < n; ++i) x[at + i] += 2.0 * slap[i] * std::exp(-f64(i) / 80.0);
      }
      rms = 0.18;
      break;
  }
  return CutLoop(x, length, rms);
}

std::vector<s16> SkidLoop(u32 kind) {
  kind %= kSkidKinds;
  const size_t n = size_t(3) * kSecond;
  const u32 seed = 500 + kind * 13;
  sndgen::Signal x(n, 0.0);
  if (kind == 0) {
    // The squeal: a rubber partial near 950 Hz and its overtones, its pitch
    // and level jittering as the tread grabs and lets go.
    const sndgen::Signal jitter = Wander(seed, n, 14.0, 1.0), level = Wander(seed + 1, n, 23.0, 0.45);
    const f64 ratio[] = {1.0, 2.0, 2.96, 1.47}, amp[] = {1.0, 0.45, 0.2, 0.25};
    f64 phase[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
      const f64 hz = 950.0 * (1.0 + 0.035 * (jitter[i] - 0.5));
      f64 v = 0;
      for (u32 p = 0; p < 4; ++p) {
        phase[p] += 2 * kPi * hz * ratio[p] / kTireRate;
        v += amp[p] * std::sin(phase[p]);
      }
      x[i] = v * level[i];
    }
    x = Unit(x);
    Add(x, Band(seed + 2, n, 2200.0, 1.0), 0.25);
  } else if (kind == 1) {
    // Scrub over grass: a chattering mid band.
    x = Band(seed, n, 500.0, 0.7);
    const sndgen::Signal chatter = Wander(seed + 1, n, 30.0, 0.7);
    for (size_t i = 0; i < n; ++i) x[i] *= chatter[i];
  } else {
    // Sliding in dirt: a low spray and a rattle of stones.
    x = Low(seed, n, 800.0);
    Add(x, Clicks(seed + 1, n, 250.0, 2000.0, 0.8), 0.6);
  }
  return CutLoop(x, kSecond, 0.16);
}

std::vector<s16> BlowOut() {
  constexpr size_t kLength = 28800;  // 1.2 s
  sndgen::Signal x(kLength, 0.0);
  // The bang, a low boom under it, the air rushing out, then the carcass
  // flapping a few times as the car slows.
  const sndgen::Signal crack = Band(900, 2400, 2500.0, 0.6);
  for (size_t i = 0; i < crack.size(); ++i) x[i] += 3.0 * crack[i] * std::exp(-f64(i) / 190.0);
  Thump(x, 0, 55.0, 2.5, 0.15);
  const sndgen::Signal hiss = Band(901, kLength, 4000.0, 0.5);
  for (size_t i = 0; i < kLength; ++i) x[i] += 0.8 * hiss[i] * std::exp(-f64(i) / 7200.0);
  for (u32 k = 0; k < 8; ++k) {
    const size_t at = 4800 + size_t(k) * (1800 + 150 * k);
    if (at < kLength) Thump(x, at, 65.0, 1.2 * std::exp(-f64(k) / 3.0), 0.03);
  }
  return sndgen::ToSamples(x, 0.95);
}

std::vector<s16> WindLoop(u32 band) {
  band %= kWindBands;
  const size_t n = size_t(3) * kSecond;
  // Rushing air, brighter the faster, gusting slowly.
  sndgen::Signal x = Low(700 + band, n, kWindBandCutoff[band]);
  sndgen::HighPass(&x, 60.0, 0.7, kTireRate);
  const sndgen::Signal gust = Wander(710 + band, n, 1.5, 0.35);
  for (size_t i = 0; i < n; ++i) x[i] *= gust[i];
  return CutLoop(x, kSecond, 0.15);
}

std::vector<s16> DraftLoop() {
  const size_t n = size_t(3) * kSecond;
  // Behind another car: low buffeting at a few hertz and a flutter.
  sndgen::Signal x = Low(720, n, 160.0);
  const sndgen::Signal buffet = Wander(721, n, 7.0, 0.8);
  for (size_t i = 0; i < n; ++i) x[i] = x[i] * buffet[i] + 0.3 * std::sin(2 * kPi * 55.0 * f64(i) / kTireRate) * buffet[i];
  return CutLoop(x, kSecond, 0.15);
}

sndbank::Bank TireAndWindSamples() {
  sndbank::Bank b;
  auto add = [&](const std::string& name, std::vector<s16> s, bool loop) {
    sndbank::Timbre t;
    t.channels = {std::move(s)};
    t.rate = u16(kTireRate);
    if (loop) t.loopStart = 0;
    b.patches.push_back({name, false, {t}});
  };
  static const char* const kTerrain[kTerrainCodes] = {"asphalt", "seams", "grass", "dirt", "rumblestrip", "gravel", "flatflap"};
  static const char* const kSkid[kSkidKinds] = {"squeal", "scrub", "dirtslide"};
  for (u32 c = 0; c < kTerrainCodes; ++c) add(std::string("terrain_") + kTerrain[c], TerrainLoop(c), true);
  for (u32 k = 0; k < kSkidKinds; ++k) add(std::string("skid_") + kSkid[k], SkidLoop(k), true);
  add("blowout", BlowOut(), false);
  for (u32 w = 0; w < kWindBands; ++w) add("wind" + std::to_string(w), WindLoop(w), true);
  add("draft", DraftLoop(), true);
  return b;
}

namespace {
s32 Weight(f64 w) { return s32(std::lround(4096.0 * (w < 0 ? 0 : w > 1 ? 1 : w))); }
f64 Clamp01(f64 t) { return t < 0 ? 0 : t > 1 ? 1 : t; }
}  // namespace

s32 TerrainSpeedGain(s32 mph) { return Weight(std::sqrt(Clamp01(f64(mph) / 30.0))); }
s32 SkidGain(s32 intensity) { return Weight(std::pow(Clamp01(f64(intensity) / 127.0), 0.7)); }
s32 SkidPitch(s32 intensity) { return Weight((0.9 + 0.2 * Clamp01(f64(intensity) / 127.0)) / 2.0) * 2; }
s32 BlowOutGain(s32 strength) { return Weight(0.5 + 0.5 * Clamp01(f64(strength) / 255.0)); }
s32 WindBandWeight(u32 band, s32 mph) {
  const s32 b = s32(band % kWindBands), last = s32(kWindBands) - 1;
  const f64 v = f64(mph < 0 ? -mph : mph), here = kWindBandMph[b];
  if (v <= here) {
    if (b == 0) return 4096;
    const f64 below = kWindBandMph[b - 1];
    return v <= below ? 0 : Weight(std::sin(0.5 * kPi * (v - below) / (here - below)));
  }
  if (b == last) return 4096;
  const f64 above = kWindBandMph[b + 1];
  return v >= above ? 0 : Weight(std::cos(0.5 * kPi * (v - here) / (above - here)));
}
s32 WindPitch(s32 mph) { return Weight((0.8 + 0.4 * Clamp01(f64(mph < 0 ? -mph : mph) / 200.0)) / 2.0) * 2; }

namespace {

using namespace kit;

Graph TerrainGraph(const vormsys::ClassRow& row, s32 base) {
  Inputs in(row, 4);
  Graph& g = in.g;
  const Release rel = AddRelease(g, 150);
  const u32 gain = AddTable(g, 0, 255, 1, TerrainSpeedGain);
  const u32 pitch = g.Module(35, State{}.F32(4096.0f / f32(kTerrainReferenceMph)).S32(0).S32(1));
  const u32 floor = g.Module(34, State{}.S32(0).S32(512));
  std::vector<s32> patches;
  for (u32 c = 0; c < kTerrainCodes; ++c) patches.push_back(base + kTerrainPatch + s32(c));
  const Loop v = AddLoop(g, patches, kUnit, {0, 2});
  const u32 destroy = g.DestroyBlock();
  in.Begin(rel.latch + 16);
  RunRelease(g, rel, in.Word("volume"));
  g.Store(v.volume + 4);
  g.Copy(in.Word("speed"), gain + kTableInput);
  g.Call(15, gain);
  g.Store(v.volume + 8);
  // The loops are as heard at the reference speed: the pitch follows the
  // speed, so the seams, the strip and the flap keep their spacing.
  g.Copy(in.Word("speed"), pitch + 4);
  g.Call(35, pitch);
  g.Store(floor);
  g.Call(34, floor);
  g.Store(Graph::PlayerControl(v.player, 0));
  g.Copy(in.Word("terrain"), Graph::PlayerSelect(v.player));
  g.Call(36, in.playState);
  g.Store(v.state + 4);
  RunLoop(g, v);
  EndRelease(g, rel, destroy);
  return g;
}

// One skid voice of a graph: intensity to level and pitch, an azimuth, the
// loop chosen by a terrain word (or the squeal), a doppler word (or none).
struct SkidSide {
  u32 gain, pitch, doppler;
  Loop v;
};
SkidSide AddSkidSide(Graph& g, s32 base, bool terrain, bool doppler) {
  SkidSide s;
  s.gain = AddTable(g, 0, 127, 1, SkidGain);
  s.pitch = AddTable(g, 0, 127, 1, SkidPitch);
  s.doppler = doppler ? g.Module(35, State{}.F32(kUnit).S32(0).S32(0)) : 0;
  std::vector<s32> patches;
  for (u32 k = 0; k < (terrain ? kSkidKinds : 1u); ++k) patches.push_back(base + kSkidPatch + s32(k));
  s.v = AddLoop(g, patches, kUnit, {0, 2, 3});
  return s;
}
void RunSkidSide(Inputs& in, const SkidSide& s, const char* intensity, const char* azimuth, const char* terrain,
                 const char* doppler) {
  Graph& g = in.g;
  g.Copy(in.Word(intensity), s.gain + kTableInput);
  g.Call(15, s.gain);
  g.Store(s.v.volume + 8);
  g.Copy(in.Word(intensity), s.pitch + kTableInput);
  g.Call(15, s.pitch);
  if (doppler) {
    g.Store(s.doppler + 8);
    g.Copy(in.Word(doppler), s.doppler + 4);
    g.Call(35, s.doppler);
  }
  g.Store(Graph::PlayerControl(s.v.player, 0));
  g.Copy(in.Word(azimuth), Graph::PlayerControl(s.v.player, 2));
  if (terrain) g.Copy(in.Word(terrain), Graph::PlayerSelect(s.v.player));
  g.Call(36, in.playState);
  g.Store(s.v.state + 4);
  RunLoop(g, s.v);
}

Graph SkidGraph(const vormsys::ClassRow& row, s32 base) {
  const std::string name = row.name;
  const bool stereo = name == "SkidEvent_Stereo", ai = name == "SkidEvent_AISkid";
  Inputs in(row, ai ? 4 : 2);
  Graph& g = in.g;
  const Release rel = AddRelease(g, 100);
  const SkidSide a = AddSkidSide(g, base, !ai, ai);
  SkidSide b{};
  if (stereo) b = AddSkidSide(g, base, true, false);
  const u32 destroy = g.DestroyBlock();
  in.Begin(rel.latch + 16);
  RunRelease(g, rel, in.Word("volume"));
  g.Store(a.v.volume + 4);
  if (stereo) g.Store(b.v.volume + 4);
  if (stereo) {
    RunSkidSide(in, a, "intensityA", "azimuthA", "terrainA", nullptr);
    RunSkidSide(in, b, "intensityB", "azimuthB", "terrainB", nullptr);
  } else if (ai) {
    RunSkidSide(in, a, "intensity", "azimuth", nullptr, "pitch");
  } else {
    RunSkidSide(in, a, "intensity", "azimuth", "terrain", nullptr);
  }
  EndRelease(g, rel, destroy);
  return g;
}

Graph BlowOutGraph(const vormsys::ClassRow& row, s32 base) {
  // Made and released at once: the bang plays out, the instance goes 1.5 s
  // after its release.
  Inputs in(row, 4);
  Graph& g = in.g;
  const u32 after = g.Module(11, State{}.F32(-1.0f).U8(0).Pad(3).S32(0).S32(1500));
  const u32 gain = AddTable(g, 0, 255, 1, BlowOutGain);
  const u32 level = g.Module(35, State{}.F32(kUnit).S32(0).S32(0));
  const u32 player = g.Player({{0, 0, base + kBlowOutPatch, 0}}, {0, 2, 3}, false);
  const u32 destroy = g.DestroyBlock();
  std::memcpy(&g.templ[Graph::PlayerState(player)], "\x01\0\0\0", 4);
  const s32 unity = 4096;
  std::memcpy(&g.templ[Graph::PlayerControl(player, 0)], &unity, 4);
  in.Begin(after + 8);
  g.Call(11, after);
  g.Store(destroy + 12);
  g.Copy(in.Word("strength"), gain + kTableInput);
  g.Call(15, gain);
  g.Store(level + 8);
  g.Copy(in.Word("volume"), level + 4);
  g.Call(35, level);
  g.Store(Graph::PlayerControl(player, 1));
  g.Copy(in.Word("azimuth"), Graph::PlayerControl(player, 2));
  g.Call(36, in.playState);
  g.Store(Graph::PlayerState(player));
  g.Call(27, player);
  g.Call(4, destroy);
  return g;
}

Graph WindGraph(const vormsys::ClassRow& row, s32 base) {
  Inputs in(row, 4);
  Graph& g = in.g;
  const Release rel = AddRelease(g, 300);
  // |speed|: backwards is as windy as forwards.
  const u32 negated = g.Module(35, State{}.F32(-1.0f).S32(0).S32(1));
  const u32 magnitude = g.Module(34, State{}.S32(0).S32(0));
  const u32 pitch = AddTable(g, 0, 255, 1, WindPitch);
  u32 weight[kWindBands];
  Loop band[kWindBands];
  for (u32 w = 0; w < kWindBands; ++w) {
    weight[w] = AddTable(g, 0, 255, 1, [w](s32 mph) { return WindBandWeight(w, mph); });
    band[w] = AddLoop(g, base + kWindPatch + s32(w), kUnit, {0, 2});
  }
  // The draft's layer: its own volume times the draft's share (0..100),
  // while the wind is not released.
  const u32 draftLevel = g.Module(35, State{}.F32(0.01f).S32(0).S32(0));
  const Loop draft = AddLoop(g, base + kDraftPatch, 1.0f, {0, 2});
  const u32 destroy = g.DestroyBlock();
  const s32 unity = 4096;
  std::memcpy(&g.templ[Graph::PlayerControl(draft.player, 0)], &unity, 4);
  in.Begin(rel.latch + 16);
  RunRelease(g, rel, in.Word("volume"));
  for (u32 w = 0; w < kWindBands; ++w) g.Store(band[w].volume + 4);
  g.Copy(in.Word("speed"), magnitude);
  g.Copy(in.Word("speed"), negated + 4);
  g.Call(35, negated);
  g.Store(magnitude + 4);
  g.Call(34, magnitude);
  g.Store(pitch + kTableInput);
  for (u32 w = 0; w < kWindBands; ++w) g.Store(weight[w] + kTableInput);
  g.Call(15, pitch);
  for (u32 w = 0; w < kWindBands; ++w) g.Store(Graph::PlayerControl(band[w].player, 0));
  g.Call(36, in.playState);
  for (u32 w = 0; w < kWindBands; ++w) g.Store(band[w].state + 4);
  g.Store(draft.state + 4);
  for (u32 w = 0; w < kWindBands; ++w) {
    g.Call(15, weight[w]);
    g.Store(band[w].volume + 8);
    RunLoop(g, band[w]);
  }
  g.Copy(in.Word("draftVolume"), draftLevel + 4);
  g.Copy(in.Word("draft"), draftLevel + 8);
  g.Call(35, draftLevel);
  g.Store(draft.volume + 4);
  g.Copy(rel.target + 4, draft.volume + 8);  // not released
  RunLoop(g, draft);
  EndRelease(g, rel, destroy);
  return g;
}

}  // namespace

bool TireClassGraph(const vormsys::ClassRow& row, s32 base, Graph* out) {
  const std::string name = row.name;
  if (name == "TerrainEvent") *out = TerrainGraph(row, base);
  else if (name.rfind("SkidEvent_", 0) == 0) *out = SkidGraph(row, base);
  else if (name == "TireBlowEvent") *out = BlowOutGraph(row, base);
  else if (name == "WindEvent") *out = WindGraph(row, base);
  else return false;
  return true;
}

}  // namespace aemsbank
