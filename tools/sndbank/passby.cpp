#include "sndbank/passby.h"

#include <algorithm>
#include <cmath>

#include "sndgen/sndgen.h"

namespace sndbank {

Bank PassbyBank() {
  constexpr u32 kRate = 24000;
  constexpr f64 kSound = 1087.467;  // ft/s
  constexpr f64 kPi = 3.14159265358979323846;
  constexpr f64 kLength = 1.6, kAbeam = 0.8;  // seconds: the car is abeam at 0.8 s
  const u32 n = u32(kLength * kRate);
  Bank b;
  b.patches.resize(15);
  b.patches[0].empty = true;
  for (u32 k = 1; k <= 14; ++k) {
    // Speeds and distances spread over the field: 150..200 mph, 15..60 ft.
    const f64 mph = 150.0 + 50.0 * f64((k * 5) % 14) / 13.0;
    const f64 speed = mph * 5280.0 / 3600.0;
    const f64 out = 15.0 + 45.0 * f64(k - 1) / 13.0;
    const f64 firing = 105.0 + 4.0 * f64(k);  // Hz at the car
    sndgen::Signal rush = sndgen::NoiseSignal(700 + k, n);
    sndgen::LowPass(&rush, 2500.0, 0.7, kRate);
    sndgen::HighPass(&rush, 300.0, 0.7, kRate);
    sndgen::Signal x(n);
    f64 phase = 0.0;
    for (u32 i = 0; i < n; ++i) {
      const f64 t = f64(i) / kRate;
      const f64 along = speed * (t - kAbeam);
      const f64 d = std::sqrt(along * along + out * out);
      const f64 ratio = kSound / (kSound + speed * along / d);  // receding: lower
      phase += 2.0 * kPi * firing * ratio / kRate;
      const f64 engine = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.33 * std::sin(3 * phase) +
                         0.25 * std::sin(4 * phase);
      const f64 near = out / d;  // 1 abeam
      // Fades in and out at the ends so the one-shot starts and stops clean.
      const f64 edge = std::min(1.0, std::min(t, kLength - t) / 0.05);
      x[i] = edge * (0.5 * near * engine + 0.8 * near * near * rush[i]);
    }
    Timbre t;
    t.channels = {sndgen::ToSamples(x, 0.8)};
    t.rate = u16(kRate);
    b.patches[k] = Patch{"Passby" + std::to_string(k), false, {t}};
  }
  return b;
}

}  // namespace sndbank
