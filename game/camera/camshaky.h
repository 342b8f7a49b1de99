// Shaky camera: the small random motion of a hand-held or body-mounted
// camera, a chain of cubic curves whose end points are drawn from the
// cameras' own random stream (never the race's).
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct CamShakyParams_t {
  f32 a;       // speed gain
  f32 b;       // base amplitude
  f32 L, H;    // low and high bound
  f32 w;       // velocity weight
  f32 segMin, segMax;  // ticks
  f32 first[2];
  f32 second[2];
};

struct CamShakyT {
  CamShakyParams_t p;
  u8 bMounted;
  Vec3_t P[4];
  f32 elapsed;
  f32 length;
  Vec3_t mean;
  Vec3_t deviation;  // z: the pitch output, -1..1
  Vec3_t recent[4];
  u32 next;
};

// ---- the cameras' random stream --------------------------------------------------------
// Creates (or reseeds) the stream; the game cameras create it from the race's
// seed when the first camera starts.
void CamRandInit(u32 seed);
void CamRandShutdown();
u8 CamRandIsUp();
// 0..n-1 like Rand32, from the cameras' stream (0 when it is down).
s32 CamRand32(s32 n);

// ---- shaky camera ----------------------------------------------------------------------
void CamShakyInit(CamShakyT* s, s32 type);
// Adds the shake to *pos; the deviation record (mounted) or the curve.
const CamShakyT* CamShakyCam(CamShakyT* s, Vec3_t* pos, const Vec3_t* velocity, f32 speed);
void CamShakyCamRetarget(CamShakyT* s, const Vec3_t* oldBase, const Vec3_t* newBase, const Vec3_t* velocity,
                         f32 speed);
void CamShakyQuick3DBezPos(const Vec3_t P[4], f32 t, Vec3_t* out);
// Shaky state active: a mounted shaky with at least one sample.
inline bool CamShakyIsMounted(const CamShakyT* s) { return s->bMounted != 0; }
// The segment length bounds (ticks) of a new curve at a speed.
void CamShakySegmentBounds(const CamShakyT* s, f32 speed, f32* lo, f32* hi);
