// Hanging damaged parts: a badly hit panel first hangs from the car and
// swings with the car's speed and random kicks, scrapes the track, and after
// enough swinging at speed comes off as a flying part.
//
// Every hanging part is animated every tick whether or not its car is on
// screen, and the swinging draws from a stream of its own: what a camera
// shows never changes the race's random numbers nor when a part comes off.
#include "game/world/caranim.h"

#include <cmath>
#include <cstring>

#include "Source/Common/maths/maths.h"
#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/render/carobj.h"
#include "game/world/bodydamage_local.h"
#include "game/world/car.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

// Rows are found by searching for the car model and group, so their order matters just where two
// rows are equally good: the earlier one wins. A model without rows never gets a hanging part.
// Unused zone entries are -1. A ramp pair written high to low, such as {350000, 6000}, makes Ramp
// return 1 at every speed.
const CarOffsetInfo_t _CarOffset[CAR_OFFSET_ROWS] = {
    // row 0
    {{-1.14f, 1.19f, 7.87f}, {0.0f, 0.0f, 0.0f}, {0.0f, -1.18f, 0.0f}, {0.0f, 6.75f, 0.0f}, {-1.07f, 7.99f, 1.17f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 200000.0f}, {4000.0f, 14000.0f}, {14000.0f, 2000000.0f}, {6000.0f, 350000.0f}, 6.0f, 3.0f, 0.5f, 0.0004f, 3, 0, {8, -1, -1, -1}, 0, -1, 0},
    // row 1
    {{-2.65f, 2.34f, 4.64f}, {0.0f, 0.0f, 0.0f}, {0.0f, -8.61f, 0.0f}, {0.0f, 4.75f, 0.0f}, {2.94f, 3.65f, 1.13f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {6000.0f, 350000.0f}, 6.0f, 1.0f, 0.5f, 0.0004f, 4, 0, {0, -1, -1, -1}, 0, -1, 0},
    // row 2
    {{2.34f, 2.97f, 3.4f}, {0.0f, 0.0f, 0.0f}, {-4.0f, 0.0f, 0.0f}, {3.11f, 0.0f, 0.0f}, {0.0f, 8.22f, 1.66f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {350000.0f, 6000.0f}, 6.0f, 0.8f, 0.5f, 0.0004f, 5, 0, {9, -1, -1, -1}, 0, 9, 0},
    // row 3
    {{2.28f, 1.49f, -7.09f}, {-2.55f, 0.1f, -7.89f}, {0.0f, -8.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, -7.52f, 1.66f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 150.0f},
     {14000.0f, 200000.0f}, {4000.0f, 100000.0f}, {14000.0f, 200000.0f}, {14000.0f, 280000.0f}, 6.0f, 0.5f, 1.0f, 0.001f, 6, 0, {5, 2, 4, -1}, 1, 4, 1},
    // row 4
    {{0.0f, 3.37f, -5.43f}, {0.0f, 0.0f, 0.0f}, {-11.63f, 0.0f, 0.0f}, {4.24f, 0.0f, 0.0f}, {0.0f, -7.52f, 1.66f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {6000.0f, 350000.0f}, 6.0f, 0.8f, 0.5f, 0.0f, 7, 0, {3, -1, -1, -1}, 0, 3, 0},
    // row 5
    {{2.58f, 2.93f, 3.57f}, {0.0f, 0.0f, 0.0f}, {-7.03f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 8.57f, 1.92f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {350000.0f, 6000.0f}, 6.0f, 0.8f, 0.5f, 0.0004f, 3, 1, {9, -1, -1, -1}, 0, 9, 0},
    // row 6
    {{0.0f, 3.17f, -5.42f}, {0.0f, 0.0f, 0.0f}, {-2.43f, 0.0f, 0.0f}, {9.0f, 0.0f, 0.0f}, {-2.74f, -6.07f, 1.77f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {6000.0f, 350000.0f}, 6.0f, 2.0f, 1.0f, 0.0004f, 4, 1, {3, -1, -1, -1}, 0, 3, 0},
    // row 7
    {{-2.5f, 1.18f, -7.12f}, {0.63f, 0.05f, -8.18f}, {0.0f, -10.0f, 0.0f}, {0.0f, 6.0f, 0.0f}, {0.51f, -7.55f, 1.69f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 150.0f},
     {14000.0f, 200000.0f}, {4000.0f, 100000.0f}, {14000.0f, 2000000.0f}, {14000.0f, 280000.0f}, 6.0f, 0.8f, 1.0f, 0.001f, 5, 1, {2, 4, -1, -1}, 1, 4, 1},
    // row 8
    {{2.76f, 1.3f, -6.1f}, {0.0f, 0.0f, 0.0f}, {-12.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, -7.52f, 1.88f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {6000.0f, 350000.0f}, 6.0f, 0.8f, 0.5f, 0.0f, 6, 1, {5, -1, -1, -1}, 0, -1, 0},
    // row 9
    {{-2.59f, 2.55f, 5.74f}, {0.0f, 0.0f, 0.0f}, {0.0f, -19.0f, 0.0f}, {0.0f, 1.2f, 0.0f}, {2.6f, 6.46f, 1.26f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {6000.0f, 350000.0f}, 6.0f, 2.0f, 1.0f, 0.0004f, 3, 2, {0, -1, -1, -1}, 0, -1, 0},
    // row 10
    {{2.56f, 3.0f, 3.55f}, {0.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 0.0f}, {2.22f, 0.0f, 0.0f}, {0.0f, 8.15f, 1.79f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {350000.0f, 6000.0f}, 6.0f, 0.8f, 0.5f, 0.0004f, 4, 2, {9, -1, -1, -1}, 0, 9, 0},
    // row 11
    {{-2.59f, 1.53f, -6.71f}, {2.22f, 0.05f, -7.21f}, {0.0f, -19.83f, 0.0f}, {0.0f, 2.0f, 0.0f}, {-0.15f, -6.46f, 1.26f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 150.0f},
     {14000.0f, 200000.0f}, {4000.0f, 100000.0f}, {14000.0f, 2000000.0f}, {14000.0f, 280000.0f}, 6.0f, 1.0f, 1.0f, 0.001f, 5, 2, {5, 2, 4, -1}, 1, 4, 1},
    // row 12
    {{0.0f, 3.23f, -5.42f}, {0.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}, {8.28f, 0.0f, 0.0f}, {0.0f, 7.45f, 2.1f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {6000.0f, 350000.0f}, 6.0f, 0.5f, 0.5f, 0.0f, 6, 2, {3, -1, -1, -1}, 0, 3, 0},
    // row 13
    {{1.25f, 0.41f, 8.48f}, {0.0f, 0.0f, 0.0f}, {0.0f, -1.18f, 0.0f}, {0.0f, 6.75f, 0.0f}, {-1.07f, 7.99f, 1.17f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 200000.0f}, {4000.0f, 14000.0f}, {14000.0f, 2000000.0f}, {6000.0f, 350000.0f}, 6.0f, 3.0f, 0.5f, 0.0004f, 3, 4, {8, -1, -1, -1}, 0, -1, 0},
    // row 14
    {{-2.5f, 2.07f, 6.52f}, {0.0f, 0.0f, 0.0f}, {0.0f, -8.61f, 0.0f}, {0.0f, 4.75f, 0.0f}, {2.94f, 3.65f, 1.13f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {6000.0f, 350000.0f}, 6.0f, 1.0f, 0.5f, 0.0004f, 4, 4, {0, -1, -1, -1}, 0, -1, 0},
    // row 15
    {{2.85f, 3.01f, 4.14f}, {0.0f, 0.0f, 0.0f}, {-4.0f, 0.0f, 0.0f}, {3.11f, 0.0f, 0.0f}, {0.0f, 8.22f, 1.66f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {350000.0f, 6000.0f}, 6.0f, 0.8f, 0.5f, 0.0004f, 5, 4, {9, -1, -1, -1}, 0, 9, 0},
    // row 16
    {{2.08f, 0.95f, -6.9f}, {0.06f, 0.47f, -6.97f}, {0.0f, -8.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, -7.52f, 1.66f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 100.0f}, {0.0f, 0.0f, 150.0f},
     {14000.0f, 200000.0f}, {4000.0f, 100000.0f}, {14000.0f, 200000.0f}, {14000.0f, 280000.0f}, 6.0f, 0.5f, 1.0f, 0.001f, 6, 4, {5, 4, -1, -1}, 1, 4, 1},
    // row 17
    {{2.56f, 1.68f, -6.25f}, {0.0f, 0.0f, 0.0f}, {-11.63f, 0.0f, 0.0f}, {4.24f, 0.0f, 0.0f}, {0.0f, -7.52f, 1.66f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f},
     {14000.0f, 280000.0f}, {4000.0f, 280000.0f}, {14000.0f, 280000.0f}, {6000.0f, 350000.0f}, 6.0f, 0.8f, 0.5f, 0.0f, 7, 4, {2, -1, -1, -1}, 0, 2, 0},
};

// The live parts: one pool for each of four human slots and one pool shared by all other cars.
// Entries are packed from 0 up to their count, so clearing a car can move the shared parts behind
// it, and a pointer to such a part must not be kept across that.
CarAnimDef_t _CarAnim_Def;
// Swing clock shared by all parts. It counts 0 to 50 and then starts over; each part's own phase
// keeps them out of step.
s32 _CarAnim_iGlobalTime = 0;

namespace {
CarAnimDef_t _CarAnim_BackupDef;
u8 _CarAnim_bInit = 0;
u8 _CarAnim_bBackupValid = 0;
constexpr s32 _CarAnim_iTimeMax = 50;
constexpr f32 kTwoPi = 6.2831855f;
// 2^24 / 360, as a full turn is 2^24 angle units: 90 degrees become 4194304.
constexpr f32 kUnitsPerDegree = 46603.38f;
constexpr u32 kDefaultSeed = 0x48494450;  // "HIDP"
// A stream record of the engine's kind, held here so that it outlives heaps.
MathRandFastLinear_t g_stream = {{MATH_RAND_FASTLINEAR}, kDefaultSeed};

// Each call moves the stream on, so adding, dropping or reordering draws changes every later swing
// and detachment.
f32 Draw() { return MathGetRandom(&g_stream); }
f32 RangeRand(f32 lo, f32 hi) { return std::fmaf(Draw(), hi - lo, lo); }
// A product that rounds up to n gives 0, so the result stays in 0..n-1.
s32 Rand(s32 n) {
  const s32 r = s32(Draw() * f32(n));
  return r < n ? r : 0;
}

// Maps m to 0..1 between the two bounds and holds it at the ends: {4000, 14000} with m = 9000
// gives 0.5. A reversed pair means full effect whatever m is. The bounds must differ, since equal
// ones would divide zero by zero.
f32 Ramp(const f32 r[2], f32 m) {
  if (r[0] > r[1]) return 1.0f;
  const f32 c = m < r[0] ? r[0] : m > r[1] ? r[1] : m;
  return (c - r[0]) / (r[1] - r[0]);
}
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Rz . Ry . Rx, turning columns as the matrix stack does.
void TurnColumns(f32* m, int p, int q, AngleT angle) {
  f32 s, c;
  MathSinCos(angle, &s, &c);
  for (int row = 0; row < 3; ++row) {
    // Both old values are read before either column is written, because each new column needs
    // both.
    const f32 a = m[4 * row + p], b = m[4 * row + q];
    m[4 * row + p] = c * a + s * b;
    m[4 * row + q] = c * b - s * a;
  }
}
// Turns the matrix in place, so the caller decides what it starts from: the unit matrix or a base
// rotation. The arguments come in z, y, x order, while the angle arrays are stored x, y, z.
void RotZYX(Mat_t* m, f32 zDeg, f32 yDeg, f32 xDeg) {
  TurnColumns(m->m, 0, 1, AngleT(s32(zDeg * kUnitsPerDegree)));
  TurnColumns(m->m, 2, 0, AngleT(s32(yDeg * kUnitsPerDegree)));
  TurnColumns(m->m, 1, 2, AngleT(s32(xDeg * kUnitsPerDegree)));
}
Vec4_t Mul3(const Mat_t& m, const f32* v) {
  const f32* r = m.m;
  return {r[0] * v[0] + r[1] * v[1] + r[2] * v[2], r[4] * v[0] + r[5] * v[1] + r[6] * v[2],
          r[8] * v[0] + r[9] * v[1] + r[10] * v[2], 0.0f};
}

// Decides which pool a car's parts live in, and it must give the same answer when a part is added,
// searched and cleared. The index limit matters because the index selects one of the four human
// pools. Remote drivers fail CarIsHuman and use the shared pool.
bool HumanSlot(const Car_t* car) { return CarIsHuman(car) && car->iCarIndex >= 0 && car->iCarIndex < 4; }
// -1 matches no table row, so a car without a setup gets no hanging part.
s32 Model(const Car_t* car) { return car && car->pSetup ? s32(car->pSetup->uCarModel) : -1; }
bool CarFlag(const Car_t* car) {
  return car && car->iCarIndex >= 0 && car->iCarIndex < CAR_MAX && _CarAnim_Def.carFlags[car->iCarIndex];
}
// The table's ramps and the spark threshold are in these squared units, which saves the square
// root. A threshold of 16000 means a momentum of about 126.5.
f32 MomentumSq(const Car_t* car) {
  const Vec4_t& p = car->pPhysObj->vMomentum;
  return p.vx * p.vx + p.vy * p.vy + p.vz * p.vz;
}

// The car's parts: its human pool, or the parts of the shared pool that are its.
template <typename F>
void ForEachPart(Car_t* car, F f) {
  // The callback returns true to stop the walk. In the shared pool the owner is tested first, so
  // the callback never sees another car's part.
  if (!car) return;
  if (HumanSlot(car)) {
    const s32 h = car->iCarIndex;
    for (s32 i = 0; i < _CarAnim_Def.numHuman[h]; ++i)
      if (f(&_CarAnim_Def.human[h][i])) return;
    return;
  }
  for (s32 i = 0; i < _CarAnim_Def.numAI; ++i)
    if (_CarAnim_Def.ai[i].pCar == car && f(&_CarAnim_Def.ai[i])) return;
}

bool _CarAnimHasHIDP(Car_t* car, s32 group) {
  bool has = false;
  ForEachPart(car, [&](CarAnimHIDPInfo_t* p) { return has = p->pInfo && p->pInfo->group == group; });
  return has;
}

// Must pass before a pool's count is raised, as the activation code indexes with that count
// unchecked. The shared pool is one limit for all its cars together, so a few wrecked cars can use
// it up for the rest.
bool _CarAnimCarCanHaveHIDP(const Car_t* car) {
  if (HumanSlot(car)) return _CarAnim_Def.numHuman[car->iCarIndex] < CARANIM_HUMAN_PARTS;
  return _CarAnim_Def.numAI < CARANIM_AI_PARTS;
}

// Picks the nearest row of the car's model whose radius covers the point, comparing squared
// distances. Groups already hanging on the car are passed over, so a second hit in the same place
// can loosen a neighbouring panel instead.
const CarOffsetInfo_t* _CarAnimGetGroup(const Car_t* car, const Vec3_t* point) {
  const CarOffsetInfo_t* best = nullptr;
  f32 bestD = 0.0f;
  const s32 model = Model(car);
  for (const CarOffsetInfo_t& r : _CarOffset) {
    if (r.carModel != model || r.group < 3 || r.group > 7 || _CarAnimHasHIDP(const_cast<Car_t*>(car), r.group)) continue;
    const f32 dx = point->vx - r.centre[0], dy = point->vy - r.centre[1], dz = point->vz - r.centre[2];
    const f32 d = dx * dx + dy * dy + dz * dz;
    if (d < r.radius * r.radius && (!best || d < bestD)) {
      best = &r;
      bestD = d;
    }
  }
  return best;
}

void _CarAnimChaoticMotionSim(CarAnimHIDPInfo_t* p, f32 m, f32* angle) {
  const CarOffsetInfo_t& r = *p->pInfo;
  // Drawn anew every tick. The faster the car, the wider the range, up to a full turn of phase,
  // which changes an even sway into a shudder.
  const f32 jitter = RangeRand(0.0f, kTwoPi * Ramp(r.jitterRamp, m));
  const f32 s = Clamp(MathSinf(f32(_CarAnim_iGlobalTime) * r.frequency + jitter + p->phase) * r.amplitude *
                          Ramp(r.amplitudeRamp, m),
                      -1.0f, 1.0f);
  for (int a = 0; a < 3; ++a) {
    // An axis with equal limits and no offsets keeps the middle angle the caller set.
    const bool sways = r.minAngles[a] != r.maxAngles[a] || r.baseOffset[a] != 0.0f || r.speedOffset[a] != 0.0f;
    // While a kick is strong on this axis the sway lets go of it. The angle then starts from the
    // middle of its limits and the kick is added to that.
    if (!sways || !(p->kickAmplitude[a] < 0.2f)) continue;
    p->offsets[a] = r.baseOffset[a] + r.speedOffset[a] * Ramp(r.offsetRamp, m);
    // The swing covers the limits: from the minimum at s = -1 to the maximum
    // at s = 1, plus the offset (not on top of the start angle).
    angle[a] = (r.maxAngles[a] - r.minAngles[a]) * (s + 1.0f) * 0.5f + r.minAngles[a] + p->offsets[a];
  }
}

// Adds short, fading blows to the angles the sway has set. A kick builds up over five ticks while
// its strength falls by 0.8 a tick, then rebounds once at a quarter of its first strength. A kick
// of 120 lasts about 150 ticks and its rebound of 30 about 38.
void _CarAnimRandomForceSim(CarAnimHIDPInfo_t* p, f32 m, f32* angle) {
  const CarOffsetInfo_t& r = *p->pInfo;
  const f32 k = Ramp(r.kickRamp, m);
  for (int a = 0; a < 3; ++a) {
    if (r.kickMin[a] == r.kickMax[a]) continue;
    if (p->kickAmplitude[a] < 0.1f) {
      if (p->lastKick[a] > 0.0f) {
        // Clearing lastKick below is what limits a kick to one rebound: the next time the strength
        // runs out, the other branch ends it.
        p->kickPhase[a] = 0.0f;
        p->kickAmplitude[a] = p->lastKick[a] * 0.25f;
        p->lastKick[a] = 0.0f;
      } else {
        p->kickAmplitude[a] = 0.0f;
      }
    }
    // An idle axis has a chance of one in 100 per tick. The random number is drawn just when the
    // axis is idle, so how much of the stream is used depends on the state of the parts.
    if (p->kickAmplitude[a] == 0.0f && Rand(100) == 0) {
      // At low speed k is 0 and the kick has no strength, but its draws are still taken from the
      // stream.
      p->kickAmplitude[a] = p->lastKick[a] = k * RangeRand(r.kickMin[a], r.kickMax[a]);
      p->kickPhase[a] = 0.0f;
    }
    // The phase is still 0 on the first tick of a kick, so the blow shows from the next tick on.
    angle[a] += p->kickAmplitude[a] * p->kickPhase[a];
    p->kickAmplitude[a] = p->kickAmplitude[a] - 0.8f < 0.0f ? 0.0f : p->kickAmplitude[a] - 0.8f;
    p->kickPhase[a] = p->kickPhase[a] + 0.2f > 1.0f ? 1.0f : p->kickPhase[a] + 0.2f;
  }
}

void Rebuild(Mat_t* out, const f32* angle) {
  MatMakeUnitMatrix(out);
  RotZYX(out, angle[2], angle[1], angle[0]);
}

// Finds the world position of the part's tip and, if it lies under the track surface, turns the
// part about z to lift it and rebuilds the matrix. Without a track or a track location for the car
// the swing is left as it is.
void _CarAnimUpdateHIDPGroundCollision(CarAnimHIDPInfo_t* p, f32 m, f32* angle, Mat_t* rot) {
  Car_t* car = p->pCar;
  const CarOffsetInfo_t& r = *p->pInfo;
  if (!PTrack_pHdr || !car->pTrackLoc) return;
  Mat_t base;
  MatMakeUnitMatrix(&base);
  // Takes the part's y-up model axes to the car's z-up axes: a point (1, 2, 3) becomes (-1, 3, 2).
  RotZYX(&base, 180.0f, 0.0f, 90.0f);
  Mat_t full = base;
  RotZYX(&full, angle[2], angle[1], angle[0]);
  const Vec4_t local = Mul3(full, r.tip);
  const PhysObj_t* b = car->pPhysObj;
  const f32 lv[3] = {local.vx, local.vy, local.vz};
  Vec4_t world = Mul3(b->mOrientation, lv);
  world.vx += b->vPosition.vx;
  world.vy += b->vPosition.vy;
  world.vz += b->vPosition.vz;
  // A copy, so the search for the tip's polygon starts near the car but leaves the car's own
  // ground location untouched.
  PTrackLoc_t loc = car->pTrackLoc->ground;
  PtkPointLoc(&world, &loc);
  // There is no track surface under the tip to scrape on.
  if (loc.kind == PTK_POLY_OFFTRACK || loc.kind == PTK_POLY_NONE) return;
  Vec4_t plane;
  PtkGetPlaneEqn(&loc, &plane);
  // A negative distance to the plane means the tip is below the ground.
  if (!(plane.vx * world.vx + plane.vy * world.vy + plane.vz * world.vz + plane.vw < 0.0f)) return;
  Vec3_t proj = {world.vx, world.vy, world.vz};
  PtkProjectPointToPlane(&proj, &plane);
  Vec4_t a = {world.vx - b->vPosition.vx - r.pivot[0], world.vy - b->vPosition.vy - r.pivot[1],
              world.vz - b->vPosition.vz - r.pivot[2], 0.0f};
  Vec4_t c = {proj.vx - b->vPosition.vx - r.pivot[0], proj.vy - b->vPosition.vy - r.pivot[1],
              proj.vz - b->vPosition.vz - r.pivot[2], 0.0f};
  const f32 la = std::sqrt(a.vx * a.vx + a.vy * a.vy + a.vz * a.vz);
  const f32 lc = std::sqrt(c.vx * c.vx + c.vy * c.vy + c.vz * c.vz);
  f32 theta = 0.0f;
  // A zero length has no direction, so the angle stays 0. The limits on d keep rounding from
  // taking acos outside its domain.
  if (la > 0.0f && lc > 0.0f) {
    const f32 d = (a.vx * c.vx + a.vy * c.vy + a.vz * c.vz) / (la * lc);
    theta = d >= 1.0f ? 0.0f : std::acos(d < -1.0f ? -1.0f : d);
  }
  // 286.4789 is five times the degrees in a radian, so the part turns five times the measured
  // angle: 0.01 rad gives about 2.9 degrees. The side the tip is on sets the sign.
  angle[2] += (r.tip[0] < 0.0f ? -theta : theta) * 286.4789f;
  Rebuild(rot, angle);
  // Sparks only at speed; below it the tip is pushed up silently.
  if (m > 16000.0f) {
    bd::Particles e;
    const Vec4_t at = Mul3(base, r.tip);
    e.point = at;
    bd::PostParticles(car, 1, 18, e);
    p->groundContact = 1;
  }
}

// Runs one tick of one part. Sway comes first because it sets angles outright, kicks add to them,
// and the limits then hold both. The ground push follows the limits and may go beyond them, since
// staying out of the track matters more. Last, wear from swinging adds up until the part comes
// off.
void _CarAnimUpdatePhysics(CarAnimHIDPInfo_t* p) {
  Car_t* car = p->pCar;
  const CarOffsetInfo_t& r = *p->pInfo;
  if (!car || !car->pPhysObj) return;
  const f32 m = MomentumSq(car);
  f32 angle[3];
  // The middle of the limits is the starting angle for axes that the sway leaves alone.
  for (int a = 0; a < 3; ++a) angle[a] = (r.minAngles[a] + r.maxAngles[a]) * 0.5f;
  _CarAnimChaoticMotionSim(p, m, angle);
  if (r.randomKicks) _CarAnimRandomForceSim(p, m, angle);
  for (int a = 0; a < 3; ++a) angle[a] = Clamp(angle[a], r.minAngles[a], r.maxAngles[a]);
  Mat_t rot;
  Rebuild(&rot, angle);
  // Cleared every tick, so it tells of contact in the latest tick and not of an earlier one.
  p->groundContact = 0;
  if (r.groundCollision) _CarAnimUpdateHIDPGroundCollision(p, m, angle, &rot);
  p->matrix = rot;
  // Wear follows the same ramp as the swing, so a slow car does not lose its part. At full ramp a
  // rate of 0.001 takes about 1000 ticks, and a rate of 0 never detaches.
  p->detachProgress += r.detachRate * Ramp(r.amplitudeRamp, m);
  if (p->detachProgress > 1.0f) p->detachProgress = 1.0f;
  for (int a = 0; a < 3; ++a) p->angles[a] = angle[a];
  // The exact comparison works because the line above sets the value to exactly 1. Bit 0 of the
  // flags marks a part that is already off.
  if (p->detachProgress == 1.0f && !(p->flags & 1u) && r.zones[0] != -1) {
    s32 part;
    // A zone with no matching part type throws no flying part, but it is still recorded as
    // detached below.
    if (ValidMapZoneToPartType(&part, r.zones[0], Model(car))) BDGenerateFlyingPart(car, u8(part), r.zones[0]);
    BDSetCarZoneHIDPDetached(car, r.zones[0]);
  }
}

// touchRecords is false when the car has no damage records to write to. The part's own flags are
// cleared either way.
void ResetZones(Car_t* car, CarAnimHIDPInfo_t* p, bool touchRecords) {
  if (touchRecords && p->pInfo)
    for (s32 z : p->pInfo->zones)
      if (z != -1) BDSetCarZoneState(car, z, 0);
  p->flags = 0;
}
}  // namespace

// Replaces the whole stream record, so the same seed followed by the same calls gives the same
// swings.
void CarAnimSeedRandom(u32 seed) { g_stream = {{MATH_RAND_FASTLINEAR}, seed}; }
// This is the live stream and not a copy: numbers drawn through it shift the swings that follow.
void* CarAnimRandomStream() { return &g_stream; }

void CarOffsetInit() {}
void CarOffsetShutdown() {}

// Returns the first matching row, or null when the model has no such group.
const CarOffsetInfo_t* CarOffsetGetInfo(s32 carModel, s32 group) {
  for (const CarOffsetInfo_t& r : _CarOffset)
    if (r.carModel == carModel && r.group == group) return &r;
  return nullptr;
}
// The zone must be a real one: -1 would match a row that has no activation zone.
const CarOffsetInfo_t* CarOffsetGetInfoByDamageZone(s32 carModel, s32 zone) {
  for (const CarOffsetInfo_t& r : _CarOffset)
    if (r.carModel == carModel && r.activationZone == zone) return &r;
  return nullptr;
}

void CarAnimInit() {
  std::memset(&_CarAnim_Def, 0, sizeof _CarAnim_Def);
  std::memset(&_CarAnim_BackupDef, 0, sizeof _CarAnim_BackupDef);
  _CarAnim_bBackupValid = 0;
  _CarAnim_iGlobalTime = 0;
  // Every start uses the same seed, so the swinging does not depend on what ran before.
  CarAnimSeedRandom(kDefaultSeed);
  _CarAnim_bInit = 1;
}
void CarAnimShutdown() {
  // Clearing comes before the end of the module because it also resets the zone records of the
  // cars.
  CarAnimClearAllCars();
  _CarAnim_bInit = 0;
}
// Copies the parts with their car pointers, so the copy is good for as long as the same car
// records exist. The swing clock and the random stream are not included.
void CarAnimBackup() {
  _CarAnim_BackupDef = _CarAnim_Def;
  _CarAnim_bBackupValid = 1;
}
void CarAnimRestore() {
  // Without an earlier backup the live state stays, instead of being overwritten with an empty
  // one.
  if (_CarAnim_bBackupValid) _CarAnim_Def = _CarAnim_BackupDef;
}

void CarAnimUpdate() {
  if (++_CarAnim_iGlobalTime > _CarAnim_iTimeMax) _CarAnim_iGlobalTime = 0;
  // There are four human pools, so a larger player count must not index past them.
  const s32 players = GameGetNumPlayers() < 4 ? GameGetNumPlayers() : 4;
  for (s32 h = 0; h < players; ++h)
    for (s32 i = 0; i < _CarAnim_Def.numHuman[h]; ++i)
      if (!(_CarAnim_Def.human[h][i].flags & 1u)) _CarAnimUpdatePhysics(&_CarAnim_Def.human[h][i]);
  // Every computer car's parts too, in view or not (see the file comment).
  for (s32 i = 0; i < _CarAnim_Def.numAI; ++i)
    if (!(_CarAnim_Def.ai[i].flags & 1u)) _CarAnimUpdatePhysics(&_CarAnim_Def.ai[i]);
}

// Hangs the panel nearest to a hit on the car. Returns null, with no count raised and no random
// number drawn, when the pool is full or no free row covers the point. On success the caller gets
// the new part inside its pool.
CarAnimHIDPInfo_t* CarAnimTryActivateHIDPByColPt(Car_t* car, const Vec3_t* point) {
  if (!car || !point || !_CarAnimCarCanHaveHIDP(car)) return nullptr;
  const CarOffsetInfo_t* row = _CarAnimGetGroup(car, point);
  if (!row) return nullptr;
  CarAnimHIDPInfo_t* p;
  if (HumanSlot(car)) p = &_CarAnim_Def.human[car->iCarIndex][_CarAnim_Def.numHuman[car->iCarIndex]++];
  else p = &_CarAnim_Def.ai[_CarAnim_Def.numAI++];
  // The slot may still hold a part cleared earlier, as clearing lowers the count without wiping
  // the entry.
  std::memset(p, 0, sizeof *p);
  p->pCar = car;
  p->pInfo = row;
  p->phase = RangeRand(0.0f, kTwoPi);
  MatMakeUnitMatrix(&p->matrix);
  // The look-ups by group and zone, and the clearing of a car, return early without this flag.
  _CarAnim_Def.carFlags[car->iCarIndex] = 1;
  const s32 zone = row->activationZone;
  if (zone != -1) {
    // For controller kind 2 the zone's state and damage are left alone, though the hanging bit
    // below is still set.
    if (car->iControllerKind != 2) {
      BDSetCarZoneState(car, zone, 2);
      BDSetCarZoneDamage(car, zone, 76);
    }
    // One bit per zone: zone 4 sets 0x10.
    if (car->pBodyDamage) car->pBodyDamage->uHangingZones |= u16(1u << zone);
  }
  return p;
}

CarAnimHIDPInfo_t* CarAnimTryActivateHIDPByDamageZone(Car_t* car, s32 zone) {
  const CarOffsetInfo_t* row = CarOffsetGetInfoByDamageZone(Model(car), zone);
  if (!row) return nullptr;
  // Uses the row's own centre as the hit point, at distance 0 from that row. If its group is
  // already hanging, another row whose radius covers this point may be taken instead.
  const Vec3_t at = {row->centre[0], row->centre[1], row->centre[2]};
  return CarAnimTryActivateHIDPByColPt(car, &at);
}

void CarAnimClearOneCar(Car_t* car) {
  if (!car || car->iCarIndex < 0 || car->iCarIndex >= CAR_MAX) return;
  const bool active = CarIsActive() && car->pBodyDamage;
  // The zone masks are cleared even for a car without hanging parts, which is why this comes
  // before the flag test.
  if (active) {
    car->pBodyDamage->uHangingZones = 0;
    car->pBodyDamage->uDetachedZones = 0;
  }
  if (!_CarAnim_Def.carFlags[car->iCarIndex]) return;
  _CarAnim_Def.carFlags[car->iCarIndex] = 0;
  if (HumanSlot(car)) {
    const s32 h = car->iCarIndex;
    for (s32 i = 0; i < _CarAnim_Def.numHuman[h]; ++i) ResetZones(car, &_CarAnim_Def.human[h][i], active);
    _CarAnim_Def.numHuman[h] = 0;
    return;
  }
  // Packs the shared pool in place: parts of other cars move down over the removed ones and keep
  // their order. With A, B, A, C, clearing A leaves B, C and a count of 2.
  s32 kept = 0;
  for (s32 i = 0; i < _CarAnim_Def.numAI; ++i) {
    CarAnimHIDPInfo_t& p = _CarAnim_Def.ai[i];
    if (p.pCar == car) {
      ResetZones(car, &p, active);
      continue;
    }
    if (kept != i) _CarAnim_Def.ai[kept] = p;
    ++kept;
  }
  _CarAnim_Def.numAI = kept;
}

void CarAnimClearAllCars() {
  // Without car records the parts' car pointers lead nowhere, so everything is wiped without
  // following them.
  if (!cars) {
    std::memset(&_CarAnim_Def, 0, sizeof _CarAnim_Def);
    return;
  }
  for (s32 i = 0; i < CAR_MAX; ++i) CarAnimClearOneCar(&cars[i]);
}

// Brings the parts back into line with the car's hanging and detached masks. A part whose detached
// bit is set but whose flag is not gets marked as off here, which keeps it from swinging on and
// throwing a second flying part.
void CarAnimRefreshHIDPs(Car_t* car) {
  if (!car || !car->pBodyDamage) return;
  for (s32 zone = 0; zone < 15; ++zone) {
    if (!(car->pBodyDamage->uHangingZones >> zone & 1)) continue;
    CarAnimHIDPInfo_t* p = BDHandleHIDPStateChangesByZone(car, zone);
    if (p && !(p->flags & 1u) && (car->pBodyDamage->uDetachedZones >> zone & 1)) {
      p->flags |= 1u;
      BDSetCarZoneState(car, zone, 2);
      BDSetCarZoneDamage(car, zone, 128);
    }
  }
}

u8 CarAnimCarHasHIDPs(Car_t* car) {
  bool any = false;
  ForEachPart(car, [&](CarAnimHIDPInfo_t*) { return any = true; });
  return any;
}

CarAnimHIDPInfo_t* CarAnimGetHIDPInfo(Car_t* car, s32 group) {
  // Spares the search through the pool for the many cars that have nothing hanging.
  if (!CarFlag(car)) return nullptr;
  CarAnimHIDPInfo_t* found = nullptr;
  ForEachPart(car, [&](CarAnimHIDPInfo_t* p) {
    if (p->pInfo && p->pInfo->group == group) found = p;
    return found != nullptr;
  });
  return found;
}

// Matches any zone the part covers, not just the one that activated it. The zone must be 0 or
// higher, since -1 would match the unused entries.
CarAnimHIDPInfo_t* CarAnimGetHIDPFromBDZone(Car_t* car, s32 zone) {
  if (!CarFlag(car)) return nullptr;
  CarAnimHIDPInfo_t* found = nullptr;
  ForEachPart(car, [&](CarAnimHIDPInfo_t* p) {
    if (p->pInfo)
      for (s32 z : p->pInfo->zones)
        if (z == zone) found = p;
    return found != nullptr;
  });
  return found;
}

u8 CarAnimCarShouldDrawTrunkDetails(Car_t* car) {
  bool yes = false;
  ForEachPart(car, [&](CarAnimHIDPInfo_t* p) {
    return yes = p->pInfo && (p->pInfo->activationZone == 3 || p->pInfo->activationZone == 4);
  });
  return yes;
}

// True when one of the car's hanging parts covers a damage zone drawn by that node. Zones from 11
// up are not passed to the mapping.
u8 CarAnimSGNodeInUse(Car_t* car, s32 node) {
  bool used = false;
  ForEachPart(car, [&](CarAnimHIDPInfo_t* p) {
    if (p->pInfo)
      for (s32 z : p->pInfo->zones)
        if (z >= 0 && z < 11 && CarObjMapDamageZoneToSGNode(car, z) == node) used = true;
    return used;
  });
  return used;
}

// Returns -1 for a missing part or an entry outside 0..3 too, so a caller can treat these like an
// unused entry.
s32 CarAnimHIDPZone(const CarAnimHIDPInfo_t* part, s32 z) {
  return part && part->pInfo && z >= 0 && z < 4 ? part->pInfo->zones[z] : -1;
}
// With the bit set, CarAnimUpdate skips the part, so it keeps its last matrix and throws no flying
// part. It keeps its place in the pool until its car is cleared.
void CarAnimHIDPSetDetached(CarAnimHIDPInfo_t* part) {
  if (part) part->flags |= 1u;
}
