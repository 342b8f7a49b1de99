// 4x4 float matrices, matrix stacks and global matrix slots (module id 5).
//
// A Mat_t is stored by rows and transforms column vectors: p'.x = m[0]x +
// m[1]y + m[2]z + m[3], so the translation sits in m[3], m[7], m[11] and an
// affine matrix has the bottom row (0, 0, 0, 1). Top operations work on the
// top matrix of the current stack and do not test the stack bounds.
#pragma once
#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct Mat_t {
  float m[16];
};

enum MatIndex_t : u32 {
  MAT_A, MAT_D, MAT_G, MAT_X,
  MAT_B, MAT_E, MAT_H, MAT_Y,
  MAT_C, MAT_F, MAT_I, MAT_Z,
  MAT_P, MAT_Q, MAT_R, MAT_W,
};

struct MatStack_t {
  u32 NumElements;
  u32 TopOfStack;
  Mat_t* pStack;
};

// The system stacks come first in the stack table, then the user stacks.
enum MatReservedStack_t : u32 {
  MAT_RESERVED0, MAT_RESERVED1, MAT_RESERVED2, MAT_RESERVED3,
  MAT_RESERVED4, MAT_RESERVED5, MAT_RESERVED6, MAT_RESERVED7,
};
inline constexpr u32 MAT_NUM_RESERVED_STACKS = 8;
inline constexpr u32 MAT_NUM_SLOTS = 16;

enum : u32 {
  MAT_ERROR_MATACTIVE = 0x50001,
  MAT_ERROR_MATINACTIVE = 0x50002,
  MAT_ERROR_BADSTACK = 0x50003,  // a stack index beyond the table
};

// ---- module and stacks ----------------------------------------------------------
// Allocates 8 + numUserStacks empty stack headers from the main heap;
// 0x50001 when active, the allocator's error when out of memory.
u32 MatInit(u32 numUserStacks);
// Deletes every stack and the table; 0x50002 when not active.
u32 MatShutdown();
// Gives stack index count matrices with an identity at the bottom; 0 or the
// allocator's error (0x50003 for an index beyond the table).
u32 MatNewStack(u32 index, u32 count);
u32 MatDelStack(u32 index);
// The stack header, or null for an index beyond the table.
MatStack_t* MatGetStackPtrFromIndex(u32 index);
void MatSetStack(u32 index);
// The current stack's top matrix, or null when that stack has no matrices.
Mat_t* MatGetCurMatrixPtr();
void MatResetStack();
void MatPush();
void MatPushUnit();
void MatPop();
void MatMakeUnit();
void MatLoad(const Mat_t* m);
void MatStore(Mat_t* m);

// ---- plain matrices ------------------------------------------------------------------
void MatMakeUnitMatrix(Mat_t* m);
void MatCopyMatrix(Mat_t* dst, const Mat_t* src);
// dst = a x b for the 3x4 affine part; dst's bottom row is untouched.
void MatMulMatrices(Mat_t* dst, const Mat_t* a, const Mat_t* b);
// dst = a x b, all 4x4.
void MatMulMatrices4x4(Mat_t* dst, const Mat_t* a, const Mat_t* b);

// ---- top operations ---------------------------------------------------------------------
void MatCat(const Mat_t* m);
void MatCat4x4(const Mat_t* m);
void MatRotX(AngleT angle);
void MatRotY(AngleT angle);
void MatRotZ(AngleT angle);
// top = top x Rz x Ry x Rx.
void MatRotZYX(AngleT rotZ, AngleT rotY, AngleT rotX);
// top = top x the rotation about a unit axis; the translation stays.
void MatRotAxis(const Vec3_t* axis, AngleT angle);
void MatTranslate(const Vec3_t* v);
void MatScale(float s);
void MatScaleRow(float r0, float r1, float r2);
void MatScaleCol(float c0, float c1, float c2);
void MatTranspose();
void MatGetPos(Vec3_t* out);
// Angles (x, y, z) of m = Rz . Ry . Rx.
void MatGetRotFromMatrixZYX(Orient3_t* out, const Mat_t* m);

// ---- global slots (0 to 15) ----------------------------------------------------------------
void MatSetSlot(u32 i, const Mat_t* m);
void MatGetSlot(u32 i, Mat_t* m);
void MatLoadSlot(u32 i);
void MatStoreSlot(u32 i);
void MatCatSlot(u32 i);

extern MatStack_t* _Mat_pStacks;
extern u32 _Mat_NumStacks;
extern MatStack_t* _Mat_pCurStack;
extern Mat_t _LLMatrix_SlotArray[MAT_NUM_SLOTS];
