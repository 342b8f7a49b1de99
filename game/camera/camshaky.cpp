// Shaky camera and the cameras' random stream.
#include "game/camera/camshaky.h"

#include "Source/Common/maths/maths.h"
#include "Source/Common/maths/mathrandfast.h"
#include "game/race/racemanager.h"
#include "game/camera/camneeds.h"

namespace {
// The stream lives here rather than in a heap that a flow change may reset
// under it.
MathRandFastLinear_t _CamRandState;
// Null means the stream is down; otherwise it points at _CamRandState. Draw does not test it, so
// its callers must.
void* _CamRandStream = nullptr;

constexpr f32 kEmpty = -1e8f;
constexpr f32 _CamShaky_fRetargetAxisWeighting = 0.4f;
constexpr f32 _CamShaky_fMinRetargetFrames = 50.0f;
constexpr f32 _CamShaky_fMaxRetargetFrames = 60.0f;

// A value between lo and hi from the cameras' stream.
// The stream is always the fast linear one kept here.
f32 Draw() { return MathDrawFastLinear(&_CamRandState); }

// With the stream down the result is lo, not a middle value.
f32 RandRange(f32 lo, f32 hi) {
  const f32 r = _CamRandStream ? Draw() : 0.0f;
  return lo + (hi - lo) * r;
}

f32 Axis(const Vec3_t& v, u32 i) { return i == 0 ? v.vx : (i == 1 ? v.vy : v.vz); }
f32& Axis(Vec3_t& v, u32 i) { return i == 0 ? v.vx : (i == 1 ? v.vy : v.vz); }

Vec3_t Lerp(const Vec3_t& a, const Vec3_t& b, f32 t) {
  return Vec3_t{a.vx + (b.vx - a.vx) * t, a.vy + (b.vy - a.vy) * t, a.vz + (b.vz - a.vz) * t};
}

// A new curve from the old one's end (p3) and direction (p2) toward o.
void NewCurve(CamShakyT* s, const Vec3_t& oldP2, const Vec3_t& oldP3, const Vec3_t& o, f32 amp, f32 length) {
  const CamShakyParams_t& p = s->p;
  s->elapsed = 0.0f;
  s->length = length;
  s->P[0] = oldP3;
  // P[1] is placed past the old end on the line from the old P[2], so the path keeps its direction
  // where the curves join. With x of 1 and 3 and a draw of 0.5, k1 is 1.5 and P[1].x = 1 + 1.5 * 2
  // = 4.
  const f32 k1 = 1.0f + RandRange(p.first[0], p.first[1]);
  s->P[1] = Vec3_t{oldP2.vx + k1 * (oldP3.vx - oldP2.vx), oldP2.vy + k1 * (oldP3.vy - oldP2.vy),
                   oldP2.vz + k1 * (oldP3.vz - oldP2.vz)};
  const f32 k2 = RandRange(p.second[0], p.second[1]);
  s->P[2] = Vec3_t{s->P[0].vx + k2 * (o.vx - s->P[0].vx), s->P[0].vy + k2 * (o.vy - s->P[0].vy),
                   s->P[0].vz + k2 * (o.vz - s->P[0].vz)};
  // A larger velocity weight leaves less scatter: w = 0.8 keeps a fifth of amp.
  const f32 spread = amp * (1.0f - p.w);
  s->P[2].vx += RandRange(-spread, spread);
  // A mounted camera takes one draw more here, so changing this test alters the values that later
  // draws get.
  if (!s->bMounted) s->P[2].vy += RandRange(-spread, spread);
  s->P[2].vz += RandRange(-spread, spread);
  s->P[3] = o;
}

void Weight(Vec3_t* o, const Vec3_t* velocity, f32 speed, f32 w) {
  if (speed == 0.0f || !velocity) return;
  // The factor blends 1 with the axis's share of the speed: w = 0.8 and a ratio of 0.5 give 1 +
  // 0.8 * (0.5 - 1) = 0.6. A negative ratio can flip the sign.
  for (u32 i = 0; i < 3; ++i) Axis(*o, i) *= 1.0f + w * (Axis(*velocity, i) * 60.0f / speed - 1.0f);
}
}  // namespace

// ---- [SECTION] Random stream ----------------------------------------------------------------
void CamRandInit(u32 seed) {
  // Going down first means a failed seeding leaves no stream instead of the old one.
  CamRandShutdown();
  void* seeded = MathNewRandomStream(MATH_RAND_FASTLINEAR, seed);
  if (!seeded) return;
  _CamRandState = MathRandFastLinear_t{};
  _CamRandState.Header.StreamType = MATH_RAND_FASTLINEAR;
  if (MathCopyRandomStream(&_CamRandState, seeded) == 0) _CamRandStream = &_CamRandState;
  MathDelRandomStream(seeded);
}
void CamRandShutdown() { _CamRandStream = nullptr; }
u8 CamRandIsUp() { return _CamRandStream ? 1 : 0; }
s32 CamRand32(s32 n) {
  if (!_CamRandStream || n <= 0) return 0;
  // A product that rounds up to n becomes 0, which keeps the result below n.
  const s32 r = s32(Draw() * f32(n));
  return r < n ? r : 0;
}

// ---- [SECTION] Shaky camera -------------------------------------------------------------------
void CamShakyInit(CamShakyT* s, s32 type) {
  // Unlisted types have no gain and no base amplitude, so amp is 0 and the curve stays at zero
  // until a retarget shifts it.
  CamShakyParams_t p{0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, {0.0f, 0.0f}, {0.0f, 0.0f}};
  u8 mounted = 0;
  switch (type) {
    case 0: case 1: case 7: case 9: case 24:
      // A negative L puts both bounds on the same side of zero. At speed 240 amp is 240 * 0.025 /
      // 60 = 0.1, so x and z are drawn from about 0.05 to 0.1 and y is 0.15, before weighting.
      p = {0.025f, 0.0f, -0.5f, 1.0f, 0.0f, 1.0f, 1.0f, {0.0f, 1.0f}, {0.0f, 1.0f}};
      break;
    case 2:
      p = {0.03f, 0.0f, -0.5f, 1.0f, 0.0f, 3.0f, 7.0f, {0.4f, 0.8f}, {0.4f, 0.8f}};
      mounted = 1;
      break;
    case 8: case 16: case 19:
      p = {0.1f, 0.0f, -0.5f, 1.0f, 0.0f, 3.0f, 7.0f, {0.4f, 0.8f}, {0.4f, 0.8f}};
      mounted = 1;
      break;
    case 3: case 17:
      p = {0.01f, 0.0f, -0.5f, 1.0f, 0.0f, 1.0f, 1.0f, {0.1f, 1.0f}, {0.0f, 1.0f}};
      break;
    case 6:
      p = {2.0f, 0.0f, 1.0f, 1.0f, 0.8f, 40.0f, 60.0f, {0.4f, 0.8f}, {0.7f, 0.8f}};
      break;
    case 14:
      p = {2.0f, 0.0f, 2.5f, 2.5f, 0.8f, 40.0f, 60.0f, {0.4f, 0.8f}, {0.7f, 0.8f}};
      break;
    case 13:
      p = {3.0f, 0.0f, 2.5f, 2.5f, 0.9f, 40.0f, 60.0f, {0.1f, 0.2f}, {0.1f, 0.2f}};
      break;
    default: break;
  }
  *s = CamShakyT{};
  // Elapsed and length are both 0 here, so the first CamShakyCam call draws a curve at once, even
  // while paused.
  s->p = p;
  s->bMounted = mounted;
  const Vec3_t empty{kEmpty, kEmpty, kEmpty};
  for (Vec3_t& r : s->recent) r = empty;
  s->mean = empty;
  s->deviation = empty;
  s->next = 0;
}

void CamShakySegmentBounds(const CamShakyT* s, f32 speed, f32* lo, f32* hi) {
  f32 a = s->p.segMin, b = s->p.segMax;
  if (s->bMounted) {
    // Higher speed shortens the segments. The floor of 0.1 avoids a division by zero and caps the
    // stretch at ten times: at rest, 3 to 7 ticks become 30 to 70.
    f32 k = speed * 0.0035803793f;
    k = k > 0.1f ? k : 0.1f;
    a *= 1.0f / k;
    b *= 1.0f / k;
  }
  *lo = a;
  *hi = b;
}

void CamShakyQuick3DBezPos(const Vec3_t P[4], f32 t, Vec3_t* out) {
  const f32 u = 1.0f - t;
  const f32 b0 = u * u * u, b1 = 3.0f * u * u * t, b2 = 3.0f * u * t * t, b3 = t * t * t;
  *out = Vec3_t{b0 * P[0].vx + b1 * P[1].vx + b2 * P[2].vx + b3 * P[3].vx,
                b0 * P[0].vy + b1 * P[1].vy + b2 * P[2].vy + b3 * P[3].vy,
                b0 * P[0].vz + b1 * P[1].vz + b2 * P[2].vz + b3 * P[3].vz};
}

const CamShakyT* CamShakyCam(CamShakyT* s, Vec3_t* pos, const Vec3_t* velocity, f32 speed) {
  const CamShakyParams_t& p = s->p;
  // While paused the curve holds its place, but its offset is still added below.
  if (!RaceManagerIsPaused() && !CamScreenTransitionRunning()) s->elapsed += f32(RaceManagerGetProcessedTicks(0));
  if (s->elapsed >= s->length) {
    const f32 amp = (speed * p.a + p.b) / 60.0f;
    const f32 lo = -amp * p.L, hi = amp * p.H;
    Vec3_t o{};
    for (u32 i = 0; i < 3; ++i) {
      // The draw is 0 to 99, so hi itself is not reached.
      s32 r = CamRand32(100);
      r = r < 0 ? 0 : (r > 100 ? 100 : r);
      Axis(o, i) = lo + (hi - lo) * (f32(r) / 100.0f);
    }
    // This replaces the drawn y with a fixed height of the range; it is 0 where L equals H.
    if (!s->bMounted) o.vy = amp * (p.H - p.L);
    Weight(&o, velocity, speed, p.w);
    f32 bLo, bHi;
    CamShakySegmentBounds(s, speed, &bLo, &bHi);
    f32 length = RandRange(bLo, bHi);
    // A zero length would start a new curve on each call.
    if (length == 0.0f) length = 1.0f;
    const Vec3_t oldP2 = s->P[2], oldP3 = s->P[3];
    NewCurve(s, oldP2, oldP3, o, amp, length);
  }
  const f32 t = s->length > 0.0f ? s->elapsed / s->length : 1.0f;
  Vec3_t b;
  CamShakyQuick3DBezPos(s->P, t > 1.0f ? 1.0f : t, &b);
  // The curve gives a whole offset, not a step, so the caller must pass the unshaken position;
  // feeding the result back would pile up the shake.
  pos->vx += b.vx;
  pos->vy += b.vy;
  pos->vz += b.vz;
  if (!s->bMounted) return s;
  // Filling all four samples at the start makes the first deviation 0 instead of averaging in the
  // empty marks.
  if (s->recent[0].vx == kEmpty)
    for (Vec3_t& r : s->recent) r = *pos;
  s->recent[s->next] = *pos;
  s->next = (s->next + 1) & 3;
  Vec3_t mean{0.0f, 0.0f, 0.0f};
  for (const Vec3_t& r : s->recent) {
    mean.vx += r.vx;
    mean.vy += r.vy;
    mean.vz += r.vz;
  }
  s->mean = Vec3_t{mean.vx * 0.25f, mean.vy * 0.25f, mean.vz * 0.25f};
  // The mean includes the new sample: z values 0, 0, 0, 2 give a mean of 0.5 and a deviation of
  // 1.5, clamped to 1.3 and scaled to 1.
  s->deviation = Vec3_t{pos->vx - s->mean.vx, pos->vy - s->mean.vy, pos->vz - s->mean.vz};
  f32 z = s->deviation.vz;
  z = z < -1.3f ? -1.3f : (z > 1.3f ? 1.3f : z);
  s->deviation.vz = z / 1.3f;
  return s;
}

void CamShakyCamRetarget(CamShakyT* s, const Vec3_t* oldBase, const Vec3_t* newBase, const Vec3_t* velocity,
                         f32 speed) {
  // Moving the curve by old minus new base keeps the picture from jumping. Bases of 10 and 4 shift
  // an offset of 1 to 7, and 4 + 7 is again 10 + 1.
  const Vec3_t shift{oldBase->vx - newBase->vx, oldBase->vy - newBase->vy, oldBase->vz - newBase->vz};
  for (Vec3_t& c : s->P) {
    c.vx += shift.vx;
    c.vy += shift.vy;
    c.vz += shift.vz;
  }
  f32 t = s->length > 0.0f ? s->elapsed / s->length : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  // de Casteljau split at t: the part before t ends at B(t) leaving along
  // its third control point.
  const Vec3_t a = Lerp(s->P[0], s->P[1], t), b = Lerp(s->P[1], s->P[2], t), c = Lerp(s->P[2], s->P[3], t);
  // ab and split stand in for the old P[2] and P[3], so the new curve leaves in the direction the
  // camera was already moving.
  const Vec3_t ab = Lerp(a, b, t), bc = Lerp(b, c, t);
  const Vec3_t split = Lerp(ab, bc, t);
  const f32 amp = (speed * s->p.a + s->p.b) / 60.0f;
  Vec3_t o{amp * s->p.H, amp * s->p.H, amp * s->p.H};
  Weight(&o, velocity, speed, _CamShaky_fRetargetAxisWeighting);
  // The length ignores the type's own segment bounds, so the shift fades over 50 to 60 ticks even
  // for types with very short segments.
  const f32 length = RandRange(_CamShaky_fMinRetargetFrames, _CamShaky_fMaxRetargetFrames);
  NewCurve(s, ab, split, o, amp, length);
}
