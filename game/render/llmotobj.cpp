// Motion objects: creation, drawing, swap-node states, and the decoding and
// blending of weighted motion frames into the joint buffer.
#include <algorithm>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/race/racestate.h"
#include "game/render/animintf.h"
#include "game/render/dmsdw.h"
#include "game/render/motobj.h"
#include "game/render/vllight.h"
#include "platform/byteorder.h"
#include "platform/gx.h"

namespace {
u8 _LLMotObj_bInited = 0;
// Later frames are unpacked here before they are blended into the pose. The buffer is shared by
// all objects, so two composites must not overlap.
s16 _LLMotObj_aScratchJoints[LLMOT_MAX_JOINTS * 3];

const AnimCmpInfo_t* CmpOf(const AnimMotWeightFrame_t* w) {
  return w->pCmpTbl ? reinterpret_cast<const AnimCmpInfo_t*>(static_cast<uintptr_t>(w->pCmpTbl)) : nullptr;
}
// Channels a decoded frame holds.
u32 ChannelsOf(const AnimMotWeightFrame_t* w, u32 joints) {
  // A compressed frame's channel count comes from its table, a raw one's from its joints, three
  // each. Both are capped at what a joint buffer holds.
  const AnimCmpInfo_t* c = CmpOf(w);
  return std::min<u32>(c ? c->NumChannels : joints * 3, LLMOT_MAX_JOINTS * 3);
}
// Sign-extends the low 24 bits, a full turn being 2^24: 0xC00000 (three quarters) becomes
// -0x400000 (a quarter back).
s32 Wrap24(s32 a) { return s32(u32(a) << 8) >> 8; }
// Wrapping the difference turns the short way round: from 0x7F0000 to -0x7F0000 it is +0x20000,
// not nearly a full turn back. The sum itself is not wrapped.
s32 BlendAngle(s32 from, s32 to, f32 t) { return from + s32(f32(Wrap24(to - from)) * t); }
}  // namespace

void LLMotObjInit() {
  TMClusterObjInit(RSGetRaceStage() == RS_STAGE_VICTORYLANE ? LLMOT_CLUSTERS_VICTORYLANE : LLMOT_CLUSTERS_RACE,
                   TMCLUSTEROBJ_SINGLEBUFFERED);
  _LLMotObj_bInited = 1;
}

void LLMotObjShutdown() {
  if (!_LLMotObj_bInited) return;
  TMClusterObjResetMatrices();
  TMClusterObjShutdown();
  _LLMotObj_bInited = 0;
}

void LLMotObjPitPlatformDepPostInit() {}
void LLMotObjPitPlatformDepShutdown() {}
void LLMotObjVLPlatformDepPostInit() {}
void LLMotObjVLPlatformDepShutdown() {}

namespace {
// Fills only what the parameters ask for, so the caller must have cleared the pointers first. A
// failed allocation leaves its pointer null.
void _LLMotObjCreate(LLMotObjDef_t* d, const LLMotObjParm_t* p) {
  d->Flags = p->Flags | LLMOTOBJ_FLAG_CREATED;
  LLMotObjResetState(&d->NodeStates);
  if (p->pSkel) {
    d->pSkel = p->pSkel;
    // The skeleton loader refuses files of more than 64 joints; the buffers
    // here hold 64 whatever a record claims.
    const u32 joints = std::min<u32>(p->pSkel->NumJoints, LLMOT_MAX_JOINTS);
    // 64 bytes a matrix; a skeleton without joints still gets one, so the size is never zero.
    d->pJointMats = static_cast<Mat_t*>(MemHAllocMem(MEM_HEAP_MAIN, (joints ? joints : 1) * 64, MEM_FLAG_ALIGN32, 0));
    d->Frame = {};
    d->Frame.NumJoints = u16(joints);
    d->Frame.SrcType = 256;
    d->Frame.DstType = 514;
    d->Frame.Src = static_cast<s16*>(MemHAllocMem(MEM_HEAP_MAIN, LLMOT_JOINTBUF_BYTES, 0, 0));
    d->Frame.Dst = d->pJointMats;
    if (d->Frame.Src) {
      // The object starts in the skeleton's reference pose, which stands until a first frame is
      // composited.
      std::memset(d->Frame.Src, 0, LLMOT_JOINTBUF_BYTES);
      for (u32 j = 0; j < joints; ++j) {
        const CharRefAngle_t& r = p->pSkel->RefAngles[j];
        // Reference angles are scaled by 16 to the joint buffer's 16-bit units: 0x400 becomes
        // 0x4000.
        d->Frame.Src[j * 3 + 0] = s16(u16(r.vx) << 4);
        d->Frame.Src[j * 3 + 1] = s16(u16(r.vy) << 4);
        d->Frame.Src[j * 3 + 2] = s16(u16(r.vz) << 4);
      }
    }
  }
  const u32 clusters = p->pModel && p->pModel->pClusterList ? p->pModel->pClusterList->nClusters : 0;
  if (p->pModel) {
    TMClusterObjInitObj(&d->ClusterObj);
    TMClusterObjAllocMatrices(&d->ClusterObj, clusters);
  }
  if (p->bShadow == 1) {
    LLMotObjShadow_t* s = static_cast<LLMotObjShadow_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(LLMotObjShadow_t), 0, 0));
    if (s) {
      *s = {};
      // The shadow shares the object's model but has its own node states and cluster matrices. Its
      // nodes start off, so it draws nothing until some are switched on.
      s->pModel = p->pModel;
      s->Height = 0.0f;
      LLMotObjResetState(&s->NodeStates);
      s->NumShadows = DMSdwGetNumShadows();
      s->pMatrices = static_cast<Mat_t*>(MemHAllocMem(MEM_HEAP_MAIN, u32(s->NumShadows) * 64, MEM_FLAG_ALIGN32, 0));
      if (s->pMatrices)
        for (u32 i = 0; i < s->NumShadows; ++i) MatMakeUnitMatrix(&s->pMatrices[i]);
      TMClusterObjInitObj(&s->ClusterObj);
      TMClusterObjAllocMatrices(&s->ClusterObj, clusters);
    }
    d->pShadow = s;
  }
}
}  // namespace

void LLMotObjAdd(LLMotObjDef_t* d, const LLMotObjParm_t* p) {
  if (!d || !p) return;
  d->Scale = p->Scale;
  d->pModel = p->pModel;
  d->pMatList = p->pMatList;
  // Cleared, not freed: adding an object again without deleting it first would lose its buffers.
  d->pSkel = nullptr;
  d->pJointMats = nullptr;
  d->pShadow = nullptr;
  d->Frame = {};
  d->ClusterObj = {};
  _LLMotObjCreate(d, p);
  MatMakeUnitMatrix(&d->LocalMat);
}

void LLMotObjDel(LLMotObjDef_t* d) {
  if (!d) return;
  // Unregistered before anything is freed, so that the shadow pass cannot reach a dead shadow.
  DMSdwUnRegisterDef(d);
  if (d->pJointMats) MemFree(d->pJointMats);
  if (d->Frame.Src) MemFree(d->Frame.Src);
  d->pJointMats = nullptr;
  d->Frame.Src = nullptr;
  // Dst pointed at the joint matrices freed above, so it is only cleared. With the pointers null,
  // a second delete frees nothing.
  d->Frame.Dst = nullptr;
  if (d->pShadow) {
    if (d->pShadow->pMatrices) MemFree(d->pShadow->pMatrices);
    MemFree(d->pShadow);
    d->pShadow = nullptr;
  }
}

void LLMotObjSetNodeState(LLMotGeomState_t* s, u32 node, u8 value) {
  if (s && node < LLMOT_MAX_NODES) s->State[node] = value;
}
u8 LLMotObjGetNodeState(const LLMotGeomState_t* s, u32 node) {
  return s && node < LLMOT_MAX_NODES ? s->State[node] : LLMOT_NODE_OFF;
}
void LLMotObjResetState(LLMotGeomState_t* s) {
  if (s) std::memset(s->State, LLMOT_NODE_OFF, sizeof s->State);
}

u32 LLMotGeomBuildPartList(u16* out, u32 capacity, TMModel_T* m, const LLMotGeomState_t* s) {
  if (!out || !m || !s || !m->pSGHeader) return 0;
  // Each node that is on appends its geometry for its current state, within the room left: after
  // 250 of 256 entries, the next node may add 6.
  const u32 nodes = std::min<u32>(m->pSGHeader->numSGNodes, LLMOT_MAX_NODES);
  u32 n = 0;
  for (u32 i = 0; i < nodes && n < capacity; ++i)
    if (s->State[i] != LLMOT_NODE_OFF) n += TMSwapGetGeomRefs(m->pSGHeader, out + n, capacity - n, i, s->State[i]);
  return n;
}

void LLMotObjSetupSkelRoot(const CharFrame_t* f, const CharSkel_t*, f32 scale) {
  if (!f) return;
  // Works on the current matrix, so callers push before and pop after. The scale applies to the
  // root's translation only.
  const Vec3_t t = {f->RootTrans.vx * scale, f->RootTrans.vy * scale, f->RootTrans.vz * scale};
  MatTranslate(&t);
  MatRotY(f->RootRot);
}

namespace {
constexpr u32 kMaxParts = 256;
}

void LLMotObjDraw_OptionallySetLights(LLMotObjDef_t* d, u8 bSetLights) {
  if (!d || !d->pModel) return;
  u16 parts[kMaxParts];
  const u32 n = LLMotGeomBuildPartList(parts, kMaxParts, d->pModel, &d->NodeStates);
  MatPush();
  MatCat(&d->LocalMat);
  LLMotObjSetupSkelRoot(&d->Frame, d->pSkel, d->Scale);
  // Must run before the pop: the cluster matrices take in the object's placement from the matrix
  // stack, and the drawing below relies on them alone.
  TMClusterObjSynthesizeMatrices(&d->ClusterObj, d->pModel->pSkeleton, d->pModel->pClusterList,
                                 reinterpret_cast<const CharRefAngle_t*>(d->Frame.Src));
  MatPop();
  const bool alpha = d->Flags & LLMOTOBJ_FLAG_ALPHATEST;
  if (alpha) {
    // Depth is compared after the alpha test, or rejected texels would still write depth and hide
    // what lies behind. Alpha 161 passes, 160 does not.
    GXSetZCompLoc(GX_FALSE);
    GXSetAlphaCompare(GX_GREATER, 160, GX_AOP_AND, GX_ALWAYS, 0);
  }
  TMRenderBindMaterialList(d->pMatList);
  TMRenderBindModel(d->pModel);
  TMRenderBindClusterObj(&d->ClusterObj);
  if (bSetLights) LLVLLightRenderSetupMotObj();
  TMRenderGeomList(parts, n);
  TMRenderBindClusterObj(nullptr);
  if (alpha) {
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetZCompLoc(GX_TRUE);
  }
}

void LLMotObjDraw(LLMotObjDef_t* d) { LLMotObjDraw_OptionallySetLights(d, 1); }

// ---- frames --------------------------------------------------------------------
void _LLMotAnimBitUnpackFrame(s16* dst, u32 cap, const u8* data, const AnimCmpInfo_t* c) {
  if (!dst || !data || !c || !c->pBits) return;
  const u8* bits = c->pBits.get();
  const u32 n = std::min(c->NumChannels, cap);
  BitStream_t bs;
  OpenBitStream(&bs, data, BITSTREAM_READ);
  auto width = [&](u32 i) -> u32 {
    // The second byte of each channel's pair is its bit width. A width outside 1 to 16 counts as
    // 0: the channel reads no bits and stores 0.
    const u32 w = bits[i * 2 + 1];
    return w >= 1 && w <= 16 ? w : 0;
  };
  // Values are left-justified, so the field's top bit becomes the sign: 10 bits of 0x3FF give
  // 0xFFC0, or -64.
  auto store = [&](u32 i, u64 v, u32 w) { dst[i] = w ? s16(u16(u32(v) << (16 - w))) : 0; };
  u32 i = 0;
  // Five channels are taken per read while more than five remain; five 16-bit ones would need 80
  // bits, too many for one 64-bit read.
  while (n - i > 5) {
    u32 w[5], sum = 0;
    for (u32 k = 0; k < 5; ++k) sum += (w[k] = width(i + k));
    if (sum == 0 || sum > 64) break;  // read one by one below
    const u64 v = ReadBitStream(&bs, sum);
    // The first channel sits in the highest bits: with widths 10, 12, 8, 8, 10 (sum 48) it is
    // shifted down by 38, the second by 26.
    u32 shift = sum;
    for (u32 k = 0; k < 5; ++k) {
      shift -= w[k];
      store(i + k, w[k] ? (v >> shift) & ((1ull << w[k]) - 1) : 0, w[k]);
    }
    i += 5;
  }
  for (; i < n; ++i) {
    const u32 w = width(i);
    store(i, w ? ReadBitStream(&bs, w) : 0, w);
  }
  CloseBitStream(&bs);
}

u32 _LLMotAnimUnpackMotionFrame(CharFrame_t* f, const AnimMotWeightFrame_t* w) {
  if (!f || !w || !w->pFrame) return 0;
  const u8* p = w->pFrame;
  const MotionFrame_t* h = reinterpret_cast<const MotionFrame_t*>(p);
  const AnimCmpInfo_t* c = CmpOf(w);
  const u32 joints = MotionFrameJoints(h);
  // Compressed channels are left packed in scale here; the caller applies bias and scale.
  if (c && f->Src) _LLMotAnimBitUnpackFrame(f->Src, LLMOT_MAX_JOINTS * 3, p + ANIMFRAME_HEADER, c);
  f->RootTrans.vx = f32(s16(plat::be16(h->Trans[0]))) * (1.0f / 4096.0f);
  f->RootTrans.vy = f32(s16(plat::be16(h->Trans[1]))) * (1.0f / 4096.0f);
  s32 z = s16(plat::be16(h->Trans[2]));
  if ((w->AnimFlags & 0x4) && (h->Flags & 0x80)) {
    // Height can extend to 18 bits, with bits 16 and 17 from the flags: 0x10000 is 16.0. Flag 0x20
    // makes it negative, so 0x3F000 gives -1.0, while a zero stays zero instead of becoming -64.
    u32 v = plat::be16(h->Trans[2]) | (u32((h->Flags >> 3) & 3) << 16);
    if ((h->Flags & 0x20) && v != 0) v |= 0xFFFC0000u;
    z = s32(v);
  }
  f->RootTrans.vz = f32(z) * (1.0f / 4096.0f);
  // A 16-bit yaw becomes a 24-bit angle: 0x4000, a quarter turn, gives 0x400000.
  f->RootRot = s32(s16(plat::be16(h->Yaw))) * 256;
  if (!c && f->Src) {
    const u32 n = std::min<u32>(joints, LLMOT_MAX_JOINTS) * 3;
    for (u32 i = 0; i < n; ++i) f->Src[i] = s16(plat::be16(p + ANIMFRAME_HEADER + i * 2));
  }
  return joints;
}

void LLMotAnimCompositeFrame(LLMotObjDef_t* d, const AnimMotFrameList_t* l) {
  if (!d || !l || l->NumFrames == 0 || !d->Frame.Src) return;
  // Without a first frame the last pose stands, as a missing later frame is
  // skipped (decompressing it again would turn it to garbage).
  if (!l->Frames[0].pFrame) return;
  // The first frame is the base and each later one is blended over the result so far, so order
  // matters: 0, then 100 and 200 at 0.5 each, gives 50, then 125.
  CharFrame_t& acc = d->Frame;
  const u32 nFrames = std::min<u32>(l->NumFrames, ANIMMOT_MAX_FRAMES);
  const u32 joints0 = _LLMotAnimUnpackMotionFrame(&acc, &l->Frames[0]);
  u32 have = ChannelsOf(&l->Frames[0], joints0);
  if (const AnimCmpInfo_t* c = CmpOf(&l->Frames[0]))
    DecompFrame(acc.Src, acc.Src, have, c->pBias.get(), c->pScale.get());
  for (u32 k = 1; k < nFrames; ++k) {
    const AnimMotWeightFrame_t& w = l->Frames[k];
    if (!w.pFrame) continue;
    CharFrame_t s = acc;
    // Redirected to the scratch buffer, or unpacking would overwrite the pose built so far.
    // Unpacking sets no ball values, so the zeros below make the ball's offset and rotation fade
    // by the weight.
    s.Src = _LLMotObj_aScratchJoints;
    s.BallTrans = {0, 0, 0};
    s.BallRot = {0, 0, 0};
    const u32 jk = _LLMotAnimUnpackMotionFrame(&s, &w);
    f32 t = w.BlendPct;
    // Written as a negated test so that a NaN weight also becomes 0.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    acc.RootTrans.vx += (s.RootTrans.vx - acc.RootTrans.vx) * t;
    acc.RootTrans.vy += (s.RootTrans.vy - acc.RootTrans.vy) * t;
    acc.RootTrans.vz += (s.RootTrans.vz - acc.RootTrans.vz) * t;
    acc.BallTrans.vx += (s.BallTrans.vx - acc.BallTrans.vx) * t;
    acc.BallTrans.vy += (s.BallTrans.vy - acc.BallTrans.vy) * t;
    acc.BallTrans.vz += (s.BallTrans.vz - acc.BallTrans.vz) * t;
    acc.BallRot.vx = BlendAngle(acc.BallRot.vx, s.BallRot.vx, t);
    acc.BallRot.vy = BlendAngle(acc.BallRot.vy, s.BallRot.vy, t);
    acc.BallRot.vz = BlendAngle(acc.BallRot.vz, s.BallRot.vz, t);
    acc.RootRot = Wrap24(BlendAngle(acc.RootRot, s.RootRot, t));
    // Only channels both sides hold are blended.
    const u32 n = std::min({u32(acc.NumJoints) * 3, have, ChannelsOf(&w, jk)});
    // Joint weights are 12-bit integers, 4095 being full: 0.5 gives 2047.
    const s32 t12 = s32(t * 4095.0f);
    if (const AnimCmpInfo_t* c = CmpOf(&w))
      RlerpCmpFrame(acc.Src, s.Src, acc.Src, t12, n, c->pBias.get(), c->pScale.get());
    else
      RlerpFrame(acc.Src, s.Src, acc.Src, t12, n);
  }
  acc.iBallWrist = 0;
}
