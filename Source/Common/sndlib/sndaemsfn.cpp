// The 40 event-module kinds and the bank-sample player. States are host
// order; their count, offset and pointer fields were checked at load and no
// graph step may write them, and every index a function keeps for itself is
// checked again before use.
#include <climits>
#include <cmath>
#include <cstring>

#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"

using namespace AemsDef;

namespace {

// Goes through memcpy, as the other accessors here do, because a state is a raw byte block: no
// alignment is assumed and the same bytes may hold an integer or a float.
s32 Rd(const u8* p) {
  s32 v;
  std::memcpy(&v, p, 4);
  return v;
}
void Wr(u8* p, s32 v) { std::memcpy(p, &v, 4); }
f32 Rf(const u8* p) {
  f32 v;
  std::memcpy(&v, p, 4);
  return v;
}
void Wf(u8* p, f32 v) { std::memcpy(p, &v, 4); }
u16 R16(const u8* p) {
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}
void W16(u8* p, u16 v) { std::memcpy(p, &v, 2); }

// Halves away from zero; outside the 32-bit range (or not a number) clamps.
s32 Round(f32 x) {
  // Only a NaN differs from itself. It has to leave here, since it would pass both range tests
  // below and converting it to an integer is undefined.
  if (!(x == x)) return 0;
  // Works in f64 so that adding 0.5 cannot itself round a 32-bit float up to the next whole
  // number. 2.5 gives 3 and -2.5 gives -3.
  const f64 r = x < 0 ? -std::floor(-f64(x) + 0.5) : std::floor(f64(x) + 0.5);
  if (r >= 2147483647.0) return INT_MAX;
  if (r <= -2147483648.0) return INT_MIN;
  return s32(r);
}
s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
// Sat pins a result to the 32-bit range while Wrap keeps its low 32 bits: for INT_MAX + 1, Sat
// gives INT_MAX and Wrap gives INT_MIN.
s32 Sat(s64 v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : s32(v); }
s32 Wrap(s64 v) { return s32(u32(u64(v))); }

// One-shot: the pending word is cleared as it is read, so one update sees it and the next returns
// 0.
s32 SNDAEMSI_UpdateClassDestructor(u8* s) {
  const s32 v = Rd(s + 16);
  Wr(s + 16, 0);
  return v;
}
// With a count of 0 the state ends at byte 20, so the first data word may be read only when the
// count is nonzero.
s32 SNDAEMSI_UpdateClassData(u8* s) { return s[16] ? Rd(s + 20) : 0; }
s32 SNDAEMSI_UpdateGlobalVariable(u8* s) { return Rd(s + 24); }
s32 SNDAEMSI_updatecreate(u8* s) {
  const s32 v = Rd(s);
  Wr(s, 0);
  return v;
}

// Limited parameter lists (kinds 5 and 38): pairs follow the 4 count bytes.
u32 PairsBytes(const u8* counts) { return counts[0] ? 8u * counts[1] : 0; }
// Pair i is {low, high} and applies to values[i]. When the first count byte is 0 no pairs are
// stored at all, so the values pass unchanged.
void ClampTo(const u8* counts, const u8* pairs, s32* values) {
  if (!counts[0]) return;
  for (u32 i = 0; i < counts[1]; ++i) values[i] = Clamp(values[i], Rd(pairs + 8 * i), Rd(pairs + 8 * i + 4));
}

// Layout: handle (8 bytes), count bytes at 8, optional limit pairs at 12, then the trigger word
// and the parameters. With limits on and 2 parameters the pairs take 16 bytes, so the trigger is
// at 28 and the parameters start at 32.
s32 UpdateCallFunction(u8* s) {
  const u8* counts = s + 8;
  const u32 n = counts[1];
  u8* trig = s + 12 + PairsBytes(counts);
  if (!Rd(trig)) return 0;
  // The count is one byte, so 256 words always suffice. Clamping works on this copy and leaves the
  // inputs in the state as they were written.
  s32 params[256];
  std::memcpy(params, trig + 4, 4 * n);
  ClampTo(counts, s + 12, params);
  auto* h = reinterpret_cast<Vorm::FunctionHandle*>(s);
  Vorm::Function::CallFast(*h, params);
  return 0;
}

s32 SNDAEMSI_updatecounter(u8* s) {
  const s32 lo = Rd(s), hi = Rd(s + 4), set = Rd(s + 20);
  // A set value inside the limits overrides the output but is not stored, so counting later
  // resumes from the old count.
  if (set >= lo && set <= hi) return set;
  s32 v = Rd(s + 8);
  if (Rd(s + 16) > 0) {
    // The step is a signed byte and the sum is 64-bit, so it cannot overflow before the test.
    // Passing a limit lands on the opposite limit and drops the excess: limits 0 to 10, count 9
    // and step 3 give 0, not 1.
    const s64 n = s64(v) + s8(s[12]);
    v = n > hi ? lo : n < lo ? hi : s32(n);
    Wr(s + 8, v);
  }
  return v;
}

// On a trigger the output becomes base + random % range, so base 10 and range 5 give 10 to 14.
// Without a trigger the last output is repeated.
s32 SNDAEMSI_updaterandom(u8* s) {
  if (Rd(s + 12)) {
    const u32 range = u32(Rd(s + 4));
    if (range) Wr(s + 8, s32(u32(Rd(s)) + iSNDrandom() % range));  // range 0 keeps the output
  }
  return Rd(s + 8);
}

// A shuffle done in place, one swap per trigger: slots before pos have been played in this round,
// those from pos on are still to come. Each element comes up once per round, and pos and the
// element order persist in the state.
s32 SNDAEMSI_updaterandomshuffle(u8* s) {
  const u16 trigat = R16(s);
  const bool bytes = s[2] == 1;
  const u16 n = R16(s + 10);
  u16 pos = R16(s + 8);
  if (pos >= n) pos = 0;
  if (Rd(s + trigat)) {
    // s[3] is set when a round has just ended. The last slot then holds the element played last,
    // so it is left out of the first draw to avoid an immediate repeat. With 4 elements that draw
    // covers slots 0 to 2; the next, from pos 1, covers slots 1 to 3.
    const s32 span = s32(n) - pos - (s[3] ? 1 : 0);
    if (span > 0) {  // a one-element round would divide by zero: the output stays
      const u32 j = pos + iSNDrandom() % u32(span);
      u8* el = s + 16;
      auto get = [&](u32 i) -> s32 { return bytes ? s32(el[i]) : s32(R16(el + 2 * i)); };
      auto put = [&](u32 i, s32 v) {
        if (bytes)
          el[i] = u8(v);
        else
          W16(el + 2 * i, u16(v));
      };
      const s32 out = get(j);
      // The pick moves to pos and the element that was there takes its place, so the list stays a
      // permutation of itself.
      put(j, get(pos));
      put(pos, out);
      ++pos;
      Wr(s + 12, Wrap(s64(out) + Rd(s + 4)));
      if (pos >= n) {
        pos = 0;
        s[3] = 1;
      } else {
        s[3] = 0;
      }
    }
  }
  W16(s + 8, pos);
  return Rd(s + 12);
}

// Picks an index by running sum against a draw of 0 to 99, so weights act as percentages. With
// weights 50, 30, 20 a draw of 79 passes 50 and stops at 80, giving index 1. If the weights add up
// to less than 100, a draw at or above the sum keeps the previous output.
s32 SNDAEMSI_updaterandomweighted(u8* s) {
  const s32 n = Rd(s + 8);
  if (Rd(s + 16) && n > 0) {
    Ptr32<u8> table;
    std::memcpy(&table.raw, s, 4);
    const s8* weights = reinterpret_cast<const s8*>(table.get() + 16);
    const s32 r = s32(iSNDrandom() % 100u);
    s32 sum = 0;
    for (s32 i = 0; i < n; ++i) {
      sum += weights[i];
      if (sum > r) {
        Wr(s + 12, Wrap(s64(Rd(s + 4)) + i));
        break;
      }
    }
  }
  return Rd(s + 12);
}

// A trigger with hysteresis: entering the first range fires once and sets the latch s[16], and
// only a value in the second range clears it. With ranges 10..20 and 0..5, inputs 12, 8, 15, 3, 15
// give 1, 0, 0, 0, 1.
s32 SNDAEMSI_updaterangetrig(u8* s) {
  const s32 in = Rd(s + 20);
  u8 out = 0;
  if (in >= Rd(s) && in <= Rd(s + 4)) {
    if (!s[16]) {
      s[16] = 1;
      out = 1;
    }
  } else if (in >= Rd(s + 8) && in <= Rd(s + 12)) {
    s[16] = 0;
  }
  s[17] = out;
  return out;
}

// A negative time means idle. A trigger restarts the time at 0, even in the middle of a wait, and
// the test comes before the advance, so a delay of 0 fires in the same update. With a timer period
// of 10 and a delay of 25 the output fires on the fourth update, counting the triggering one.
s32 SNDAEMSI_updatedelaytrig(u8* s) {
  f32 t = Rf(s);
  if (Rd(s + 8)) t = 0.0f;
  u8 out = 0;
  if (t >= 0.0f) {
    if (t >= f32(Rd(s + 12))) {
      out = 1;
      t = -1.0f;
    } else {
      t += Snd::gVariableTimerPeriod;
    }
  }
  Wf(s, t);
  s[4] = out;
  return out;
}

// The first nonzero input wins and selects the constant with the same index. When no input is set,
// the previous output holds.
s32 SNDAEMSI_updatestategen(u8* s) {
  const u8* in = s + R16(s);
  for (u32 i = 0; i < s[2]; ++i)
    if (Rd(in + 4 * i)) {
      Wr(s + 4, Rd(s + 8 + 4 * i));
      break;
    }
  return Rd(s + 4);
}

s32 SNDAEMSI_updatemerge(u8* s) {
  for (u32 i = 0; i < s[0]; ++i)
    if (Rd(s + 4 + 4 * i)) return 1;
  return 0;
}

// Gate values: 1 runs the segments, starting over when the previous gate was 0; 2 freezes value
// and time; 3 jumps ahead to the release segment; anything else silences the output. Segments are
// {duration, target} pairs from byte 24.
s32 SNDAEMSI_updateenvelope(u8* s) {
  const s32 gate = Rd(s + R16(s));
  const u8 prev = s[2];
  u32 seg = s[3];
  f32 left = Rf(s + 4), inc = Rf(s + 8), value = Rf(s + 12);
  const u32 count = s[16];
  const u32 release = R16(s + 18) & 0xFF;
  const f32 period = Snd::gVariableTimerPeriod;
  // Prepares segment i as a straight line from the current value, so value must be right before
  // the call. From 0 to 50 in 100 with a timer period of 10 the increment is 5 per update. A
  // duration of 0 gets no increment and reaches its target on the next countdown.
  auto program = [&](u32 i) {
    if (i >= count) return;
    const f32 dur = Rf(s + 24 + 8 * i), target = Rf(s + 28 + 8 * i);
    left = dur;
    inc = dur > 0.0f ? (target - value) / dur * period : 0.0f;
  };
  if (gate == 1 && prev == 0) {
    value = Rf(s + 20);
    seg = 0;
    program(0);
  } else if (gate == 3 && prev != 3 && seg < release) {
    seg = release;
    program(seg);
  }
  if (gate == 1 || gate == 3) {
    if (seg < count) {
      left -= period;
      if (left > 0.0f) {
        value += inc;
      } else {
        // Takes the exact target instead of the summed increments, so rounding drift does not
        // enter the next segment. After the last segment the value drops to 0, so that target is
        // never output.
        value = Rf(s + 28 + 8 * seg);
        ++seg;
        if (seg < count)
          program(seg);
        else
          value = 0.0f;
      }
    }
  } else if (gate != 2) {
    value = 0.0f;
  }
  // The gate is remembered even when nothing moved, because the start and release tests above work
  // on its change.
  s[2] = u8(gate);
  s[3] = u8(seg > 255 ? 255 : seg);
  Wf(s + 4, left);
  Wf(s + 8, inc);
  Wf(s + 12, value);
  return Round(value);
}

// The lookup runs only when the input differs from the cached one; otherwise the stored output is
// returned.
s32 SNDAEMSI_updatetable(u8* s) {
  const s32 in = Rd(s + 12);
  if (in == Rd(s + 4)) return Rd(s + 8);
  Wr(s + 4, in);
  Ptr32<u8> ptr;
  std::memcpy(&ptr.raw, s, 4);
  const u8* t = ptr.get();
  const u8 type = t[0];
  const u16 count = R16(t + 2);
  s32 out = 0;
  if (count) {
    const s32 lo = Rd(t + 4), hi = Rd(t + 8);
    const f32 scale = Rf(t + 12);
    // The subtraction is 64-bit because high minus low may exceed the 32-bit range.
    const s64 v = in < lo ? lo : in > hi ? hi : in;
    const s64 index = v - lo;
    auto entry = [&](s64 i) -> s32 {
      if (i < 0) i = 0;
      if (i >= count) i = count - 1;  // past the entries: the last one
      const u8* e = t + 16;
      return type == 1 ? s32(s8(e[i])) : type == 2 ? s32(s16(R16(e + 2 * i))) : Rd(e + 4 * i);
    };
    if (scale == 1.0f) {
      out = entry(index);
    } else {
      const f32 x = f32(index) * scale;
      // Round(x - 0.5) serves as floor: x = 2.25 gives entry 2 with a fraction of 0.25. At x = 0
      // it gives -1, since halves round away from zero. The lambda's lower clamp then makes both
      // neighbours entry 0, and the result is still right.
      const s32 i = Round(x - 0.5f);
      const f32 a = f32(entry(i)), b = f32(entry(s64(i) + 1));
      out = Round(a + (b - a) * (x - f32(i)));
    }
  }
  Wr(s + 8, out);
  return out;
}

// A ring of len words from byte 12. The distance from the read to the write position is the delay
// in updates, and both advance by one per update, so the distance holds until the delay input
// changes.
s32 SNDAEMSI_updatedelayline(u8* s) {
  const u32 len = R16(s + 2);
  if (!len) return 0;  // no buffer: nothing to delay
  const u8* in = s + R16(s);
  // The stored positions are reduced again on each update, so a bad value cannot index outside the
  // ring.
  u32 w = R16(s + 4) % len, r = R16(s + 6) % len;
  const s32 delay = Rd(in + 4);
  if (delay != Rd(s + 8)) {
    Wr(s + 8, delay);
    const f32 ticks = f32(delay < 0 ? 0 : delay) / Snd::gVariableTimerPeriod + 0.5f;
    // Rounds to the nearest update: a delay of 34 with a period of 10 gives 3.9, cut to 3. The
    // longest delay is len - 1, and the test is made in float so that a huge value is never
    // converted to u32.
    u32 d = ticks >= f32(len - 1) ? len - 1 : u32(ticks);
    w = (r + d) % len;
  }
  u8* buf = s + 12;
  // Written before the read, so a distance of 0 passes the input through in the same update.
  Wr(buf + 4 * w, Rd(in));
  const s32 out = Rd(buf + 4 * r);
  W16(s + 4, u16((w + 1) % len));
  W16(s + 6, u16((r + 1) % len));
  return out;
}

s32 SNDAEMSI_updatemux(u8* s) {
  const s32 sel = Rd(s + 4);
  // Selectors count from 1; 0 and values above the input count select nothing and give 0.
  return sel >= 1 && sel <= s32(s[0]) ? Rd(s + 8 + 4 * (sel - 1)) : 0;
}

s32 SNDAEMSI_updatedemux(u8* s) {
  const s32 n = s[0];
  const s32 last = R16(s + 2);
  // The output driven last is cleared first, so after a selector change the old output does not
  // keep its value. With a selector out of range nothing is driven.
  if (last >= 1 && last <= n) Wr(s + 12 + 4 * (last - 1), 0);
  const s32 sel = Rd(s + 4);
  if (sel >= 1 && sel <= n) {
    Wr(s + 12 + 4 * (sel - 1), Rd(s + 8));
    W16(s + 2, u16(sel));
  }
  // Only the first output is returned; the others are left in the state from byte 12 on.
  return n ? Rd(s + 12) : 0;
}

s32 SNDAEMSI_updatemin(u8* s) {
  if (!s[0]) return 0;
  s32 v = Rd(s + 4);
  for (u32 i = 1; i < s[0]; ++i) v = Rd(s + 4 + 4 * i) < v ? Rd(s + 4 + 4 * i) : v;
  return v;
}
s32 SNDAEMSI_updatemax(u8* s) {
  if (!s[0]) return 0;
  s32 v = Rd(s + 4);
  for (u32 i = 1; i < s[0]; ++i) v = Rd(s + 4 + 4 * i) > v ? Rd(s + 4 + 4 * i) : v;
  return v;
}
s32 SNDAEMSI_updatescale(u8* s) {
  // Starting at 0 makes an empty input list give 0 instead of the bare scale factor.
  f32 p = s[0] ? 1.0f : 0.0f;
  for (u32 i = 0; i < s[0]; ++i) p *= f32(Rd(s + 8 + 4 * i));
  return Round(p * Rf(s + 4));
}
s32 SNDAEMSI_updateadd(u8* s) {
  // Summed unsigned so that overflow wraps instead of being undefined.
  u32 v = 0;
  for (u32 i = 0; i < s[0]; ++i) v += u32(Rd(s + 4 + 4 * i));
  return s32(v);
}
s32 SNDAEMSI_updatesubtract(u8* s) { return Wrap(s64(Rd(s)) - Rd(s + 4)); }
s32 SNDAEMSI_updatemultiply(u8* s) { return Wrap(s64(Rd(s)) * Rd(s + 4)); }
s32 SNDAEMSI_updatedivide(u8* s) {
  const s32 a = Rd(s), b = Rd(s + 4);
  if (b == 0 || (a == INT_MIN && b == -1)) return 0;  // the second would trap
  return a / b;
}
s32 SNDAEMSI_updatemodulo(u8* s) {
  const s32 a = Rd(s), b = Rd(s + 4);
  // A remainder by -1 is 0 for any dividend, and answering it here avoids INT_MIN % -1, which is
  // undefined and traps on some processors.
  return b == 0 || b == -1 ? 0 : a % b;
}

s32 SNDAEMSI_updateplayer(u8* s);

s32 SNDAEMSI_updateoscillator(u8* s) {
  const s32 period = Rd(s + 8);
  if (period < 1) return 0;
  f32 phase = Rf(s + 4);
  // The phase is stored unwrapped after each step, so it is brought back into 0..1 here. NaN,
  // negative and huge phases restart at 0.
  if (!(phase >= 0.0f && phase < 1.0f)) phase = phase == phase && phase >= 0.0f && phase < 1e9f ? phase - std::floor(phase) : 0.0f;
  const f32 amp = f32(Rd(s + 12));
  f32 v;
  switch (s[0]) {
    // The sine argument counts 1024 steps per cycle, and its result is scaled down by 65536 before
    // the amplitude applies.
    case 0: v = f32(iSNDsin(Round(phase * 1024.0f))) * (1.0f / 65536.0f) * amp; break;
    case 1: v = phase < 0.5f ? 0.0f : amp; break;
    case 2: v = phase * amp; break;
    default: v = (phase < 0.5f ? 2.0f * phase : 2.0f * (1.0f - phase)) * amp; break;
  }
  // Advances after the value was computed, so the stored phase is heard first. With a timer period
  // of 10 and an oscillator period of 100 a cycle takes ten updates.
  Wf(s + 4, phase + Snd::gVariableTimerPeriod / f32(period));
  return Round(v);
}

s32 SNDAEMSI_updateramp(u8* s) {
  f32 cur = Rf(s), step = Rf(s + 4);
  const s32 target = Rd(s + 24), time = Rd(s + 16);
  // A new target or a new time plans the ramp again from the current value, with the full time for
  // whatever distance is left.
  if (target != Rd(s + 8) || time != Rd(s + 12)) {
    Wr(s + 8, target);
    Wr(s + 12, time);
    if (time < 1) {
      cur = f32(target);
      step = 0.0f;
    } else {
      // The step is scaled by 1/4096 because the word at 20 multiplies it on each update, with
      // 4096 as normal speed. From 0 to 100 in 50 with a timer period of 10, that speed moves 20
      // per update. A speed of 0 holds the value.
      step = (f32(target) - cur) * Snd::gVariableTimerPeriod / f32(time) * (1.0f / 4096.0f);
    }
  }
  const f32 t = f32(target);
  if (cur != t) {
    cur += step * f32(Rd(s + 20));
    // Overshoot lands exactly on the target, which makes the comparison above end the ramp. A step
    // of 0 away from the target goes straight to it.
    if ((step >= 0.0f && cur > t) || (step <= 0.0f && cur < t)) cur = t;
  }
  Wf(s, cur);
  Wf(s + 4, step);
  return Round(cur);
}

s32 SNDAEMSI_updateaddmax(u8* s) {
  s64 v = 0;
  for (u32 i = 0; i < s[0]; ++i) v += Rd(s + 8 + 4 * i);
  // The ceiling bounds only the upper side, so Sat is still needed for sums below the 32-bit
  // range.
  return Sat(v > Rd(s + 4) ? Rd(s + 4) : v);
}
s32 SNDAEMSI_updatesubtractmin(u8* s) {
  const s64 v = s64(Rd(s + 4)) - Rd(s + 8);
  return Sat(v < Rd(s) ? Rd(s) : v);
}
s32 SNDAEMSI_updatemultiplymax(u8* s) {
  const s64 v = s64(Rd(s + 4)) * Rd(s + 8);
  return Sat(v > Rd(s) ? Rd(s) : v);
}
s32 SNDAEMSI_updatemin2(u8* s) { return Rd(s) < Rd(s + 4) ? Rd(s) : Rd(s + 4); }
s32 SNDAEMSI_updatemax2(u8* s) { return Rd(s) > Rd(s + 4) ? Rd(s) : Rd(s + 4); }
s32 SNDAEMSI_updatescale2(u8* s) { return Round(f32(Rd(s + 4)) * f32(Rd(s + 8)) * Rf(s)); }
s32 SNDAEMSI_updateadd2(u8* s) { return Wrap(s64(Rd(s)) + Rd(s + 4)); }

// The flag at 25 is consumed by the read, so setting it several times between two updates still
// gives a single pulse.
s32 UpdateFunction(u8* s) {
  const s32 v = s[25];
  s[25] = 0;
  return v;
}

// Layout: class handle, instance pointer at 8, count bytes at 12, optional limit pairs at 16, then
// the create word, the release word and the member values. The state holds at most one instance
// and returns its reference count, or 0 without one.
s32 UpdateControlClass(u8* s) {
  auto* handle = reinterpret_cast<Vorm::ClassHandle*>(s);
  Ptr32<Vorm::Class> inst;
  std::memcpy(&inst.raw, s + 8, 4);
  const u8* counts = s + 12;
  u8* trig = s + 16 + PairsBytes(counts);
  s32* members = reinterpret_cast<s32*>(trig + 8);
  auto store = [&](Vorm::Class* c) {
    inst = c;
    std::memcpy(s + 8, &inst.raw, 4);
  };
  // Release is tested first, so it wins when both words are set. The pointer is cleared with it,
  // so the same instance is not released twice.
  if (Rd(trig + 4)) {
    if (inst) inst->ReleaseFast();
    store(nullptr);
    return 0;
  }
  // The controlled class's graph may read more words than this state has:
  // it reads them from a zero-padded copy, never past the instance.
  s32 block[256] = {};
  auto fill = [&] {
    // Unlike the call-function kind, this clamps the members in the state itself, and the block
    // gets the limited values.
    ClampTo(counts, s + 16, members);
    std::memcpy(block, members, 4u * counts[1]);
  };
  if (Rd(trig)) {
    if (!inst) {
      fill();
      Vorm::Class* c = nullptr;
      // A failed creation is stored as null, so the next update with the create word set tries
      // again.
      if (Vorm::Class::CreateInstanceFast(*handle, block, &c) < 0) c = nullptr;
      store(c);
    }
  } else if (inst) {
    fill();
    inst->SetMemberDataFast(block);
  }
  return inst ? inst->refCount : 0;
}

s32 UpdateSetGlobalVariable(u8* s) {
  const s32 in = Rd(s + 20);
  // Writes only when the raw input changes, so a value set elsewhere stands for as long as this
  // input keeps still.
  if (in != Rd(s + 16)) {
    Wr(s + 16, in);
    const u32 v = u32(Clamp(in, Rd(s + 8), Rd(s + 12)));
    Vorm::GlobalVariable::SetFast(*reinterpret_cast<Vorm::GlobalVariableHandle*>(s), &v);
  }
  return 0;
}

// ---- the bank-sample player ----------------------------------------------------------------

s32 ClampKind(s32 kind, s32 v) {
  // The limits make each value fit its destination: 65535 for 16-bit fields, and 32767 where the
  // value is later shifted down by 8, giving at most 127 in a signed byte. Kind 3 is not limited;
  // its cast to u16 keeps the low 16 bits.
  switch (kind) {
    case 0: case 6: case 7: return Clamp(v, 0, 65535);
    case 1: return Clamp(v, Snd::gFastestTimeMultFixedPoint, 8192);
    case 2: case 5: case 8: return Clamp(v, 0, 32767);
    default: return v;
  }
}

// Puts a control into the options of a sound about to start. LiveApply does the same for one that
// is already playing, so a kind added to one needs its counterpart in the other.
void OptApply(SNDPLAYOPTS* o, s32 kind, s32 v) {
  v = ClampKind(kind, v);
  switch (kind) {
    case 0: o->pitchmult = u16(v); break;
    case 1: o->timemult = u16(v); break;
    case 2: o->vol = s8(v >> 8); break;
    case 3: o->azimuth = u16(v); break;
    case 5: o->fxlevel0 = s8(v >> 8); break;
    case 6: o->lowpasscutoff = u16(v); break;
    case 7: o->highpasscutoff = u16(v); break;
    case 8: o->drylevel = s8(v >> 8); break;
    default: break;
  }
}

// Calls f(member, voice) for each voice in use of each member that iSNDpatchkey steps through from
// the handle. A stale handle calls nothing.
template <class F>
void ForVoices(s32 handle, F f) {
  const s32 v = SNDVOICEI_get(handle);
  if (v < 0) return;
  s32 it = -1;
  while (iSNDpatchkey(v, &it)) {
    const CHANPUB& m = Chan(it);
    for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
      if (m.voices[k] >= 0) f(it, m.voices[k]);
  }
}

void LiveApply(s32 handle, s32 kind, s32 v) {
  v = ClampKind(kind, v);
  switch (kind) {
    case 0: SNDpitchmult(handle, u16(v)); break;
    case 1: SNDCTRL_timemult(handle, v); break;
    // Sets the level directly instead of through a byte-sized volume, so all 15 bits count: 32767
    // becomes 1.0. The rate is zeroed with it, and the volume must be recalculated before it is
    // handed to the hardware layer.
    case 2:
      ForVoices(handle, [v](s32, s32 voice) {
        CHANPUB& c = Chan(voice);
        c.faderate = 0.0f;
        c.fadelevel = f32(v) / 32767.0f;
        iSNDcalcvol(voice);
        Snd::Hal::SetVol(voice);
      });
      break;
    case 3: {
      const s32 m = SNDVOICEI_get(handle);
      // Position is changed only for single-channel sounds; others ignore this control.
      if (m >= 0 && Chan(m).channels == 1) SND3dpos(handle, u16(v), 0);
      break;
    }
    case 5: SNDfxlevel(handle, 0, v >> 8); break;
    case 6: SNDCTRL_lowpass(handle, v); break;
    case 7: SNDCTRL_highpass(handle, v); break;
    case 8: SNDCTRL_drylevel(handle, v >> 8); break;
    default: break;
  }
}

// A null table gives a count of 0 and a null pointer, so callers must test the count before using
// the entries.
const SAMPLEENTRY* Entries(const PLAYERSTATE* p, u32* count) {
  const u8* t = p->samples.get();
  *count = t ? u32(Rd(t)) : 0;
  return t ? reinterpret_cast<const SAMPLEENTRY*>(t + 4) : nullptr;
}

s32 SNDAEMSI_playerplaybank(PLAYERSTATE* p, const SAMPLEENTRY* e) {
  SNDPLAYOPTS o;
  SNDplaysetdef(&o);
  // Cleared after the defaults, so a player without a kind 5 control starts with effect level 0.
  o.fxlevel0 = 0;
  for (u32 i = 0; i < p->controls; ++i) {
    OptApply(&o, p->control[i].kind, p->control[i].input);
    // Marks the input as applied, so the first update does not send the same value again.
    p->control[i].applied = p->control[i].input;
  }
  s32 bank;
  // The module bank keeps the handle of its sample bank at byte 64; a negative one means there is
  // nothing to play from.
  std::memcpy(&bank, p->bank.get() + 64, 4);
  if (bank < 0) return SND_ERR_DEAD;
  return SNDBANK_play(bank, e->offset, &o);
}
s32 SNDAEMSI_playerstopbank(PLAYERSTATE* p) { return SNDstop(p->handle); }
// Pausing sets volume and pitch to 0 and does not stop the sound, so the handle is kept for the
// unpause.
s32 SNDAEMSI_playerpausebank(PLAYERSTATE* p) {
  SNDvol(p->handle, 0);
  return SNDpitchmult(p->handle, 0);
}
// Restores pitch and volume from the current inputs, which may have changed during the pause, or
// from 4096 and 32767 when the player has no such control. Other kinds follow in the update that
// runs in the same call.
s32 SNDAEMSI_playerunpausebank(PLAYERSTATE* p) {
  s32 pitch = 4096, vol = 32767;
  for (u32 i = 0; i < p->controls; ++i) {
    PLAYERCONTROL& c = p->control[i];
    if (c.kind == 0 || c.kind == 2) {
      c.applied = c.input;
      (c.kind == 0 ? pitch : vol) = c.input;
    }
  }
  LiveApply(p->handle, 0, pitch);
  LiveApply(p->handle, 2, vol);
  return 0;
}
s32 SNDAEMSI_playerupdatebank(PLAYERSTATE* p) {
  const s32 m = SNDVOICEI_get(p->handle);
  // A handle that no longer resolves means the sound is over: the player is reset and returns 0,
  // while a live sound returns 1.
  if (m < 0) {
    SNDAEMSI_playerreset(p);
    return 0;
  }
  for (u32 i = 0; i < p->controls; ++i) {
    PLAYERCONTROL& c = p->control[i];
    if (c.input != c.applied) {
      LiveApply(p->handle, c.kind, c.input);
      c.applied = c.input;
    }
  }
  if (p->outputs) {
    const CHANPUB& c = Chan(m);
    const s32 frame = SNDPLATFORM_getcurframe(m);
    s32* out = PlayerOutputs(p);
    if (c.samplerate && frame >= 0) {
      // Frames to milliseconds, rounded to nearest; the product is 64-bit since frames * 1000 can
      // pass 32 bits. At 48000 Hz, 24000 frames give 500.
      auto ms = [&](s64 frames) { return s32((frames * 1000 + c.samplerate / 2) / c.samplerate); };
      // The second output is the time played and the first the time left, which is 0 once the
      // position reaches the frame count. A negative position leaves both as they were.
      out[1] = ms(frame);
      out[0] = c.framecount > u32(frame) ? ms(s64(c.framecount) - frame) : 0;
    }
  }
  return 1;
}

// Requested states are 0 stop, 1 play and 2 pause. Start, stop, pause and unpause happen only when
// the request changes, so a sound that ended by itself does not start again while the input stays
// at 1.
s32 SNDAEMSI_updateplayer(u8* st) {
  auto* p = reinterpret_cast<PLAYERSTATE*>(st);
  const s32 s = Clamp(p->stateinput, 0, 2);
  const bool typeok = p->type >= 0 && p->type < 4;
  // The type indexes the function tables, so a value outside them is turned into "no sound" before
  // any use.
  if (!typeok) p->type = -1;
  auto active = [&] { return p->type >= 0 && SNDAEMSplayerplayfn[p->type]; };
  if (s != p->state) {
    if (s == 0) {
      // Stopping needs the handle, which the reset below erases, so the order matters.
      if (active()) SNDAEMSplayerstopfn[p->type](p);
      SNDAEMSI_playerreset(p);
    } else if (s == 2) {
      if (active()) SNDAEMSplayerpausefn[p->type](p);
    } else if (!active()) {
      // Going 1, 2, 1 after the sound has already ended does not start a new one, since that is a
      // resume. Going 0, 2, 1 does start one, because nothing was played before the pause.
      if (!(p->state == 2 && p->previous == 1)) {
        u32 n = 0;
        const SAMPLEENTRY* e = Entries(p, &n);
        if (n > 0) {  // an empty sample table plays nothing
          const SAMPLEENTRY& entry = e[Clamp(p->select, 0, s32(n) - 1)];
          const s32 type = entry.type < 4 ? entry.type : -1;
          // An unknown type or one without a play function is treated like a failed start: the
          // player is reset.
          const s32 h = type >= 0 && SNDAEMSplayerplayfn[type] ? SNDAEMSplayerplayfn[type](p, &entry) : SND_ERR_DEAD;
          if (h < 0) {
            SNDAEMSI_playerreset(p);
          } else {
            p->handle = h;
            p->type = s8(type);
          }
        }
      }
    } else {
      SNDAEMSplayerunpausefn[p->type](p);
    }
    // Recorded even when the start failed, so it is not tried again at each update; the input must
    // leave 1 first.
    p->previous = p->state;
    p->state = s8(s);
  }
  if (s == 1) return active() ? SNDAEMSplayerupdatefn[p->type](p) : 0;
  return s;
}

}  // namespace

// Indexed by sample type. A null play function marks the type as unavailable, and it is the only
// entry tested, so the five tables must be filled together for a type.
SNDAEMSPLAYFN SNDAEMSplayerplayfn[4] = {SNDAEMSI_playerplaybank, nullptr, nullptr, nullptr};
SNDAEMSPLAYERFN SNDAEMSplayerstopfn[4] = {SNDAEMSI_playerstopbank, nullptr, nullptr, nullptr};
SNDAEMSPLAYERFN SNDAEMSplayerpausefn[4] = {SNDAEMSI_playerpausebank, nullptr, nullptr, nullptr};
SNDAEMSPLAYERFN SNDAEMSplayerunpausefn[4] = {SNDAEMSI_playerunpausebank, nullptr, nullptr, nullptr};
SNDAEMSPLAYERFN SNDAEMSplayerupdatefn[4] = {SNDAEMSI_playerupdatebank, nullptr, nullptr, nullptr};

// Leaves state and previous alone, so the change detection in the player update still works after
// a sound ends.
void SNDAEMSI_playerreset(PLAYERSTATE* p) {
  p->type = -1;
  p->handle = -1;
  if (p->outputs) {
    s32* out = PlayerOutputs(p);
    out[0] = out[1] = 0;
  }
}

// The position is the kind number, so the order must match the cases in SNDAEMSI_statesize.
const SNDAEMSFN sndaemsfuncs[kNumKinds] = {
    SNDAEMSI_UpdateClassDestructor,
    SNDAEMSI_UpdateClassData,
    SNDAEMSI_UpdateGlobalVariable,
    SNDAEMSI_updatecreate,
    SNDAEMSI_updatedestroy,
    UpdateCallFunction,
    SNDAEMSI_updatecounter,
    SNDAEMSI_updaterandom,
    SNDAEMSI_updaterandomshuffle,
    SNDAEMSI_updaterandomweighted,
    SNDAEMSI_updaterangetrig,
    SNDAEMSI_updatedelaytrig,
    SNDAEMSI_updatestategen,
    SNDAEMSI_updatemerge,
    SNDAEMSI_updateenvelope,
    SNDAEMSI_updatetable,
    SNDAEMSI_updatedelayline,
    SNDAEMSI_updatemux,
    SNDAEMSI_updatedemux,
    SNDAEMSI_updatemin,
    SNDAEMSI_updatemax,
    SNDAEMSI_updatescale,
    SNDAEMSI_updateadd,
    SNDAEMSI_updatesubtract,
    SNDAEMSI_updatemultiply,
    SNDAEMSI_updatedivide,
    SNDAEMSI_updatemodulo,
    SNDAEMSI_updateplayer,
    SNDAEMSI_updateoscillator,
    SNDAEMSI_updateramp,
    SNDAEMSI_updateaddmax,
    SNDAEMSI_updatesubtractmin,
    SNDAEMSI_updatemultiplymax,
    SNDAEMSI_updatemin2,
    SNDAEMSI_updatemax2,
    SNDAEMSI_updatescale2,
    SNDAEMSI_updateadd2,
    UpdateFunction,
    UpdateControlClass,
    UpdateSetGlobalVariable,
};

// Checks avail before reading a count field, so a truncated state gives 0. The size returned may
// still exceed avail, and the caller has to compare them.
u32 SNDAEMSI_statesize(s32 kind, const u8* s, u32 avail) {
  auto need = [&](u32 n) -> bool { return avail >= n; };
  switch (kind) {
    case 0: return kDestructorState;
    case 1: return need(kDataState) ? kDataState + 4u * s[16] : 0;
    case 2: return kGlobalState;
    case 3: return 4;
    case 4: return 16;
    // 12 bytes of handle and counts plus the trigger word make the 16; pairs and parameters come
    // on top. Kind 38 follows the same pattern with two trigger words.
    case 5: return need(12) ? 16 + PairsBytes(s + 8) + 4u * s[9] : 0;
    case 6: return 24;
    case 7: return 16;
    case 8: return need(16) ? 16 + u32(R16(s + 10)) * (s[2] == 1 ? 1 : 2) : 0;
    case 9: return 20;
    case 10: return 24;
    case 11: return 16;
    case 12: return need(4) ? 8 + 4u * s[2] : 0;
    case 13: case 19: case 20: case 22: return need(4) ? 4 + 4u * s[0] : 0;
    case 14: return need(24) ? 24 + 8u * s[16] : 0;
    case 15: return 16;
    case 16: return need(4) ? 12 + 4u * R16(s + 2) : 0;
    case 17: case 21: case 30: return need(4) ? 8 + 4u * s[0] : 0;
    case 18: return need(4) ? 12 + 4u * s[0] : 0;
    case 23: case 24: case 25: case 26: case 33: case 34: case 36: return 8;
    // Bytes 14 and 15 are the controls and outputs fields of PLAYERSTATE. Two controls with
    // outputs need 28 + 24 + 8 = 60 bytes.
    case 27: return need(kPlayerFixed) ? PlayerSize(s[14], s[15] != 0) : 0;
    case 28: return 16;
    case 29: return 28;
    case 31: case 32: case 35: return 12;
    case 37: return need(kFunctionState) ? kFunctionState + 4u * s[24] : 0;
    case 38: return need(16) ? 24 + PairsBytes(s + 12) + 4u * s[13] : 0;
    case 39: return 24;
    default: return 0;
  }
}
