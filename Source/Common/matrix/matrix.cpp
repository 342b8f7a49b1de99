// Matrix stacks, global slots and the matrix operations.
//
// [SECTION] state       stack table, current stack, slots
// [SECTION] stacks      MatInit .. MatStore
// [SECTION] products    plain-matrix operations
// [SECTION] top         rotations, translation, scaling of the top matrix
// [SECTION] slots       the sixteen global matrices
#include "Source/Common/matrix/matrix.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/mathatan4.h"
#include "Source/Common/system/sys.h"

// ============================================================================
// [SECTION] state
// ============================================================================

MatStack_t* _Mat_pStacks = nullptr;
// Number of entries in _Mat_pStacks, reserved stacks included; MatGetStackPtrFromIndex checks
// indices against it.
u32 _Mat_NumStacks = 0;
// Points into _Mat_pStacks, or is null after MatSetStack got an index out of range.
MatStack_t* _Mat_pCurStack = nullptr;
Mat_t _LLMatrix_SlotArray[MAT_NUM_SLOTS];

namespace {

bool _Mat_ModuleActive = false;

// Matrices are stored row by row: the translation sits in m[3], m[7] and m[11].
constexpr Mat_t kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// The heap manager records why an allocation failed; a failure it did not
// explain is still reported as one.
u32 AllocFailure() {
  const u32 e = SysGetLastError();
  return e ? e : MEM_ERR_NO_FIRST_BLOCK;
}

// Requires a current stack that has its matrices, since the pointer is dereferenced at once.
Mat_t& Top() { return *MatGetCurMatrixPtr(); }

}  // namespace

// ============================================================================
// [SECTION] stacks
// ============================================================================

u32 MatInit(u32 numUserStacks) {
  if (_Mat_ModuleActive) return SysSetLastErrorFunc(MAT_ERROR_MATACTIVE);
  const u32 count = MAT_NUM_RESERVED_STACKS + numUserStacks;
  // Clears any older error first, so that AllocFailure reports what this allocation left behind.
  SysSetLastErrorFunc(0);
  auto* table = static_cast<MatStack_t*>(MemHAllocMem(MEM_HEAP_MAIN, count * u32(sizeof(MatStack_t)), 0, 0));
  if (!table) return SysSetLastErrorFunc(AllocFailure());
  // A null pStack marks a stack without matrices; MatNewStack, MatDelStack and MatShutdown all
  // test for it.
  std::memset(table, 0, count * sizeof(MatStack_t));
  _Mat_pStacks = table;
  _Mat_NumStacks = count;
  // Stack 0 is current from here on but still has no matrices, so MatNewStack(0, ...) has to come
  // before any work on the top matrix.
  _Mat_pCurStack = table;
  _Mat_ModuleActive = true;
  return SysSetLastErrorFunc(0);
}

u32 MatShutdown() {
  if (!_Mat_ModuleActive) return SysSetLastErrorFunc(MAT_ERROR_MATINACTIVE);
  // The stacks go before the table, because MatDelStack finds their memory through it.
  for (u32 i = 0; i < _Mat_NumStacks; ++i)
    if (_Mat_pStacks[i].pStack) MatDelStack(i);
  MemFree(_Mat_pStacks);
  _Mat_pStacks = nullptr;
  _Mat_NumStacks = 0;
  _Mat_pCurStack = nullptr;
  _Mat_ModuleActive = false;
  return SysSetLastErrorFunc(0);
}

MatStack_t* MatGetStackPtrFromIndex(u32 index) {
  if (!_Mat_pStacks || index >= _Mat_NumStacks) return nullptr;
  return &_Mat_pStacks[index];
}

u32 MatNewStack(u32 index, u32 count) {
  MatStack_t* s = MatGetStackPtrFromIndex(index);
  if (!s) return SysSetLastErrorFunc(MAT_ERROR_BADSTACK);
  // A stack made again gives its old matrices back first.
  if (s->pStack) MatDelStack(index);
  SysSetLastErrorFunc(0);
  // count is the full depth, base matrix included: with 4, three pushes fit. It must be at least
  // 1, as mats[0] is written below.
  auto* mats = static_cast<Mat_t*>(MemHAllocMem(MEM_HEAP_MAIN, count * u32(sizeof(Mat_t)), 0, 0));
  if (!mats) return SysSetLastErrorFunc(AllocFailure());
  s->pStack = mats;
  s->NumElements = count;
  s->TopOfStack = 0;
  mats[0] = kIdentity;
  return SysSetLastErrorFunc(0);
}

u32 MatDelStack(u32 index) {
  MatStack_t* s = MatGetStackPtrFromIndex(index);
  if (!s) return SysSetLastErrorFunc(MAT_ERROR_BADSTACK);
  // Clearing the entry afterwards keeps a second delete from freeing the memory twice. If this was
  // the current stack, MatGetCurMatrixPtr answers null until it is made again.
  if (s->pStack) MemFree(s->pStack);
  *s = MatStack_t{};
  return SysSetLastErrorFunc(0);
}

void MatSetStack(u32 index) { _Mat_pCurStack = MatGetStackPtrFromIndex(index); }

Mat_t* MatGetCurMatrixPtr() {
  if (!_Mat_pCurStack || !_Mat_pCurStack->pStack) return nullptr;
  return &_Mat_pCurStack->pStack[_Mat_pCurStack->TopOfStack];
}

void MatResetStack() {
  _Mat_pCurStack->TopOfStack = 0;
  _Mat_pCurStack->pStack[0] = kIdentity;
}

void MatPush() {
  // Needs TopOfStack + 1 < NumElements, as does MatPushUnit.
  MatStack_t* s = _Mat_pCurStack;
  s->pStack[s->TopOfStack + 1] = s->pStack[s->TopOfStack];
  ++s->TopOfStack;
}

void MatPushUnit() {
  MatStack_t* s = _Mat_pCurStack;
  ++s->TopOfStack;
  s->pStack[s->TopOfStack] = kIdentity;
}

// Must pair with an earlier push; the matrix left behind is overwritten by the next one.
void MatPop() { --_Mat_pCurStack->TopOfStack; }
void MatMakeUnit() { Top() = kIdentity; }
void MatLoad(const Mat_t* m) { Top() = *m; }
void MatStore(Mat_t* m) { *m = Top(); }

// ============================================================================
// [SECTION] products
// ============================================================================

void MatMakeUnitMatrix(Mat_t* m) { *m = kIdentity; }
void MatCopyMatrix(Mat_t* dst, const Mat_t* src) { *dst = *src; }

void MatMulMatrices(Mat_t* dst, const Mat_t* a, const Mat_t* b) {
  const float* x = a->m;
  const float* y = b->m;
  // The product is built in a local, so dst may be a or b, as MatCat relies on.
  float r[12];
  for (int row = 0; row < 3; ++row) {
    const float* ar = x + 4 * row;
    for (int c = 0; c < 4; ++c) r[4 * row + c] = ar[0] * y[c] + ar[1] * y[4 + c] + ar[2] * y[8 + c];
    // b's fourth row is taken as 0 0 0 1, so a's translation is simply added. Just twelve floats
    // are copied out, and dst keeps its own fourth row.
    r[4 * row + 3] += ar[3];
  }
  std::memcpy(dst->m, r, sizeof r);
}

void MatMulMatrices4x4(Mat_t* dst, const Mat_t* a, const Mat_t* b) {
  const float* x = a->m;
  const float* y = b->m;
  Mat_t r;
  for (int row = 0; row < 4; ++row) {
    const float* ar = x + 4 * row;
    for (int c = 0; c < 4; ++c)
      r.m[4 * row + c] = ar[0] * y[c] + ar[1] * y[4 + c] + ar[2] * y[8 + c] + ar[3] * y[12 + c];
  }
  *dst = r;
}

// ============================================================================
// [SECTION] top
// ============================================================================

void MatCat(const Mat_t* m) {
  Mat_t& t = Top();
  // Multiplies on the right, so m acts on a column vector before the transform already on the
  // stack.
  MatMulMatrices(&t, &t, m);
}

void MatCat4x4(const Mat_t* m) {
  Mat_t& t = Top();
  MatMulMatrices4x4(&t, &t, m);
}

namespace {
// Columns p and q of the upper 3x3 block become (c p + s q, c q - s p).
void TurnColumns(int p, int q, AngleT angle) {
  float s, c;
  MathSinCos(angle, &s, &c);
  float* m = Top().m;
  for (int row = 0; row < 3; ++row) {
    // Both values are read before either is written. On the identity, MatRotZ by a quarter turn
    // makes column 0 about (0, 1, 0) and column 1 about (-1, 0, 0); the translation column stays.
    const float a = m[4 * row + p], b = m[4 * row + q];
    m[4 * row + p] = c * a + s * b;
    m[4 * row + q] = c * b - s * a;
  }
}
}  // namespace

void MatRotX(AngleT angle) { TurnColumns(1, 2, angle); }
// The columns are passed as 2, 0 rather than 0, 2 to keep the turn's direction; swapping them
// would negate the angle.
void MatRotY(AngleT angle) { TurnColumns(2, 0, angle); }
void MatRotZ(AngleT angle) { TurnColumns(0, 1, angle); }

void MatRotZYX(AngleT rotZ, AngleT rotY, AngleT rotX) {
  // Each call multiplies on the right, so a vector is turned about X first, then Y, then Z.
  MatRotZ(rotZ);
  MatRotY(rotY);
  MatRotX(rotX);
}

void MatRotAxis(const Vec3_t* axis, AngleT angle) {
  // The axis must have unit length, otherwise the matrix built from it also scales and skews.
  const float c = MathCos(angle), s = MathSin(angle), t = 1.0f - c;
  const float x = axis->vx, y = axis->vy, z = axis->vz;
  Mat_t r = kIdentity;
  r.m[0] = t * x * x + c;
  r.m[1] = t * x * y - s * z;
  r.m[2] = t * x * z + s * y;
  r.m[4] = t * x * y + s * z;
  r.m[5] = t * y * y + c;
  r.m[6] = t * y * z - s * x;
  r.m[8] = t * x * z - s * y;
  r.m[9] = t * y * z + s * x;
  r.m[10] = t * z * z + c;
  Mat_t& top = Top();
  Mat_t p;
  MatMulMatrices4x4(&p, &top, &r);
  // Copying back the 3x3 block alone leaves the translation and the fourth row as they were.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) top.m[4 * row + col] = p.m[4 * row + col];
}

void MatTranslate(const Vec3_t* v) {
  float* m = Top().m;
  // v is copied first, so the rows use the same vector even if it lies inside the top matrix. The
  // move is in the matrix's own axes: after MatScale(2) on the identity, (1, 0, 0) adds 2 to m[3].
  const Vec3_t d = *v;
  for (int row = 0; row < 3; ++row)
    m[4 * row + 3] += m[4 * row] * d.vx + m[4 * row + 1] * d.vy + m[4 * row + 2] * d.vz;
}

void MatScale(float s) {
  float* m = Top().m;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[4 * row + col] *= s;
}

void MatScaleRow(float r0, float r1, float r2) {
  float* m = Top().m;
  // r0 multiplies m[0], m[4] and m[8], a column in this layout, so the scale acts on a vector
  // before the rotation.
  m[0] *= r0, m[4] *= r0, m[8] *= r0;
  m[1] *= r1, m[5] *= r1, m[9] *= r1;
  m[2] *= r2, m[6] *= r2, m[10] *= r2;
}

void MatScaleCol(float c0, float c1, float c2) {
  float* m = Top().m;
  // Here c0 multiplies the first three values of a row, which scales after the rotation; the
  // translation is not scaled.
  m[0] *= c0, m[1] *= c0, m[2] *= c0;
  m[4] *= c1, m[5] *= c1, m[6] *= c1;
  m[8] *= c2, m[9] *= c2, m[10] *= c2;
}

void MatTranspose() {
  float* m = Top().m;
  float t;
  // Swaps the 3x3 block in place, which inverts a pure rotation; the translation is left alone.
  t = m[1], m[1] = m[4], m[4] = t;
  t = m[2], m[2] = m[8], m[8] = t;
  t = m[6], m[6] = m[9], m[9] = t;
}

void MatGetPos(Vec3_t* out) {
  const float* m = Top().m;
  *out = Vec3_t{m[3], m[7], m[11]};
}

void MatGetRotFromMatrixZYX(Orient3_t* out, const Mat_t* mat) {
  const float* m = mat->m;
  // For a matrix built in MatRotZYX's order without scale, m[8] is minus the sine of the Y angle.
  const float sy = -m[8];
  float sy2 = sy * sy;
  // Rounding can push the square past 1, and the root below would then be NaN.
  if (sy2 > 1.0f) sy2 = 1.0f;
  const float cy = sqrtf(1.0f - sy2);
  // The three angles are independent: one batched arc tangent takes them.
#if defined(__SSE2__)
  __m128i v;
  // With Y at a quarter turn, X and Z turn about the same axis and cannot be told apart. X takes
  // the whole turn from m[5] and m[6], and Z is 0 because its pair is (0, 0).
  if (cy <= 1e-7f) {
    v = MathArcTan2Ps(_mm_setr_ps(-m[6], sy, 0.0f, 0.0f), _mm_setr_ps(m[5], cy, 0.0f, 0.0f));
  } else {
    // cy is above 1e-7 here, so the inverse is not the guarded 0, and a positive factor leaves
    // each pair's direction unchanged.
    const float k = MathInverse(cy);
    v = MathArcTan2Ps(_mm_setr_ps(m[9] * k, sy, m[4] * k, 0.0f), _mm_setr_ps(m[10] * k, cy, m[0] * k, 0.0f));
  }
  *out = Orient3_t{_mm_cvtsi128_si32(v), _mm_cvtsi128_si32(_mm_srli_si128(v, 4)),
                   _mm_cvtsi128_si32(_mm_srli_si128(v, 8))};
#else
  AngleT a[4];
  if (cy <= 1e-7f) {
    const float y[4] = {-m[6], sy, 0.0f, 0.0f}, x[4] = {m[5], cy, 0.0f, 0.0f};
    MathArcTan2Vec4(a, y, x);
    a[2] = 0;
  } else {
    const float k = MathInverse(cy);
    const float y[4] = {m[9] * k, sy, m[4] * k, 0.0f}, x[4] = {m[10] * k, cy, m[0] * k, 0.0f};
    MathArcTan2Vec4(a, y, x);
  }
  *out = Orient3_t{a[0], a[1], a[2]};
#endif
}

// ============================================================================
// [SECTION] slots
// ============================================================================

void MatSetSlot(u32 i, const Mat_t* m) { _LLMatrix_SlotArray[i] = *m; }
// The slot index is used directly, so i must be below MAT_NUM_SLOTS in this whole group.
void MatGetSlot(u32 i, Mat_t* m) { *m = _LLMatrix_SlotArray[i]; }
// Overwrites the top matrix; push first if it is still needed.
void MatLoadSlot(u32 i) { Top() = _LLMatrix_SlotArray[i]; }
void MatStoreSlot(u32 i) { _LLMatrix_SlotArray[i] = Top(); }
// Uses the full 4x4 product, so the slot's fourth row counts, unlike in MatCat.
void MatCatSlot(u32 i) { MatCat4x4(&_LLMatrix_SlotArray[i]); }
