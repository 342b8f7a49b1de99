// Vertex descriptors, formats and arrays; immediate-mode vertices; display
// lists and the decoding of the command stream into vertices.
//
// [SECTION] descriptors, formats, arrays
// [SECTION] decoding plan
// [SECTION] command stream
// [SECTION] immediate mode and list recording
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gx_local.h"
#include "platform/byteorder.h"

using namespace plat::gx;
using namespace plat::gx::internal;

// ---- [SECTION] descriptors, formats, arrays ------------------------------------------------

void GXClearVtxDesc() {
  Gate();
  GX_NOTE("GXClearVtxDesc");
  // Zero is GX_NONE, so BuildPlan skips each attribute until it is described again; the formats
  // and arrays keep their settings.
  std::memset(S().vtxDesc, 0, sizeof S().vtxDesc);
}

void GXSetVtxDesc(GXAttr attr, GXAttrType type) {
  Gate();
  GX_NOTE("GXSetVtxDesc %u %u", attr, type);
  // The bound comes before the store because attr indexes the descriptor table directly. A bad id
  // or type is only counted and leaves the old descriptor in force.
  if (attr >= GX_POS_MTX_ARRAY || type > GX_INDEX16) {
    ++S().stats.ignoredIds;
    return;
  }
  S().vtxDesc[attr] = u8(type);
}

void GXSetVtxDescv(const GXVtxDescList* list) {
  // A null list does nothing. Entries are applied one at a time, so a refused one is counted and
  // those after it still take effect.
  for (; list && list->attr != GX_VA_NULL; ++list) GXSetVtxDesc(list->attr, list->type);
}

void GXGetVtxDesc(GXAttr attr, GXAttrType* type) {
  *type = attr < GX_POS_MTX_ARRAY ? GXAttrType(S().vtxDesc[attr]) : GX_NONE;
}

void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac) {
  Gate();
  GX_NOTE("GXSetVtxAttrFmt %u %u %u %u %u", fmt, attr, cnt, type, frac);
  if (fmt >= GX_MAX_VTXFMT || attr >= GX_POS_MTX_ARRAY) {
    ++S().stats.ignoredIds;
    return;
  }
  // The mask keeps frac within 0..31, which BuildPlan relies on when it shifts 1u by it; 33 would
  // be stored as 1. The component type is stored unchecked here and tested by BuildPlan when
  // something is drawn.
  S().fmt[fmt][attr] = {u8(cnt), u8(type), u8(frac & 31)};
}

void GXSetVtxAttrFmtv(GXVtxFmt fmt, const GXVtxAttrFmtList* list) {
  for (; list && list->attr != GX_VA_NULL; ++list) GXSetVtxAttrFmt(fmt, list->attr, list->cnt, list->type, list->frac);
}

void GXGetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt* cnt, GXCompType* type, u8* frac) {
  // An id outside the table yields an empty format instead of reading past the array, and the
  // three outputs are written in either case.
  VtxAttrFmt f = fmt < GX_MAX_VTXFMT && attr < GX_POS_MTX_ARRAY ? S().fmt[fmt][attr] : VtxAttrFmt{};
  *cnt = GXCompCnt(f.cnt);
  *type = GXCompType(f.type);
  *frac = f.frac;
}

void GXSetArray(GXAttr attr, const void* base, u8 stride) {
  Gate();
  GX_NOTE("GXSetArray %u %08x %u", attr, u32(reinterpret_cast<uintptr_t>(base)), stride);
  // The combined normal, binormal and tangent attribute has no array slot of its own and shares
  // the one for normals.
  u32 slot = attr == GX_VA_NBT ? u32(GX_VA_NRM) : u32(attr);
  if (slot < GX_VA_POS || slot > GX_LIGHT_ARRAY) {
    ++S().stats.ignoredIds;
    return;
  }
  // Only the start and stride are kept, as the caller gives no length. How far the array may be
  // read is worked out by BuildPlan from the end of the mapped memory around base.
  S().arrays[slot] = {static_cast<const u8*>(base), stride};
}

// ---- [SECTION] decoding plan ----------------------------------------------------------------

namespace {

enum Kind : u8 { kMtxIdx, kPos, kNrm, kClr, kTex };

// Everything needed to decode one attribute, gathered once per primitive so that the fetch loops
// need not look at the global state.
struct AttrPlan {
  Kind kind;
  u8 slot;  // texture or colour number, matrix-index slot (0 position, 1..8 texture)
  u8 mode;  // GX_DIRECT, GX_INDEX8, GX_INDEX16
  u8 type;
  u8 n;     // components
  u8 size;  // bytes of one element
  u32 off;  // offset inside the vertex's bytes in the stream
  // Multiplier that turns a fixed-point component into its value: 1 for floats, left at 0 for
  // colours, which do not use it.
  f32 scale;
  const u8* base;
  u32 stride;
  u32 maxIndex;  // highest readable index (+1); 0 when none is
  u32 maxWide;   // the same for reading the element rounded up to 4 or 8 bytes
};

// The first count entries of attrs are valid and stand in the order in which the attributes lie in
// the stream. BuildPlan resets each entry as it takes it, so a Plan can be reused from one
// primitive to the next.
struct Plan {
  AttrPlan attrs[kNumAttr];
  u32 count = 0;
  u32 streamSize = 0;  // bytes per vertex in the command stream
};

// Bytes per component, indexed by component type from GX_U8 to GX_F32. BuildPlan refuses larger
// types before it indexes this or the colour table.
constexpr u8 kCompSize[5] = {1, 1, 2, 2, 4};
constexpr u8 kColorSize[6] = {2, 3, 4, 2, 3, 4};

// BigEndian is set for values held in the command stream and clear for arrays, which are in host
// order. The memcpy allows for elements that are not aligned.
template <bool BigEndian>
inline f32 ReadComp(const u8* p, u8 type) {
  switch (type) {
    case GX_U8: return f32(p[0]);
    case GX_S8: return f32(s8(p[0]));
    case GX_U16: {
      u16 v;
      if constexpr (BigEndian) v = plat::be16(p); else std::memcpy(&v, p, 2);
      return f32(v);
    }
    case GX_S16: {
      u16 v;
      if constexpr (BigEndian) v = plat::be16(p); else std::memcpy(&v, p, 2);
      return f32(s16(v));
    }
    default: {
      f32 f;
      if constexpr (BigEndian) f = plat::bef32(p); else std::memcpy(&f, p, 4);
      return f;
    }
  }
}

// Repeating the bits in the low end makes the full range reach 255: 15 gives 255 and 10 gives 170,
// where a plain shift would stop at 240.
inline u8 Expand4(u32 v) { return u8((v << 4) | v); }
// The top bits fill the gap below: 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
inline u8 Expand5(u32 v) { return u8((v << 3) | (v >> 2)); }
inline u8 Expand6(u32 v) { return u8((v << 2) | (v >> 4)); }

// Colours are byte streams in memory, so both sources read them the same way,
// except the 16-bit packed forms, which follow the source's order.
template <bool BigEndian>
inline void ReadColor(const u8* p, u8 type, u8* out) {
  auto rd16 = [&] {
    u16 v;
    if constexpr (BigEndian) v = plat::be16(p); else std::memcpy(&v, p, 2);
    return u32(v);
  };
  switch (type) {
    case GX_RGB565: {
      u32 v = rd16();
      // For example 0x8410 splits into 16, 32 and 16, which expand to 132, 130 and 132. The format
      // has no alpha, so it reads as opaque.
      out[0] = Expand5(v >> 11), out[1] = Expand6((v >> 5) & 63), out[2] = Expand5(v & 31), out[3] = 255;
      break;
    }
    case GX_RGB8: out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255; break;
    // The fourth byte takes up room in the element but is ignored; alpha is forced to 255.
    case GX_RGBX8: out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 255; break;
    case GX_RGBA4: {
      u32 v = rd16();
      out[0] = Expand4(v >> 12), out[1] = Expand4((v >> 8) & 15), out[2] = Expand4((v >> 4) & 15);
      out[3] = Expand4(v & 15);
      break;
    }
    case GX_RGBA6: {
      // Four six-bit fields packed into three bytes, red at the top. Assembling them byte by byte
      // gives the same result for stream and array sources.
      u32 v = (u32(p[0]) << 16) | (u32(p[1]) << 8) | p[2];
      out[0] = Expand6(v >> 18), out[1] = Expand6((v >> 12) & 63), out[2] = Expand6((v >> 6) & 63);
      out[3] = Expand6(v & 63);
      break;
    }
    default: out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = p[3]; break;
  }
}

// Builds the plan of a vertex format; false when the format cannot be drawn.
bool BuildPlan(u32 fmtIndex, Plan& plan) {
  State& s = S();
  plan.count = 0;
  plan.streamSize = 0;
  // Ascending attribute number is also the order of the data within a vertex, so this loop fixes
  // the stream layout. A position by 8-bit index, a direct RGBA8 colour and a texture coordinate
  // by 16-bit index get offsets 0, 1 and 5, for 7 bytes per vertex.
  for (u32 a = 0; a <= GX_VA_TEX7; ++a) {
    u8 mode = s.vtxDesc[a];
    if (mode == GX_NONE) continue;
    AttrPlan& p = plan.attrs[plan.count++];
    p = AttrPlan{};
    p.mode = mode;
    if (a <= GX_VA_TEX7MTXIDX) {
      p.kind = kMtxIdx;
      p.slot = u8(a);
      // A matrix index is one byte in the stream whatever mode its descriptor names, so the mode
      // is overridden.
      p.mode = GX_DIRECT;
      p.size = 1;
      p.off = plan.streamSize;
      plan.streamSize += 1;
      continue;
    }
    const VtxAttrFmt& f = s.fmt[fmtIndex][a];
    if (a == GX_VA_POS) {
      p.kind = kPos;
      p.n = f.cnt == GX_POS_XY ? 2 : 3;
    } else if (a == GX_VA_NRM) {
      p.kind = kNrm;
      if (f.cnt != GX_NRM_XYZ) return false;  // binormals and tangents are not drawn
      p.n = 3;
    } else if (a <= GX_VA_CLR1) {
      p.kind = kClr;
      p.slot = u8(a - GX_VA_CLR0);
    } else {
      p.kind = kTex;
      p.slot = u8(a - GX_VA_TEX0);
      p.n = f.cnt == GX_TEX_S ? 1 : 2;
    }
    p.type = f.type;
    if (p.kind == kClr) {
      // Besides guarding the size table, this lets the default case of FetchColorsMode stand for
      // GX_RGBA8 alone.
      if (f.type > GX_RGBA8) return false;
      p.size = kColorSize[f.type];
    } else {
      if (f.type > GX_F32) return false;
      p.size = u8(kCompSize[f.type] * p.n);
      // Normals ignore the format's frac and use a fixed scale: 64 is 1.0 in the 8-bit types and
      // 16384 is 1.0 in the 16-bit ones.
      u32 frac = p.kind == kNrm ? (f.type <= GX_S8 ? 6u : 14u) : f.frac;
      // With frac 8 the scale is 1/256, so a stored 384 reads as 1.5.
      p.scale = f.type == GX_F32 ? 1.0f : 1.0f / f32(1u << frac);
    }
    p.off = plan.streamSize;
    if (mode == GX_DIRECT) {
      plan.streamSize += p.size;
    } else {
      // An indexed attribute takes up only its index in the stream; the element size matters for
      // the array alone.
      plan.streamSize += mode == GX_INDEX8 ? 1 : 2;
      const ArrayDesc& arr = s.arrays[a];
      p.base = arr.base;
      p.stride = arr.stride;
      const u8* end = MapEnd(arr.base);
      // Counts the indices whose whole element lies before the end of the mapping. With 96 bytes
      // left and packed three-component s16 elements of stride 6, size 6 gives 90 / 6 + 1 = 16
      // indices, while a read of 8 bytes gives 88 / 6 + 1 = 15. An array without a mapping, or too
      // short for one element, gives 0, so every index is refused.
      auto readable = [&](u32 size) -> u32 {
        if (!end || end - arr.base < size) return 0;
        // With stride 0 all indices name the same element, and the division below must be avoided.
        if (p.stride == 0) return 0x10000;
        u64 room = u64(end - arr.base - size) / p.stride + 1;
        // Indices have at most 16 bits, so a limit of 0x10000 already admits each of them.
        return room > 0x10000 ? 0x10000u : u32(room);
      };
      p.maxIndex = readable(p.size);
      // Rounded up to the width LoadCompsWide may load: 4 bytes for small elements, 8 for the
      // others.
      p.maxWide = readable(p.size <= 4 ? 4 : 8);
    }
  }
  return true;
}

// Source of vertex v's element: in the stream (direct) or in the array;
// null when the index leaves the array.
template <u8 Mode>
inline const u8* Source(const AttrPlan& a, const u8* rec) {
  if constexpr (Mode == GX_DIRECT) {
    return rec;
  } else {
    // Indices come from the command stream and are therefore big-endian, even though the array
    // they point into is in host order.
    u32 idx = Mode == GX_INDEX8 ? u32(rec[0]) : u32(plat::be16(rec));
    return idx < a.maxIndex ? a.base + size_t(idx) * a.stride : nullptr;
  }
}

#if defined(__SSE2__)
// The N integer components at p as float lanes (lanes past N hold junk).
template <u8 Type, bool Big, u32 N>
inline __m128 LoadComps(const u8* p) {
  // Meant for integer types with N of 2 or 3. It reads exactly the bytes of the element, so it can
  // be used on the last element before the end of memory.
  const __m128i zero = _mm_setzero_si128();
  __m128i v;
  if constexpr (kCompSize[Type] == 2) {
    u32 xy;
    std::memcpy(&xy, p, 4);
    v = _mm_cvtsi32_si128(int(xy));
    if constexpr (N == 3) {
      u16 z;
      std::memcpy(&z, p + 4, 2);
      v = _mm_insert_epi16(v, z, 2);
    }
    // Swaps the two bytes of each 16-bit lane; SSE2 has no byte shuffle, so it takes two shifts
    // and an or.
    if constexpr (Big) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    // Signed values are doubled into both halves of a 32-bit lane and shifted down arithmetically:
    // 0xFFFE becomes 0xFFFEFFFE, then -2. Unsigned ones are paired with zero instead.
    v = Type == GX_S16 ? _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16) : _mm_unpacklo_epi16(v, zero);
  } else {
    u32 bytes = u32(p[0]) | u32(p[1]) << 8;
    if constexpr (N == 3) bytes |= u32(p[2]) << 16;
    v = _mm_cvtsi32_si128(int(bytes));
    // Two unpacks fill each 32-bit lane with copies of one byte, so a shift by 24 leaves it
    // extended: 0x80 becomes 0x80808080, then -128 if signed or 128 if unsigned.
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    v = Type == GX_S8 ? _mm_srai_epi32(v, 24) : _mm_srli_epi32(v, 24);
  }
  return _mm_cvtepi32_ps(v);
}
// As LoadComps, reading whole 4 or 8 bytes (the caller knows they are there).
template <u8 Type, u32 N>
inline __m128 LoadCompsWide(const u8* p) {
  // Only three-component elements gain from a wider read: 6 bytes come in one 8-byte load and 3
  // bytes in one 4-byte load. The surplus lands in the fourth lane. No byte swap is done, so this
  // serves arrays and not direct data.
  if constexpr (kCompSize[Type] == 2 && N == 3) {
    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    v = Type == GX_S16 ? _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16) : _mm_unpacklo_epi16(v, _mm_setzero_si128());
    return _mm_cvtepi32_ps(v);
  } else if constexpr (kCompSize[Type] == 1 && N == 3) {
    u32 bytes;
    std::memcpy(&bytes, p, 4);
    __m128i v = _mm_cvtsi32_si128(int(bytes));
    v = _mm_unpacklo_epi8(v, v);
    v = _mm_unpacklo_epi16(v, v);
    v = Type == GX_S8 ? _mm_srai_epi32(v, 24) : _mm_srli_epi32(v, 24);
    return _mm_cvtepi32_ps(v);
  } else {
    return LoadComps<Type, false, N>(p);
  }
}
#endif

// Components of one attribute for every vertex, dstN floats per vertex; a
// three-component destination has room for a fourth float after the last.
template <u8 Type, u8 Mode, u32 N>
bool FetchFloatsN(const AttrPlan& a, const u8* stream, u32 streamSize, u32 count, f32* dst, u32 dstN) {
  // Direct components lie in the big-endian stream, indexed ones in host-order arrays.
  constexpr bool kBig = Mode == GX_DIRECT;
  constexpr u32 kSize = kCompSize[Type];
  const AttrPlan p = a;  // held in registers across the stores
  bool ok = true;
  const u8* rec = stream + p.off;
#if defined(__SSE2__)
  if constexpr (Type != GX_F32 && N >= 2) {
    // A three-component store writes four floats. With three floats per vertex the extra one falls
    // on the next vertex's x, which the next step overwrites, or on the spare float after the last
    // vertex. This is why vertices must be written in ascending order.
    if (VectorPaths() && (N == 2 || dstN == 3)) {
      const __m128 scale = _mm_set1_ps(p.scale);
      if constexpr (Mode != GX_DIRECT) {
        const u8* base = p.base;
        const size_t stride = p.stride;
        const u32 maxIndex = p.maxIndex, maxWide = p.maxWide;
#pragma GCC unroll 4
        for (u32 v = 0; v < count; ++v, rec += streamSize, dst += dstN) {
          const u32 idx = Mode == GX_INDEX8 ? u32(rec[0]) : u32(plat::be16(rec));
          __m128 f;
          // Three cases in order of cost: a wide read that fits, an exact read for elements close
          // to the end of the mapping, and a refused index. In the 96-byte example in BuildPlan,
          // index 14 reads wide, 15 reads exactly and 16 is refused.
          if (idx < maxWide) {
            f = LoadCompsWide<Type, N>(base + idx * stride);
          } else if (idx < maxIndex) {
            f = LoadComps<Type, false, N>(base + idx * stride);
          } else {
            // The loop goes on after a bad index and leaves that element unwritten; RunList then
            // drops the whole primitive.
            ok = false;
            continue;
          }
          f = _mm_mul_ps(f, scale);
          if constexpr (N == 3) _mm_storeu_ps(dst, f);
          else _mm_storel_pi(reinterpret_cast<__m64*>(dst), f);
        }
        return ok;
      }
      for (u32 v = 0; v < count; ++v, rec += streamSize, dst += dstN) {
        const u8* src = Source<Mode>(p, rec);
        if (!src) {
          ok = false;
          continue;
        }
        // Direct data uses the exact-width load, because nothing here tells whether more bytes
        // follow the last vertex.
        __m128 f = _mm_mul_ps(LoadComps<Type, kBig, N>(src), scale);
        if constexpr (N == 3) _mm_storeu_ps(dst, f);
        else _mm_storel_pi(reinterpret_cast<__m64*>(dst), f);
      }
      return ok;
    }
  }
#endif
  // Floats and single components come this way, as does everything when the vector paths are off.
  // It writes just N floats per vertex and never touches the spare one.
  const f32 scale = p.scale;
  for (u32 v = 0; v < count; ++v, rec += streamSize, dst += dstN) {
    const u8* src = Source<Mode>(p, rec);
    if (!src) {
      ok = false;
      continue;
    }
    for (u32 c = 0; c < N; ++c) dst[c] = ReadComp<kBig>(src + c * kSize, Type) * scale;
  }
  return ok;
}
template <u8 Type, u8 Mode>
bool FetchFloats(const AttrPlan& a, const u8* stream, u32 streamSize, u32 count, f32* dst, u32 dstN) {
  // Turns the component count into a template argument so that the inner loops have a fixed
  // length. One component occurs only for texture coordinates.
  switch (a.n) {
    case 1: return FetchFloatsN<Type, Mode, 1>(a, stream, streamSize, count, dst, dstN);
    case 2: return FetchFloatsN<Type, Mode, 2>(a, stream, streamSize, count, dst, dstN);
    default: return FetchFloatsN<Type, Mode, 3>(a, stream, streamSize, count, dst, dstN);
  }
}

template <u8 Type, u8 Mode>
bool FetchColors(const AttrPlan& a, const u8* stream, u32 streamSize, u32 count, u8* dst) {
  constexpr bool kBig = Mode == GX_DIRECT;
  bool ok = true;
  const u8* rec = stream + a.off;
  for (u32 v = 0; v < count; ++v, rec += streamSize, dst += 4) {
    const u8* src = Source<Mode>(a, rec);
    if (!src) {
      ok = false;
      continue;
    }
    ReadColor<kBig>(src, Type, dst);
  }
  return ok;
}

template <u8 Mode>
bool FetchFloatsMode(const AttrPlan& a, const u8* stream, u32 streamSize, u32 count, f32* dst, u32 dstN) {
  // The type is chosen once per batch, outside the vertex loop. BuildPlan has refused types above
  // GX_F32, so the default case is the float one.
  switch (a.type) {
    case GX_U8: return FetchFloats<GX_U8, Mode>(a, stream, streamSize, count, dst, dstN);
    case GX_S8: return FetchFloats<GX_S8, Mode>(a, stream, streamSize, count, dst, dstN);
    case GX_U16: return FetchFloats<GX_U16, Mode>(a, stream, streamSize, count, dst, dstN);
    case GX_S16: return FetchFloats<GX_S16, Mode>(a, stream, streamSize, count, dst, dstN);
    default: return FetchFloats<GX_F32, Mode>(a, stream, streamSize, count, dst, dstN);
  }
}
template <u8 Mode>
bool FetchColorsMode(const AttrPlan& a, const u8* stream, u32 streamSize, u32 count, u8* dst) {
  switch (a.type) {
    case GX_RGB565: return FetchColors<GX_RGB565, Mode>(a, stream, streamSize, count, dst);
    case GX_RGB8: return FetchColors<GX_RGB8, Mode>(a, stream, streamSize, count, dst);
    case GX_RGBX8: return FetchColors<GX_RGBX8, Mode>(a, stream, streamSize, count, dst);
    case GX_RGBA4: return FetchColors<GX_RGBA4, Mode>(a, stream, streamSize, count, dst);
    case GX_RGBA6: return FetchColors<GX_RGBA6, Mode>(a, stream, streamSize, count, dst);
    default: return FetchColors<GX_RGBA8, Mode>(a, stream, streamSize, count, dst);
  }
}

// Decodes count vertices starting at stream; false when an index left its
// array (those elements read as zero).
bool DecodeBatch(const Plan& plan, const u8* stream, u32 count, VertexBatch& b) {
  b.count = count;
  // Attributes the format carries are written whole below (a failed fetch
  // drops the primitive), so only absent ones need zeros.
  bool hasPos = false, hasNrm = false, hasClr[2] = {false, false};
  for (u32 i = 0; i < plan.count; ++i) {
    const AttrPlan& a = plan.attrs[i];
    // A two-component position counts as absent, so that the zero fill supplies its z; the fetch
    // then writes x and y only.
    hasPos |= a.kind == kPos && a.n == 3;
    hasNrm |= a.kind == kNrm;
    if (a.kind == kClr) hasClr[a.slot] = true;
  }
  // 13 vertices, for instance, get room for 16. Elements past count are not decoded and may hold
  // values from an earlier batch.
  const size_t count4 = (count + 7) & ~7u;  // whole groups of eight
  // An absent attribute reads as zeros; an array still all zero from the
  // batch before only needs its length (new elements start at zero).
  auto size = [&](auto& v, size_t n, bool present, bool& zero) {
    if (present || zero) v.resize(n);
    else v.assign(n, 0);
    zero = !present;
  };
  // The one float beyond the last group takes the fourth lane of the final vector store.
  size(b.pos, count4 * 3 + 1, hasPos, b.zero[0]);
  size(b.nrm, count4 * 3 + 1, hasNrm, b.zero[1]);
  for (u32 c = 0; c < 2; ++c) size(b.clr[c], count4 * 4, hasClr[c], b.zero[2 + c]);
  bool hasTex[8] = {};
  for (u32 i = 0; i < plan.count; ++i)
    if (plan.attrs[i].kind == kTex) hasTex[plan.attrs[i].slot] = true;
  for (u32 t = 0; t < 8; ++t)
    if (!hasTex[t]) b.tex[t].clear();
  // Matrix indices that the format lacks are left as empty vectors, not zero-filled ones; those it
  // carries are resized to count in the loop below.
  b.pnmtx.clear();
  for (auto& t : b.texmtx) t.clear();
  bool ok = true;
  u32 ss = plan.streamSize;
  for (u32 i = 0; i < plan.count; ++i) {
    const AttrPlan& a = plan.attrs[i];
    switch (a.kind) {
      case kMtxIdx: {
        // Slot 0 is the position matrix, and slots 1..8 map to texture entries 0..7.
        std::vector<u8>& dst = a.slot == 0 ? b.pnmtx : b.texmtx[a.slot - 1];
        dst.resize(count);
        const u8* rec = stream + a.off;
        for (u32 v = 0; v < count; ++v, rec += ss) dst[v] = *rec & 63;
        break;
      }
      case kClr: {
        u8* dst = b.clr[a.slot].data();
        // The &= does not short-circuit, so one attribute's bad index is remembered while the
        // remaining attributes are still fetched.
        if (a.mode == GX_DIRECT) ok &= FetchColorsMode<GX_DIRECT>(a, stream, ss, count, dst);
        else if (a.mode == GX_INDEX8) ok &= FetchColorsMode<GX_INDEX8>(a, stream, ss, count, dst);
        else ok &= FetchColorsMode<GX_INDEX16>(a, stream, ss, count, dst);
        break;
      }
      default: {
        f32* dst;
        u32 dstN = 3;
        if (a.kind == kPos) {
          dst = b.pos.data();
        } else if (a.kind == kNrm) {
          dst = b.nrm.data();
        } else {
          // A single coordinate leaves t at zero.
          if (a.n == 2) b.tex[a.slot].resize(count4 * 2);
          else b.tex[a.slot].assign(count4 * 2, 0.0f);
          dst = b.tex[a.slot].data();
          dstN = 2;
        }
        if (a.mode == GX_DIRECT) ok &= FetchFloatsMode<GX_DIRECT>(a, stream, ss, count, dst, dstN);
        else if (a.mode == GX_INDEX8) ok &= FetchFloatsMode<GX_INDEX8>(a, stream, ss, count, dst, dstN);
        else ok &= FetchFloatsMode<GX_INDEX16>(a, stream, ss, count, dst, dstN);
        break;
      }
    }
  }
  return ok;
}

// Only whether every index of count vertices stays inside its array: what
// a draw nobody transforms still has to refuse.
bool IndicesInRange(const Plan& plan, const u8* stream, u32 count) {
  const u32 ss = plan.streamSize;
  for (u32 i = 0; i < plan.count; ++i) {
    const AttrPlan& a = plan.attrs[i];
    if (a.kind == kMtxIdx || a.mode == GX_DIRECT) continue;
    // Indices are checked as Source reads them: below the attribute's limit.
    const u8* rec = stream + a.off;
    // The valid indices run from 0 up to the limit without gaps, so comparing the largest one is
    // enough.
    u32 top = 0;
    bool any = false;
    if (a.mode == GX_INDEX8)
      for (u32 v = 0; v < count; ++v, rec += ss) top = rec[0] > top ? rec[0] : top, any = true;
    else
      for (u32 v = 0; v < count; ++v, rec += ss) {
        const u32 idx = plat::be16(rec);
        top = idx > top ? idx : top;
        any = true;
      }
    // With no vertices there is no index to refuse, even if the array itself is unreadable. This
    // agrees with the decoding path, which fetches nothing for a count of 0.
    if (any && top >= a.maxIndex) return false;
  }
  return true;
}

bool IsPrimitive(u8 op) {
  // The low three bits hold the vertex format: 0x93 is GX_TRIANGLES (0x90) with format 3.
  switch (op & 0xF8) {
    case GX_QUADS: case GX_TRIANGLES: case GX_TRIANGLESTRIP: case GX_TRIANGLEFAN:
    case GX_LINES: case GX_LINESTRIP: case GX_POINTS:
      return true;
    default:
      return false;
  }
}

// Indexed matrix load: len words from array entry idx into transform memory
// at address addr (position and texture matrices at 0, normals at 0x400).
void IndexedLoad(u32 arrayAttr, u16 idx, u32 lenAddr) {
  State& s = S();
  // The length is stored less one above a 12-bit address: 0xB00C means 12 words at address 12.
  u32 len = (lenAddr >> 12) + 1;
  u32 addr = lenAddr & 0xFFF;
  const ArrayDesc& arr = s.arrays[arrayAttr];
  // No array set: nothing to offset from.
  if (!arr.base) {
    ++s.stats.refusedFetches;
    return;
  }
  const u8* src = arr.base + size_t(idx) * arr.stride;
  // The whole source range is checked before anything is copied, so a refused load leaves the old
  // matrix intact.
  if (!InMap(src, len * 4)) {
    ++s.stats.refusedFetches;
    return;
  }
  f32* mem;
  u32 words;
  if (addr < 0x100) {
    mem = &s.posMem[0][0], words = 256;
  } else if (addr >= 0x400 && addr < 0x460) {
    // Normal memory is an array of its own, so the address is rebased: 0x409 becomes word 9.
    mem = &s.nrmMem[0][0], words = 96, addr -= 0x400;
  } else {
    ++s.stats.ignoredIds;
    return;
  }
  // A load that runs over the end of its memory is cut short: 12 words at 0xFC store only 4. Words
  // are copied without swapping, as arrays are in host order.
  for (u32 i = 0; i < len && addr + i < words; ++i) std::memcpy(&mem[addr + i], src + i * 4, 4);
}

}  // namespace

// ---- [SECTION] command stream ------------------------------------------------------------------

namespace plat::gx::internal {

void RunList(const u8* p, u32 n, bool fromList) {
  plat::HostAllocScope host;  // decoded vertices are host memory
  State& s = S();
  const u8* end = p + n;
  // Kept between calls to reuse its storage. The contents last only until the next primitive run
  // on the same thread.
  static thread_local std::vector<Vertex> out;
  Plan plan;
  while (p < end) {
    u8 op = *p++;
    if (op == GX_NOP) continue;
    if (IsPrimitive(op)) {
      // A header or vertex block cut off by the end of the list stops the run, since there is no
      // further command to find.
      if (end - p < 2) {
        ++s.stats.refusedFetches;
        return;
      }
      u32 count = plat::be16(p);
      p += 2;
      if (!BuildPlan(op & 7, plan)) {
        ++s.stats.unsupported;
        // When the plan fails its stream size is incomplete, so the vertices cannot be stepped
        // over and the rest of the list is given up.
        return;
      }
      // Checking the whole block once lets the decoding loops read the stream without bounds
      // tests. The product is formed in 64 bits so that it cannot wrap.
      if (u64(count) * plan.streamSize > u64(end - p)) {
        ++s.stats.refusedFetches;
        return;
      }
      // Vertices go through in small runs whose working set stays in cache.
      constexpr u32 kRun = 512;
      static thread_local VertexBatch batch;
      out.resize(count);
      // A back end that only counts draws still sees refused indices, but
      // nothing is decoded or transformed for it (a run without pictures).
      const bool transform = GetBackend()->WantsVertices();
      bool ok = transform ? true : IndicesInRange(plan, p, count);
      for (u32 first = 0; first < count && ok && transform; first += kRun) {
        // The last run takes what is left: 1300 vertices go through as 512, 512 and 276.
        u32 k = count - first < kRun ? count - first : kRun;
        ok = DecodeBatch(plan, p + size_t(first) * plan.streamSize, k, batch);
        if (ok) TransformBatch(batch, out.data() + first);
      }
      // The position moves past the vertices before the result is examined, so the command after a
      // dropped primitive is still found. Dropped vertices are included in the count below.
      p += size_t(count) * plan.streamSize;
      s.stats.vertices += count;
      if (!ok) {
        // A vertex whose index leaves its array drops the whole primitive.
        ++s.stats.refusedFetches;
        continue;
      }
      // If nothing was transformed, out has the right length but its contents are not this
      // primitive's vertices.
      Submit(op & 0xF8, out);
      continue;
    }
    // Both loads carry four bytes, an array index and then the length and address word that
    // IndexedLoad takes apart.
    if (op == GX_LOAD_INDX_A || op == GX_LOAD_INDX_B) {
      if (end - p < 4) {
        ++s.stats.refusedFetches;
        return;
      }
      u16 idx = plat::be16(p);
      u16 lenAddr = plat::be16(p + 2);
      p += 4;
      IndexedLoad(op == GX_LOAD_INDX_A ? GX_POS_MTX_ARRAY : GX_NRM_MTX_ARRAY, idx, lenAddr);
      continue;
    }
    // Anything else ends the list.
    ++s.stats.unknownCommands;
    (void)fromList;
    return;
  }
}

}  // namespace plat::gx::internal

void GXCallDisplayList(const void* list, u32 nbytes) {
  Gate();
  GX_NOTE("GXCallDisplayList %u", nbytes);
  State& s = S();
  const u8* p = static_cast<const u8*>(list);
  const u8* end = MapEnd(p);
  if (!end) {
    ++s.stats.refusedFetches;
    return;
  }
  // A list that runs past its mapping is counted as refused but still executed up to the end of
  // the mapping.
  if (u64(end - p) < nbytes) {
    ++s.stats.refusedFetches;
    nbytes = u32(end - p);
  }
  RunList(p, nbytes, true);
}

void GXLoadPosMtxIndx(u16 index, u32 id) {
  Gate();
  GX_NOTE("GXLoadPosMtxIndx %u %u", index, id);
  // An id counts rows of four words, so id 3 addresses word 12. The length field 11 means 12
  // words, a 3x4 matrix.
  IndexedLoad(GX_POS_MTX_ARRAY, index, (11u << 12) | (id * 4));
}
void GXLoadNrmMtxIndx3x3(u16 index, u32 id) {
  Gate();
  GX_NOTE("GXLoadNrmMtxIndx3x3 %u %u", index, id);
  // Normal rows have three words: id 3 loads nine words at 0x409.
  IndexedLoad(GX_NRM_MTX_ARRAY, index, (8u << 12) | (0x400 + id * 3));
}
void GXLoadTexMtxIndx(u16 index, u32 id, GXTexMtxType type) {
  Gate();
  GX_NOTE("GXLoadTexMtxIndx %u %u %u", index, id, type);
  // IDs from here on would address words beyond the 256 of position memory that IndexedLoad can
  // fill.
  if (id >= GX_PTTEXMTX0) {
    ++S().stats.ignoredIds;
    return;
  }
  // A 2x4 matrix has 8 words and any other type is loaded as 3x4 with 12, each stored in the field
  // less one.
  IndexedLoad(GX_TEX_MTX_ARRAY, index, ((type == GX_MTX2x4 ? 7u : 11u) << 12) | (id * 4));
}

// ---- [SECTION] immediate mode and list recording ----------------------------------------------------

namespace {
// Immediate vertices are appended byte by byte: grow the buffer (host
// memory) only when it is full, not around every byte.
inline void PutBytes(const u8* b, u32 n) {
  State& s = S();
  // immLen never exceeds the buffer's size, so the subtraction cannot wrap. Doubling keeps
  // reallocations rare, and the added constant gives an empty buffer a useful first size: 4097 for
  // a single byte.
  if (s.imm.size() - s.immLen < n) {
    plat::HostAllocScope host;
    s.imm.resize(s.imm.size() * 2 + n + 4096);
  }
  u8* d = s.imm.data() + s.immLen;
  for (u32 i = 0; i < n; ++i) d[i] = b[i];
  s.immLen += n;
}
inline void Put8(u8 v) { PutBytes(&v, 1); }
inline void Put16(u16 v) {
  // High byte first, because RunList reads the count, indices and direct components as big-endian.
  const u8 b[2] = {u8(v >> 8), u8(v)};
  PutBytes(b, 2);
}
inline void PutF(f32 f) {
  u32 v;
  std::memcpy(&v, &f, 4);
  const u8 b[4] = {u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
  PutBytes(b, 4);
}
}  // namespace

void GXBegin(GXPrimitive type, GXVtxFmt fmt, u16 nverts) {
  State& s = S();
  if (!s.dlRecording) Gate();
  s.inBegin = true;
  s.beginPrim = u8(type);
  s.beginFmt = u8(fmt & 7);
  s.beginCount = nverts;
  // Starts the primitive afresh; bytes from an earlier begin that was never ended are discarded.
  s.immLen = 0;
  // Writes the header RunList expects, opcode with format and then the count, so immediate
  // vertices and display lists share one decoder. If fewer bytes follow than nverts vertices need,
  // RunList refuses the primitive.
  Put8(u8((type & 0xF8) | (fmt & 7)));
  Put16(nverts);
}

void GXEnd() {
  State& s = S();
  if (!s.inBegin) return;
  s.inBegin = false;
  if (s.dlRecording) {
    // A primitive that does not fit is left out whole. The flag stays set, so GXEndDisplayList
    // reports failure even if a smaller one fits afterwards.
    if (s.dlPos + s.immLen > s.dlSize) {
      s.dlOverflow = true;
      return;
    }
    std::memcpy(s.dlBuf + s.dlPos, s.imm.data(), s.immLen);
    s.dlPos += s.immLen;
    return;
  }
  GX_NOTE("GXBegin %u %u %u", s.beginPrim, s.beginFmt, s.beginCount);
  RunList(s.imm.data(), s.immLen, false);
}

// The vertex calls only append bytes and do not consult the descriptors. The caller must make them
// in ascending attribute order, with types that match the descriptors and format in force when the
// data is decoded.
void GXPosition3f32(f32 x, f32 y, f32 z) { PutF(x), PutF(y), PutF(z); }
// The cast to u16 keeps the bit pattern, and decoding casts back: -2 travels as FF FE.
void GXPosition3s16(s16 x, s16 y, s16 z) { Put16(u16(x)), Put16(u16(y)), Put16(u16(z)); }
void GXPosition3u16(u16 x, u16 y, u16 z) { Put16(x), Put16(y), Put16(z); }
void GXPosition3s8(s8 x, s8 y, s8 z) { Put8(u8(x)), Put8(u8(y)), Put8(u8(z)); }
void GXPosition3u8(u8 x, u8 y, u8 z) { Put8(x), Put8(y), Put8(z); }
void GXPosition2f32(f32 x, f32 y) { PutF(x), PutF(y); }
void GXPosition2s16(s16 x, s16 y) { Put16(u16(x)), Put16(u16(y)); }
void GXPosition2u16(u16 x, u16 y) { Put16(x), Put16(y); }
void GXPosition2s8(s8 x, s8 y) { Put8(u8(x)), Put8(u8(y)); }
void GXPosition2u8(u8 x, u8 y) { Put8(x), Put8(y); }
// An index is written just like a component of the same width; the descriptor alone decides how
// the decoder takes it.
void GXPosition1x16(u16 index) { Put16(index); }
void GXPosition1x8(u8 index) { Put8(index); }
void GXNormal3f32(f32 x, f32 y, f32 z) { PutF(x), PutF(y), PutF(z); }
void GXNormal3s16(s16 x, s16 y, s16 z) { Put16(u16(x)), Put16(u16(y)), Put16(u16(z)); }
void GXNormal3s8(s8 x, s8 y, s8 z) { Put8(u8(x)), Put8(u8(y)), Put8(u8(z)); }
void GXNormal1x16(u16 index) { Put16(index); }
void GXNormal1x8(u8 index) { Put8(index); }
void GXColor4u8(u8 r, u8 g, u8 b, u8 a) { Put8(r), Put8(g), Put8(b), Put8(a); }
void GXColor3u8(u8 r, u8 g, u8 b) { Put8(r), Put8(g), Put8(b); }
// Red is in the top byte, so 0x11223344 gives the bytes 11 22 33 44, the same as GXColor4u8 with
// those four values.
void GXColor1u32(u32 rgba) { Put16(u16(rgba >> 16)), Put16(u16(rgba)); }
void GXColor1u16(u16 packed) { Put16(packed); }
void GXColor1x16(u16 index) { Put16(index); }
void GXColor1x8(u8 index) { Put8(index); }
void GXTexCoord2f32(f32 s, f32 t) { PutF(s), PutF(t); }
void GXTexCoord2s16(s16 s, s16 t) { Put16(u16(s)), Put16(u16(t)); }
void GXTexCoord2u16(u16 s, u16 t) { Put16(s), Put16(t); }
void GXTexCoord2s8(s8 s, s8 t) { Put8(u8(s)), Put8(u8(t)); }
void GXTexCoord2u8(u8 s, u8 t) { Put8(s), Put8(t); }
void GXTexCoord1f32(f32 s) { PutF(s); }
void GXTexCoord1s16(s16 s) { Put16(u16(s)); }
void GXTexCoord1x16(u16 index) { Put16(index); }
void GXTexCoord1x8(u8 index) { Put8(index); }
// Matrix indices have the lowest attribute numbers and so go before the position; decoding keeps
// their low six bits.
void GXMatrixIndex1u8(u8 index) { Put8(index); }

void GXBeginDisplayList(void* list, u32 size) {
  State& s = S();
  // The caller's buffer is written directly by GXEnd and by the final padding, so it must stay
  // valid until GXEndDisplayList. Primitives ended in the meantime are recorded and not drawn.
  s.dlBuf = static_cast<u8*>(list);
  s.dlSize = size;
  s.dlPos = 0;
  s.dlRecording = true;
  s.dlOverflow = false;
}

u32 GXEndDisplayList() {
  State& s = S();
  if (!s.dlRecording) return 0;
  s.dlRecording = false;
  while (s.dlPos % 32 && s.dlPos < s.dlSize) s.dlBuf[s.dlPos++] = GX_NOP;
  // The list is padded with no-ops to a multiple of 32 bytes, so 70 becomes 96. If the buffer ends
  // first, as with 97 bytes in a buffer of 100, the result is 0. An overflowed or empty recording
  // gives 0 as well.
  if (s.dlOverflow || s.dlPos % 32) return 0;
  return s.dlPos;
}
