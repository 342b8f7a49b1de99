// Texture and palette objects, texel decoding into RGBA8 and the decoded
// texture cache.
//
// [SECTION] objects and palettes
// [SECTION] tile layouts
// [SECTION] decoders
// [SECTION] cache
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "gx_local.h"
#include "platform/byteorder.h"

using namespace plat::gx;
using namespace plat::gx::internal;

// ---- [SECTION] objects and palettes --------------------------------------------------------------

void GXInitTexObj(GXTexObj* obj, const void* image, u16 width, u16 height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap) {
  *obj = GXTexObj{};
  obj->image = image;
  obj->width = width;
  obj->height = height;
  obj->format = format;
  obj->wrapS = u8(wrapS);
  obj->wrapT = u8(wrapT);
  obj->mipmap = mipmap ? 1 : 0;
  obj->minFilter = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
  obj->magFilter = GX_LINEAR;
  obj->maxLod = mipmap ? 10.0f : 0.0f;
  obj->edgeLod = 1;
}

void GXInitTexObjCI(GXTexObj* obj, const void* image, u16 width, u16 height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, u32 tlut) {
  GXInitTexObj(obj, image, width, height, GXTexFmt(u32(format)), wrapS, wrapT, mipmap);
  obj->tlut = tlut;
}

void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, f32 minLod, f32 maxLod, f32 lodBias,
                     GXBool biasClamp, GXBool doEdgeLod, GXAnisotropy maxAniso) {
  obj->minFilter = u8(minFilt);
  obj->magFilter = u8(magFilt);
  obj->minLod = minLod;
  obj->maxLod = maxLod;
  obj->lodBias = lodBias;
  obj->biasClamp = biasClamp;
  obj->edgeLod = doEdgeLod;
  obj->maxAniso = u8(maxAniso);
}
void GXInitTexObjData(GXTexObj* obj, const void* image) { obj->image = image; }
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode s, GXTexWrapMode t) { obj->wrapS = u8(s), obj->wrapT = u8(t); }
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt) {
  obj->minFilter = u8(minFilt), obj->magFilter = u8(magFilt);
}
void GXInitTexObjTlut(GXTexObj* obj, u32 tlut) { obj->tlut = tlut; }
u16 GXGetTexObjWidth(const GXTexObj* obj) { return obj->width; }
u16 GXGetTexObjHeight(const GXTexObj* obj) { return obj->height; }
u32 GXGetTexObjFmt(const GXTexObj* obj) { return obj->format; }
const void* GXGetTexObjData(const GXTexObj* obj) { return obj->image; }

void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map) {
  Gate();
  GX_NOTE("GXLoadTexObj %u %08x %ux%u fmt %u tlut %u", map, u32(reinterpret_cast<uintptr_t>(obj->image)), obj->width,
          obj->height, obj->format, obj->tlut);
  State& s = S();
  if (map >= GX_MAX_TEXMAP) {
    ++s.stats.ignoredIds;
    return;
  }
  s.maps[map].loaded = true;
  s.maps[map].obj = *obj;
  TexBinding& tb = s.frag.maps[map];
  tb.texture = nullptr;
  tb.wrapS = obj->wrapS, tb.wrapT = obj->wrapT;
  tb.minFilter = obj->minFilter, tb.magFilter = obj->magFilter;
  tb.minLod = obj->minLod, tb.maxLod = obj->maxLod, tb.lodBias = obj->lodBias;
  tb.biasClamp = obj->biasClamp, tb.edgeLod = obj->edgeLod, tb.maxAniso = obj->maxAniso;
}

void GXInitTlutObj(GXTlutObj* tlut, const void* lut, GXTlutFmt format, u16 numEntries) {
  tlut->lut = lut;
  tlut->format = format;
  tlut->numEntries = numEntries;
}

namespace {
u64 HashBytes(const u8* p, size_t n) {
  u64 h = 0x9E3779B97F4A7C15ull ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    u64 v;
    std::memcpy(&v, p + i, 8);
    h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
}  // namespace

void GXLoadTlut(const GXTlutObj* tlut, u32 name) {
  Gate();
  GX_NOTE("GXLoadTlut %u %08x fmt %u n %u", name, u32(reinterpret_cast<uintptr_t>(tlut->lut)), tlut->format,
          tlut->numEntries);
  State& s = S();
  if (name >= GX_MAX_TLUT) {
    ++s.stats.ignoredIds;
    return;
  }
  TlutSlot& t = s.tluts[name];
  u32 n = tlut->numEntries > 256 ? 256 : tlut->numEntries;
  std::memset(t.entries, 0, sizeof t.entries);
  t.format = tlut->format;
  t.numEntries = u16(n);
  t.loaded = true;
  const u8* src = static_cast<const u8*>(tlut->lut);
  if (!InMap(src, n * 2)) {
    ++s.stats.refusedFetches;
    n = 0;
  }
  for (u32 i = 0; i < n; ++i) t.entries[i] = plat::be16(src + i * 2);
  t.hash = HashBytes(reinterpret_cast<const u8*>(t.entries), sizeof t.entries) ^ t.format;
  for (auto& m : s.frag.maps) m.texture = nullptr;
}

// ---- [SECTION] tile layouts ---------------------------------------------------------------------

namespace {

struct TileShape {
  u8 w, h, bytes;  // 0 bytes: not decodable
};
TileShape Shape(u32 format) {
  switch (format) {
    case GX_TF_I4: case GX_TF_C4: case GX_TF_CMPR: return {8, 8, 32};
    case GX_TF_I8: case GX_TF_IA4: case GX_TF_C8: return {8, 4, 32};
    case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3: case GX_TF_C14X2: return {4, 4, 32};
    case GX_TF_RGBA8: return {4, 4, 64};
    default: return {0, 0, 0};
  }
}

bool Decodable(u32 format) {
  switch (format) {
    case GX_TF_I4: case GX_TF_I8: case GX_TF_IA4: case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3:
    case GX_TF_RGBA8: case GX_TF_C4: case GX_TF_C8: case GX_TF_CMPR:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace plat::gx::internal {
u32 TexLevelSize(u32 width, u32 height, u32 format) {
  TileShape t = Shape(format);
  if (!t.bytes) return 0;
  return ((width + t.w - 1) / t.w) * ((height + t.h - 1) / t.h) * t.bytes;
}
}  // namespace plat::gx::internal

u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 maxLod) {
  if (!mipmap) return TexLevelSize(width, height, format);
  u32 total = 0, w = width, h = height;
  for (u32 level = 0; level < maxLod; ++level) {
    total += TexLevelSize(w, h, format);
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return total;
}

// ---- [SECTION] decoders ---------------------------------------------------------------------------

namespace {

inline void Put(u8* o, u32 r, u32 g, u32 b, u32 a) { o[0] = u8(r), o[1] = u8(g), o[2] = u8(b), o[3] = u8(a); }
inline u32 X4(u32 v) { return v * 17; }
inline u32 X5(u32 v) { return (v << 3) | (v >> 2); }
inline u32 X6(u32 v) { return (v << 2) | (v >> 4); }
inline u32 X3(u32 v) { return (v << 5) | (v << 2) | (v >> 1); }

inline void From565(u32 v, u8* o) { Put(o, X5(v >> 11), X6((v >> 5) & 63), X5(v & 31), 255); }
inline void From5A3(u32 v, u8* o) {
  if (v & 0x8000) Put(o, X5((v >> 10) & 31), X5((v >> 5) & 31), X5(v & 31), 255);
  else Put(o, X4((v >> 8) & 15), X4((v >> 4) & 15), X4(v & 15), X3((v >> 12) & 7));
}
inline void FromIA8(u32 v, u8* o) { Put(o, v & 255, v & 255, v & 255, v >> 8); }

inline void FromTlut(const TlutSlot& t, u32 idx, u8* o) {
  u32 v = t.entries[idx & 255];
  switch (t.format) {
    case GX_TL_IA8: FromIA8(v, o); break;
    case GX_TL_RGB565: From565(v, o); break;
    default: From5A3(v, o); break;
  }
}

// Walks the tiles of a level; fn(tile bytes, x0, y0) decodes one tile, and
// Emit clips the texels that fall in the padding.
template <typename Fn>
void ForTiles(const u8* src, u32 w, u32 h, TileShape t, Fn fn) {
  for (u32 ty = 0; ty < h; ty += t.h)
    for (u32 tx = 0; tx < w; tx += t.w, src += t.bytes) fn(src, tx, ty);
}

struct Out {
  u8* rgba;
  u32 w, h;
  inline u8* At(u32 x, u32 y) const { return x < w && y < h ? rgba + (size_t(y) * w + x) * 4 : nullptr; }
};

void DecodeCmprBlock(const u8* b, u32 x0, u32 y0, const Out& out) {
  u32 c0 = plat::be16(b), c1 = plat::be16(b + 2);
  u8 pal[4][4];
  From565(c0, pal[0]);
  From565(c1, pal[1]);
  if (c0 > c1) {
    for (u32 k = 0; k < 3; ++k) {
      pal[2][k] = u8((2 * pal[0][k] + pal[1][k]) / 3);
      pal[3][k] = u8((pal[0][k] + 2 * pal[1][k]) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (u32 k = 0; k < 3; ++k) pal[2][k] = u8((pal[0][k] + pal[1][k]) / 2);
    pal[2][3] = 255;
    Put(pal[3], 0, 0, 0, 0);
  }
  for (u32 y = 0; y < 4; ++y) {
    u32 row = b[4 + y];
    for (u32 x = 0; x < 4; ++x)
      if (u8* o = out.At(x0 + x, y0 + y)) std::memcpy(o, pal[(row >> (6 - 2 * x)) & 3], 4);
  }
}

void DecodeLevel(const u8* src, u32 w, u32 h, u32 format, const TlutSlot* tlut, u8* rgba) {
  TileShape t = Shape(format);
  Out out{rgba, w, h};
  switch (format) {
    case GX_TF_I4:
    case GX_TF_C4:
      ForTiles(src, w, h, t, [&](const u8* p, u32 x0, u32 y0) {
        for (u32 y = 0; y < 8; ++y)
          for (u32 x = 0; x < 8; ++x) {
            u8* o = out.At(x0 + x, y0 + y);
            if (!o) continue;
            u32 v = (p[y * 4 + x / 2] >> ((x & 1) ? 0 : 4)) & 15;  // high nibble is the left texel
            if (format == GX_TF_I4) Put(o, X4(v), X4(v), X4(v), X4(v));
            else FromTlut(*tlut, v, o);
          }
      });
      break;
    case GX_TF_I8:
    case GX_TF_C8:
      ForTiles(src, w, h, t, [&](const u8* p, u32 x0, u32 y0) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 8; ++x) {
            u8* o = out.At(x0 + x, y0 + y);
            if (!o) continue;
            u32 v = p[y * 8 + x];
            if (format == GX_TF_I8) Put(o, v, v, v, v);
            else FromTlut(*tlut, v, o);
          }
      });
      break;
    case GX_TF_IA4:
      ForTiles(src, w, h, t, [&](const u8* p, u32 x0, u32 y0) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 8; ++x)
            if (u8* o = out.At(x0 + x, y0 + y)) {
              u32 v = p[y * 8 + x];
              u32 i = X4(v & 15);
              Put(o, i, i, i, X4(v >> 4));
            }
      });
      break;
    case GX_TF_IA8:
    case GX_TF_RGB565:
    case GX_TF_RGB5A3:
      ForTiles(src, w, h, t, [&](const u8* p, u32 x0, u32 y0) {
        for (u32 y = 0; y < 4; ++y) {
          if (y0 + y >= h) break;
          for (u32 x = 0; x < 4; ++x) {
            u8* o = out.At(x0 + x, y0 + y);
            if (!o) continue;
            u32 v = plat::be16(p + (y * 4 + x) * 2);
            if (format == GX_TF_IA8) FromIA8(v, o);
            else if (format == GX_TF_RGB565) From565(v, o);
            else From5A3(v, o);
          }
        }
      });
      break;
    case GX_TF_RGBA8:
      // A tile holds its alpha-red pairs, then its green-blue pairs.
      ForTiles(src, w, h, t, [&](const u8* p, u32 x0, u32 y0) {
        for (u32 i = 0; i < 16; ++i)
          if (u8* o = out.At(x0 + (i & 3), y0 + (i >> 2))) Put(o, p[i * 2 + 1], p[32 + i * 2], p[32 + i * 2 + 1], p[i * 2]);
      });
      break;
    case GX_TF_CMPR:
      ForTiles(src, w, h, t, [&](const u8* p, u32 x0, u32 y0) {
        for (u32 k = 0; k < 4; ++k) DecodeCmprBlock(p + k * 8, x0 + (k & 1) * 4, y0 + (k >> 1) * 4, out);
      });
      break;
    default:
      break;
  }
}

}  // namespace

namespace plat::gx::internal {

bool DecodeTexture(const u8* src, u32 srcSize, u32 width, u32 height, u32 format, const TlutSlot* tlut, u8* out) {
  if (!Decodable(format) || width == 0 || height == 0) return false;
  if (TexLevelSize(width, height, format) > srcSize) return false;
  static const TlutSlot kEmpty{};
  if (!tlut) tlut = &kEmpty;
  DecodeLevel(src, width, height, format, tlut, out);
  return true;
}

}  // namespace plat::gx::internal

// ---- [SECTION] cache ---------------------------------------------------------------------------------

namespace {

struct Key {
  uintptr_t image;
  u32 format, width, height, levels;
  u64 tlutHash;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  size_t operator()(const Key& k) const {
    u64 h = k.image * 0x9E3779B97F4A7C15ull;
    h ^= (u64(k.format) << 48) ^ (u64(k.width) << 32) ^ (u64(k.height) << 16) ^ k.levels;
    h ^= k.tlutHash + (h << 6) + (h >> 2);
    return size_t(h);
  }
};
struct Entry {
  Texture tex;
  const u8* src;
  u32 srcSize;
  u64 hash;
  bool stale;
};

constexpr size_t kMaxEntries = 2048;

struct Cache {
  std::unordered_map<Key, std::unique_ptr<Entry>, KeyHash> entries;
  u64 serial = 0;
  bool warned = false;
};
Cache& C() {
  static Cache* c = new Cache();
  return *c;
}

u32 LevelCount(const GXTexObj& obj) {
  if (!obj.mipmap) return 1;
  u32 n = 1, w = obj.width, h = obj.height;
  u32 maxLevels = obj.maxLod > 0 ? u32(obj.maxLod) + 1 : 1;
  while (n < maxLevels && (w > 1 || h > 1)) {
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
    ++n;
  }
  return n;
}

void ForgetResolved() {
  for (auto& m : S().frag.maps) m.texture = nullptr;
}

// Decodes every level of the entry's texture; a texture that cannot be read
// is drawn white (the default texture's colour).
void Fill(Entry& e, const GXTexObj& obj, u32 levels) {
  State& s = S();
  Texture& t = e.tex;
  t.serial = ++C().serial;
  t.width = obj.width;
  t.height = obj.height;
  t.levels = levels;
  t.format = obj.format;
  size_t total = 0;
  for (u32 l = 0, w = obj.width, h = obj.height; l < levels; ++l, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
    total += size_t(w) * h * 4;
  t.rgba.assign(total, 255);
  ++s.stats.textureDecodes;
  if (!Decodable(obj.format)) {
    ++s.stats.unsupported;
    return;
  }
  if (!e.src) {
    ++s.stats.refusedFetches;
    return;
  }
  const TlutSlot* tlut = nullptr;
  if (obj.format == GX_TF_C4 || obj.format == GX_TF_C8) tlut = obj.tlut < GX_MAX_TLUT ? &s.tluts[obj.tlut] : nullptr;
  const u8* src = e.src;
  u8* out = t.rgba.data();
  for (u32 l = 0, w = obj.width, h = obj.height; l < levels; ++l, w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1) {
    u32 size = TexLevelSize(w, h, obj.format);
    DecodeTexture(src, size, w, h, obj.format, tlut, out);
    src += size;
    out += size_t(w) * h * 4;
  }
}

}  // namespace

namespace plat::gx::internal {

const Texture* ResolveTexture(const GXTexObj& obj) {
  State& s = S();
  Cache& c = C();
  u32 levels = LevelCount(obj);
  u64 tlutHash = 0;
  bool ci = obj.format == GX_TF_C4 || obj.format == GX_TF_C8;
  if (ci) {
    if (obj.tlut >= GX_MAX_TLUT) ++s.stats.ignoredIds;
    else tlutHash = s.tluts[obj.tlut].hash | 1;
  }
  Key key{reinterpret_cast<uintptr_t>(obj.image), obj.format, obj.width, obj.height, levels, tlutHash};
  auto it = c.entries.find(key);
  if (it != c.entries.end()) {
    Entry& e = *it->second;
    if (!e.stale) return &e.tex;
    e.stale = false;
    u64 h = e.src ? HashBytes(e.src, e.srcSize) : 0;
    if (h == e.hash) return &e.tex;
    // The texels changed without a flush over them.
#ifndef NDEBUG
    ++s.stats.missedFlushes;
    if (!c.warned) {
      std::fprintf(stderr, "veltra: texels at %08x changed without a data-cache flush\n",
                   u32(reinterpret_cast<uintptr_t>(obj.image)));
      c.warned = true;
    }
#endif
    e.hash = h;
    Fill(e, obj, levels);
    return &e.tex;
  }
  auto e = std::make_unique<Entry>();
  u32 size = GXGetTexBufferSize(obj.width, obj.height, obj.format, levels > 1, u8(levels));
  e->srcSize = size;
  e->src = size && InMap(obj.image, size) ? static_cast<const u8*>(obj.image) : nullptr;
  e->hash = e->src ? HashBytes(e->src, size) : 0;
  e->stale = false;
  Fill(*e, obj, levels);
  const Texture* t = &e->tex;
  c.entries.emplace(key, std::move(e));
  return t;
}

void InvalidateTextureRange(const void* p, u32 n) {
  Cache& c = C();
  const u8* lo = static_cast<const u8*>(p);
  const u8* hi = lo + n;
  bool any = false;
  for (auto it = c.entries.begin(); it != c.entries.end();) {
    const u8* a = reinterpret_cast<const u8*>(it->first.image);
    const u8* b = a + it->second->srcSize;
    if (a < hi && lo < b) {
      it = c.entries.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  if (any) ForgetResolved();
}

void MarkTexturesStale() {
  Cache& c = C();
  if (c.entries.size() > kMaxEntries) c.entries.clear();
  for (auto& [k, e] : c.entries) e->stale = true;
  ForgetResolved();
}

void ResetTextures() {
  C().entries.clear();
  C().warned = false;
  ForgetResolved();
}

}  // namespace plat::gx::internal
