// Console layer of the model renderer: pipeline set-up of the frame, blend
// modes, stock shader programmes, texture and palette loading, vertex
// descriptions and constant parameters.
//
// [SECTION] stages and stock shaders  [SECTION] frame and modes
// [SECTION] textures and palettes  [SECTION] channel lists and constants
#include <algorithm>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender_local.h"
#include "platform/cache.h"
#include "platform/gx_backend.h"

// ---- [SECTION] stages and stock shaders ------------------------------------------------------
void TMTevSetTevOp(u32 id, u32 mode, u32 Scale) {
  const GXTevStageID st = GXTevStageID(id);
  // The first stage has no earlier result to build on, so it takes the rasterised colour; later
  // stages take the previous stage's output.
  const GXTevColorArg pc = id == 0 ? GX_CC_RASC : GX_CC_CPREV;
  const GXTevAlphaArg pa = id == 0 ? GX_CA_RASA : GX_CA_APREV;
  // A stage computes d + (1 - c) * a + c * b from its four inputs in order. With an incoming
  // colour of 0.5 and a texel of 0.5, modulate gives 0.25 and blend gives 0.75, while decal mixes
  // the two by the texel's alpha.
  switch (mode) {
    case GX_MODULATE:
      GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_TEXC, pc, GX_CC_ZERO);
      GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_TEXA, pa, GX_CA_ZERO);
      break;
    case GX_DECAL:
      GXSetTevColorIn(st, pc, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
      GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, pa);
      break;
    case GX_BLEND:
      GXSetTevColorIn(st, pc, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO);
      GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_TEXA, pa, GX_CA_ZERO);
      break;
    case GX_REPLACE:
      GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
      GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
      break;
    default:  // pass colour
      GXSetTevColorIn(st, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, pc);
      GXSetTevAlphaIn(st, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, pa);
      break;
  }
  // The scale applies after the sum and the result is clamped; the mask keeps Scale within the
  // four GXTevScale values.
  GXSetTevColorOp(st, GX_TEV_ADD, GX_TB_ZERO, GXTevScale(Scale & 3), GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(st, GX_TEV_ADD, GX_TB_ZERO, GXTevScale(Scale & 3), GX_TRUE, GX_TEVPREV);
}

void tmr::ShaderBindNull(TMShader_T*) {
  GXSetNumTexGens(1);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  // Doubling makes a vertex colour of 0x80 come out at full brightness, with values above it
  // clamped.
  TMTevSetTevOp(0, GX_PASSCLR, GX_CS_SCALE_2);
}

void tmr::ShaderBindOnePass(TMShader_T*) {
  GXSetNumTexGens(1);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  // Because of the doubling, a vertex colour of 0x80 leaves the texel about as it is, and higher
  // values brighten it.
  TMTevSetTevOp(0, GX_MODULATE, GX_CS_SCALE_2);
}

void tmr::ShaderUnbindOnePassTX(TMShader_T*) {
  // Undoes the matrix that a TMSHADERPARM_TEXXFORM constant selects for coordinate 0, so the next
  // material does not inherit the transform.
  GXSetTexCoordGen2(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
}

void tmr::ShaderBindTwoPass(TMShader_T*) {
  GXSetNumTexGens(2);
  GXSetNumTevStages(3);
  // The first two stages layer the second texture over the first by its alpha and need no vertex
  // colour. The third stage lights the result, so it alone is given the colour channel.
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  TMTevSetTevOp(0, GX_REPLACE, GX_CS_SCALE_1);
  GXSetTevOrder(GX_TEVSTAGE1, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR_NULL);
  TMTevSetTevOp(1, GX_DECAL, GX_CS_SCALE_1);
  GXSetTevOrder(GX_TEVSTAGE2, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  // Set by hand because the modulate mode multiplies by a texel, while this stage has no texture
  // and multiplies the previous colour by the vertex colour.
  GXSetTevColorIn(GX_TEVSTAGE2, GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE2, GX_CA_ZERO, GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE2, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, GX_TRUE, GX_TEVPREV);
}

void tmr::ShaderBindReplace(TMShader_T*) {
  GXSetNumTexGens(1);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
}

void tmr::ShaderBindSpecularEnvMap(TMShader_T*) {
  GXSetNumTexGens(1);
  GXSetNumTevStages(1);
  GXSetTevKColorSel(GX_TEVSTAGE0, GX_TEV_KCSEL_K0_A);
  GXSetTevKAlphaSel(GX_TEVSTAGE0, GX_TEV_KASEL_K0_A);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  // Konst alpha is the mixing weight here: at 0x40 about a quarter of the colour comes from the
  // environment texture and the rest from the vertex colour. The same value becomes the output
  // alpha.
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_RASC, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

// ---- [SECTION] frame and modes ---------------------------------------------------------------
void tmr::LLRenderBeginFrame() {
  GXSetCullMode(GX_CULL_NONE);
  GXSetDither(GX_FALSE);
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  // Testing depth before texturing is correct only while the alpha compare passes every pixel, as
  // set on the next line; otherwise a rejected pixel would already have written its depth.
  GXSetZCompLoc(GX_TRUE);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetNumChans(1);
  for (GXChannelID ch : {GX_COLOR0A0, GX_COLOR1A1}) {
    // With lighting off and the material taken from the register, both channels give plain white
    // until a material changes them; the ambient colour matters only once lighting is on.
    GXSetChanCtrl(ch, GX_FALSE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(ch, GXColor{0xC0, 0xC0, 0xC0, 0xFF});
    GXSetChanMatColor(ch, GXColor{0xFF, 0xFF, 0xFF, 0xFF});
  }
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  GXSetNumTexGens(1);
  // Every coordinate starts from the first texture coordinate set with no transform, including the
  // second one that the two-pass shader reads.
  for (u32 i = 0; i < GX_MAX_TEXCOORD; ++i)
    GXSetTexCoordGen2(GXTexCoordID(i), GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, GX_FALSE, GX_PTIDENTITY);
  GXSetCurrentMtx(GX_PNMTX0);
}

void tmr::LLRenderSetBlendMode(u32 Mode) {
  struct Row {
    GXBlendMode type;
    GXBlendFactor src, dst;
  };
  // Indexed directly by Mode. The output is source times src plus destination times dst, so mode 2
  // with a source alpha of 0.25 keeps three quarters of the destination. Mode 1 writes the source
  // unblended, and its factors have no effect.
  static const Row kRows[7] = {
      {GX_BM_NONE, GX_BL_ZERO, GX_BL_ZERO},  // custom: no change
      {GX_BM_NONE, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA},
      {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCCLR},
      {GX_BM_BLEND, GX_BL_ZERO, GX_BL_SRCALPHA},
      {GX_BM_BLEND, GX_BL_ONE, GX_BL_ONE},
      {GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE},
  };
  // Mode 0 and unknown modes leave the current blend state in place; row 0 only keeps the index
  // equal to the mode.
  if (Mode < 1 || Mode > 6) return;
  GXSetBlendMode(kRows[Mode].type, kRows[Mode].src, kRows[Mode].dst, GX_LO_NOOP);
}

// Saves the live viewport so that TMRenderSetZRange can change the depth range and keep the
// rectangle. It has to run again after the viewport changes, or the old rectangle is loaded back.
void TMRenderBeginViewport() { GXGetViewportv(TMRender_State.VptParm); }

void TMRenderSetZRange(f32 fNear, f32 fFar) {
  f32* v = TMRender_State.VptParm;
  v[4] = fNear, v[5] = fFar;
  GXSetViewport(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void TMRenderSetZMode(u32 bEnable, u32 Func, u32 bUpdate) {
  GXSetZMode(bEnable ? GX_TRUE : GX_FALSE, GXCompare(Func & 7), bUpdate ? GX_TRUE : GX_FALSE);
}

// ---- [SECTION] textures and palettes ---------------------------------------------------------
namespace {

u8* g_pDefaultTexels;

// The host has no palette-indirect texturing: an index texture with a
// 32-bit palette is decoded once into an RGBA8 texture (level 0) and kept.
struct HostClut {
  // The two addresses, the size and the format form the lookup key. Contents are not compared, so
  // texels or palettes rewritten in place still match the earlier decode.
  const void* pIndices;
  const void* pPalette;
  u32 Width, Height, Format;
  u8* pTexels;
  GXTexObj Obj;
};
constexpr u32 kHostCluts = 32;
HostClut g_HostCluts[kHostCluts];
// The first counts filled entries and stops at 32; the second is the next slot to replace once the
// table is full.
u32 g_nHostCluts, g_NextHostClut;

void PutRgba8Tiled(u8* out, const u8* rgba, u32 w, u32 h) {
  // Partial tiles are rounded up, so a width of 6 takes two tiles across.
  const u32 tw = (w + 3) / 4, th = (h + 3) / 4;
  for (u32 ty = 0; ty < th; ++ty)
    for (u32 tx = 0; tx < tw; ++tx) {
      // A tile holds 4 by 4 texels in 64 bytes: 32 bytes of alpha and red pairs, then 32 of green
      // and blue. In an 8-wide image, texel (5, 2) is number 9 of tile 1, with its pairs at bytes
      // 82 and 114.
      u8* tile = out + (size_t(ty) * tw + tx) * 64;
      for (u32 i = 0; i < 16; ++i) {
        const u32 x = tx * 4 + (i & 3), y = ty * 4 + (i >> 2);
        // Texels of an edge tile that lie outside the image are written as zero, so the source is
        // not read past its end.
        const u8* p = x < w && y < h ? rgba + (size_t(y) * w + x) * 4 : nullptr;
        tile[2 * i] = p ? p[3] : 0, tile[2 * i + 1] = p ? p[0] : 0;
        tile[32 + 2 * i] = p ? p[1] : 0, tile[32 + 2 * i + 1] = p ? p[2] : 0;
      }
    }
}

const GXTexObj* HostDecodeClut32(const TMTexture_t* t, const TMClut_t* c) {
  const void* idx = t->TexObj.image;
  const void* pal = c->Clut32Obj.image;
  const u32 w = t->TexObj.width, h = t->TexObj.height, fmt = t->TexObj.format;
  // A null result here or below makes the caller load the index texture as it stands.
  if (!idx || !pal || (fmt != GX_TF_C4 && fmt != GX_TF_C8) || !w || !h) return nullptr;
  for (u32 i = 0; i < g_nHostCluts; ++i) {
    HostClut& e = g_HostCluts[i];
    if (e.pIndices == idx && e.pPalette == pal && e.Width == w && e.Height == h && e.Format == fmt) {
      GXTexObj& o = e.Obj;
      // Wrap modes and the magnification filter are not part of the key, so a hit takes them
      // afresh from the texture.
      o.wrapS = t->TexObj.wrapS, o.wrapT = t->TexObj.wrapT, o.magFilter = t->TexObj.magFilter;
      return &o;
    }
  }
  // The palette is itself a square RGBA8 texture, entry i being texel i in row order: a side of 16
  // holds 256 entries and a side of 4 holds 16.
  const u32 side = c->Clut32Obj.width;
  std::vector<u8> palette(size_t(side) * side * 4), rgba(size_t(w) * h * 4), indices(size_t(w) * h * 4);
  const u32 palBytes = GXGetTexBufferSize(u16(side), u16(side), GX_TF_RGBA8, GX_FALSE, 0);
  if (!plat::gx::DecodeTexels(pal, palBytes, side, side, GX_TF_RGBA8, nullptr, 0, palette.data())) return nullptr;
  // Indices come back through an RGB565 identity palette: red keeps the
  // high five bits of the index and green the low three.
  u16 identity[256];
  for (u32 i = 0; i < 256; ++i) identity[i] = u16((i >> 3) << 11 | (i & 7) << 5);
  const u32 idxBytes = GXGetTexBufferSize(u16(w), u16(h), fmt, GX_FALSE, 0);
  if (!plat::gx::DecodeTexels(idx, idxBytes, w, h, fmt, identity, GX_TL_RGB565, indices.data())) return nullptr;
  const u32 entries = side * side;
  for (size_t p = 0; p < size_t(w) * h; ++p) {
    // The shifts drop the bits added when 5 and 6-bit fields are widened to 8. Index 181 is stored
    // as red 22 and green 5, read back as 181 and 20, and rebuilt as 22 * 8 + 5.
    const u32 i = u32(indices[p * 4] >> 3) << 3 | u32(indices[p * 4 + 1] >> 2);
    // An index beyond the palette takes its last entry instead of reading past the end.
    std::memcpy(&rgba[p * 4], &palette[size_t(std::min(i, entries - 1)) * 4], 4);
  }
  const u32 outBytes = GXGetTexBufferSize(u16(w), u16(h), GX_TF_RGBA8, GX_FALSE, 0);
  // Allocated before any slot is given up, so a failed allocation leaves the cache as it was. The
  // hardware needs texture data aligned to 32 bytes.
  auto* texels = static_cast<u8*>(MemHAllocMem(MEM_HEAP_DEFAULT, outBytes, MEM_FLAG_ALIGN32, 0));
  if (!texels) return nullptr;
  PutRgba8Tiled(texels, rgba.data(), w, h);
  // The graphics processor reads main memory, so the texels must leave the data cache before they
  // are used.
  DCFlushRange(texels, outBytes);
  HostClut* e;
  if (g_nHostCluts < kHostCluts) {
    e = &g_HostCluts[g_nHostCluts++];
  } else {
    // When the table is full, slots are reused in turn: the 33rd decode replaces slot 0 and the
    // 34th slot 1. A pointer returned earlier for that slot then describes a different texture.
    e = &g_HostCluts[g_NextHostClut];
    g_NextHostClut = (g_NextHostClut + 1) % kHostCluts;
    MemFree(e->pTexels);
  }
  *e = {idx, pal, w, h, fmt, texels, {}};
  GXInitTexObj(&e->Obj, texels, u16(w), u16(h), GX_TF_RGBA8, GXTexWrapMode(t->TexObj.wrapS),
               GXTexWrapMode(t->TexObj.wrapT), GX_FALSE);
  // Only level 0 exists, so the mipmap minification filters are reduced to plain near or linear.
  GXInitTexObjLOD(&e->Obj, t->TexObj.minFilter == GX_NEAR || t->TexObj.minFilter == GX_NEAR_MIP_NEAR ||
                                   t->TexObj.minFilter == GX_NEAR_MIP_LIN
                               ? GX_NEAR
                               : GX_LINEAR,
                  GXTexFilter(t->TexObj.magFilter), 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
  return &e->Obj;
}

}  // namespace

namespace {
// False once the heaps were restarted under the block.
bool WhiteTexelsLive() {
  // After a heap restart the address may be unknown or belong to another block, so both the block
  // size and all 256 bytes are checked before the pointer is trusted.
  if (!g_pDefaultTexels || MemGetSizeByAddr(MEM_HEAP_DEFAULT, g_pDefaultTexels) < 256) return false;
  for (u32 i = 0; i < 256; ++i)
    if (g_pDefaultTexels[i] != 0xFF) return false;
  return true;
}
}  // namespace

u8* tmr::LLRenderWhiteTexels() {
  // In an engine heap: the graphics library reads texels only there.
  if (!WhiteTexelsLive()) {
    g_pDefaultTexels = static_cast<u8*>(MemHAllocMem(MEM_HEAP_DEFAULT, 256, MEM_FLAG_ALIGN32, 0));
    if (g_pDefaultTexels) std::memset(g_pDefaultTexels, 0xFF, 256);
  }
  return g_pDefaultTexels;
}

void tmr::LLRenderFreeWhiteTexels() {
  // Freed only when the block is still ours; otherwise the stale pointer is just forgotten.
  if (WhiteTexelsLive()) MemFree(g_pDefaultTexels);
  g_pDefaultTexels = nullptr;
}

void tmr::LLRenderMakeDefaultTexture(TMTexture_t* pTexture) {
  if (pTexture) TMTextureMakeNullTexture(pTexture);
}

void tmr::LLRenderFreeHostCluts() {
  // Nothing checks these blocks first, so this has to run before the default heap is restarted.
  // Resetting the counts afterwards hides the old entries from lookups.
  for (u32 i = 0; i < g_nHostCluts; ++i) MemFree(g_HostCluts[i].pTexels);
  g_nHostCluts = g_NextHostClut = 0;
}

void TMRenderBindTexture(u32 iTexState, TMTexture_t* pTexture, TMClut_t* pClut) {
  // A split palette also takes map i+4 and slot i+8: only states 0 to 3 have them.
  if (iTexState >= 4 && pClut && pClut->Type == TMCLUTTYPE_CLUT32_SPLIT) pClut = nullptr;
  if (iTexState >= GX_MAX_TEXMAP) return;
  const GXTexMapID map = GXTexMapID(iTexState);
  if (!pTexture) {
    // A missing texture falls back to the default one, so the map does not keep the texture of an
    // earlier draw.
    if (TMTexture_t* d = TMRenderGetDefaultTexture()) GXLoadTexObj(&d->TexObj, map);
    return;
  }
  if (!pClut) {
    GXLoadTexObj(&pTexture->TexObj, map);
    return;
  }
  switch (pClut->Type) {
    case TMCLUTTYPE_CLUT16:
      // The palette slot is stored in the texture object, so it must be set before the object is
      // loaded.
      GXLoadTlut(&pClut->Clut16Obj, iTexState);
      GXInitTexObjTlut(&pTexture->TexObj, iTexState);
      GXLoadTexObj(&pTexture->TexObj, map);
      break;
    case TMCLUTTYPE_CLUT32: {
      // Decoded through the 32-bit palette here; no remap tables exist.
      if (const GXTexObj* o = HostDecodeClut32(pTexture, pClut))
        GXLoadTexObj(o, map);
      else
        GXLoadTexObj(&pTexture->TexObj, map);
      break;
    }
    case TMCLUTTYPE_CLUT32_SPLIT:
      // The same indices are loaded twice, once with each half of the palette. State 2 uses maps 2
      // and 6 with palette slots 2 and 10. The last call points the caller's object back at its
      // first slot.
      GXLoadTlut(&pClut->Split.ClutRG16Obj, iTexState);
      GXLoadTlut(&pClut->Split.ClutBA16Obj, iTexState + 8);
      GXInitTexObjTlut(&pTexture->TexObj, iTexState);
      GXLoadTexObj(&pTexture->TexObj, map);
      GXInitTexObjTlut(&pTexture->TexObj, iTexState + 8);
      GXLoadTexObj(&pTexture->TexObj, GXTexMapID(iTexState + 4));
      GXInitTexObjTlut(&pTexture->TexObj, iTexState);
      break;
    default:
      GXLoadTexObj(&pTexture->TexObj, map);
      break;
  }
}

// ---- [SECTION] channel lists and constants ---------------------------------------------------
namespace {
// 255 means "no override", so it cannot itself be given as an override value.
inline u8 Pick(u8 over, u8 own) { return over != 255 ? over : own; }
}  // namespace

void TMChannelListSubmit_DFA(const TMChannelList_T* l) {
  // Attributes enabled by the previous list would otherwise stay in the vertex description and
  // shift the layout of the data drawn next.
  GXClearVtxDesc();
  for (u32 k = 0; k < l->nChannels; ++k) {
    const TMChannel_T* c = l->pChannels[k];
    const GXAttr a = GXAttr(c->Attr);
    GXSetVtxDesc(a, GXAttrType(c->Descriptor() & 3));
    GXSetVtxAttrFmt(GX_VTXFMT0, a, GXCompCnt(c->Cnt), GXCompType(Pick(l->Type[k], c->Type)), Pick(l->Frac[k], c->Frac));
    GXSetArray(a, l->pData[k], Pick(l->Stride[k], c->Stride));
  }
}

void TMChannelListSubmit_A(const TMChannelList_T* l) {
  // Only the array addresses and strides change, so the descriptions and formats must already be
  // set for a list with the same channels.
  for (u32 k = 0; k < l->nChannels; ++k) {
    const TMChannel_T* c = l->pChannels[k];
    GXSetArray(GXAttr(c->Attr), l->pData[k], Pick(l->Stride[k], c->Stride));
  }
}

void tmr::LLRenderLoadTexMtx(u32 id, f32 scaleS, f32 scaleT, f32 offsetS, f32 offsetT) {
  // The offsets sit in the fourth column, which is multiplied by 1: with scale 2 and offset 0.5, s
  // = 0.25 becomes 1.0.
  const f32 m[2][4] = {{scaleS, 0, 0, offsetS}, {0, scaleT, 0, offsetT}};
  // A matrix takes three rows of matrix memory, hence the step of 3 for each id.
  GXLoadTexMtxImm(m, GX_TEXMTX0 + 3 * id, GX_MTX2x4);
}

void tmr::LLRenderApplyConst(const TMShaderParm_T& p, const u32* w) {
  // The unsigned cast rejects negative addresses along with those past the end.
  if (u32(p.Address) >= TM_MATERIAL_CONST_WORDS) return;
  const u32 v = w[p.Address];
  // Colours are packed with red in the top byte: 0x11223344 gives red 0x11 and alpha 0x44.
  const GXColor c{u8(v >> 24), u8(v >> 16), u8(v >> 8), u8(v)};
  switch (p.ParmType) {
    case TMSHADERPARM_TEVCOLOR:
      if (p.iState < 3) GXSetTevColor(GXTevRegID(GX_TEVREG0 + p.iState), c);
      break;
    case TMSHADERPARM_KONST:
      if (p.iState < 4) GXSetTevKColor(GXTevKColorID(p.iState), c);
      break;
    case TMSHADERPARM_MATCOLOR:
      if (p.iState < 2) GXSetChanMatColor(GXChannelID(GX_COLOR0A0 + p.iState), c);
      break;
    case TMSHADERPARM_AMBCOLOR:
      if (p.iState < 2) GXSetChanAmbColor(GXChannelID(GX_COLOR0A0 + p.iState), c);
      break;
    case TMSHADERPARM_TEXXFORM: {
      // Four words are read from the address, so the check above, which covers only the first, is
      // not enough.
      if (p.Address + 4u > TM_MATERIAL_CONST_WORDS || p.iState >= GX_MAX_TEXCOORD) break;
      f32 f[4];
      std::memcpy(f, w + p.Address, sizeof f);
      // Every transform is loaded into matrix 0, so coordinates that use one share whatever was
      // loaded last.
      tmr::LLRenderLoadTexMtx(0, f[0], f[1], f[2], f[3]);
      GXSetTexCoordGen2(GXTexCoordID(p.iState), GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0, GX_FALSE, GX_PTIDENTITY);
      break;
    }
    default:
      break;
  }
}
