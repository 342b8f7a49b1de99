// Animated textures.
#include "Source/Common/animtexlib/animtexlib.h"

#include <cstring>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "platform/byteorder.h"

namespace {
// Keeps a fixed pool of animated-texture objects and works out which cell of a sheet to show.
// pTexArray holds one pointer per pool slot: the first numNodes are live, the rest free, and
// adding or deleting moves that boundary. AnimTexLibInit must come first; AnimTexObjAddRes loads a
// resource and passes it to AnimTexObjAddExtern, which checks it, makes the texture and binds it.
// AnimTexGenUVsWithOffset then turns a time into the corners of a cell.
AnimTexLibState g_State;

// Rows and columns of a sheet; a sheet of no rows or columns counts as one.
u32 Cols(const AnimTexObj_t* t) { return t->frameCols ? t->frameCols : 1; }
u32 Rows(const AnimTexObj_t* t) { return t->frameRows ? t->frameRows : 1; }

void Release(AnimTexObj_t* t) {
  if (t->isBound) AnimTexUnbindTexture(t);
  TexDelete(&t->texture);
}
}  // namespace

// Starting again drops the textures still held. A maximum of 0 still allocates one slot, yet adds
// are refused because numNodes 0 is not below maxNumNodes 0.
u32 AnimTexLibInit(const AnimTexLibInitParms_t* parms) {
  AnimTexLibShutdown();
  const u32 n = parms ? parms->maxNumNodes : 0;
  g_State.pTexArray = static_cast<AnimTexObj_t**>(MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * 8, 0, 0));
  g_State.pTexMemBlock =
      static_cast<AnimTexObj_t*>(MemHAllocMem(MEM_HEAP_MAIN, (n ? n : 1) * sizeof(AnimTexObj_t), MEM_FLAG_ALIGN32, 0));
  if (!g_State.pTexArray || !g_State.pTexMemBlock) {
    // Frees whichever block was obtained; isInit is still 0, so no object is released.
    AnimTexLibShutdown();
    return 1;
  }
  for (u32 i = 0; i < (n ? n : 1); ++i) new (&g_State.pTexMemBlock[i]) AnimTexObj_t{};
  for (u32 i = 0; i < n; ++i) g_State.pTexArray[i] = &g_State.pTexMemBlock[i];
  g_State.maxNumNodes = u16(n);
  g_State.numNodes = 0;
  g_State.isInit = 1;
  return 0;
}

void AnimTexLibShutdown() {
  for (u32 i = 0; g_State.isInit && i < g_State.numNodes; ++i) Release(g_State.pTexArray[i]);
  if (g_State.pTexArray) MemFree(g_State.pTexArray);
  if (g_State.pTexMemBlock) MemFree(g_State.pTexMemBlock);
  g_State = {};
}
const AnimTexLibState* AnimTexLibGetState() { return &g_State; }

AnimTexObj_t* AnimTexObjAddExtern(AnimTexParms* p, u32 Size, AnimExternRes* out, u8) {
  if (!g_State.isInit || !p || g_State.numNodes >= g_State.maxNumNodes || Size < sizeof(AnimTexParms)) return nullptr;
  if (!p->relocated) {
    p->totalFrames = plat::be16(&p->totalFrames);
    p->frameRows = plat::be16(&p->frameRows);
    p->frameCols = plat::be16(&p->frameCols);
    const u32 off = plat::be32(&p->pTexture);
    if (off < sizeof(AnimTexParms) || off >= Size || off % 4) return nullptr;
    p->pTexture = u32(reinterpret_cast<uintptr_t>(p)) + off;
    p->relocated = 1;
  }
  const u32 base = u32(reinterpret_cast<uintptr_t>(p));
  // The texture file's header is read in words: it must lie inside, aligned.
  if (p->pTexture < base + sizeof(AnimTexParms) || p->pTexture - base >= Size || p->pTexture % 4) return nullptr;
  void* hdr = reinterpret_cast<void*>(uintptr_t(p->pTexture));
  // The slot is only borrowed until numNodes goes up at the end, so a failed texture leaves it
  // free.
  AnimTexObj_t* t = g_State.pTexArray[g_State.numNodes];
  *t = AnimTexObj_t{};
  std::memcpy(t->name, p->name, sizeof t->name);
  t->name[31] = 0;
  t->animated = p->animated;
  t->totalFrames = p->totalFrames;
  t->frameRows = p->frameRows;
  t->frameCols = p->frameCols;
  // One cell's share of the sheet: 4 columns and 2 rows give 0.25 by 0.5. initUV is the first
  // cell, clockwise from its top left.
  const f32 u = 1.0f / f32(Cols(t)), v = 1.0f / f32(Rows(t));
  t->initUV[0] = {0.0f, 0.0f};
  t->initUV[1] = {u, 0.0f};
  t->initUV[2] = {u, v};
  t->initUV[3] = {0.0f, v};
  t->offsetU = u;
  t->offsetV = v;
  if (out) out->pTextureHdr = hdr;
  if (TexCreate(hdr, Size - (p->pTexture - base), &t->texture) != 0 || !t->texture.pTexData) {
    TexDelete(&t->texture);
    return nullptr;
  }
  AnimTexBindTexture(t);
  ++g_State.numNodes;
  return t;
}

AnimTexObj_t* AnimTexObjAddRes(const AnimTexRes* r, u8 unloadRAM) {
  if (!r || !g_State.isInit || g_State.numNodes >= g_State.maxNumNodes) return nullptr;
  auto* p = static_cast<AnimTexParms*>(ResLoad(r->resFile, r->resIndex, MEM_HEAP_MAIN));
  if (!p) return nullptr;
  AnimExternRes ext{};
  AnimTexObj_t* t = AnimTexObjAddExtern(p, ResGetSize(r->resFile, r->resIndex), &ext, unloadRAM);
  if (t) t->resId = r->resIndex;
  // A failed add unloads the resource whatever unloadRAM says, since no object was made from it.
  if (unloadRAM || !t) ResUnLoad(r->resFile, r->resIndex);
  return t;
}

// Swaps the object with the last live one, so its slot stays in the array as a free one: deleting
// A from A, B, C leaves C and B live and A next to be reused. Order is not kept, and a pointer
// that is not live is ignored.
void AnimTexObjDelete(AnimTexObj_t* t) {
  for (u32 i = 0; t && i < g_State.numNodes; ++i) {
    if (g_State.pTexArray[i] != t) continue;
    const u32 last = g_State.numNodes - 1u;
    g_State.pTexArray[i] = g_State.pTexArray[last];
    g_State.pTexArray[last] = t;
    Release(t);
    --g_State.numNodes;
    return;
  }
}

// Stored names have at most 31 characters, so a longer name finds nothing. Among equal names the
// first in array order wins, and a delete can change that order.
AnimTexObj_t* AnimTexGetByName(const char* name) {
  for (u32 i = 0; name && i < g_State.numNodes; ++i)
    if (std::strncmp(g_State.pTexArray[i]->name, name, 32) == 0) return g_State.pTexArray[i];
  return nullptr;
}

void AnimTexBindTexture(AnimTexObj_t* t) {
  if (!t || t->isBound) return;
  const GlibTexture_t& g = t->texture;
  LLAnimTexBindInfo_t& b = t->LLTexBindInfo;
  if (g.pPaletteData) {
    const u16 entries = g.TexStorageType == GX_TF_C4 ? 16 : 256;
    GXInitTlutObj(&b.TlutObj, g.pPaletteData, GXTlutFmt(g.PalStorageType), entries);
    GXInitTexObjCI(&b.TexObj, g.pTexData, g.Width, g.Height, GXCITexFmt(g.TexStorageType), GX_CLAMP, GX_CLAMP,
                   GX_FALSE, GX_TLUT0);
  } else {
    GXInitTexObj(&b.TexObj, g.pTexData, g.Width, g.Height, GXTexFmt(g.TexStorageType), GX_CLAMP, GX_CLAMP, GX_FALSE);
  }
  if (t->animated && t->totalFrames) {
    if (!b.pFrames)
      b.pFrames = static_cast<LLAnimTexFrame_t*>(
          MemHAllocMem(MEM_HEAP_MAIN, t->totalFrames * u32(sizeof(LLAnimTexFrame_t)), 0, 0));
    const u32 n = Cols(t), m = Rows(t);
    for (u32 f = 0; b.pFrames && f < t->totalFrames; ++f) {
      // Cells run left to right, then down: frame 5 of a 4 by 2 sheet is column 1, row 1, from
      // (0.25, 0.5) to (0.5, 1).
      const u32 col = f % n, row = f / n;
      b.pFrames[f] = {{f32(col) / f32(n), f32(row) / f32(m)}, {f32(col + 1) / f32(n), f32(row + 1) / f32(m)}};
    }
  }
  t->isBound = 1;
}

void AnimTexUnbindTexture(AnimTexObj_t* t) {
  if (!t || !t->isBound) return;
  if (t->LLTexBindInfo.pFrames) MemFree(t->LLTexBindInfo.pFrames);
  t->LLTexBindInfo.pFrames = nullptr;
  t->isBound = 0;
}

void AnimTexGenUVsWithOffset(const AnimTexObj_t* t, u32 currTime, u32 offset, u32 playSpeed, Vec2_t uv[4]) {
  if (!t || !uv) return;
  if (t->totalFrames < 2) {
    uv[0] = {0, 0};
    uv[1] = {1, 0};
    uv[2] = {1, 1};
    uv[3] = {0, 1};
    return;
  }
  // playSpeed is the time one frame lasts, and 0 holds the picture at offset. With 8 frames, time
  // 100 and speed 10 give 10 % 8 = 2; an offset of 3 makes it frame 5.
  u32 f = offset;
  if (t->animated && playSpeed) f += (currTime / playSpeed) % t->totalFrames;
  const u32 n = Cols(t), m = Rows(t);
  const u32 col = f % n;
  u32 row = f / n;
  // The offset is added after the modulo, so f may pass the last cell: frame 9 of a 4 by 2 sheet
  // has row 2, which wraps to row 0.
  if (row >= m) row %= m;
  const f32 u0 = f32(col) / f32(n), u1 = f32(col + 1) / f32(n);
  const f32 v0 = f32(row) / f32(m), v1 = f32(row + 1) / f32(m);
  uv[0] = {u0, v0};
  uv[1] = {u1, v0};
  uv[2] = {u1, v1};
  uv[3] = {u0, v1};
}
