// The wheels as drawn: spin angles from the wheel speeds (players) or the
// car's speed (everyone else), and the rumble of a bent wheel turning.
#include <cmath>

#include "Source/Common/maths/fmodexact.h"
#include "game/race/input.h"
#include "game/race/racemonitor.h"
#include "game/world/cardyn.h"
#include "game/world/carphys_local.h"

using namespace carphys;

namespace {
constexpr f32 kMaxSpin = 70.0f;  // degrees per call
}  // namespace

// Strength of the rumble of a bent wheel crossing zero: 63 plus up to 191
// for a wheel bent to the dragging angle at full spin. A wobble beyond the
// dragging angle would run past 255 and wrap to a weak rumble; it is held at
// the strongest instead.
u8 CarWheelRumbleStrength(f32 wobbleDegrees, f32 spin) {
  const f32 s = 63.0f + std::trunc(wobbleDegrees / kWobbleDragging * (Abs(spin) / kMaxSpin) * 191.0f);
  if (!(s < 255.0f)) return 255;
  if (s < 0.0f) return 0;
  return u8(s);
}

void CarUpdateRenderWheels(Car_t* car, s32 ticks) {
  f32* angle = car->render.afWheelSpin;
  const CarPhysics_t* S = car->pPhysics;
  const CarTire_t* t = car->pTires;
  const s32 st = State(car);
  const bool player = st == kStatePlayer || st == kStateRemote;
  for (int i = 0; i < 4; ++i) {
    f32 spin;
    if (player) spin = Min(t[i].fWheelSpeed * 57.29578f * (1.0f / 60.0f) * f32(ticks), kMaxSpin);
    else if (t[i].fSkidIntensity == 16.0f) spin = f32(ticks) * 88.0f;
    else spin = Min(S->fSpeed * f32(ticks) * (S->fBrake > 0.1f ? 1.0f : t[i].afEffect[0] + 1.0f), kMaxSpin);
    const f32 before = angle[i];
    angle[i] = FmodExact(before + ((i & 1) ? -spin : spin), 360.0f);
    if (!player || t[i].iWobble <= 0) continue;
    f32 a = angle[i];
    if (a > 180.0f) a -= 360.0f;
    if (a < -180.0f) a += 360.0f;
    angle[i] = a;
    const f32 wobble = f32(t[i].iWobble) / kAnglePerDegree;
    if (CarIsHuman(car) && before >= -90.0f && before <= 90.0f && before * a < 0.0f)
      RumbleStartLarge(InputMgrGetChannelFromPlayer(car->cPlayerIndex), CarWheelRumbleStrength(wobble, spin), 7);
    if (wobble >= kWobbleDragging) angle[i] = 0.0f;
  }
}
