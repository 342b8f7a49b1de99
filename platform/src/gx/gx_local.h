// Internals of the graphics library's processor half.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/hostalloc.h"

namespace plat::gx::internal {

inline constexpr u32 kNumAttr = GX_VA_MAX_ATTR;

struct VtxAttrFmt {
  u8 cnt, type, frac;
};
struct ArrayDesc {
  const u8* base;
  u8 stride;
};
struct ChanCtrl {
  u8 enable, ambSrc, matSrc, diffFn, attnFn;
  u8 lightMask;
};
struct TexGen {
  u8 func, src, normalize;
  u32 mtx, postMtx;
};
struct TlutSlot {
  bool loaded;
  u32 format;
  u16 numEntries;
  u64 hash;
  u16 entries[256];  // as stored (big-endian values already swapped)
};
struct TexMapSlot {
  bool loaded;
  GXTexObj obj;
};

struct State {
  bool inited = false;
  GXFifoObj fifo{};
  u8 vtxDesc[kNumAttr]{};
  VtxAttrFmt fmt[8][kNumAttr]{};
  ArrayDesc arrays[kNumAttr]{};
  // Transform memory: position and texture matrices by row (an id is its
  // first row), normal matrices by row, post-transform matrices by row.
  f32 posMem[64][4]{};
  f32 nrmMem[32][3]{};
  f32 postMem[64][4]{};
  u32 currentPosMtx = 0;
  u32 currentTexMtx[8]{};
  f32 projection[6]{};
  u32 projType = GX_PERSPECTIVE;
  u8 numChans = 0;
  ChanCtrl chan[4]{};  // colour 0, colour 1, alpha 0, alpha 1
  GXColor ambColor[2]{};
  GXColor matColor[2]{};
  GXLightObj lights[8]{};
  u8 numTexGens = 0;
  TexGen texGen[8]{};
  FragmentState frag{};
  TexMapSlot maps[8]{};
  TlutSlot tluts[16]{};

  // Copies.
  GXColor copyClearColor{};
  u32 copyClearZ = 0xFFFFFF;
  u8 copyVf = 0;
  u8 vfilter[7]{0, 0, 21, 22, 21, 0, 0};
  u16 dispSrc[4]{};
  u16 dispDstW = 0, dispDstH = 0;
  f32 dispYScale = 1.0f;
  u16 texSrc[4]{};
  u16 texDstW = 0, texDstH = 0;
  u32 texDstFmt = GX_TF_RGBA8;
  u8 texDstMip = 0;

  // Immediate mode and list recording.
  bool inBegin = false;
  u8 beginPrim = 0, beginFmt = 0;
  u16 beginCount = 0;
  std::vector<u8> imm;  // immediate bytes: the first immLen are this draw's
  u32 immLen = 0;
  u8* dlBuf = nullptr;
  u32 dlSize = 0, dlPos = 0;
  bool dlRecording = false, dlOverflow = false;

  GXDrawDoneCallback drawDoneCb = nullptr;
  GXBreakPtCallback breakPtCb = nullptr;
  GXStats stats{};
};

State& S();
// The breakpoint flag is read by waiting threads and cleared by the retrace.
extern std::atomic<bool> g_breakArmed;

// Every command first waits behind an armed breakpoint (not in a handler);
// advances the FIFO write position.
void Gate();
// Journal line for the back end when it asks for calls.
bool Journaling();
void Note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
#define GX_NOTE(...)                                                \
  do {                                                              \
    if (::plat::gx::internal::Journaling()) ::plat::gx::internal::Note(__VA_ARGS__); \
  } while (0)

// True when [p, p+n) lies inside the console memory map.
bool InMap(const void* p, size_t n);
// End of the mapped region holding p, or null when p is outside the map.
const u8* MapEnd(const void* p);

// Runs a command stream of n bytes (a display list or one immediate draw).
void RunList(const u8* p, u32 n, bool fromList);
// Hands a decoded primitive to the back end.
void Submit(u8 prim, std::vector<Vertex>& verts);

// Vertices of one primitive as decoded, attribute by attribute (absent
// attributes read as zero). Position, normal, colour and coordinate arrays
// hold whole groups of eight vertices (the wide paths read them so); the
// padding is never stored.
struct VertexBatch {
  u32 count = 0;
  std::vector<f32> pos;     // x, y, z
  std::vector<f32> nrm;     // x, y, z
  std::vector<u8> clr[2];   // r, g, b, a
  std::vector<f32> tex[8];  // s, t
  std::vector<u8> pnmtx;    // empty: the current matrix
  std::vector<u8> texmtx[8];
  // pos, nrm, clr[0], clr[1] hold only zeros (left so by an earlier batch).
  bool zero[4] = {false, false, false, false};
};
// Transforms, lights and generates coordinates for a batch.
void TransformBatch(const VertexBatch& in, Vertex* out);
void TransformBatchScalar(const VertexBatch& in, Vertex* out);
#if defined(__SSE2__)
// False when the batch lacks the padding of its last group.
bool TransformBatchSimd(const VertexBatch& in, Vertex* out);
#endif
#if defined(__SSE2__) && defined(__GNUC__) && defined(__x86_64__)
// Functions for processors with AVX2, chosen at run time (Avx2Paths).
#define GX_AVX2 1
#define GX_AVX2_FN __attribute__((target("avx2")))
#endif
// The level in use (SetVectorLevel); VectorPaths: SSE2 or wider.
VectorLevel Level();
inline bool VectorPaths() { return Level() != VectorLevel::kScalar; }
inline bool Avx2Paths() { return Level() == VectorLevel::kAvx2; }

// Texture cache.
// Whether an enabled TEV or indirect stage reads texture map m. A map no
// stage reads is never fetched, as on the hardware: its image may already
// have been freed by its owner.
inline bool MapInUse(const FragmentState& f, u32 m) {
  for (u32 i = 0; i < f.numTevStages && i < 16; ++i)
    if (f.stages[i].texMap == m) return true;
  for (u32 i = 0; i < f.numIndStages && i < 4; ++i)
    if (f.indOrderMap[i] == m) return true;
  return false;
}
const Texture* ResolveTexture(const GXTexObj& obj);
void InvalidateTextureRange(const void* p, u32 n);
void MarkTexturesStale();
void ResetTextures();
// Decodes a texture of any format to RGBA8 (level 0 and mips); false when the
// texels are not readable. Used by the cache and the fuzzer.
bool DecodeTexture(const u8* src, u32 srcSize, u32 width, u32 height, u32 format, const TlutSlot* tlut, u8* out);
u32 TexLevelSize(u32 width, u32 height, u32 format);

void ResetState();

}  // namespace plat::gx::internal
