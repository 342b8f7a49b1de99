#include "sndbank/contacts.h"

#include <algorithm>
#include <cmath>

#include "sndgen/sndgen.h"

namespace sndbank {
namespace {

using sndgen::Signal;
constexpr u32 kRate = kContactRate;
u32 Ms(u32 ms) { return kRate * ms / 1000; }

Patch One(const std::string& name, const Signal& x, f64 peak, bool loop = false) {
  Timbre t;
  t.channels = {sndgen::ToSamples(x, peak)};
  t.rate = u16(kRate);
  if (loop) t.loopStart = 0;
  return Patch{name, false, {t}};
}

// A noise burst decaying with tau seconds.
Signal Burst(u32 seed, u32 ms, f64 tau) {
  Signal n = sndgen::NoiseSignal(seed, Ms(ms));
  for (size_t i = 0; i < n.size(); ++i) n[i] *= std::exp(-f64(i) / (tau * kRate));
  return n;
}

// A body struck: the burst through panel (bright, short) and frame (low,
// longer) resonances, a thump under it and a rattle of loose bits after.
Signal Crash(u32 seed, f64 weight, u32 ms) {
  const Signal strike = Burst(seed, ms, 0.012 + 0.02 * weight);
  const f64 low = 1.0 - 0.35 * weight;
  Signal panels = sndgen::Modal(strike, {{730 * low, 0.05, 0.8}, {1270 * low, 0.04, 0.7}, {2110 * low, 0.03, 0.5},
                                         {3380 * low, 0.02, 0.35}},
                                kRate);
  Signal frame = sndgen::Modal(strike, {{95 * low, 0.12 + 0.1 * weight, 1.0}, {173 * low, 0.09, 0.7}}, kRate);
  Signal thump = sndgen::Partials(55 * low, {{1.0, 1.0, 0.05 + 0.05 * weight}, {1.5, 0.4, 0.03}}, kRate, Ms(ms), 0);
  Signal rattle = sndgen::NoiseSignal(seed + 7, Ms(ms));
  sndgen::BandPass(&rattle, 2600, 1.5, kRate);
  for (size_t i = 0; i < rattle.size(); ++i) {
    const f64 t = f64(i) / kRate;
    // Bits knocking together: a sparse train of clicks fading out.
    const f64 train = std::fmod(t * (23.0 + 7.0 * f64(seed % 5)), 1.0) < 0.25 ? 1.0 : 0.15;
    rattle[i] *= train * std::exp(-t / (0.15 + 0.2 * weight)) * (t > 0.03 ? 1.0 : t / 0.03);
  }
  Signal x = sndgen::Mix(panels, frame, 0.8);
  x = sndgen::Mix(x, thump, 0.6 + 0.6 * weight);
  x = sndgen::Mix(x, rattle, 0.35);
  x = sndgen::Mix(x, strike, 0.5);
  sndgen::Adsr(&x, 0.3, 0, 1.0, 40, kRate);
  return x;
}

// A ratchet: clicks of a pawl over a toothed wheel.
Signal Ratchet(u32 seed, u32 clicks, f64 rate, u32 ms) {
  Signal x(Ms(ms), 0.0);
  for (u32 c = 0; c < clicks; ++c) {
    const u32 at = u32(f64(c) / rate * kRate);
    Signal click = Burst(seed + c, 12, 0.002);
    click = sndgen::Modal(click, {{3100, 0.01, 1.0}, {5200, 0.006, 0.5}}, kRate);
    for (size_t i = 0; i < click.size() && at + i < x.size(); ++i) x[at + i] += click[i];
  }
  return x;
}

// Scaled to a peak of 1 (silence stays silence).
Signal Unit(Signal x) {
  f64 top = 0.0;
  for (f64 v : x) top = std::max(top, std::fabs(v));
  if (top > 0.0)
    for (f64& v : x) v /= top;
  return x;
}

// An impact wrench: the hammer striking the anvil some thirty times a second,
// each blow ringing the socket, the lug and the wheel (metal modes from
// 300 Hz to 5 kHz), over the air motor's whine (four times hz, with its
// harmonics) and the exhaust's hiss.
Signal Gun(u32 seed, f64 hz, u32 ms) {
  const u32 n = Ms(ms);
  Signal blows(n, 0.0);
  const f64 perSecond = 27.0 + f64(seed % 7);
  for (u32 k = 0;; ++k) {
    const u32 at = u32(f64(k) / perSecond * kRate);
    if (at >= n) break;
    const Signal click = Burst(seed * 31 + k, 4, 0.0007);
    const f64 strength = 0.75 + 0.25 * f64((seed + k * 7) % 5) / 4.0;
    for (size_t i = 0; i < click.size() && at + i < n; ++i) blows[at + i] += click[i] * strength;
  }
  const Signal ring = Unit(sndgen::Modal(
      blows, {{330, 0.02, 0.6}, {1350, 0.012, 1.0}, {2870, 0.008, 0.7}, {4650, 0.005, 0.45}}, kRate));
  const Signal motor = Unit(sndgen::Partials(hz * 4.0, {{1, 1, 0}, {2, 0.45, 0}, {3, 0.2, 0}}, kRate, n, seed));
  Signal hiss = sndgen::NoiseSignal(seed + 1, n);
  sndgen::BandPass(&hiss, 2500, 0.6, kRate);
  Signal x = sndgen::Mix(ring, motor, 0.22);
  x = sndgen::Mix(x, Unit(hiss), 0.3);
  sndgen::Adsr(&x, 5, 0, 1.0, 30, kRate);
  return x;
}

// A crew shout: a voiced formant burst (no words).
Signal Shout(u32 seed, f64 pitch, u32 ms) {
  Signal src = sndgen::Partials(pitch, {{1, 1, 0}, {2, 0.7, 0}, {3, 0.5, 0}, {4, 0.35, 0}, {5, 0.25, 0}, {6, 0.2, 0}},
                                kRate, Ms(ms), seed);
  Signal a = src, b = src;
  sndgen::BandPass(&a, 700 + 40.0 * (seed % 5), 4.0, kRate);
  sndgen::BandPass(&b, 1200 + 60.0 * (seed % 7), 5.0, kRate);
  Signal x = sndgen::Mix(a, b, 0.8);
  sndgen::Adsr(&x, 30, 80, 0.7, 90, kRate);
  return x;
}

}  // namespace

Bank CrashBaseBank() {
  Bank b;
  // 0: underside scrape-thump; 1..4 by weight (4 the lightest panel hit).
  b.patches.push_back(One("crash_bottom", Crash(100, 0.9, 500), 0.8));
  b.patches.push_back(One("crash_car_light", Crash(101, 0.3, 450), 0.8));
  b.patches.push_back(One("crash_car", Crash(102, 0.6, 600), 0.85));
  b.patches.push_back(One("crash_wall", Crash(103, 0.7, 650), 0.85));
  b.patches.push_back(One("crash_panel", Crash(104, 0.2, 400), 0.8));
  b.patches.push_back(One("repair_ratchet", Ratchet(105, 9, 14.0, 750), 0.7));
  Signal impact = sndgen::Modal(Burst(106, 250, 0.004), {{880, 0.04, 1.0}, {1930, 0.03, 0.6}, {3170, 0.02, 0.4}}, kRate);
  b.patches.push_back(One("part_impact", impact, 0.7));
  for (u32 kind : {1u, 4u}) {  // the resident engine loops and squeal it carried before
    const Bank part = SampleBank(kind);
    b.patches.insert(b.patches.end(), part.patches.begin(), part.patches.end());
  }
  return b;
}

Bank CrashHeavyBank() {
  Bank b;
  for (u32 i = 0; i < 6; ++i)
    b.patches.push_back(One("crash_heavy" + std::to_string(i), Crash(200 + i, 0.75 + 0.05 * i, 900), 0.9));
  b.patches.push_back(One("crash_frame", Crash(206, 1.0, 1000), 0.9));
  // 7: the engine lets go: a bang, a mechanical clatter and a falling whine.
  Signal bang = Crash(207, 0.8, 1400);
  Signal whine = sndgen::Fm(420, 1.5, 3.0, 0.4, 0.3, kRate, Ms(1400));
  sndgen::Adsr(&whine, 5, 600, 0.0, 100, kRate);
  Signal clatter = Ratchet(208, 18, 16.0, 1400);
  Signal x = sndgen::Mix(sndgen::Mix(bang, whine, 0.4), clatter, 0.5);
  b.patches.push_back(One("engine_blow", x, 0.9));
  return b;
}

Bank PitRowBank() {
  Bank b;
  b.patches.resize(57);
  for (Patch& p : b.patches) p.empty = true;
  // 3 and 4: the jack going up and letting down.
  Signal up = Ratchet(300, 6, 10.0, 650);
  b.patches[3] = One("jack_up", sndgen::Mix(up, sndgen::Fm(90, 1.0, 2.0, 0.2, 1.3, kRate, Ms(650)), 0.3), 0.7);
  Signal down = sndgen::NoiseSignal(301, Ms(500));
  sndgen::LowPass(&down, 900, 0.7, kRate);
  sndgen::Adsr(&down, 10, 200, 0.1, 150, kRate);
  b.patches[4] = One("jack_down", sndgen::Mix(down, Crash(302, 0.4, 500), 0.5), 0.7);
  // 5 the gun's start, 6..13 middle segments, 16 and 17 its ends.
  b.patches[5] = One("gun_start", Gun(305, 180, 250), 0.7);
  for (u32 i = 6; i <= 13; ++i) b.patches[i] = One("gun_mid", Gun(300 + i, 200 + 12.0 * i, 220 + 10 * (i % 3)), 0.7);
  b.patches[16] = One("gun_end", Gun(316, 220, 180), 0.65);
  b.patches[17] = One("gun_end_b", Gun(317, 230, 150), 0.65);
  // 24, 25: tire drops; 33, 34: lug nuts; 36..41 fuel can and tools.
  b.patches[24] = One("tire_drop", Crash(324, 0.5, 350), 0.7);
  b.patches[25] = One("tire_bounce", Crash(325, 0.35, 300), 0.65);
  for (u32 i = 33; i <= 34; ++i)
    b.patches[i] = One("lug", sndgen::Modal(Burst(300 + i, 150, 0.003), {{2400 + 300.0 * (i - 33), 0.05, 1}}, kRate), 0.6);
  Signal fuel = sndgen::NoiseSignal(336, Ms(1200));
  sndgen::BandPass(&fuel, 500, 0.9, kRate);
  sndgen::Tremolo(&fuel, 7, 0.3, kRate);
  sndgen::Adsr(&fuel, 80, 0, 1.0, 200, kRate);
  b.patches[36] = One("fuel", fuel, 0.6);
  b.patches[37] = One("fuel_catch", Crash(337, 0.2, 300), 0.6);
  b.patches[38] = One("wrench", sndgen::Modal(Burst(338, 200, 0.003), {{1700, 0.06, 1}, {4400, 0.03, 0.5}}, kRate), 0.6);
  b.patches[39] = One("tear_off", Burst(339, 180, 0.04), 0.55);
  for (u32 i = 40; i <= 41; ++i) b.patches[i] = One("tool_drop", Crash(300 + i, 0.15, 300), 0.6);
  // 50: the pit-lane loop, engines idling down the lane and the crowd.
  Signal lane = sndgen::NoiseSignal(350, Ms(2000));
  sndgen::LowPass(&lane, 600, 0.7, kRate);
  Signal idle = sndgen::Partials(48, {{1, 1, 0}, {2, 0.6, 0}, {3, 0.4, 0}, {4, 0.2, 0}}, kRate, Ms(2000), 3);
  b.patches[50] = One("pit_lane", sndgen::Mix(lane, idle, 0.6), 0.45, true);
  // 51..56: the crew's shouts.
  for (u32 i = 51; i <= 56; ++i) b.patches[i] = One("crew", Shout(i, 140 + 9.0 * (i - 51), 400 + 40 * (i % 3)), 0.6);
  return b;
}

}  // namespace sndbank
