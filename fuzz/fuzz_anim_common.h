// Shared by the animation fuzz targets: the heap, and reads of whatever a
// relocated image hands out, checked against the image.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/Memory/mem.h"
#include "fuzz_setup.h"

namespace animfuzz {

inline const u8* g_lo;
inline const u8* g_hi;
inline volatile u32 g_sink;

inline void Range(const void* lo, size_t n) {
  g_lo = static_cast<const u8*>(lo);
  g_hi = g_lo + n;
}
// Touches [p, p+n): outside the image is a fault.
inline void Touch(const void* p, size_t n) {
  if (!n || !p) return;
  const u8* b = static_cast<const u8*>(p);
  if (b < g_lo || b + n > g_hi) std::abort();
  g_sink = g_sink + b[0] + b[n - 1];
}

inline void Up() {
  static bool up = [] {
    VELTRA_LSAN_DISABLE();
    FuzzMemUp(0x800000);
    VELTRA_LSAN_ENABLE();
    return true;
  }();
  (void)up;
}

inline u8* Copy(const uint8_t* data, size_t size) {
  u8* img = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(size + 4), MEM_FLAG_ALIGN32, 0));
  if (img) std::memcpy(img, data, size);
  return img;
}

// Plays an animation a little: start, a few advances, its life.
inline void PlayAnim(const AnimSeqFrameList_t* a) {
  Touch(a, 4 + AnimSeqNumWords(a) * 2);
  AnimSeqAnimInfo_t s;
  AnimSeqStart(&s, a);
  for (int i = 0; i < 8; ++i) AnimSeqGrow(&s, 1.5f);
  AnimSeqGetLife(a);
}

// Walks every record of a relocated animation file.
inline void WalkFile(const AnimFileFormat_t* f) {
  Touch(f, sizeof *f);
  if (const AnimStateList_t* sl = f->pStateList) {
    Touch(sl, 4 + sl->NumStates * 16);
    for (u32 i = 0; i < sl->NumStates; ++i) {
      const AnimEmotStateDef_t& s = sl->States[i];
      if (const AnimEmotStAnimList_t* al = s.pStateAnimList) {
        Touch(al, 4 + al->NumAnimsInState * 8);
        for (u32 k = 0; k < al->NumAnimsInState; ++k) Touch(al->Anims[k].pAnimStateData.get(), 4);
      }
      Touch(s.pStatePlugInData.get(), 4);
      if (const AnimTranTransitionList_t* tl = s.pTransList) {
        Touch(tl, 4 + tl->NumTrans * 16);
        for (u32 k = 0; k < tl->NumTrans; ++k) Touch(tl->Trans[k].pTransPlugInData.get(), 16);
      }
    }
  }
  if (const AnimEmotAnimationList_t* al = f->pAnimList) {
    Touch(al, 4 + al->NumAnims * 4);
    for (u32 i = 0; i < al->NumAnims; ++i) PlayAnim(al->pAnims[i]);
  }
  for (u32 n = 0; n < f->NumFrames + 2u; ++n) {
    if (u8* p = AnimFileGetFramePerState(f, 0, 0, n, 0)) Touch(p, 1);
    if (u8* p = AnimFileGetFramePerState(f, 0, 0, n, 1)) Touch(p, 1);
  }
}

}  // namespace animfuzz
