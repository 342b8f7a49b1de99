// Steering-wheel library. Everything that runs at sampling time is integer
// arithmetic on fixed tables; divisions truncate toward zero unless rounded
// (half the divisor added with the dividend's sign).
#include "Source/NGC/Input/lgwheel.h"

#include <cmath>
#include <cstring>

#include "platform/os.h"

namespace {

// Turns raw steering-wheel samples into calibrated positions and a single motor force per wheel.
// LGInit prepares the global device array and installs SteeringSamplingCallback; LGOpen then marks
// a wheel open, and from there each good sample runs through Publish and SimThread_Step. The step
// advances the playing effects, sums them and sends the force when it changed. The public calls
// edit the same devices and effect slots, so they hold IntrGuard while they do. A lost wheel is
// only marked by the callback and is closed by a later call that looks it up.
constexpr u8 kStateOpen = 0x80;
constexpr u8 kStateLost = 0x40;

constexpr u32 kFlagPlaying = 0x01;
// Cleared by a start and set by each Effect_Update, so an effect cannot expire in the first update
// after its start.
constexpr u32 kFlagUpdated = 0x02;
// Outputs with this flag are summed apart and sent through the gamma table; spring and damper lack
// it and stay linear.
constexpr u32 kFlagGamma = 0x04;
constexpr u32 kFlagConstant = 0x10;
constexpr u32 kFlagRamp = 0x20;
constexpr u32 kFlagPeriodic = 0x40;
constexpr u32 kFlagCondition = 0x80;

constexpr s32 kHandleBase = 0x4C470000;  // a device handle is this | channel

struct VDevice;

struct Effect {
  u8 type;
  u32 duration;
  u32 startDelay;
  s32 magnitude;  // constant, periodic; ramp start
  s32 magnitudeEnd;
  s32 direction;  // 0..255
  LGEnvelopeParams envelope;
  s32 period;
  s32 phase;
  s32 offset;
  s32 deadband;
  // Both saturations are stored halved, so an input of 255 limits the force to 127.
  s32 saturationNeg;
  s32 saturationPos;
  s32 coefficientNeg;
  s32 coefficientPos;
  u32 flags;
  // Milliseconds played, counted only once delayRemaining has reached 0.
  u32 elapsed;
  u32 delayRemaining;
  s32 output;
  u32 accumulator;  // periodic; the spring keeps its lower bound in `lower`
  // Dead band edges in the scale of SimState::wheel4096, that is wheel units times 4096.
  s32 lower;
  s32 upper;
  VDevice* vdevice;
};

struct SimState {
  VDevice* self;
  u32 lastTime;
  s32 lastWheel;
  s32 wheel4096;
  s32 coefficient[10];
  s32 history[10];
  s32 historyIndex;
  s32 velocity;
  s32 deltas[16];
  s32 times[16];
  // Index of the newest entry in deltas and times. It moves downward, so stepping upward from it
  // walks back in time.
  s32 ring;
  s32 lastForce;
};

struct Device;
struct VDevice {
  SimState sim;
  Device* device;
  // A slot is null when free and otherwise points at the entry of effects with the same index;
  // nothing is allocated.
  Effect* slots[LG_MAX_EFFECTS];
  Effect effects[LG_MAX_EFFECTS];
  s32 gain;
  // Slot at which the next search for a free one begins.
  s32 jumble;
};

struct Calibration {
  s32 wheelMin, wheelMax;
  s32 accelMin, accelMax, brakeMin, brakeMax;
  s32 leftMin, leftMax, rightMin, rightMax;
  s32 deadWheel, deadAccel, deadBrake, deadLeft, deadRight;
  // Good samples left during which the pedals are reported as 0.
  u32 pedalCountdown;
  // Raw status of the last published sample, against which pedal and paddle button changes are
  // detected.
  SISteeringStatus previous;
};

struct Device {
  u32 channel;
  u8 state;
  s32 handle;
  SISteeringStatus status;
  Calibration cal;
  LGPosition position;
  VDevice vdevice;
};

Device g_lgDevices[LG_MAX_DEVICES];
bool g_lgInitialized = false;
bool g_tablesBuilt = false;
bool g_gammaBuilt = false;
s16 g_iQuarterSineTable[64];
s16 g_iRampUpTable[64];
u8 g_iGammaLookup[129];
// The weights add up to 1 and are symmetric, so the velocity filter is close to a plain average of
// ten values.
constexpr f64 kFilter[10] = {0.09954692, 0.09983780, 0.10006451, 0.10022669, 0.10032411,
                             0.10032411, 0.10022669, 0.10006451, 0.09983780, 0.09954692};

// ---- helpers ---------------------------------------------------------------------
struct IntrGuard {
  // The earlier interrupt state is restored rather than interrupts simply enabled, so a guard may
  // be used where they are already off.
  OSIntrState s = OSDisableInterrupts();
  ~IntrGuard() { OSRestoreInterrupts(s); }
};

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// (a ± b/2) / b, the half taking a's sign (0 counts as positive).
s32 RoundDiv(s64 a, s64 b) {
  // A zero divisor yields 0. Otherwise RoundDiv(-7, 2) takes half as 1 and gives -8 / 2 = -4.
  if (b == 0) return 0;
  const s64 half = b / 2;
  return s32((a >= 0 ? a + half : a - half) / b);
}
u32 NowMs() { return OSGetTick() / (OS_BUS_CLOCK / 4 / 1000); }

// Clears whole words first, then the last one to three bytes; p must be aligned for u32.
void zero_mem_aligned(void* p, u32 bytes) {
  u32* w = static_cast<u32*>(p);
  for (u32 i = 0; i < bytes / 4; ++i) w[i] = 0;
  std::memset(static_cast<u8*>(p) + (bytes & ~3u), 0, bytes & 3u);
}

// Builds a 256-step wave from 64 entries by mirroring and negating; i must be 0..255. For example,
// i = 100 reads entry 27, and i = 200 reads entry 55 negated.
s32 QuarterWave(const s16* table, s32 i) {
  if (i < 64) return table[i];
  if (i < 128) return table[127 - i];
  if (i < 192) return -table[i - 128];
  return -table[255 - i];
}
// Whole turns drop out first: 90 degrees gives 64, 359 gives 255 and 360 gives 0.
s32 DegreesTo256(u32 degrees) { return s32((degrees % 360) * 256 / 360); }

// ---- calibration -----------------------------------------------------------------------
s32 AutoCalibrateAxisSigned(s32 value, s32* min, s32* max, s32 dead) {
  if (value < *min) *min = value;
  if (value > *max) *max = value;
  const s32 range = *max - *min;
  // A range exactly as wide as both dead zones would divide by zero.
  const s32 div = range == 2 * dead ? 1 : range - 2 * dead;
  return Clamp((value - (*min + dead)) * 255 / div - 127, -128, 127);
}
// Same widening, but mapped to 0..255. With 80..176 and dead 10, a raw 128 gives 38 * 255 / 76 =
// 127; 90 and below give 0, 166 and above give 255.
s32 AutoCalibrateAxisUnsigned(s32 value, s32* min, s32* max, s32 dead) {
  if (value < *min) *min = value;
  if (value > *max) *max = value;
  const s32 range = *max - *min;
  const s32 div = range == 2 * dead ? 1 : range - 2 * dead;
  return Clamp((value - (*min + dead)) * 255 / div, 0, 255);
}

void ResetPedals(Calibration& c) {
  c.accelMin = c.brakeMin = 80;
  c.accelMax = c.brakeMax = 176;
  c.deadAccel = c.deadBrake = 10;
}

// Resets status, calibration and position but leaves state, handle and effects to the caller. The
// position stays marked with err -1 until Publish accepts a sample.
void InitDevice(Device& d) {
  zero_mem_aligned(&d.status, sizeof d.status);
  zero_mem_aligned(&d.cal, sizeof d.cal);
  d.cal.wheelMin = -64;
  d.cal.wheelMax = 64;
  d.cal.deadWheel = 6;
  ResetPedals(d.cal);
  d.cal.leftMin = d.cal.rightMin = 80;
  d.cal.leftMax = d.cal.rightMax = 176;
  d.cal.deadLeft = d.cal.deadRight = 12;
  zero_mem_aligned(&d.position, sizeof d.position);
  d.position.err = -1;
}

void HandlePedals(Device& d) {
  Calibration& c = d.cal;
  const SISteeringStatus& s = d.status;
  // Plugging or unplugging the pedals discards the learned range and holds them at 0 for 64
  // samples, this one included. As InitDevice zeroes previous, pedals already present at opening
  // take this path too.
  if ((s.misc & SI_STEERING_MISC_PEDALS) != (c.previous.misc & SI_STEERING_MISC_PEDALS)) {
    ResetPedals(c);
    c.pedalCountdown = 64;
  }
  if (c.pedalCountdown > 0) {
    --c.pedalCountdown;
    d.position.accelerator = d.position.brake = 0;
    d.position.combined = 0;
    return;
  }
  if (!(s.misc & SI_STEERING_MISC_PEDALS)) {
    d.position.accelerator = d.position.brake = 0;
    d.position.combined = 0;
    return;
  }
  const s32 a = AutoCalibrateAxisUnsigned(s.accelerator, &c.accelMin, &c.accelMax, c.deadAccel);
  const s32 b = AutoCalibrateAxisUnsigned(s.brake, &c.brakeMin, &c.brakeMax, c.deadBrake);
  d.position.accelerator = u8(a);
  d.position.brake = u8(b);
  // Halving the difference fits it to a signed byte: full accelerator alone gives 127, full brake
  // alone -127.
  d.position.combined = s8(Clamp((a - b) / 2, -128, 127));
}

void HandleTriggers(Device& d) {
  Calibration& c = d.cal;
  const SISteeringStatus& s = d.status;
  struct Side {
    u16 bit;
    u8 raw;
    s32* min;
    s32* max;
    s32 dead;
    u8* out;
  } sides[2] = {{PAD_TRIGGER_L, s.leftPaddle, &c.leftMin, &c.leftMax, c.deadLeft, &d.position.triggerLeft},
                {PAD_TRIGGER_R, s.rightPaddle, &c.rightMin, &c.rightMax, c.deadRight, &d.position.triggerRight}};
  for (Side& side : sides) {
    // On a press or a release the raw value less the dead zone becomes the new maximum, so the
    // analog travel reaches 255 before the click. A click at raw 180 with dead 12 sets the maximum
    // to 168; with a minimum of 80, 255 is then reached at 156.
    if ((s.button & side.bit) != (c.previous.button & side.bit)) {
      *side.max = s32(side.raw) - side.dead > 0 ? s32(side.raw) - side.dead : 0;
      *side.out = 255;
    } else if (s.button & side.bit) {
      *side.out = 255;
    } else {
      *side.out = u8(AutoCalibrateAxisUnsigned(side.raw, side.min, side.max, side.dead));
    }
  }
}

// Calibrates and publishes a good sample.
void Publish(Device& d) {
  d.position.wheel = s8(AutoCalibrateAxisSigned(d.status.wheel, &d.cal.wheelMin, &d.cal.wheelMax, d.cal.deadWheel));
  HandlePedals(d);
  HandleTriggers(d);
  d.position.button = d.status.button;
  d.position.misc = d.status.misc;
  // Must follow HandlePedals and HandleTriggers, which compare the new status with the old one;
  // stored earlier, no change would be seen.
  d.cal.previous = d.status;
  d.position.err = 0;
}

// ---- effects ---------------------------------------------------------------------
void BuildTables() {
  if (g_tablesBuilt) return;
  for (s32 i = 0; i < 64; ++i) {
    g_iQuarterSineTable[i] = s16(1024.0 * std::sin(f64(i) * 3.14159265358979323846 / 128.0));
    g_iRampUpTable[i] = s16(i * 1024 / 63);
  }
  g_tablesBuilt = true;
}

void Effect_Init(Effect* e) {
  BuildTables();
  zero_mem_aligned(e, sizeof *e);
}

// Converts a description into the stored form. Elapsed time, remaining delay and wave position are
// left alone, so a playing effect changes without restarting; a new start delay or phase counts
// from the next start.
void Effect_UpdateEffect(Effect* e, const LGForceEffect& f) {
  e->type = f.type;
  e->duration = f.duration;
  e->startDelay = f.startDelay;
  e->flags &= kFlagPlaying | kFlagUpdated;
  switch (f.type) {
    case LG_TYPE_CONSTANT:
      e->magnitude = Clamp(f.p.constant.magnitude, -255, 255);
      e->direction = DegreesTo256(f.p.constant.direction);
      e->envelope = f.p.constant.envelope;
      e->flags |= kFlagGamma | kFlagConstant;
      break;
    case LG_TYPE_RAMP:
      e->magnitude = Clamp(f.p.ramp.magnitudeStart, -255, 255);
      e->magnitudeEnd = Clamp(f.p.ramp.magnitudeEnd, -255, 255);
      e->direction = DegreesTo256(f.p.ramp.direction);
      e->flags |= kFlagGamma | kFlagRamp;
      break;
    case LG_TYPE_SPRING:
    case LG_TYPE_DAMPER: {
      const LGConditionForceParams& c = f.p.condition;
      e->offset = c.offset;
      e->deadband = c.deadband;
      e->saturationNeg = c.saturationNeg / 2;
      e->saturationPos = c.saturationPos / 2;
      e->coefficientNeg = Clamp(c.coefficientNeg, -255, 255);
      e->coefficientPos = Clamp(c.coefficientPos, -255, 255);
      // Half the dead band lies on each side of the offset: offset 10 and deadband 20 give 0 and
      // 20, stored as 0 and 81920.
      e->lower = (e->offset - e->deadband / 2) * 4096;
      e->upper = (e->offset + e->deadband / 2) * 4096;
      e->flags |= kFlagCondition;
      break;
    }
    default: {
      const LGPeriodicForceParams& p = f.p.periodic;
      e->magnitude = p.magnitude;
      e->direction = DegreesTo256(p.direction);
      // Effect_Update divides by the period, so it may not be 0.
      e->period = p.period < 2 ? 2 : p.period;
      // Below 4 ms the given phase is ignored in favour of a quarter turn. At 2 ms, steps of 1 ms
      // then alternate between the sine's two peaks instead of hitting its zeros.
      e->phase = p.period < 4 ? 64 : DegreesTo256(p.phase);
      e->offset = Clamp(p.offset, -255, 255);
      e->envelope = p.envelope;
      e->flags |= kFlagGamma | kFlagPeriodic;
      break;
    }
  }
}

void Effect_StartEffect(Effect* e) {
  e->flags = (e->flags | kFlagPlaying) & ~kFlagUpdated;
  e->elapsed = 0;
  e->delayRemaining = e->startDelay;
  // The phase fills the top 8 of the accumulator's 24 bits, so 64 becomes 0x400000.
  if (e->flags & kFlagPeriodic) e->accumulator = u32(e->phase) * 65536u;
}
void Effect_StopEffect(Effect* e) { e->flags &= ~kFlagPlaying; }

// Shapes the absolute level and puts the sign back at the end. With level 200, attackLevel 0 and
// attackTime 100, 25 ms in gives 200 * 25 / 100 = 50. The fade then runs from the level reached
// towards fadeLevel.
s32 Effect_PerformEnvelope(const Effect* e, s32 level) {
  s32 m = level < 0 ? -level : level;
  const LGEnvelopeParams& env = e->envelope;
  if (env.attackTime && e->elapsed < env.attackTime)
    m = env.attackLevel + RoundDiv(s64(m - env.attackLevel) * e->elapsed, env.attackTime);
  // Signed 64-bit arithmetic lets the fade start before zero: with duration 100 and fadeTime 200
  // it starts at -100, so the effect begins half faded.
  if (e->duration != LG_DURATION_INFINITE && env.fadeTime && s64(e->elapsed) > s64(e->duration) - env.fadeTime) {
    if (e->elapsed >= e->duration) {
      m = env.fadeLevel;
    } else {
      const s64 into = s64(e->elapsed) - (s64(e->duration) - env.fadeTime);
      m = m + RoundDiv(s64(env.fadeLevel - m) * into, env.fadeTime);
    }
  }
  return level < 0 ? -m : m;
}

// Projects a force on the wheel's one axis by the sine of its direction. The divisor is 255 *
// 1024, so magnitude 255 at direction 64 gives -127, and direction 0 gives 0.
s32 Effect_PolarToRect(s32 m, s32 direction) {
  const s32 s = QuarterWave(g_iQuarterSineTable, direction & 0xFF);
  return -RoundDiv(s64(m) * s * 127, 261120);
}

// Gives no force inside the dead band and one proportional to the distance outside it. The divisor
// is 4096 * 32: 22 units past the upper edge with coefficient 100 gives 2200 / 32 = 68, limited by
// the saturation and returned as -68.
s32 Effect_UpdateSpring(const Effect* e, const SimState& sim) {
  const s64 p = sim.wheel4096;
  s64 f = 0;
  if (p < e->lower) {
    f = Clamp(s32((p - e->lower) * e->coefficientNeg / 131072), -e->saturationNeg, e->saturationNeg);
  } else if (p > e->upper) {
    f = Clamp(s32((p - e->upper) * e->coefficientPos / 131072), -e->saturationPos, e->saturationPos);
  }
  return s32(-f);
}

// Opposes motion when the coefficient is positive, with the side chosen by the sign of the
// velocity. A velocity of 40880 and coefficient 100 give -78 before saturation.
s32 Effect_UpdateDamper(const Effect* e, const SimState& sim) {
  const s64 v = sim.velocity;
  const s32 coef = v < 0 ? e->coefficientNeg : e->coefficientPos;
  const s32 sat = v < 0 ? e->saturationNeg : e->saturationPos;
  const s32 f = Clamp(s32(v * -coef * 20 / 1044480), -sat, sat);
  // A result of 0 becomes 1, so a playing damper adds 1 even when the wheel is still.
  return f == 0 ? 1 : f;
}

// Advances one effect by dt milliseconds and stores its output. The step that ends the delay drops
// its surplus: delay 10 with dt 16 plays at once with elapsed still 0.
void Effect_Update(Effect* e, u32 dt, const SimState& sim) {
  if (e->flags & kFlagPlaying) {
    if (e->delayRemaining > 0) {
      e->delayRemaining = e->delayRemaining > dt ? e->delayRemaining - dt : 0;
    } else {
      e->elapsed += dt;
      // Expires only past the duration, not at it, and not on the first update, so an effect
      // shorter than one sample is still felt once.
      if (e->duration != LG_DURATION_INFINITE && e->elapsed > e->duration && (e->flags & kFlagUpdated))
        e->flags &= ~kFlagPlaying;
    }
  }
  e->flags |= kFlagUpdated;
  if (!(e->flags & kFlagPlaying) || e->delayRemaining > 0) {
    e->output = 0;
    return;
  }
  switch (e->type) {
    case LG_TYPE_CONSTANT: e->output = Effect_PolarToRect(Effect_PerformEnvelope(e, e->magnitude), e->direction); break;
    case LG_TYPE_RAMP: {
      // Without a finite, nonzero duration there is no slope to follow, so the start magnitude is
      // held. Otherwise 0 to 200 over 1000 ms stands at 50 after 250 ms.
      const s32 v = e->duration == 0 || e->duration == LG_DURATION_INFINITE
                        ? e->magnitude
                        : e->magnitude + RoundDiv(s64(e->magnitudeEnd - e->magnitude) * e->elapsed, e->duration);
      e->output = Effect_PolarToRect(v, e->direction);
      break;
    }
    case LG_TYPE_SPRING: e->output = Effect_UpdateSpring(e, sim); break;
    case LG_TYPE_DAMPER: e->output = Effect_UpdateDamper(e, sim); break;
    default: {
      // One period is 2^24 steps and the mask wraps it; 64-bit arithmetic keeps the product from
      // overflowing. With period 256 and dt 16 the wave index advances by 16.
      e->accumulator = u32((u64(e->accumulator) + u64(dt) * 0x1000000u / u32(e->period)) & 0xFFFFFFu);
      const s32 i = s32(e->accumulator / 65536u);
      const s32 m = Effect_PerformEnvelope(e, e->magnitude);
      s32 wave = 0;
      switch (e->type) {
        case LG_TYPE_SINE: wave = QuarterWave(g_iQuarterSineTable, i); break;
        case LG_TYPE_SQUARE: wave = i < 128 ? 1024 : -1024; break;
        case LG_TYPE_TRIANGLE: wave = QuarterWave(g_iRampUpTable, i); break;
        // Both sawtooths stay between 0 and 1024 and do not swing negative, unlike the other
        // waves.
        case LG_TYPE_SAWTOOTHUP: wave = g_iRampUpTable[i / 4]; break;
        case LG_TYPE_SAWTOOTHDOWN: wave = g_iRampUpTable[(255 - i) / 4]; break;
        default: break;
      }
      e->output = Effect_PolarToRect(RoundDiv(s64(wave) * m, 1024) + e->offset, e->direction);
      break;
    }
  }
}

// ---- virtual device ----------------------------------------------------------------
void VDevice_RecalcGammaTable() {
  // The exponent 2/3 lifts weak forces and keeps the ends: 16 becomes 32, while 0 and 128 stay as
  // they are.
  for (s32 i = 0; i <= 128; ++i) g_iGammaLookup[i] = u8(128.0 * std::pow(f64(i) / 128.0, 2.0 / 3.0) + 0.5);
  g_gammaBuilt = true;
}

void SimThread_Init(SimState& sim, VDevice* vd) {
  zero_mem_aligned(&sim, sizeof sim);
  sim.self = vd;
  // Truncation to 4096ths makes the ten weights sum to 4088, so a steady 10 units per 16 ms gives
  // a velocity of 40880.
  for (s32 i = 0; i < 10; ++i) sim.coefficient[i] = s32(4096.0 * kFilter[i]);
  sim.lastTime = NowMs();
}

void VDevice_Init(VDevice* vd) {
  SimThread_Init(vd->sim, vd);
  vd->device = nullptr;
  for (s32 i = 0; i < LG_MAX_EFFECTS; ++i) vd->slots[i] = nullptr;
  vd->gain = 255;
  vd->jumble = 0;
  if (!g_gammaBuilt) VDevice_RecalcGammaTable();
}
// Empties the slots and restarts the clock, so the first step does not count time from before the
// opening. Gain and velocity history carry over from an earlier opening.
void VDevice_Initialize(VDevice* vd, Device* d) {
  for (s32 i = 0; i < LG_MAX_EFFECTS; ++i) vd->slots[i] = nullptr;
  vd->device = d;
  vd->sim.lastTime = NowMs();
  vd->sim.lastForce = 0;
}
void VDevice_Shutdown(VDevice* vd) {
  for (s32 i = 0; i < LG_MAX_EFFECTS; ++i) vd->slots[i] = nullptr;
}
// Searches round from the slot after the last one given out, so the id of an effect just destroyed
// is not reused at once. Returns -1 when all slots are taken.
s32 VDevice_GetFreeEffect(VDevice* vd) {
  for (s32 n = 0; n < LG_MAX_EFFECTS; ++n) {
    const s32 slot = (vd->jumble + n) % LG_MAX_EFFECTS;
    if (!vd->slots[slot]) {
      vd->jumble = (slot + 1) % LG_MAX_EFFECTS;
      return slot;
    }
  }
  return -1;
}

// Runs once per good sample, after Publish has set the position. It measures the wheel's velocity,
// updates the playing effects and sends their mixed force.
void SimThread_Step(VDevice* vd) {
  SimState& sim = vd->sim;
  const u32 now = NowMs();
  const u32 dt = now - sim.lastTime;
  sim.lastTime = now;
  const s32 wheel = vd->device->position.wheel;
  const s32 delta = wheel - sim.lastWheel;
  sim.lastWheel = wheel;
  sim.wheel4096 = wheel * 4096;
  sim.ring = sim.ring == 0 ? 15 : sim.ring - 1;
  sim.deltas[sim.ring] = delta;
  sim.times[sim.ring] = s32(dt);
  s32 s = 0, t = 0, idx = sim.ring, last = sim.ring;
  // Adds up movement from the newest sample backwards until at least 16 ms are covered or the ring
  // is used up.
  for (s32 n = 0; n < 16; ++n) {
    s += sim.deltas[idx];
    t += sim.times[idx];
    last = idx;
    idx = (idx + 1) % 16;
    if (t >= 16) break;
  }
  // Takes off the oldest sample's share that lies beyond 16 ms. Two samples of 10 ms overshoot by
  // 4, so an oldest delta of 5 loses (4 * 5 + 5) / 10 = 2.
  if (t > 16 && sim.times[last] != 0)
    s = s - ((t - 16) * sim.deltas[last] + sim.times[last] / 2) / sim.times[last];
  sim.history[sim.historyIndex] = s;
  sim.historyIndex = (sim.historyIndex + 1) % 10;
  s32 v = 0;
  for (s32 i = 0; i < 10; ++i) v += sim.history[i] * sim.coefficient[i];
  sim.velocity = v;

  s32 gammaSum = 0, linearSum = 0;
  for (s32 i = 0; i < LG_MAX_EFFECTS; ++i) {
    Effect* e = vd->slots[i];
    if (!e || !(e->flags & kFlagPlaying)) continue;
    Effect_Update(e, dt, sim);
    if (!(e->flags & kFlagPlaying) || e->delayRemaining > 0) continue;
    const s32 out = Clamp(e->output, -127, 127);
    (e->flags & kFlagGamma ? gammaSum : linearSum) += out;
  }
  // The table has 129 entries, so the sum must lie within 128 of zero before it is used as an
  // index; the sign is put back afterwards.
  gammaSum = Clamp(gammaSum, -128, 128);
  s32 gamma = gammaSum < 0 ? -s32(g_iGammaLookup[-gammaSum]) : s32(g_iGammaLookup[gammaSum]);
  // A gain of 255 means full strength. It scales after the gamma curve, so the curve's shape does
  // not depend on it.
  if (vd->gain < 255) {
    gamma = RoundDiv(s64(gamma) * vd->gain, 255);
    linearSum = RoundDiv(s64(linearSum) * vd->gain, 255);
  }
  const s32 force = Clamp(gamma + linearSum, -128, 128);
  // An unchanged force sends no command; a change to 0 sends a stop instead of a zero force.
  if (force != sim.lastForce) {
    if (force) SIControlSteering(s32(vd->device->channel), SI_STEERING_FORCE, force);
    else SIControlSteering(s32(vd->device->channel), SI_STEERING_STOP, 0);
    sim.lastForce = force;
  }
}

// ---- device look-ups -----------------------------------------------------------------
void CloseDevice(Device& d) {
  d.state = 0;
  VDevice_Shutdown(&d.vdevice);
  d.handle = -1;
}

// The open device of a device handle, closing it when it was lost.
Device* FromHandle(s32 handle) {
  if (handle == -1 || (handle & ~0xFF) != kHandleBase) return nullptr;
  const s32 ch = handle & 0xFF;
  if (ch >= LG_MAX_DEVICES) return nullptr;
  Device& d = g_lgDevices[ch];
  if (!(d.state & kStateOpen)) return nullptr;
  if (d.state & kStateLost) {
    CloseDevice(d);
    return nullptr;
  }
  return &d;
}

// An effect id is the channel in the upper half and the slot in the low byte, so 0x00020005 is
// channel 2, slot 5. Going through the stored handle rejects closed wheels, and a free slot gives
// null.
Effect* FromEffect(u32 effect, Device** dev = nullptr) {
  const u32 ch = effect >> 16;
  const u32 slot = effect & 0xFF;
  if (ch >= u32(LG_MAX_DEVICES) || (effect & 0xFF00) || slot >= u32(LG_MAX_EFFECTS)) return nullptr;
  Device* d = FromHandle(g_lgDevices[ch].handle);
  if (!d) return nullptr;
  if (dev) *dev = d;
  return d->vdevice.slots[slot];
}

}  // namespace

// ---- public calls ------------------------------------------------------------------
s32 LGInit() {
  IntrGuard g;
  if (g_lgInitialized) {
    // A host reset forgets the callback; the wheels stay as they are.
    SISetSteeringSamplingCallback(SteeringSamplingCallback);
    return LG_SUCCESS;
  }
  for (s32 ch = 0; ch < LG_MAX_DEVICES; ++ch) {
    Device& d = g_lgDevices[ch];
    VDevice_Init(&d.vdevice);
    d.channel = u32(ch);
    d.state = 0;
    d.handle = -1;
    InitDevice(d);
    SIResetSteeringAsync(ch, SteeringResetCallback);
    SIReadSteering(ch, &d.status);
  }
  SISetSteeringSamplingCallback(SteeringSamplingCallback);
  g_lgInitialized = true;
  return LG_SUCCESS;
}

void LGReset() {
  IntrGuard g;
  // The callback is removed before the devices are wiped; LGInit must run again to refill the
  // filter weights and reinstall it.
  SISetSteeringSamplingCallback(nullptr);
  for (Device& d : g_lgDevices) {
    d = Device{};
    d.handle = -1;
  }
  g_lgInitialized = false;
}

s32 LGOpen(s32 channel, s32* handle) {
  if (channel < 0 || channel >= LG_MAX_DEVICES || !handle) return LG_ERR_BAD_ARG;
  IntrGuard g;
  Device& d = g_lgDevices[channel];
  // A lost wheel is closed first, so it can be opened anew instead of being reported as already
  // open.
  if ((d.state & kStateOpen) && (d.state & kStateLost)) CloseDevice(d);
  if (d.state & kStateOpen) {
    *handle = d.handle;
    return LG_ERR_ALREADY_OPEN;
  }
  if (SIResetSteeringAsync(channel, SteeringResetCallback) != 0) return LG_ERR_NO_ANSWER;
  InitDevice(d);
  if (SIReadSteering(channel, &d.status) == -1 || d.status.err == -1) {
    d.position.err = -1;
    return LG_ERR_NO_ANSWER;
  }
  // A read that failed otherwise opens the wheel without calibrating from
  // it: its axes are noise, and calibration only ever widens.
  if (d.status.err == 0) Publish(d);
  else zero_mem_aligned(&d.status, sizeof d.status);
  d.handle = kHandleBase | channel;
  *handle = d.handle;
  VDevice_Initialize(&d.vdevice, &d);
  // Starting from the current position keeps the first step from taking the wheel's offset for a
  // sudden movement.
  d.vdevice.sim.lastWheel = d.position.wheel;
  d.state = kStateOpen;
  return LG_SUCCESS;
}

s32 LGClose(s32 handle) {
  IntrGuard g;
  // Checked here rather than with FromHandle, which would close a lost wheel and return null; this
  // way closing one still succeeds.
  if (handle == -1 || (handle & ~0xFF) != kHandleBase || (handle & 0xFF) >= LG_MAX_DEVICES) return LG_ERR_BAD_ARG;
  Device& d = g_lgDevices[handle & 0xFF];
  if (!(d.state & kStateOpen)) return LG_ERR_BAD_ARG;
  CloseDevice(d);
  return LG_SUCCESS;
}

s32 LGSetDeviceProperty(s32 handle, s32 property, s32 value) {
  IntrGuard g;
  Device* d = FromHandle(handle);
  if (!d || property != LG_PROPERTY_GAIN || value < 0 || value > 255) return LG_ERR_BAD_ARG;
  d->vdevice.gain = value;
  return LG_SUCCESS;
}

// The caller supplies LG_MAX_DEVICES entries. For a wheel that is not open only err is written.
s32 LGRead(LGPosition* positions) {
  if (!positions) return LG_ERR_BAD_ARG;
  IntrGuard g;
  for (s32 ch = 0; ch < LG_MAX_DEVICES; ++ch) {
    Device& d = g_lgDevices[ch];
    if ((d.state & kStateOpen) && (d.state & kStateLost)) CloseDevice(d);
    if (d.state & kStateOpen) positions[ch] = d.position;
    else positions[ch].err = -1;
  }
  return LG_SUCCESS;
}

s32 LGDownloadForceEffect(s32 handle, u32* effect, const LGForceEffect* description) {
  if (!effect || !description) return LG_ERR_BAD_ARG;
  IntrGuard g;
  Device* d = FromHandle(handle);
  if (!d) return LG_ERR_BAD_ARG;
  // The type is checked before a slot is searched, so a refused description uses none up.
  if (description->type > LG_TYPE_DAMPER) {
    *effect = 0xFFFFFFFFu;
    return LG_ERR_BAD_ARG;
  }
  VDevice& vd = d->vdevice;
  const s32 slot = VDevice_GetFreeEffect(&vd);
  if (slot < 0) {
    *effect = 0xFFFFFFFFu;
    return LG_ERR_NO_SLOT;
  }
  Effect* e = &vd.effects[slot];
  Effect_Init(e);
  e->vdevice = &vd;
  Effect_UpdateEffect(e, *description);
  vd.slots[slot] = e;
  *effect = d->channel * 65536u + u32(slot);
  return LG_SUCCESS;
}

s32 LGUpdateForceEffect(u32 effect, const LGForceEffect* description) {
  if (!description) return LG_ERR_BAD_ARG;
  IntrGuard g;
  Effect* e = FromEffect(effect);
  if (!e || description->type > LG_TYPE_DAMPER) return LG_ERR_BAD_ARG;
  Effect_UpdateEffect(e, *description);
  return LG_SUCCESS;
}

s32 LGStartForceEffect(u32 effect) {
  IntrGuard g;
  Effect* e = FromEffect(effect);
  if (!e) return LG_ERR_BAD_ARG;
  Effect_StartEffect(e);
  return LG_SUCCESS;
}

s32 LGStopForceEffect(u32 effect) {
  IntrGuard g;
  Effect* e = FromEffect(effect);
  if (!e) return LG_ERR_BAD_ARG;
  Effect_StopEffect(e);
  return LG_SUCCESS;
}

s32 LGDestroyForceEffect(u32 effect) {
  IntrGuard g;
  Device* d = nullptr;
  Effect* e = FromEffect(effect, &d);
  if (!e) return LG_ERR_BAD_ARG;
  d->vdevice.slots[effect & 0xFF] = nullptr;
  return LG_SUCCESS;
}

void SteeringResetCallback(s32 channel, s32 result) {
  // Only marks the position; whether the wheel is lost is decided by the next sample.
  if (result != 0 && channel >= 0 && channel < LG_MAX_DEVICES) g_lgDevices[channel].position.err = -1;
}

void SteeringSamplingCallback() {
  for (Device& d : g_lgDevices) {
    if (!(d.state & kStateOpen) || (d.state & kStateLost)) continue;
    // Read into a local, so a failed read leaves the last good status in place.
    SISteeringStatus s{};
    const s32 r = SIReadSteering(s32(d.channel), &s);
    if (r == 0 && s.err == 0) {
      d.status = s;
      Publish(d);
      SimThread_Step(&d.vdevice);
    } else if (s.err == -1) {
      d.position.err = -1;
      d.state |= kStateLost;
    }
  }
}

s32 LGGetLastForce(s32 channel) {
  if (channel < 0 || channel >= LG_MAX_DEVICES) return 0;
  IntrGuard g;
  return g_lgDevices[channel].vdevice.sim.lastForce;
}

s32 LGGetEffectOutput(u32 effect) {
  IntrGuard g;
  Effect* e = FromEffect(effect);
  return e ? e->output : 0;
}

s32 LGGetEffectState(u32 effect, LGEffectState* out) {
  IntrGuard g;
  const Effect* e = FromEffect(effect);
  if (!e || !out) return LG_ERR_BAD_ARG;
  *out = LGEffectState{e->type, u8((e->flags & kFlagPlaying) ? 1 : 0), e->duration, e->magnitude, e->direction,
                       e->period};
  return LG_SUCCESS;
}

u8 LGGammaLookup(s32 i) {
  if (!g_gammaBuilt) VDevice_RecalcGammaTable();
  return g_iGammaLookup[Clamp(i, 0, 128)];
}
