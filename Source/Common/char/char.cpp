// Character skeletons, remapping and cluster matrices.
#include "Source/Common/char/char.h"

#include <cstring>
#include <vector>

#include "Source/Common/Anim/animreloc.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/system/sys.h"
#include "platform/cache.h"
#include "platform/memmap.h"

namespace {
// Relocates skeletons, matches a model's bones to a skeleton's joints by name, and builds the
// matrices of clusters. TMModelRemapClusters drives the matching: it builds a table from bone to
// joint, then rewrites clusters and bones through it. Matrices come from one shared pool:
// TMClusterObjInit sizes it, TMClusterObjResetMatrices starts a new round,
// TMClusterObjAllocMatrices hands an object its run, and TMClusterObjSynthesizeMatrices fills that
// run by multiplying each bone transform onto the parent cluster's matrix.
constexpr u32 kWalkBudget = 4 * CHAR_MAX_JOINTS;
constexpr u32 kScratchBytes = plat::kLockedCacheSize;
bool Valid(u32 off) { return off != AnimRelocatorC::kNull && off != AnimRelocatorC::kFail; }

// Follows chains of single children in the loop and recurses only where a node branches. It
// returns the Level of the last node reached, or -1 for none. The budget is shared by all
// recursion levels, so a hierarchy that loops back on itself still ends after 4 * CHAR_MAX_JOINTS
// visits.
s32 Walk(CharJointHierarchy_t* node, CharVisitFuncT f, void* ud, u32 depth, u32& budget) {
  s32 last = -1;
  while (node && budget) {
    --budget;
    if (f) f(node, ud);
    if (node->NumChildJoints < 2) {
      last = node->Level;
    } else {
      if (depth >= CHAR_MAX_JOINTS) return last;
      for (u32 k = 0; k < node->NumChildJoints && budget; ++k) last = Walk(node->pChildren[k], f, ud, depth + 1, budget);
    }
    CharJointHierarchy_t* next = node->pChildren[0];
    // A leaf also has a slot 0, so the walk goes on only to a higher Level: from Level 0 to a
    // child of Level 1 it continues, but from that leaf back to a node of Level 0 it stops.
    if (!next || !(last < s32(next->Level))) return last;
    node = next;
  }
  return last;
}

// The cluster buffers.
TMMtx34_t* g_pClusterMem;
u32 g_uClusterPerBuf;
u32 g_uClusterBuf;
u32 g_uClusterCursor;
u32 g_eClusterBuffering;

// Clusters whose angles and local matrices are computed together before
// their products: the sines of one cluster do not wait for the last's.
constexpr u32 kChunk = 32;

// The engine's 16-bit sine and cosine (_MathSinCos16): the same operations in
// the same order, for n lanes at once, which the compiler can vectorise. u
// holds the angles scaled to [-1, 1) and is replaced by the results.
void SinCosLanes(f32* u, u32 n) {
  const f32* k = _Math_Taylor;
  const f32 k0 = k[0], k1 = k[1], k2 = k[2], k3 = k[3], k4 = k[4], k5 = k[5];
  for (u32 i = 0; i < n; ++i) {
    const f32 x = u[i], x2 = x * x;
    f32 p = k5 * x2 + k4;
    p = p * x2 + k3;
    p = p * x2 + k2;
    p = p * x2 + k1;
    p = p * x2 + k0;
    u[i] = p * x;
  }
}

typedef f32 V4 __attribute__((vector_size(16)));
V4 Load4(const f32* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// out = a times b as 3x4 matrices. The sums run in the scalar order; the
// columns without a translation term add -0, which leaves every value as is.
void Mul34(TMMtx34_t& out, const TMMtx34_t& a, const TMMtx34_t& b) {
  const V4 b0 = Load4(b[0]), b1 = Load4(b[1]), b2 = Load4(b[2]);
  for (u32 r = 0; r < 3; ++r) {
    const V4 t = {-0.0f, -0.0f, -0.0f, a[r][3]};
    const V4 v = ((a[r][0] * b0 + a[r][1] * b1) + a[r][2] * b2) + t;
    std::memcpy(out[r], &v, sizeof v);
  }
}
}  // namespace

u32 CharRelocateSkeleton(CharSkel_t* s, u32 Size) {
  if (!s || Size < sizeof(CharSkel_t) || reinterpret_cast<uintptr_t>(s) % 4) return CHAR_ERROR_BADFILE;
  const u32 self = u32(reinterpret_cast<uintptr_t>(s));
  if ((s->Flags & CHAR_SKEL_RELOCATED) && s->pJointList.raw >= self && s->pJointList.raw - self < Size) return 0;
  u8* b = reinterpret_cast<u8*>(s);
  // A file must not arrive with the flag set, because the test above could later take it for
  // relocated.
  if (plat::be16(b + 4) & CHAR_SKEL_RELOCATED) return CHAR_ERROR_BADFILE;
  AnimRelocatorC r(s, Size);
  r.Swap32(0);
  r.Swap16(4);
  r.Swap16(6);
  const u32 nJoints = r.U16(6);
  if (nJoints > CHAR_MAX_JOINTS) return CHAR_ERROR_BADFILE;
  for (u32 i = 0; i < CHAR_MAX_JOINTS; ++i) {
    const u32 bone = 16 + i * 16;
    for (u32 k = 0; k < 3; ++k) r.Swap32(bone + k * 4);
    r.Swap16(bone + 12);
    r.Keep(bone + 14, 2);
    for (u32 k = 0; k < 3; ++k) r.Swap16(1040 + i * 6 + k * 2);
  }
  const u32 root = r.Ptr(8, 12, 4, false);
  const u32 joints = r.Ptr(12, u64(nJoints) * 20, 4, false);
  std::vector<u32> nodes;
  std::vector<u32> parents;
  if (Valid(root)) nodes.push_back(root);
  // The vector is both work list and record of what was seen, so a node named by several slots is
  // relocated once. Indexing is needed because push_back may move the storage.
  for (size_t i = 0; i < nodes.size() && r.Ok(); ++i) {
    const u32 n = nodes[i];
    if (!r.Keep(n, 4)) break;
    const u32 nChildren = b[n];
    // A leaf keeps one child slot, which Walk reads, so it is relocated too. Three children need 8
    // + 12 = 20 bytes.
    const u32 slots = nChildren ? nChildren : 1;
    if (!r.Has(n, 8 + u64(slots) * 4)) {
      r.Fail();
      break;
    }
    parents.push_back(r.Ptr(n + 4, 12, 4, false));
    for (u32 k = 0; k < slots && r.Ok(); ++k) {
      const u32 c = r.Ptr(n + 8 + k * 4, 12, 4, false);
      bool seen = false;
      for (u32 v : nodes) seen = seen || v == c;
      if (Valid(c) && !seen) nodes.push_back(c);
    }
  }
  auto known = [&nodes](u32 off) {
    for (u32 v : nodes)
      if (v == off) return true;
    return false;
  };
  // Every parent and every joint must name a node of the hierarchy.
  for (u32 p : parents)
    if (r.Ok() && !known(p)) r.Fail();
  for (u32 j = 0; r.Ok() && Valid(joints) && j < nJoints; ++j) {
    const u32 at = joints + j * 20;
    const u32 node = r.Ptr(at, 12, 4, false);
    r.Keep(at + 4, 16);
    if (!known(node)) r.Fail();
  }
  if (!r.Ok() || !Valid(root)) return CHAR_ERROR_BADFILE;
  CharJointHierarchy_t* top = s->pJointHierarchy;
  // The root becomes its own parent, so a climb through pParent ends where node and parent are
  // equal, not at null.
  top->pParent = top;
  s->Flags |= CHAR_SKEL_RELOCATED;
  return 0;
}

s32 CharTraverseSkeleton(CharJointHierarchy_t* node, CharVisitFuncT f, void* ud) {
  u32 budget = kWalkBudget;
  return Walk(node, f, ud, 0, budget);
}

s32 CharSkelGetJointByName(const CharSkel_t* s, const char* name) {
  if (!s || !name || !s->pJointList) return -1;
  for (u32 j = 0; j < s->NumJoints && j < CHAR_MAX_JOINTS; ++j)
  {
    const char* jn = s->pJointList.get()[j].JointName;
    // A 16-character name has no terminator. Equal lengths are required, so "hip" does not match
    // "hips".
    const size_t len = strnlen(jn, 16);
    if (std::strlen(name) == len && std::memcmp(jn, name, len) == 0) return s32(j);
  }
  return -1;
}

// Entry i is the joint of `to` that has the name of bone i, or -1. The caller frees the table with
// TMSkelFreeRemapTable.
s16* TMSkelBuildRemapTable(const TMSkeleton_t* from, const CharSkel_t* to) {
  if (!from || !from->pNames || from->NumBones == 0) return nullptr;
  auto* t = static_cast<s16*>(MemHAllocMem(MEM_HEAP_MAIN, from->NumBones * sizeof(s16), 0, 0));
  if (!t) return nullptr;
  for (u32 i = 0; i < from->NumBones; ++i) {
    char name[17] = {};
    std::memcpy(name, from->pNames.get() + i * 16, 16);
    t[i] = s16(CharSkelGetJointByName(to, name));
  }
  return t;
}
void TMSkelFreeRemapTable(s16* t) {
  if (t) MemFree(t);
}

void TMSkelRemapNodes(TMSkeleton_t* s, const s16* t) {
  if (!s || !t || !s->pBones || !s->pRefAngles) return;
  const u32 n = s->NumBones;
  // Works from copies because targets overlap sources: with t = {1, 0}, writing bone 0 into slot 1
  // would destroy bone 1 before it moved.
  std::vector<CharBone_t> bones(s->pBones.get(), s->pBones.get() + n);
  std::vector<CharRefAngle_t> refs(s->pRefAngles.get(), s->pRefAngles.get() + n);
  for (u32 i = 0; i < n; ++i) {
    const s32 r = t[i];
    if (r < 0 || u32(r) >= n) continue;  // unmapped (or outside the model's bones): left in place
    s->pBones.get()[r] = bones[i];
    s->pRefAngles.get()[r] = refs[i];
    // Parents are old indices and go through the table too: with t = {2, 0, 1}, bone 1 whose
    // parent is 0 lands in slot 0 with parent 2.
    const s32 p = bones[i].iParent;
    s->pBones.get()[r].iParent = p < 0 || u32(p) >= n ? s16(-1) : t[p];
  }
}

void TMClusterDefRemap(TMClusterList_t* l, const s16* t, u32 nRemap) {
  if (!l || !t || !l->pClusters) return;
  for (u32 c = 0; c < l->nClusters; ++c) {
    TMClusterDef_t& d = l->pClusters.get()[c];
    s32 node = 255;
    // An unmapped bone falls back to the nearest lower index that is mapped: with t = {0, 3, -1,
    // -1}, iNode 3 tries entries 3 and 2, then takes t[1] = 3. With none found, or an iNode beyond
    // the table, the result is 255.
    for (s32 n = d.iNode < nRemap ? s32(d.iNode) : -1; n >= 0; --n)
      if (t[n] >= 0) {
        node = t[n];
        break;
      }
    d.iNode = u8(node > 255 ? 255 : node);
  }
}

void TMModelRemapClusters(TMModel_T* m, const CharSkel_t* skel) {
  if (!m || !m->pSkeleton) return;
  if (m->pClusterList && m->pSkeleton->pNames) {
    s16* t = TMSkelBuildRemapTable(m->pSkeleton, skel);
    if (t) {
      TMClusterDefRemap(m->pClusterList, t, m->pSkeleton->NumBones);
      TMSkelRemapNodes(m->pSkeleton, t);
      TMSkelFreeRemapTable(t);
    }
  }
  // Without names a second call skips the remap, which must not be applied to indices already
  // changed.
  m->pSkeleton->pNames = nullptr;
}

u32 TMClusterObjInit(u32 n, u32 eBuffering) {
  TMClusterObjShutdown();
  const u32 bufs = eBuffering == TMCLUSTEROBJ_DOUBLEBUFFERED ? 2 : 1;
  g_pClusterMem = static_cast<TMMtx34_t*>(
      MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * bufs * sizeof(TMMtx34_t), MEM_FLAG_ALIGN32, 0));
  if (!g_pClusterMem) return SysGetLastError();
  g_uClusterPerBuf = n;
  g_eClusterBuffering = bufs;
  g_uClusterBuf = 0;
  TMClusterObjResetMatrices();
  return 0;
}
void TMClusterObjShutdown() {
  if (g_pClusterMem) MemFree(g_pClusterMem);
  g_pClusterMem = nullptr;
  g_uClusterPerBuf = g_uClusterCursor = g_uClusterBuf = 0;
}
// Starts a new round of allocation. With two buffers the previous round's matrices stay intact for
// one more round; with one they are overwritten as new ones are filled in.
void TMClusterObjResetMatrices() {
  g_uClusterBuf = g_eClusterBuffering == 2 ? 1 - g_uClusterBuf : 0;
  g_uClusterCursor = 0;
}
void TMClusterObjInitObj(TMClusterObj_t* o) {
  if (!o) return;
  o->pMatrices = nullptr;
  o->nMatrices = 0;
  o->pScratchBuf = LCGetBase();
}
void TMClusterObjAllocMatrices(TMClusterObj_t* o, u32 n) {
  if (!o) return;
  // Runs are rounded up to an even length, so 5 takes 6 matrices and a pool of 5 cannot serve a
  // request for 5. Two 48-byte matrices fill three 32-byte cache lines exactly.
  n = (n + 1) & ~1u;
  if (!g_pClusterMem || u64(g_uClusterCursor) + n > g_uClusterPerBuf) {
    o->pMatrices = nullptr;
    o->nMatrices = 0;
    return;
  }
  o->pMatrices = g_pClusterMem + g_uClusterBuf * g_uClusterPerBuf + g_uClusterCursor;
  o->nMatrices = s32(n);
  g_uClusterCursor += n;
}

void TMClusterObjSynthesizeMatrices(TMClusterObj_t* o, const TMSkeleton_t* skel, const TMClusterList_t* cl,
                                    const CharRefAngle_t* motion) {
  if (!o || !o->pMatrices || !cl || !cl->pClusters || cl->nClusters == 0) return;
  u32 n = cl->nClusters;
  if (n > u32(o->nMatrices)) n = u32(o->nMatrices);
  if (n == 0) return;
  const u32 bytes = n * u32(sizeof(TMMtx34_t));
  const bool scratch = o->pScratchBuf && bytes <= kScratchBytes;
  // An earlier LCStoreData may still be copying out of the scratch area, so its queue must drain
  // before the area is overwritten.
  if (scratch) LCQueueWait(0);
  TMMtx34_t* m = scratch ? static_cast<TMMtx34_t*>(o->pScratchBuf) : o->pMatrices;
  const Mat_t* top = MatGetCurMatrixPtr();
  // Matrix 0 is the current matrix, or identity without one, and the parent chains all end at it;
  // cluster definition 0 is not read.
  for (u32 r = 0; r < 3; ++r)
    for (u32 c = 0; c < 4; ++c) m[0][r][c] = top ? top->m[r * 4 + c] : (r == c ? 1.0f : 0.0f);
  const bool bones = skel && skel->pBones && skel->pRefAngles;
  for (u32 i0 = 1; i0 < n; i0 += kChunk) {
    const u32 cnt = n - i0 < kChunk ? n - i0 : kChunk;
    // Per axis k and cluster j: reference angle, motion angle and weight
    // (motion = reference and weight 0 leave the reference angle as is).
    alignas(16) s32 ra[3][kChunk], rm[3][kChunk], w[kChunk];
    bool has[kChunk];
    for (u32 j = 0; j < cnt; ++j) {
      const TMClusterDef_t& d = cl->pClusters.get()[i0 + j];
      has[j] = bones && d.iNode < skel->NumBones;
      CharRefAngle_t ref = {0, 0, 0}, mo = {0, 0, 0};
      w[j] = 0;
      if (has[j]) {
        ref = mo = skel->pRefAngles.get()[d.iNode];
        if (motion) {
          mo = motion[d.iNode];
          w[j] = s32(d.weight);
        }
      }
      ra[0][j] = ref.vx;
      ra[1][j] = ref.vy;
      ra[2][j] = ref.vz;
      rm[0][j] = mo.vx;
      rm[1][j] = mo.vy;
      rm[2][j] = mo.vz;
    }
    // Angles scaled to [-1, 1): sines' inputs first, then cosines'.
    alignas(16) f32 us[3][kChunk], uc[3][kChunk];
    for (u32 k = 0; k < 3; ++k)
      for (u32 j = 0; j < cnt; ++j) {
        // The weight is in 4096ths: reference 100, motion 300 and weight 2048 give 100 + (200 *
        // 2048 >> 12) = 200. The difference is taken as it is, not the shorter way round the
        // circle.
        const s32 a = ra[k][j] + (((rm[k][j] - ra[k][j]) * w[j]) >> 12);
        // s16(u16(x)) as shifts; the scale is exact, a power of two.
        us[k][j] = f32(s32(u32(a) << 16) >> 16) * (1.0f / 32768.0f);
        // A full turn is 65536, so 0x4000 is a quarter turn, and the sine taken a quarter turn on
        // is the cosine.
        uc[k][j] = f32(s32((u32(a) + 0x4000u) << 16) >> 16) * (1.0f / 32768.0f);
      }
    for (u32 k = 0; k < 3; ++k) {
      SinCosLanes(us[k], cnt);
      SinCosLanes(uc[k], cnt);
    }
    alignas(16) f32 rot[9][kChunk];
    for (u32 j = 0; j < cnt; ++j) {
      const f32 sx = us[0][j], cx = uc[0][j], sy = us[1][j], cy = uc[1][j], sz = us[2][j], cz = uc[2][j];
      // The rows of Rz * Ry * Rx: a column vector turns about x first, then y, then z.
      rot[0][j] = cz * cy;
      rot[1][j] = cz * sx * sy - sz * cx;
      rot[2][j] = sz * sx + cz * cx * sy;
      rot[3][j] = sz * cy;
      rot[4][j] = cz * cx + sz * sx * sy;
      rot[5][j] = sz * cx * sy - cz * sx;
      rot[6][j] = -sy;
      rot[7][j] = sx * cy;
      rot[8][j] = cx * cy;
    }
    for (u32 j = 0; j < cnt; ++j) {
      const u32 i = i0 + j;
      const TMClusterDef_t& d = cl->pClusters.get()[i];
      // Products run in index order, so a parent must come earlier to be finished. Any other
      // iRotNode falls back to matrix 0: cluster 5 naming 7 uses 0.
      const u32 parent = d.iRotNode < i ? d.iRotNode : 0;
      TMMtx34_t local = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
      if (has[j]) {
        const Vec3_t& p = skel->pBones.get()[d.iNode].Pos;
        const f32 pos[3] = {p.vx, p.vy, p.vz};
        for (u32 r = 0; r < 3; ++r) {
          for (u32 c = 0; c < 3; ++c) local[r][c] = rot[r * 3 + c][j];
          local[r][3] = pos[r];
        }
      }
      Mul34(m[i], m[parent], local);
    }
  }
  // Both paths bring the finished matrices out to main memory, for hardware that does not read the
  // CPU's cache. The scratch copy is queued, which is why the next call waits first.
  if (scratch) LCStoreData(o->pMatrices, m, bytes);
  else DCFlushRange(o->pMatrices, bytes);
}
