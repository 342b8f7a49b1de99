// Blend shapes: morph targets added to a geometry's first channels in fixed
// point, written to a scratch buffer and installed as channel overrides.
//
// [SECTION] buffers  [SECTION] channel slots and operations  [SECTION] blending
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender_local.h"

// ---- [SECTION] buffers -------------------------------------------------------------------
void TMBufferNew(TMBuffer_T* pBuffer, u32 Size, u32 Align) {
  *pBuffer = {};
  // The rounding masks here and in TMBufferClose work only for powers of two, so zero or an
  // alignment such as 12 falls back to 4.
  if (!Align || (Align & (Align - 1))) Align = 4;
  // The test comes before the rounding so that Size + Align - 1 cannot wrap to a small number.
  // Returning here leaves the zeroed buffer, from which opens give null.
  if (Size > 0xFFFFFFFFu - Align) return;
  // With Size 100 and Align 32 this gives 131 & ~31 = 128.
  Size = (Size + Align - 1) & ~(Align - 1);
  // Blended channels are vertex arrays: the block lives in an engine heap.
  pBuffer->pData = Size ? static_cast<u8*>(MemHAllocMem(MEM_HEAP_DEFAULT, Size, MEM_FLAG_ALIGN32, 0)) : nullptr;
  // A failed allocation records size 0, so the free space reads as zero.
  pBuffer->Size = pBuffer->pData ? Size : 0;
  pBuffer->Align = Align;
}

// Pointers handed out by TMBufferOpen or TMBufferAlloc, including channel overrides made from
// them, dangle after this call.
void TMBufferDelete(TMBuffer_T* pBuffer) {
  if (pBuffer->pData) MemFree(pBuffer->pData);
  *pBuffer = {};
}

// Rewinds the write position and keeps the block. Later allocations reuse the same bytes, so
// overrides from earlier blends must be out of use by then.
void TMBufferReset(TMBuffer_T* pBuffer) { pBuffer->Addr = 0; }

u32 TMBufferGetFreeSpace(const TMBuffer_T* pBuffer) {
  return pBuffer->Size > pBuffer->Addr ? pBuffer->Size - pBuffer->Addr : 0;
}

// Hands out the current write position without moving it; the space is claimed when TMBufferClose
// gets the end pointer. Two opens with no close between them return the same address.
void* TMBufferOpen(TMBuffer_T* pBuffer, u32 AllocSize) {
  if (!pBuffer || !pBuffer->pData || TMBufferGetFreeSpace(pBuffer) < AllocSize) return nullptr;
  return pBuffer->pData + pBuffer->Addr;
}

// Commits an open: pPtr is the first byte after the data written. A pointer outside the block is
// ignored and the position stays where it was.
void TMBufferClose(TMBuffer_T* pBuffer, void* pPtr) {
  const u8* p = static_cast<const u8*>(pPtr);
  if (!pBuffer->pData || p < pBuffer->pData || p > pBuffer->pData + pBuffer->Size) return;
  const u32 a = pBuffer->Align ? pBuffer->Align : 1;
  // The next write position is rounded up relative to the block start: with Align 32, an end at
  // offset 50 becomes 64.
  const u64 off = (u64(p - pBuffer->pData) + a - 1) & ~u64(a - 1);
  pBuffer->Addr = u32(std::min<u64>(off, pBuffer->Size));
}

// Opens and closes in one step. Null means too little room, and then the position has not moved.
void* TMBufferAlloc(TMBuffer_T* pBuffer, u32 AllocSize) {
  u8* p = static_cast<u8*>(TMBufferOpen(pBuffer, AllocSize));
  if (p) TMBufferClose(pBuffer, p + AllocSize);
  return p;
}

// ---- [SECTION] channel slots and operations ---------------------------------------------------
namespace {

constexpr u32 kSlots = 6;
constexpr u32 kArea = 4096;
constexpr u32 kAccVectors = kArea / 12;  // 341
// With 27 fraction bits, 1.0 is 1 << 27 and the s32 accumulator covers -16 up to just under 16. A
// channel with Frac 10 stores 1.0 as 1024, and 1024 << 17 gives the same 1 << 27.
constexpr s32 kFix = 27;                 // fraction bits of the accumulator

// One slot can play three parts: a source channel (pChannel, pData), an accumulator (pSprData) and
// an output block (pMemData). Each operation checks the parts it needs, so a slot with a missing
// part makes it do nothing. TMBlendGeom accumulates in slot 0, uses slot 2 for the base and the
// output, and slot 4 for the targets.
struct TMBlendChannelBuffer_T {
  const TMChannel_T* pChannel;
  const u8* pData;
  u32 DataSize;
  s32* pSprData;
  u32 SprSize;
  u8* pMemData;
  u32 MemSize;
};

// The two pointer arrays belong to the bound models. The in array is read in place of a channel's
// own data, and the out array receives the blended results.
struct TMBlendChannelState_T {
  u32 nChannels;
  const TMChannel_T* pChannels;
  void** ppOutChannelData;
  void** ppInChannelData;
  TMBlendChannelBuffer_T Slot[kSlots];
  // TMBlendOpExtract sets this count, and it then bounds what the accumulate and intract steps
  // touch.
  u32 nAccVectors[kSlots];  // vectors held by a slot's scratch area
};

// Settings that last between calls. pWeights is a borrowed pointer, so the caller's array must
// stay alive until blending is done.
struct TMBlendState_T {
  TMGeometry_t* pGeometry;
  TMBuffer_T* pBuffer;
  u32 BufferAddr;
  u32 nWeights;
  const u16* pWeights;
  u32 uBaseGeom;
  u32 MaxActiveTargets;
  s16 BlendWeight[128];
};

TMBlendState_T g_Blend;
TMBlendChannelState_T g_Chan;
// Four accumulator areas of 4096 bytes, handed to slots by TMBlendBegin. They are shared like the
// two state records above, so two blends must not overlap in time.
alignas(32) s32 g_Scratch[4 * kArea / 4];

// Keeps the low 32 bits, so the wide path overflows the same way as the unsigned arithmetic of the
// flat loops.
inline s32 Wrap32(s64 v) { return s32(u32(u64(v))); }
// A negative count shifts right arithmetically, so -5 by -1 becomes -3, not -2. The left shift
// goes through u64 to keep negative values away from signed overflow.
inline s64 ShiftBy(s64 v, s32 sh) { return sh >= 0 ? s64(u64(v) << sh) : v >> -sh; }

// Dense records hold one vector each, in order. Sparse records add the index of the vector they
// change. Interp records carry an index and their own blend factor.
enum Layout { kDense16, kSparse16, kDense8, kSparse8, kInterp16, kInterp8, kF32, kUnknown };
// The layout is worked out from component type, stride and flag bit 0, as no field names it. For
// 16-bit components, stride 6 is three components and stride 8 adds a 16-bit index. A combination
// not listed here is kUnknown, which the operations leave unblended.
Layout LayoutOf(const TMChannel_T* c) {
  // Loading refuses such a channel; a record changed since stays unblended.
  if (c->Frac > tmr::kMaxChannelFrac) return kUnknown;
  const bool interp = c->uFlags() & 1;
  if (c->Type == 3) {
    if (interp) return c->Stride >= 10 ? kInterp16 : kUnknown;
    return c->Stride == 6 ? kDense16 : c->Stride == 8 ? kSparse16 : kUnknown;
  }
  if (c->Type == 1) {
    if (interp) return c->Stride >= 6 ? kInterp8 : kUnknown;
    return c->Stride == 3 ? kDense8 : c->Stride == 6 ? kSparse8 : kUnknown;
  }
  // Float channels can serve as base and output; as targets they add nothing.
  if (c->Type == 4 && c->Stride == 12 && !interp) return kF32;
  return kUnknown;
}

// Copies the bytes because a record's stride may be odd, which leaves its 16-bit fields unaligned.
inline s16 Rd16(const u8* p) {
  s16 v;
  std::memcpy(&v, p, 2);
  return v;
}

TMBlendChannelBuffer_T* SlotOf(u32 slot) { return slot < kSlots ? &g_Chan.Slot[slot] : nullptr; }

}  // namespace

// Points a slot at a channel of the bound geometry and returns its size in bytes, or 0 on failure.
// TMBlendGeom uses that size for the output block too, as the result keeps the source's format.
u32 TMBlendChannelSet(u32 slot, u32 iChannel) {
  TMBlendChannelBuffer_T* s = SlotOf(slot);
  if (!s) return 0;
  // Cleared first, so a failed call cannot leave the previous channel behind for the next
  // operation to read.
  s->pChannel = nullptr, s->pData = nullptr, s->DataSize = 0;
  if (!g_Chan.pChannels || iChannel >= g_Chan.nChannels) return 0;
  const TMChannel_T* c = &g_Chan.pChannels[iChannel];
  // An override from the input model wins over the geometry's own data, which lets one deformation
  // build on the result of another. A null entry falls back to the channel's data.
  const void* in = g_Chan.ppInChannelData ? g_Chan.ppInChannelData[iChannel] : nullptr;
  s->pChannel = c;
  s->pData = static_cast<const u8*>(in ? in : c->pData.get());
  s->DataSize = s->pData ? u32(c->nVectors) * c->Stride : 0;
  return s->DataSize;
}

void TMBlendChannelSetMem(u32 slot, void* pData, u32 size) {
  if (TMBlendChannelBuffer_T* s = SlotOf(slot)) s->pMemData = static_cast<u8*>(pData), s->MemSize = pData ? size : 0;
}

void TMBlendChannelSetOverride(u32 iChannel, void* pData) {
  if (g_Chan.ppOutChannelData && iChannel < g_Chan.nChannels) g_Chan.ppOutChannelData[iChannel] = pData;
}

// Loads the base shape into dst's accumulator, converting from Frac to 27 fraction bits. It must
// run before any accumulate, because it overwrites the area and sets the vector count. Returns 1
// when the accumulator is ready.
u32 TMBlendOpExtract(u32 dst, u32 src) {
  TMBlendChannelBuffer_T* d = SlotOf(dst);
  const TMBlendChannelBuffer_T* s = SlotOf(src);
  if (!d || !s || !d->pSprData || !s->pChannel || !s->pData) return 0;
  const TMChannel_T* c = s->pChannel;
  const u32 n = c->nVectors;
  // The accumulator holds 341 vectors; a longer channel stays unblended.
  if (u64(n) * 12 > d->SprSize) return 0;
  const Layout l = LayoutOf(c);
  // Frac 10 gives a left shift of 17.
  const s32 sh = kFix - s32(c->Frac);
  s32* acc = d->pSprData;
  const u8* p = s->pData;
  if ((l == kDense16 || l == kDense8) && sh >= 0 && sh < 32) {
    // Whole components in a flat loop; the shift wraps as the hardware's does.
    if (l == kDense16) {
      const s16* q = reinterpret_cast<const s16*>(p);
      for (u32 i = 0; i < 3 * n; ++i) acc[i] = s32(u32(s32(q[i])) << sh);
    } else {
      const s8* q = reinterpret_cast<const s8*>(p);
      for (u32 i = 0; i < 3 * n; ++i) acc[i] = s32(u32(s32(q[i])) << sh);
    }
    g_Chan.nAccVectors[dst] = n;
    return 1;
  }
  // Floats come this way, as do dense channels whose shift is outside 0 to 31. Sparse, interp and
  // unknown layouts fail on their first record, since a base has to supply a value for each
  // vector.
  for (u32 v = 0; v < n; ++v, p += c->Stride)
    for (u32 k = 0; k < 3; ++k) {
      s64 x;
      if (l == kDense16)
        x = ShiftBy(Rd16(p + 2 * k), sh);
      else if (l == kDense8)
        x = ShiftBy(s8(p[k]), sh);
      else if (l == kF32) {
        f32 f;
        std::memcpy(&f, p + 4 * k, 4);
        // Multiplies by 2^sh, which turns the float into the accumulator's fixed-point scale.
        const f32 scaled = std::ldexp(f, sh);
        // Converting NaN or an out-of-range float to an integer is undefined, so NaN becomes 0 and
        // large values stop at the s32 limits.
        x = !(scaled == scaled) ? 0 : scaled >= 2147483647.0f ? 2147483647 : scaled <= -2147483648.0f ? s64(-2147483647 - 1) : s64(scaled);
      } else
        return 0;
      acc[3 * v + k] = Wrap32(x);
    }
  g_Chan.nAccVectors[dst] = n;
  return 1;
}

// Adds a target's offsets, scaled by weight, to an accumulator filled by TMBlendOpExtract. A
// weight of 4096 counts as one whole. With Frac 10, an offset of 1024 (1.0) at weight 2048 gives
// 1024 * 2048 << 5 = 1 << 26, which is 0.5 in the accumulator.
void TMBlendOpAccumulate(u32 dst, u32 src, u32 weight) {
  TMBlendChannelBuffer_T* d = SlotOf(dst);
  const TMBlendChannelBuffer_T* s = SlotOf(src);
  if (!d || !s || !d->pSprData || !s->pChannel || !s->pData) return;
  const TMChannel_T* c = s->pChannel;
  const u32 nAcc = g_Chan.nAccVectors[dst];
  s32* acc = d->pSprData;
  // The product has Frac + 12 fraction bits, and 15 - Frac more bring it to 27.
  const s32 sh = 15 - s32(c->Frac);
  const u8* p = s->pData;
  const s64 w = weight;
  auto add = [&](u32 v, s64 x, s64 y, s64 z) {
    if (v >= nAcc) return;  // a record past the vectors is ignored
    s32* a = acc + 3 * v;
    a[0] = Wrap32(s64(a[0]) + ShiftBy(x * w, sh));
    a[1] = Wrap32(s64(a[1]) + ShiftBy(y * w, sh));
    a[2] = Wrap32(s64(a[2]) + ShiftBy(z * w, sh));
  };
  // Moves a vector toward the stored value instead of adding to it. The factor iw is in 256ths: 0
  // replaces the vector with q, and 256 keeps it, up to the bits lost in the shift. With a at 1.0,
  // q at 0 and iw 128, (1 << 27 >> 8) * 128 gives 0.5. The target's weight has no part in this.
  auto pull = [&](u32 v, const s64 q[3], s64 iw, s32 up) {
    if (v >= nAcc) return;
    s32* a = acc + 3 * v;
    for (int k = 0; k < 3; ++k) {
      const s64 pp = ShiftBy(q[k], up);
      a[k] = Wrap32(pp + iw * ((s64(a[k]) - pp) >> 8));
    }
  };
  const Layout l = LayoutOf(c);
  // The fast path takes the common dense cases. The weight limit keeps the product inside s32:
  // -32768 * 65535 is -2147450880.
  if ((l == kDense16 || l == kDense8) && sh >= 0 && sh < 32 && weight <= 0xFFFF) {
    // value x weight fits 32 bits; the shift wraps like the wide form.
    const u32 n = 3 * std::min<u32>(c->nVectors, nAcc);
    const s32 wt = s32(weight);
    // Weights from 0x8000 up would turn negative as s16, so they use the 32-bit multiply in the
    // next branch.
    if (l == kDense16 && weight <= 0x7FFF) {
      // 16 x 16 bits: the widening multiply the vector unit has.
      const s16* q = reinterpret_cast<const s16*>(p);
      const s16 w16 = s16(weight);
      u32 i = 0;
#if defined(__SSE2__)
      // Eight components at a time: low and high halves of the 16-bit
      // products interleave into the 32-bit products.
      const __m128i wv = _mm_set1_epi16(w16);
      const __m128i shv = _mm_cvtsi32_si128(sh);
      // Stops while fewer than eight components remain; the scalar loop below finishes them with
      // the same wrapping result.
      for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i));
        // The multiply yields the low and high 16 bits of each product in separate registers.
        // Unpacking pairs them again, the first four products into p0 and the last four into p1.
        const __m128i lo = _mm_mullo_epi16(v, wv), hi = _mm_mulhi_epi16(v, wv);
        const __m128i p0 = _mm_sll_epi32(_mm_unpacklo_epi16(lo, hi), shv);
        const __m128i p1 = _mm_sll_epi32(_mm_unpackhi_epi16(lo, hi), shv);
        __m128i* a = reinterpret_cast<__m128i*>(acc + i);
        _mm_storeu_si128(a, _mm_add_epi32(_mm_loadu_si128(a), p0));
        _mm_storeu_si128(a + 1, _mm_add_epi32(_mm_loadu_si128(a + 1), p1));
      }
#endif
      // The sum is done unsigned, so overflow wraps instead of being undefined.
      for (; i < n; ++i) acc[i] = s32(u32(acc[i]) + (u32(s32(q[i]) * s32(w16)) << sh));
    } else if (l == kDense16) {
      const s16* q = reinterpret_cast<const s16*>(p);
      for (u32 i = 0; i < n; ++i) acc[i] = s32(u32(acc[i]) + (u32(s32(q[i]) * wt) << sh));
    } else {
      const s8* q = reinterpret_cast<const s8*>(p);
      for (u32 i = 0; i < n; ++i) acc[i] = s32(u32(acc[i]) + (u32(s32(q[i]) * wt) << sh));
    }
    return;
  }
  // Indexed layouts land here, along with dense channels whose shift or weight falls outside the
  // fast path's limits.
  switch (l) {
    case kDense16:
      for (u32 v = 0; v < c->nVectors; ++v, p += 6) add(v, Rd16(p), Rd16(p + 2), Rd16(p + 4));
      break;
    case kDense8:
      for (u32 v = 0; v < c->nVectors; ++v, p += 3) add(v, s8(p[0]), s8(p[1]), s8(p[2]));
      break;
    case kSparse16:
      // For sparse targets nVectors counts records, not vectors of the shape. The index follows
      // the three components and is read unsigned, so 40000 does not turn negative. An index used
      // twice adds twice.
      for (u32 r = 0; r < c->nVectors; ++r, p += 8) add(u32(u16(Rd16(p + 6))), Rd16(p), Rd16(p + 2), Rd16(p + 4));
      break;
    case kSparse8:
      // Three component bytes, one byte that is not read, then the 16-bit index at offset 4.
      for (u32 r = 0; r < c->nVectors; ++r, p += 6) add(u32(u16(Rd16(p + 4))), s8(p[0]), s8(p[1]), s8(p[2]));
      break;
    case kInterp16:
      for (u32 r = 0; r < c->nVectors; ++r, p += c->Stride) {
        const s64 q[3] = {Rd16(p), Rd16(p + 2), Rd16(p + 4)};
        // The factor sits at byte 6 and the index at byte 8. The shift of 17 fixes these values at
        // 10 fraction bits whatever Frac says.
        pull(u32(u16(Rd16(p + 8))), q, Rd16(p + 6), 17);
      }
      break;
    case kInterp8:
      for (u32 r = 0; r < c->nVectors; ++r, p += c->Stride) {
        const s64 q[3] = {s8(p[0]), s8(p[1]), s8(p[2])};
        // The factor is byte 3 and the index starts at byte 4. A shift of 20 means 7 fraction
        // bits, so 64 stands for 0.5.
        pull(u32(u16(Rd16(p + 4))), q, s8(p[3]), 20);
      }
      break;
    default:
      break;  // f32 and unknown records leave the accumulator unchanged
  }
}

// Converts src's accumulator back to the format of dst's channel and writes it to dst's output
// block. The channel and block must have been set with TMBlendChannelSet and TMBlendChannelSetMem.
// Returns 0 if a part is missing, the block is too small or the layout is not dense.
u32 TMBlendOpIntract(u32 dst, u32 src) {
  TMBlendChannelBuffer_T* d = SlotOf(dst);
  const TMBlendChannelBuffer_T* s = SlotOf(src);
  if (!d || !s || !s->pSprData || !d->pChannel || !d->pMemData) return 0;
  const TMChannel_T* c = d->pChannel;
  const u32 n = std::min<u32>(c->nVectors, g_Chan.nAccVectors[src]);
  // Checks the whole output before the first write, so a block that is too small is left
  // untouched.
  if (u64(n) * c->Stride > d->MemSize) return 0;
  const Layout l = LayoutOf(c);
  const s32 sh = kFix - s32(c->Frac);
  const s32* acc = s->pSprData;
  u8* p = d->pMemData;
  if (l == kDense16 && sh >= 0 && sh < 32) {
    s16* o = reinterpret_cast<s16*>(p);
    u32 i = 0;
#if defined(__SSE2__)
    // The saturating pack is the clamp to the 16-bit range.
    const __m128i shv = _mm_cvtsi32_si128(sh);
    // The arithmetic shift rounds toward minus infinity, in this loop and in the scalar one below,
    // so a component's result does not depend on which loop handled it.
    for (; i + 8 <= 3 * n; i += 8) {
      const __m128i a0 = _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i)), shv);
      const __m128i a1 = _mm_sra_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + i + 4)), shv);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packs_epi32(a0, a1));
    }
#endif
    for (; i < 3 * n; ++i) o[i] = s16(std::clamp<s32>(acc[i] >> sh, -32768, 32767));
    return 1;
  }
  for (u32 v = 0; v < n; ++v, p += c->Stride)
    for (u32 k = 0; k < 3; ++k) {
      // Undoes the shift applied by TMBlendOpExtract; a negative sh there becomes a left shift
      // here.
      const s64 x = ShiftBy(acc[3 * v + k], -sh);
      if (l == kDense16) {
        const s16 o = s16(std::clamp<s64>(x, -32768, 32767));
        std::memcpy(p + 2 * k, &o, 2);
      } else if (l == kDense8) {
        p[k] = u8(s8(std::clamp<s64>(x, -128, 127)));
      } else if (l == kF32) {
        const f32 f = std::ldexp(f32(acc[3 * v + k]), -sh);
        std::memcpy(p + 4 * k, &f, 4);
      } else
        return 0;
    }
  return 1;
}

// ---- [SECTION] blending ------------------------------------------------------------------
void TMBlendBegin(TMBuffer_T* pBuffer) {
  // Begin clears the bound model and the target limit, so both must be set again after it. The
  // weights are not cleared and carry over from earlier calls.
  g_Blend.MaxActiveTargets = 0;
  g_Blend.pGeometry = nullptr;
  g_Blend.pBuffer = pBuffer;
  g_Blend.BufferAddr = pBuffer ? pBuffer->Addr : 0;
  g_Chan = {};
  s32* base = g_Scratch;
  const u32 words = kArea / 4;
  // Slots 0, 2, 4 and 5 get a scratch area each. Slot 1 has none and slot 3 has size 0, so
  // extracting vectors into either of them fails.
  g_Chan.Slot[0].pSprData = base, g_Chan.Slot[0].SprSize = kArea;
  g_Chan.Slot[2].pSprData = base + words, g_Chan.Slot[2].SprSize = kArea;
  g_Chan.Slot[4].pSprData = base + 2 * words, g_Chan.Slot[4].SprSize = kArea;
  g_Chan.Slot[5].pSprData = base + 3 * words, g_Chan.Slot[5].SprSize = kArea;
  g_Chan.Slot[3].pSprData = base + 4 * words, g_Chan.Slot[3].SprSize = 0;
}

// Chooses the geometry to blend: pOutModel supplies the channels and receives the overrides, while
// pInModel may supply already deformed data. A null output model unbinds everything, and later
// blends return 0.
void TMBlendBindModel2(TMModel_T* pInModel, TMModel_T* pOutModel) {
  TMGeometry_t* g = pOutModel ? pOutModel->pGeometry : nullptr;
  g_Blend.pGeometry = g;
  // Binding resets the base to 0, so TMBlendSetBaseGeom has to come after the bind.
  g_Blend.uBaseGeom = 0;
  g_Chan.pChannels = g ? g->pChannels.get() : nullptr;
  g_Chan.nChannels = g && g_Chan.pChannels ? g->nChannels : 0;
  g_Chan.ppOutChannelData = g ? pOutModel->ppChannelData : nullptr;
  // Another model's overrides are read only when they cover this geometry.
  g_Chan.ppInChannelData =
      g && pInModel && pInModel->pGeometry && pInModel->pGeometry->nChannels >= g_Chan.nChannels
          ? pInModel->ppChannelData
          : nullptr;
}

void TMBlendBindModel(TMModel_T* pModel) { TMBlendBindModel2(nullptr, pModel); }
void TMBlendSetBaseGeom(u32 uBaseGeom) { g_Blend.uBaseGeom = uBaseGeom; }
// Keeps the pointer and makes no copy, so changes to the array show up in the next blend. Weight k
// belongs to the geom k places after the group's first.
void TMBlendSetWeights(const u16* pWeights, u32 nWeights) {
  g_Blend.pWeights = pWeights;
  g_Blend.nWeights = pWeights ? nWeights : 0;
}
// Zero means no limit.
void TMBlendSetMaxActiveTargets(u32 n) { g_Blend.MaxActiveTargets = n; }

// Lists the shapes that take part in blending group iGeom, with the base shape first. A group is
// the geom itself followed by its nTargets target geoms. pTargets must have room for 128 entries.
// Returns 0 when there is nothing to blend.
u32 TMBlendBuildTargets(u32 iGeom, TMBlendTarget_T* pTargets) {
  const TMGeometry_t* body = g_Blend.pGeometry;
  if (!body || !body->pGeom || iGeom >= body->nGeom) return 0;
  const TMGeom_T* geoms = body->pGeom.get();
  const TMGeom_T& g = geoms[iGeom];
  if (!g.nTargets) return 0;
  // For iGeom 5 with 3 targets the group is geoms 5 to 8 and ends at 9, cut short if the geometry
  // has fewer geoms.
  const u32 groupEnd = std::min<u32>(body->nGeom, iGeom + g.nTargets + 1u);
  const u32 n = std::min<u32>(g_Blend.nWeights, groupEnd - iGeom);
  const u32 b = g_Blend.uBaseGeom;
  if (iGeom + b >= groupEnd) return 0;
  // Missing weights read as 0, so a short weight array is allowed.
  auto weight = [&](u32 k) -> u16 { return k < g_Blend.nWeights ? g_Blend.pWeights[k] : 0; };
  const TMGeom_T& base = geoms[iGeom + b];
  pTargets[0] = {s16(b), weight(b), s16(base.iChannel), s16(base.nChannels)};
  u32 count = 1;
  for (u32 k = 0; k < n && count < 128; ++k) {
    // The base is already entry 0, and a zero weight would add nothing.
    if (k == b || !weight(k)) continue;
    const TMGeom_T& r = geoms[iGeom + k];
    pTargets[count++] = {s16(k), weight(k), s16(r.iChannel), s16(r.nChannels)};
    // The channel count falls to the smallest among the shapes, because stepping further would
    // read channels outside a target's own run.
    if (r.nChannels < pTargets[0].nChannels) pTargets[0].nChannels = s16(r.nChannels);
  }
  // At most the first two channels of a shape are blended; the rest keep their own data.
  if (pTargets[0].nChannels > 2) pTargets[0].nChannels = 2;
  const u32 m = g_Blend.MaxActiveTargets;
  while (m && count > m) {
    u32 low = 0;
    for (u32 i = 1; i < count; ++i)
      if (pTargets[i].Weight < pTargets[low].Weight) low = i;
    pTargets[low] = pTargets[--count];
  }
  return count;
}

// Blends one group channel by channel: load the base into slot 0, add each target through slot 4,
// convert back into buffer space and install the override. Returns the number of channels written.
// A channel that fails at some step gets no new override, and the loop goes on with the next.
u32 TMBlendGeom(u32 iGeom) {
  TMBlendTarget_T t[128];
  const u32 count = TMBlendBuildTargets(iGeom, t);
  if (!count) return 0;
  u32 written = 0;
  const s32 nChannels = t[0].nChannels;
  for (s32 c = 0; c < nChannels; ++c) {
    const u32 baseChannel = u32(u16(t[0].iChannel));
    // Advanced before anything can fail, so the base and the targets stay on matching channels;
    // the targets' indices below follow the same rule.
    ++t[0].iChannel;
    const u32 size = TMBlendChannelSet(2, baseChannel);
    const u32 ok = size && TMBlendOpExtract(0, 2);
    for (u32 i = 1; i < count; ++i) {
      const u32 ch = u32(u16(t[i].iChannel));
      ++t[i].iChannel;
      // A target channel that cannot be set is left out, and the remaining targets still count.
      if (!ok || !TMBlendChannelSet(4, ch)) continue;
      TMBlendOpAccumulate(0, 4, t[i].Weight);
    }
    if (!ok) continue;
    // No room left: the channel keeps its own data.
    void* out = TMBufferAlloc(g_Blend.pBuffer, size);
    if (!out) continue;
    TMBlendChannelSetMem(2, out, size);
    // The override is installed after the conversion succeeds, so the model is not pointed at a
    // half-written block.
    if (!TMBlendOpIntract(2, 0)) continue;
    TMBlendChannelSetOverride(baseChannel, out);
    ++written;
  }
  return written;
}

u32 TMBlendGeomAll() {
  const TMGeometry_t* body = g_Blend.pGeometry;
  if (!body || !body->pGeom) return 0;
  u32 sum = 0;
  for (u32 i = 0; i < body->nGeom; ++i) {
    const u32 nt = body->pGeom.get()[i].nTargets;
    if (!nt) continue;
    sum += TMBlendGeom(i);
    // Skips the group's targets, which are not drawn as shapes of their own here. With a group at
    // 0 and 3 targets, i becomes 3 and the loop continues at 4.
    i += nt;
  }
  return sum;
}

// Drops the bindings but leaves the installed overrides in the model. They point into the buffer,
// which must stay alive and not be rewound while the model still uses them.
void TMBlendEnd() {
  g_Blend.MaxActiveTargets = 0;
  g_Blend.pGeometry = nullptr;
  g_Chan.pChannels = nullptr;
  g_Chan.nChannels = 0;
  g_Chan.ppOutChannelData = g_Chan.ppInChannelData = nullptr;
}
