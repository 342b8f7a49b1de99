// Small services: pitch from cents, integer and float sine, the random
// generator, intrusive lists and big-endian reads; the constant tables.
#include "Source/Common/sndlib/sndlib_local.h"

namespace {

// ---- constexpr maths for building the tables ---------------------------------
constexpr double kPi = 3.14159265358979323846;

constexpr double CxSin(double x) {
  // x in [0, pi/2]: Taylor series to far below double rounding.
  double term = x, sum = x;
  for (int n = 1; n < 20; ++n) {
    // Each term follows from the one before, so no factorial or power is computed on its own: n =
    // 1 turns x into -x^3/6, n = 2 turns that into x^5/120.
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
constexpr double CxCos(double x) { return CxSin(kPi / 2 - x); }
constexpr double CxExp2(double x) {
  // x in [0, 1]: e^(x ln 2) by series.
  const double y = x * 0.69314718055994530942;
  double term = 1, sum = 1;
  for (int n = 1; n < 30; ++n) {
    term *= y / n;
    sum += term;
  }
  return sum;
}
// The cast truncates toward zero, which is one too high for negative fractions: -1.5 becomes -1
// and is then lowered to -2.
constexpr long CxFloor(double v) {
  long i = long(v);
  return double(i) > v ? i - 1 : i;
}
constexpr long CxRound(double v) { return v >= 0 ? long(v + 0.5) : -long(-v + 0.5); }

struct CentsTable {
  u8 v[256];
};
constexpr CentsTable MakeCents() {
  CentsTable t{};
  // Entry i keeps only the part above 256 of 256 * 2^((i + 1) / 256). For i = 100 that is
  // floor(336.5) - 256 = 80, and readers add the 256 back.
  for (int i = 0; i < 255; ++i) t.v[i] = u8(CxFloor(256.0 * CxExp2((i + 1) / 256.0)) - 256);
  t.v[255] = 255;  // the formula's 256 does not fit a byte
  return t;
}
struct SinTable {
  u16 v[257];
};
constexpr SinTable MakeSin() {
  SinTable t{};
  for (int i = 0; i <= 256; ++i) {
    // sin(pi/2) would give 65536, which wraps to 0 in a u16, so the top is held at 65535.
    const long s = CxFloor(65536.0 * CxSin(i * kPi / 512.0));
    t.v[i] = u16(s > 65535 ? 65535 : s);
  }
  return t;
}

// Matrix surround balance: equal power between the front pair at +/-45
// degrees; behind that, the front speaker hands over to the surrounds, whose
// share is split in the ratio of the side rows and meets 23170/23170 behind.
struct BalanceTable {
  u16 v[256][4];
};
constexpr BalanceTable MakeBalance() {
  BalanceTable t{};
  const double side = 0.51221575;  // atan(11357 / 20196): the surround split at the side
  auto put = [&](int row, double l, double r, double ls, double rs) {
    t.v[row][0] = u16(CxRound(l * 32767));
    t.v[row][1] = u16(CxRound(r * 32767));
    t.v[row][2] = u16(CxRound(ls * 32767));
    t.v[row][3] = u16(CxRound(rs * 32767));
  };
  for (int row = 0; row < 256; ++row) {
    const double a = row * 360.0 / 256.0;  // degrees clockwise from the front
    const bool right = a <= 180.0;
    const double m = right ? a : 360.0 - a;  // 0..180 on either side
    if (m <= 45.0) {
      // p runs from 0 at 45 degrees left to pi/2 at 45 degrees right. Straight ahead it is pi/4,
      // so both fronts get 0.7071.
      const double p = (right ? a + 45.0 : a - 315.0) / 90.0 * (kPi / 2);
      put(row, CxCos(p), CxSin(p), 0, 0);
      continue;
    }
    double q, split;
    if (m <= 90.0) {
      q = (m - 45.0) / 45.0 * (kPi / 4);
      split = side;
    } else {
      // q goes on from pi/4 at the side to pi/2 at the back, where the front gain reaches zero.
      // The split moves to pi/4 over the same range, so both surrounds end up equal.
      q = kPi / 4 + (m - 90.0) / 90.0 * (kPi / 4);
      split = side + (m - 90.0) / 90.0 * (kPi / 4 - side);
    }
    const double front = CxCos(q), sur = CxSin(q);
    const double nearS = sur * CxCos(split), farS = sur * CxSin(split);
    if (right)
      put(row, 0, front, farS, nearS);
    else
      put(row, front, 0, nearS, farS);
  }
  // The known rows, as they are.
  const u16 known[6][5] = {{0, 23170, 23170, 0, 0},        {32, 0, 32767, 0, 0},
                           {64, 0, 23170, 11357, 20196},   {128, 0, 0, 23170, 23170},
                           {192, 23170, 0, 20196, 11357},  {224, 32768, 0, 0, 0}};  // 32768, not 32767
  // The first column is the row and the other four are its gains. This must run after the loop,
  // which would otherwise overwrite these rows.
  for (const auto& k : known)
    for (int c = 0; c < 4; ++c) t.v[k[0]][c] = k[c + 1];
  return t;
}

constexpr CentsTable kCents = MakeCents();
constexpr SinTable kSin = MakeSin();
constexpr BalanceTable kBalance = MakeBalance();
static_assert(kCents.v[0] == 0 && kCents.v[100] == 80 && kCents.v[200] == 185);
static_assert(kSin.v[0] == 0 && kSin.v[128] == 46340 && kSin.v[256] == 65535);

}  // namespace

// ---- the tables -------------------------------------------------------------------

#define C(i) kCents.v[i]
#define C8(i) C(i), C(i + 1), C(i + 2), C(i + 3), C(i + 4), C(i + 5), C(i + 6), C(i + 7)
#define C64(i) C8(i), C8(i + 8), C8(i + 16), C8(i + 24), C8(i + 32), C8(i + 40), C8(i + 48), C8(i + 56)
const u8 sndcents[256] = {C64(0), C64(64), C64(128), C64(192)};
#undef C
// C8 and C64 expand C where they are used, so redefining C alone points them at the sine table.
#define C(i) kSin.v[i]
// The 257th entry lets the falling quadrants read index 256 - k when k is 0.
const u16 sndsintbl[257] = {C64(0), C64(64), C64(128), C64(192), C(256)};
#undef C
#undef C8
#undef C64
#define C(i) {kBalance.v[i][0], kBalance.v[i][1], kBalance.v[i][2], kBalance.v[i][3]}
#define C8(i) C(i), C(i + 1), C(i + 2), C(i + 3), C(i + 4), C(i + 5), C(i + 6), C(i + 7)
#define C64(i) C8(i), C8(i + 8), C8(i + 16), C8(i + 24), C8(i + 32), C8(i + 40), C8(i + 48), C8(i + 56)
const u16 SNDDRV_surroundbalances[256][4] = {C64(0), C64(64), C64(128), C64(192)};
#undef C
#undef C8
#undef C64

// The values wrap from 65135 to 0 at index 64. Taken as signed 16-bit angles they rise steadily
// from -16384 to 16383, with the centre at 64.
const u16 sndpantoazimuthtab[128] = {
    49152, 49159, 49174, 49199, 49234, 49278, 49333, 49397, 49471, 49554, 49647, 49750, 49862, 49984, 50115, 50255,
    50404, 50563, 50730, 50907, 51092, 51286, 51489, 51700, 51919, 52147, 52382, 52626, 52877, 53136, 53402, 53676,
    53957, 54244, 54539, 54840, 55148, 55462, 55781, 56107, 56439, 56776, 57118, 57465, 57817, 58174, 58535, 58901,
    59270, 59643, 60020, 60400, 60783, 61169, 61558, 61949, 62342, 62737, 63134, 63532, 63931, 64332, 64733, 65135,
    0,     408,   816,   1223,  1630,  2036,  2440,  2843,  3244,  3643,  4040,  4434,  4826,  5215,  5600,  5982,
    6360,  6734,  7104,  7470,  7831,  8187,  8538,  8884,  9224,  9559,  9887,  10210, 10526, 10835, 11138, 11434,
    11723, 12004, 12279, 12545, 12804, 13054, 13297, 13531, 13757, 13975, 14183, 14383, 14574, 14756, 14929, 15092,
    15246, 15391, 15526, 15652, 15767, 15873, 15969, 16055, 16132, 16198, 16254, 16300, 16336, 16362, 16377, 16383};

// ---- conversions -------------------------------------------------------------------

namespace {
// A voice's pitch is clamped below this; a doubled ratio of half of it is past it.
constexpr s32 kSndMaxLinearRatio = 0x10000;
}  // namespace

// Turns cents into a ratio where 4096 means 1.0. Whole octaves double or halve the ratio and the
// table supplies the rest: 1300 cents gives 8192 with 100 left, index 21, and 8192 * 271 / 256 =
// 8672.
s32 iSNDdetunetolinear(s32 cents) {
  s32 ratio = 4096;
  while (cents > 1199) {
    cents -= 1200;
    // Past the highest pitch a voice can take: saturate there rather than overflow.
    if (ratio >= kSndMaxLinearRatio / 2) return kSndMaxLinearRatio - 1;
    ratio *= 2;
  }
  // Thirteen or more octaves down shift the ratio to 0, so callers must cope with a zero result;
  // iSNDcalcpitch raises it to 1.
  while (cents < -1199) {
    cents += 1200;
    ratio >>= 1;
  }
  // 13981 / 65536 is close to 256 / 1200, table steps per cent. The shift floors, so -100 cents
  // gives -22 rather than -21.
  s32 i = (cents * 13981) >> 16;
  if (i < -255) i = -255;
  if (i >= 0) return ratio * (sndcents[i] + 256) / 256;
  // A negative index borrows an octave: 256 is added to it and the divisor doubles. At -100 cents
  // entry 234 holds 227, and 4096 * 483 / 512 = 3864.
  return ratio * (sndcents[i + 256] + 256) / 512;
}

// A full turn is 1024 steps and the result spans -65535 to 65535. One quarter wave is stored; odd
// quadrants read it backwards and the last two negate it. Angle -1 lands in quadrant 3 with k =
// 255 and returns -sndsintbl[1].
s32 iSNDsin(s32 angle) {
  const s32 q = (angle >> 8) & 3;  // floor, so small negative angles fall in the last quadrant
  const s32 k = angle & 255;
  switch (q) {
    case 0: return sndsintbl[k];
    case 1: return sndsintbl[256 - k];
    case 2: return -s32(sndsintbl[k]);
    default: return -s32(sndsintbl[256 - k]);
  }
}

namespace {
constexpr f32 kTwoPi = 6.28318530717958647692f;
}

f32 SNDI_sin(f32 x) {
  while (x > kTwoPi) x -= kTwoPi;  // negative angles are not reduced
  const f32 x2 = x * x;
  // p carries the running odd power of x and r the Taylor sum up to x^13, so each multiply has to
  // stay ahead of the term that uses it.
  f32 p = x;
  f32 r = x;
  p *= x2;
  r -= p / 6.0f;
  p *= x2;
  r += p / 120.0f;
  p *= x2;
  r -= p / 5040.0f;
  p *= x2;
  r += p * 2.7557319e-6f;
  p *= x2;
  r -= p * 2.5052108e-8f;
  p *= x2;
  r += p * 1.6059e-10f;
  return r;
}

f32 SNDI_cos(f32 x) {
  while (x > kTwoPi) x -= kTwoPi;
  const f32 x2 = x * x;
  // Same scheme as SNDI_sin with even powers, starting from 1 and ending at x^12.
  f32 p = 1.0f;
  f32 r = 1.0f;
  p *= x2;
  r -= p / 2.0f;
  p *= x2;
  r += p / 24.0f;
  p *= x2;
  r -= p / 720.0f;
  p *= x2;
  r += p * 2.4801588e-5f;
  p *= x2;
  r -= p * 2.755732e-7f;
  p *= x2;
  r += p * 2.0876758e-9f;
  return r;
}

// ---- random ------------------------------------------------------------------------

namespace {
constexpr u32 kRandOrig[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
u32 g_rand[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
}  // namespace

// The seed is added to the original words, not the current ones, so equal seeds restart equal
// sequences and seed 0 restores the startup state.
void SNDI_randomseed(u32 seed) {
  for (int i = 0; i < 6; ++i) g_rand[i] = kRandOrig[i] + seed;
}

// Every word from s[4] up to s[0] becomes the sum of itself, the new word below it and a carry, so
// changes at the low end work their way up to the returned s[0].
u32 iSNDrandom() {
  u32* s = g_rand;
  const u32 t4 = s[4] + s[5];
  u32 carry = t4 < s[5];
  const u32 t3 = t4 + s[3] + carry;
  carry = t3 < s[3];
  const u32 t2 = t3 + s[2] + carry;
  carry = t2 < s[2];
  const u32 t1 = t2 + s[1] + carry;
  carry = t1 < s[1];
  const u32 t0 = t1 + s[0] + carry;
  s[4] = t4, s[3] = t3, s[2] = t2, s[1] = t1, s[0] = t0;
  // s[5] is a plain counter. When it wraps to 0 the increment ripples upward and stops at the
  // first word that does not wrap.
  if (++s[5] == 0) {
    for (int i = 4; i >= 0; --i)
      if (++s[i] != 0) break;
  }
  return s[0];
}

s32 randrange(s32 range) {
  if (range < 0) range = 0;
  if (range > 65536) range = 65536;
  // The 15 random bits are centred to -16384..16383 before scaling, so a range of 100 yields -100
  // to 99. The cap of 65536 keeps the product within 32 bits.
  return (s32((iSNDrandom() & 0x7FFF)) - 16384) * range >> 14;
}

// ---- lists ----------------------------------------------------------------------------

void SNDLINKI_init(SNDLINKLIST* list) { *list = SNDLINKLIST{}; }

// The node must not be on a list already, since its old links are overwritten without being
// unhooked.
void SNDLINKI_push(SNDLINKLIST* list, SNDLINKNODE* node) {
  node->prev = nullptr;
  node->next = list->head;
  if (list->head) list->head->prev = node;
  else list->tail = node;
  list->head = node;
  ++list->count;
}

void SNDLINKI_pushtail(SNDLINKLIST* list, SNDLINKNODE* node) {
  node->next = nullptr;
  node->prev = list->tail;
  if (list->tail) list->tail->next = node;
  else list->head = node;
  list->tail = node;
  ++list->count;
}

// A null prev or next is taken to mean the node is the head or tail, so it must really belong to
// this list. Its links are cleared, so a walk must fetch next before removing.
void SNDLINKI_remove(SNDLINKLIST* list, SNDLINKNODE* node) {
  if (node->prev) node->prev->next = node->next;
  else list->head = node->next;
  if (node->next) node->next->prev = node->prev;
  else list->tail = node->prev;
  node->next = node->prev = nullptr;
  --list->count;
}

// Returns null on an empty list. Paired with SNDLINKI_push it gives last in, first out; with
// SNDLINKI_pushtail, first in, first out.
SNDLINKNODE* SNDLINKI_pop(SNDLINKLIST* list) {
  SNDLINKNODE* n = list->head;
  if (n) SNDLINKI_remove(list, n);
  return n;
}

// Reads a signed big-endian number of one to four bytes; other counts return 0.
s32 SNDI_getb(const void* data, s32 n) {
  const u8* p = static_cast<const u8*>(data);
  u32 v = 0;
  for (s32 i = 0; i < n && i < 4; ++i) v = v << 8 | p[i];
  switch (n) {
    case 1: return s8(v);
    case 2: return s16(v);
    // Moving the 24-bit value to the top lets the arithmetic shift back copy its sign: FF FF FE
    // gives -2.
    case 3: return s32(v << 8) >> 8;
    case 4: return s32(v);
    default: return 0;
  }
}
