// Seeded pseudo-random streams: a fast linear congruential generator, a
// shuffled minimal-standard generator and Knuth's subtractive generator.
// Each kind has a reset (seed), a copy and a draw, found through tables
// indexed by the stream's type.
#include <cstdlib>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/maths/mathrandfast.h"
#include "Source/Common/system/sys.h"
#include "platform/os.h"

namespace {

// Produces repeatable random floats from heap records that each hold one stream's whole state.
// Every record starts with a MathRandHeader_t, and its StreamType picks the draw and copy
// functions from the tables, so callers handle all three kinds through a void pointer.
// MathNewRandomStream clears the record, seeds it and stamps the type; after that each draw
// changes the record in place. The table rows follow the order of MathRandType_t and have to be
// kept in step with it.
constexpr float kMaxRandom = 0.9999999f;

// Needed because a subtractive draw of 999999999 becomes 1e9 as a float, and times 1e-9f it rounds
// to 1.
inline float Cap(float v) { return v > kMaxRandom ? kMaxRandom : v; }

// ---- fast linear --------------------------------------------------------------
void ResetFastLinear(void* s, u32 seed) { static_cast<MathRandFastLinear_t*>(s)->idum = seed; }

float DrawFastLinear(void* s) { return MathDrawFastLinear(static_cast<MathRandFastLinear_t*>(s)); }

// ---- slow linear (shuffled minimal standard) ------------------------------------
constexpr s32 kIM = 2147483647;

// idum = 16807 idum mod (2^31 - 1) by Schrage's method.
u32 SchrageStep(u32 idum) {
  // Splitting by 127773 keeps both products inside 32 bits. For idum = 127773, k is 1 and the
  // remainder 0, so t = -2836, and adding kIM gives 2147480811, which is 16807 * 127773.
  const u32 k = idum / 127773u;
  s32 t = s32(16807u * (idum - k * 127773u)) - s32(2836u * k);
  if (t < 0) t += kIM;
  return u32(t);
}

void ResetSlowLinear(void* s, u32 seed) {
  auto* r = static_cast<MathRandSlowLinear_t*>(s);
  // Zero would map to zero on every step, so it is replaced by 1.
  u32 idum = seed == 0 ? 1u : seed;
  // The first eight steps (j = 39 to 32) are thrown away as warm-up; the next 32 fill iv from the
  // top down.
  for (int j = 39; j >= 0; --j) {
    idum = SchrageStep(idum);
    if (j < 32) r->iv[j] = s32(idum);
  }
  r->iy = r->iv[0];
  r->idum = idum;
}

float DrawSlowLinear(void* s) {
  auto* r = static_cast<MathRandSlowLinear_t*>(s);
  r->idum = SchrageStep(r->idum);
  // iy stays below 2^31, so the shift gives 0 to 31, a valid index into iv. The slot's old value
  // is the output and the fresh step takes its place.
  const u32 j = u32(r->iy) >> 26;
  r->iy = r->iv[j];
  r->iv[j] = s32(r->idum);
  return Cap(float(r->iy) * 4.6563958e-10f);
}

// ---- subtractive ------------------------------------------------------------------
constexpr s32 kMBig = 1000000000;

void ResetSubtractive(void* s, u32 seed) {
  auto* r = static_cast<MathRandSubtractive_t*>(s);
  if (seed == 0) seed = 1;
  // The difference is read as a signed 32-bit value; its magnitude is taken
  // in 64 bits so that the most negative value has one.
  const s64 diff = s32(161803398u - seed);
  s32 mj = s32((diff < 0 ? -diff : diff) % kMBig);
  r->ma[0] = 0;
  r->ma[55] = mj;
  s32 mk = 1;
  for (int i = 1; i <= 54; ++i) {
    // 21 and 55 share no factor, so i = 1, 2, 3 lands on 21, 42, 8 and the loop fills each of 1 to
    // 54 once.
    const int ii = (21 * i) % 55;
    r->ma[ii] = mk;
    mk = mj - mk;
    if (mk < 0) mk += kMBig;
    mj = r->ma[ii];
  }
  for (int pass = 0; pass < 4; ++pass) {
    for (int i = 1; i <= 55; ++i) {
      // Both operands lie in 0 to kMBig - 1, so one addition of kMBig is enough to undo a negative
      // difference.
      r->ma[i] -= r->ma[1 + (i + 30) % 55];
      if (r->ma[i] < 0) r->ma[i] += kMBig;
    }
  }
  // The draw advances both indices first, so it starts with ma[1] - ma[32].
  r->inext = 0;
  r->inextp = 31;
  r->idum = 1;
}

float DrawSubtractive(void* s) {
  auto* r = static_cast<MathRandSubtractive_t*>(s);
  // The ring is entries 1 to 55; ma[0] takes no part, hence the wrap to 1.
  if (++r->inext == 56) r->inext = 1;
  if (++r->inextp == 56) r->inextp = 1;
  s32 mj = r->ma[r->inext] - r->ma[r->inextp];
  if (mj < 0) mj += kMBig;
  r->ma[r->inext] = mj;
  return Cap(float(mj) * 1e-9f);
}

// ---- per-kind tables ----------------------------------------------------------------
using ResetFunc = void (*)(void*, u32);
using DrawFunc = float (*)(void*);
using CopyFunc = u32 (*)(void*, const void*);
using InitFunc = void* (*)(u32 seed);

template <MathRandType_t T>
u32 CopyState(void* dst, const void* src);
template <MathRandType_t T>
void* CreateStream(u32 seed);

}  // namespace

const u32 _MathRand_Size[MATH_RAND_NUMTYPES] = {8, 140, 240};

namespace {

const ResetFunc _MathRand_ResetFunc[MATH_RAND_NUMTYPES] = {ResetFastLinear, ResetSlowLinear, ResetSubtractive};
const DrawFunc _MathRand_Func[MATH_RAND_NUMTYPES] = {DrawFastLinear, DrawSlowLinear, DrawSubtractive};

template <MathRandType_t T>
u32 CopyState(void* dst, const void* src) {
  const auto* s = static_cast<const MathRandHeader_t*>(src);
  auto* d = static_cast<MathRandHeader_t*>(dst);
  // Checked before the copy because the byte count comes from T, not from the records.
  if (s->StreamType != T || d->StreamType != T) return SysSetLastErrorFunc(MATH_ERROR_INPUTINVALID);
  std::memcpy(dst, src, _MathRand_Size[T]);
  return SysSetLastErrorFunc(0);
}

template <MathRandType_t T>
void* CreateStream(u32 seed) {
  void* s = MemAllocMem(_MathRand_Size[T], 0, 0);
  if (!s) return nullptr;
  std::memset(s, 0, _MathRand_Size[T]);
  _MathRand_ResetFunc[T](s, seed);
  // The resets leave the header alone, so the type is set here.
  static_cast<MathRandHeader_t*>(s)->StreamType = T;
  return s;
}

const CopyFunc _MathRand_CopyFunc[MATH_RAND_NUMTYPES] = {
    CopyState<MATH_RAND_FASTLINEAR>, CopyState<MATH_RAND_SLOWLINEAR>, CopyState<MATH_RAND_SUBTRACTIVE>};
const InitFunc _MathRand_InitFunc[MATH_RAND_NUMTYPES] = {
    CreateStream<MATH_RAND_FASTLINEAR>, CreateStream<MATH_RAND_SLOWLINEAR>, CreateStream<MATH_RAND_SUBTRACTIVE>};

}  // namespace

void* MathNewRandomStream(MathRandType_t type, u32 seed) {
  if (u32(type) >= MATH_RAND_NUMTYPES) return nullptr;
  return _MathRand_InitFunc[type](seed);
}

void MathDelRandomStream(void* stream) {
  if (stream) MemFree(stream);
}

float MathGetRandom(void* stream) {
  const u32 type = static_cast<MathRandHeader_t*>(stream)->StreamType;
  return _MathRand_Func[type](stream);
}

u32 MathGetRandomRange(void* stream, u32 range) {
  const u32 u = u32(MathGetRandom(stream) * float(range));
  // Range 0 ends here too: u is 0, which is not below 0, and the answer is 0.
  return u < range ? u : 0;
}

namespace {
u32 g_seedSalt = 0;
}  // namespace

// A run's seed (veltra --seed) moves every stream seeded from the clock; 0
// leaves the clock's own value.
void MathSetRandomSeedSalt(u32 salt) { g_seedSalt = salt; }
// The multiplier is odd, so different salts give different offsets modulo 2^32.
u32 MathGetRandomSeed() { return OSGetTick() + g_seedSalt * 0x9E3779B9u; }

u32 MathCopyRandomStream(void* dst, const void* src) {
  const u32 type = static_cast<MathRandHeader_t*>(dst)->StreamType;
  if (type >= MATH_RAND_NUMTYPES) return SysSetLastErrorFunc(MATH_ERROR_INPUTINVALID);
  return _MathRand_CopyFunc[type](dst, src);
}
