/*
 * Synthesises the contact sounds from noise, pulses and partials, and builds the graphs that play
 * them. The two halves meet through patch numbers: ContactSamples pushes its patches in the order
 * of the k...Patch constants, and ContactClassGraph adds those constants to base, so a change to
 * one side needs the other. ContactClassGraph picks by class name between LoopGraph, for sounds
 * that last, and BurstGraph, for one-shots. Both declare their modules first and then the program,
 * where a Store takes the result of the Call before it, so the steps cannot be reordered freely.
 * The gain and pitch functions become lookup tables inside the graphs.
 */
#include "aemsbank/aemscontacts.h"

#include <cmath>
#include <cstring>
#include <string>

#include "aemsbank/graphkit.h"
#include "sndgen/sndgen.h"

namespace aemsbank {
namespace {

// 12012 samples, just over half a second at kContactRate.
constexpr u32 kHalfSecond = 858 * 14;  // whole coding frames
// Clamps to 0..1 before scaling, so the result stays within 0..4096; a factor above 1.0 has to be
// halved first, as ScrapePitch does.
s32 Weight(f64 w) { return s32(std::lround(4096.0 * (w < 0 ? 0 : w > 1 ? 1 : w))); }
f64 Clamp01(f64 t) { return t < 0 ? 0 : t > 1 ? 1 : t; }

// Loops are cut to a whole length with their ends crossfaded, so they do
// not click.
std::vector<s16> Looped(sndgen::Signal x, u32 length, f64 peak) {
  // The caller supplies length + fade samples. Output 0 is x[length], the natural successor of the
  // last output x[length - 1], so the wrap is continuous; over 600 samples the blend returns to
  // x[i]. With a shorter x the blend stops early, and x must hold at least length samples.
  const u32 fade = 600;
  sndgen::Signal out(length, 0.0);
  for (u32 i = 0; i < length; ++i) {
    out[i] = x[i];
    if (i < fade && length + i < x.size()) {
      const f64 w = f64(i) / f64(fade);
      out[i] = x[i] * w + x[length + i] * (1.0 - w);
    }
  }
  return sndgen::ToSamples(out, peak);
}

}  // namespace

std::vector<s16> GrindLoop(u32 kind) {
  kind %= 3;
  const u32 n = kHalfSecond + 600;
  // Metal dragged over metal, concrete or asphalt: noise through the
  // panel's ringing modes, and sparks as short bright chirps.
  sndgen::Signal drag = sndgen::NoiseSignal(500 + kind, n);
  sndgen::BandPass(&drag, kind == 2 ? 1800.0 : kind == 1 ? 900.0 : 1300.0, 0.7, kContactRate);
  const std::vector<sndgen::Mode> modes = kind == 0   ? std::vector<sndgen::Mode>{{640, 0.03, 1}, {1510, 0.02, 0.6}}
                                          : kind == 1 ? std::vector<sndgen::Mode>{{410, 0.04, 1}, {1180, 0.02, 0.5}}
                                                      : std::vector<sndgen::Mode>{{2350, 0.02, 1}, {3900, 0.01, 0.6}};
  sndgen::Signal ring = sndgen::Modal(drag, modes, kContactRate);
  sndgen::Signal sparks = sndgen::NoiseSignal(510 + kind, n);
  // Filtered before the gating below, so the gaps between sparks stay exactly zero instead of
  // carrying the filter's tail.
  sndgen::HighPass(&sparks, 5000, 0.7, kContactRate);
  for (u32 i = 0; i < n; ++i) {
    // A spark every ~35 ms, each a few milliseconds.
    const u32 at = i % 840;
    // By sample 90 the decay has reached about 0.05, so the cut to zero is small.
    sparks[i] *= at < 90 ? std::exp(-f64(at) / 30.0) : 0.0;
  }
  sndgen::Signal x = sndgen::Mix(sndgen::Mix(drag, ring, 0.02), sparks, 0.6);
  return Looped(x, kHalfSecond, 0.6);
}

std::vector<s16> DebrisClatter(u32 partClass) {
  partClass %= kDebrisPartClasses;
  // Light trim clicks, panels clang, heavy parts thud; each bounces a few
  // times, quieter each time.
  static const f64 kHz[kDebrisPartClasses][2] = {{2900, 4700}, {1100, 2300}, {520, 1350}, {230, 610}, {160, 420}};
  const u32 n = kContactRate * 3 / 10;
  sndgen::Signal strikes(n, 0.0);
  // Heavier classes bounce later: class 0 strikes at samples 0, 2600 and 4700, class 4 at 0, 3800
  // and 6700, still inside the 7200 samples.
  const u32 bounce[3] = {0, 2600 + 300 * partClass, 4700 + 500 * partClass};
  sndgen::Signal noise = sndgen::NoiseSignal(520 + partClass, n);
  for (u32 b = 0; b < 3; ++b)
    for (u32 i = 0; i < 60 && bounce[b] + i < n; ++i)
      strikes[bounce[b] + i] = noise[bounce[b] + i] * std::exp(-f64(i) / 12.0) * (b == 0 ? 1.0 : b == 1 ? 0.5 : 0.25);
  sndgen::Signal x = sndgen::Modal(
      strikes, {{kHz[partClass][0], 0.02 + 0.02 * partClass, 1.0}, {kHz[partClass][1], 0.015, 0.5}}, kContactRate);
  x = sndgen::Mix(x, strikes, 0.2);
  return sndgen::ToSamples(x, 0.7);
}

sndbank::Bank ContactSamples() {
  sndbank::Bank b;
  auto add = [&](const std::string& name, std::vector<s16> s, bool loop) {
    sndbank::Timbre t;
    t.channels = {std::move(s)};
    t.rate = u16(kContactRate);
    if (loop) t.loopStart = 0;
    b.patches.push_back({name, false, {t}});
  };
  // The order of the add calls from here on fixes the patch numbers: grinds 0-2, donut 3, creak 4,
  // flap 5, debris 6-10.
  for (u32 k = 0; k < 3; ++k) add("grind" + std::to_string(k), GrindLoop(k), true);
  // The donut: a short rubber chirp with its squeal partials.
  sndgen::Signal donut = sndgen::Partials(780, {{1, 1, 0.25}, {2.01, 0.5, 0.2}, {2.98, 0.3, 0.15}}, kContactRate,
                                          kContactRate * 6 / 10, 7);
  sndgen::Signal rub = sndgen::NoiseSignal(530, kContactRate * 6 / 10);
  sndgen::BandPass(&rub, 1500, 1.0, kContactRate);
  donut = sndgen::Mix(donut, rub, 0.5);
  sndgen::Adsr(&donut, 10, 150, 0.4, 200, kContactRate);
  add("donut", sndgen::ToSamples(donut, 0.6), false);
  // The creak: a hinge's slow stick-slip; the flap: a loose panel beating.
  const u32 n = kHalfSecond + 600;
  sndgen::Signal creak(n, 0.0);
  // An 8-sample ramp falling from 1 every 380 samples, about 63 slips a second, which strikes the
  // two modes below.
  for (u32 i = 0; i < n; ++i) creak[i] = (i % 380) < 8 ? 1.0 - f64(i % 380) / 8.0 : 0.0;
  creak = sndgen::Modal(creak, {{340, 0.03, 1}, {910, 0.02, 0.5}}, kContactRate);
  add("creak", Looped(creak, kHalfSecond, 0.5), true);
  sndgen::Signal flap = sndgen::NoiseSignal(540, n);
  sndgen::LowPass(&flap, 700, 0.7, kContactRate);
  sndgen::Tremolo(&flap, 12, 0.9, kContactRate);
  add("flap", Looped(flap, kHalfSecond, 0.5), true);
  for (u32 c = 0; c < kDebrisPartClasses; ++c) add("debris" + std::to_string(c), DebrisClatter(c), false);
  return b;
}

// The square root lifts quiet scrapes: intensity 32 already gives 2056, about half level.
s32 ScrapeGain(s32 intensity) { return Weight(std::sqrt(Clamp01(f64(intensity) / 127.0))); }
// Halved for Weight and doubled after, because the pitch rises above 1.0: 0 mph gives 3072, 100
// mph 4096, and 200 mph or more 5120.
s32 ScrapePitch(s32 mph) { return Weight((0.75 + 0.5 * Clamp01(f64(mph) / 200.0)) / 2.0) * 2; }
s32 DonutGain(s32 mph) { return Weight(0.4 + 0.6 * Clamp01(f64(mph) / 60.0)); }
// The offset of 128 maps the signed swing onto 0..255: -128 gives 1229, 0 gives 2668 and 127 gives
// 4096, so a still part is never silent.
s32 SwingGain(s32 swing) { return Weight(0.3 + 0.7 * Clamp01(f64(swing + 128) / 255.0)); }

namespace {
using namespace kit;

// A sustained voice: intensity (or swing) to level, a pitch word or table,
// an azimuth, a loop chosen by a select word.
using TableFn = u32 (*)(Graph&);
// A null pitchTable sends the pitch word straight to the player, so that word must already be in
// 4096 = 1.0 units. A null selectWord leaves the player's select word at its template value.
Graph LoopGraph(const vormsys::ClassRow& row, s16 limit, const std::vector<s32>& patches, const char* levelWord,
                TableFn levelTable, const char* pitchWord, TableFn pitchTable, const char* selectWord) {
  Inputs in(row, limit);
  Graph& g = in.g;
  const Release rel = AddRelease(g, 80);
  const u32 gain = levelTable(g);
  // Offset 0 can mark "no table" because the inputs come before any module in the template.
  const u32 pitch = pitchTable ? pitchTable(g) : 0;
  const Loop v = AddLoop(g, patches, kUnit, {0, 2, 3});
  const u32 destroy = g.DestroyBlock();
  in.Begin(rel.latch + 16);
  // The volume passes through the release first, so the fade scales whatever level the table
  // gives.
  RunRelease(g, rel, in.Word("volume"));
  g.Store(v.volume + 4);
  g.Copy(in.Word(levelWord), gain + kTableInput);
  g.Call(15, gain);
  g.Store(v.volume + 8);
  if (pitch) {
    g.Copy(in.Word(pitchWord), pitch + kTableInput);
    g.Call(15, pitch);
    g.Store(Graph::PlayerControl(v.player, 0));
  } else {
    g.Copy(in.Word(pitchWord), Graph::PlayerControl(v.player, 0));
  }
  g.Copy(in.Word("azimuth"), Graph::PlayerControl(v.player, 2));
  if (selectWord) g.Copy(in.Word(selectWord), Graph::PlayerSelect(v.player));
  g.Call(36, in.playState);
  g.Store(v.state + 4);
  // Runs after the volume, level, pitch, azimuth, select and play state are in place, so the voice
  // uses this pass's values.
  RunLoop(g, v);
  EndRelease(g, rel, destroy);
  return g;
}

// A one-shot made and released at once: it plays out, the instance goes
// 1.5 s after its release.
Graph BurstGraph(const vormsys::ClassRow& row, s16 limit, const std::vector<s32>& patches, const char* levelWord,
                 TableFn table, const char* selectWord) {
  // Unlike LoopGraph there is no release fade: the volume word goes directly into the level
  // product.
  Inputs in(row, limit);
  Graph& g = in.g;
  const u32 after = g.Module(11, State{}.F32(-1.0f).U8(0).Pad(3).S32(0).S32(1500));
  const u32 gain = table(g);
  const u32 level = g.Module(35, State{}.F32(kUnit).S32(0).S32(0));
  std::vector<Sample> samples;
  for (s32 p : patches) samples.push_back({0, 0, p, 0});
  const u32 player = g.Player(samples, {0, 2, 3}, false);
  const u32 destroy = g.DestroyBlock();
  std::memcpy(&g.templ[Graph::PlayerState(player)], "\x01\0\0\0", 4);
  const s32 unity = 4096;
  // No program step writes the pitch control, so this template value of 1.0 is the pitch the burst
  // plays at.
  std::memcpy(&g.templ[Graph::PlayerControl(player, 0)], &unity, 4);
  in.Begin(after + 8);
  g.Call(11, after);
  // The timer's result arms the destroy block, which is called last, after the player has had its
  // turn.
  g.Store(destroy + 12);
  g.Copy(in.Word(levelWord), gain + kTableInput);
  g.Call(15, gain);
  g.Store(level + 8);
  g.Copy(in.Word("volume"), level + 4);
  g.Call(35, level);
  g.Store(Graph::PlayerControl(player, 1));
  g.Copy(in.Word("azimuth"), Graph::PlayerControl(player, 2));
  if (selectWord) g.Copy(in.Word(selectWord), Graph::PlayerSelect(player));
  g.Call(36, in.playState);
  g.Store(Graph::PlayerState(player));
  g.Call(27, player);
  g.Call(4, destroy);
  return g;
}
// Also serves debris, whose intensity has the same 0..127 range.
u32 ScrapeLevel(Graph& g) { return AddTable(g, 0, 127, 1, ScrapeGain); }
// ScrapePitch levels off at 200 mph, so the entries from 200 to 255 all hold 5120.
u32 ScrapeSpeed(Graph& g) { return AddTable(g, 0, 255, 1, ScrapePitch); }
u32 DonutLevel(Graph& g) { return AddTable(g, 0, 255, 1, DonutGain); }
u32 SwingLevel(Graph& g) { return AddTable(g, -128, 127, 1, SwingGain); }
}  // namespace

// Names must match exactly, and out is left untouched when the result is false. For a scrape,
// grind is both the match and the patch offset: ScrapeEvent_Car2Wall gives 1 and plays base + 1.
bool ContactClassGraph(const vormsys::ClassRow& row, s32 base, Graph* out) {
  const std::string name = row.name;
  const s32 grind = name == "ScrapeEvent_Car2Car"      ? 0
                    : name == "ScrapeEvent_Car2Wall"   ? 1
                    : name == "ScrapeEvent_Rim2Ground" ? 2
                                                       : -1;
  if (grind >= 0) {
    // One owner a kind (the wall class serves the wall and the roof), and
    // room for a scrape that restarts while the last one still fades.
    *out = LoopGraph(row, grind == 1 ? 4 : 2, {base + kGrindPatch + grind}, "intensity", ScrapeLevel, "speed",
                     ScrapeSpeed, nullptr);
    return true;
  }
  // The patch list runs flap then creak, the reverse of their bank order, because the list
  // position is what the hinged word selects.
  if (name == "LoosePartEvent") {
    // Flap (0) or creak (1) by the hinged word; pitched by the doppler.
    *out = LoopGraph(row, 4, {base + kFlapPatch, base + kCreakPatch}, "swing", SwingLevel, "pitch", nullptr, "hinged");
    return true;
  }
  if (name == "DonutEvent") {
    *out = BurstGraph(row, 4, {base + kDonutPatch}, "speed", DonutLevel, nullptr);
    return true;
  }
  if (name == "DebrisEvent") {
    std::vector<s32> patches;
    // Listed in class order, so a part word of 3 selects base + 9.
    for (u32 c = 0; c < kDebrisPartClasses; ++c) patches.push_back(base + kDebrisPatch + s32(c));
    *out = BurstGraph(row, 12, patches, "intensity", ScrapeLevel, "part");
    return true;
  }
  return false;
}

}  // namespace aemsbank
