// Console layer of the font module: outline palettes, glyph textures and the
// drawing of laid-out text.
#include <cstring>

#include "Source/Common/Font/font_local.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "platform/cache.h"
#include "platform/gx.h"

namespace {

// One 64-byte block holds both: 2 palettes of 16 entries, 2 bytes each. The palette objects below
// point into it, so it must stay allocated while outlined text is drawn.
u16* _FontLL_pPalettes = nullptr;  // outside palette, then inside palette (IA8, big-endian)
GXTlutObj _FontLL_Outside;
GXTlutObj _FontLL_Inside;

// Alpha goes in the high byte before the swap: Ia8(36, 255) builds 0x24FF and returns 0xFF24.
u16 Ia8(u32 alpha, u32 intensity) {
  const u16 v = u16(alpha << 8 | intensity);
  return u16(v >> 8 | v << 8);  // stored big-endian
}

// The first test is written as a negation so that NaN also gives 0. The product is truncated, so
// 0.5 becomes 127.
u8 Byte(f32 v) {
  // Out-of-range colours would wrap when cut to a byte.
  if (!(v > 0.0f)) return 0;
  if (v > 1.0f) v = 1.0f;
  return u8(v * 255.0f);
}

// Draws one quad per glyph record, as large in position units as the glyph is in texels. Each
// vertex must send position, colour and texture coordinate in the order FontLLRenderBegin
// describes.
void DrawQuads(const Font_t* f, const FontRenderMap_t* maps, u32 n, const f32* color, const Vec3_t& offset) {
  const u8 r = Byte(color[0]), g = Byte(color[1]), b = Byte(color[2]), a = Byte(color[3]);
  const f32 pw = f32(f->PageWidth), ph = f32(f->PageHeight);
  for (u32 i = 0; i < n; ++i) {
    const FontRenderMap_t& m = maps[i];
    const f32 x0 = f32(m.x) + offset.vx, y0 = f32(m.y) + offset.vy;
    const f32 x1 = x0 + f32(m.width), y1 = y0 + f32(m.height), z = offset.vz;
    const f32 s0 = f32(m.u) / pw, s1 = f32(m.u + m.width) / pw;
    const f32 t0 = f32(m.v) / ph, t1 = f32(m.v + m.height) / ph;
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    GXPosition3f32(x0, y0, z);
    GXColor4u8(r, g, b, a);
    GXTexCoord2f32(s0, t0);
    GXPosition3f32(x1, y0, z);
    GXColor4u8(r, g, b, a);
    GXTexCoord2f32(s1, t0);
    GXPosition3f32(x1, y1, z);
    GXColor4u8(r, g, b, a);
    GXTexCoord2f32(s1, t1);
    GXPosition3f32(x0, y1, z);
    GXColor4u8(r, g, b, a);
    GXTexCoord2f32(s0, t1);
    GXEnd();
  }
}

}  // namespace

void FontLLUploadPalettes() {
  if (!_FontLL_pPalettes)
    _FontLL_pPalettes = static_cast<u16*>(MemHAllocMem(_Font_State.Heap, 64, MEM_FLAG_ALIGN32, 0));
  if (!_FontLL_pPalettes) return;
  u16* outside = _FontLL_pPalettes;
  u16* inside = _FontLL_pPalettes + 16;
  // A texel's top bit picks the half of the palette and its low three bits the step on the alpha
  // ramp. Texel 3 has alpha 109 outside and 0 inside; texel 11 is opaque outside and has alpha 109
  // inside.
  for (u32 k = 0; k < 8; ++k) {
    outside[k] = Ia8(k * 255 / 7, 255);
    outside[8 + k] = Ia8(255, 255);
    inside[k] = Ia8(0, 255);
    inside[8 + k] = Ia8(k * 255 / 7, 255);
  }
  // The graphics processor reads the palettes from main memory, so the entries must be written
  // back before use.
  DCFlushRange(_FontLL_pPalettes, 64);
  GXInitTlutObj(&_FontLL_Outside, outside, GX_TL_IA8, 16);
  GXInitTlutObj(&_FontLL_Inside, inside, GX_TL_IA8, 16);
  _Font_State.bPalettesUploaded = 1;
}

void FontLLFreePalettes() {
  if (_FontLL_pPalettes) MemFree(_FontLL_pPalettes);
  // Nulling the pointer makes the next FontLLUploadPalettes allocate again instead of writing to
  // freed memory.
  _FontLL_pPalettes = nullptr;
  _Font_State.bPalettesUploaded = 0;
}

u32 FontUploadTextures(Font_t* pFont, u8) {
  if (!pFont) return FONT_ERROR_NOFONT;
  // Texels take 4 bits, two to a byte: a 256 x 128 page is 16384 bytes.
  const u32 bytes = u32(pFont->PageWidth) * pFont->PageHeight / 2;
  DCFlushRange(const_cast<u8*>(pFont->pTexels), bytes);
  // Outline fonts store palette indices, looked up through whichever palette is loaded in
  // GX_TLUT0. The others store intensity, which the hardware also supplies as alpha.
  if (pFont->ImageFlags & FONT_FLAG_OUTLINE)
    GXInitTexObjCI(&pFont->TexObj, pFont->pTexels, pFont->PageWidth, pFont->PageHeight, GX_TF_C4, GX_CLAMP, GX_CLAMP,
                   GX_FALSE, GX_TLUT0);
  else
    GXInitTexObj(&pFont->TexObj, pFont->pTexels, pFont->PageWidth, pFont->PageHeight, GX_TF_I4, GX_CLAMP, GX_CLAMP,
                 GX_FALSE);
  GXInitTexObjLOD(&pFont->TexObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  pFont->bUploaded = 1;
  return 0;
}

// Sets the pipeline state that DrawQuads relies on, so it must run before FontLLRenderText, which
// sets only the matrix, palette and texture.
void FontLLRenderBegin() {
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_DISABLE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  // Colour comes from the vertex alone; the texture contributes only to alpha, which the next line
  // sets to texture alpha times vertex alpha.
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetCullMode(GX_CULL_NONE);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  // With no depth test or write, later quads cover earlier ones, so draw order decides what is on
  // top.
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZCompLoc(GX_FALSE);
}

u32 FontLLRenderText(Font_t* pFont, const char* text, s32 flags, s32 wrap, const Vec3_t* pPos) {
  if (!pFont) return FONT_ERROR_NOFONT;
  // Static, so each call overwrites the previous layout and calls must not overlap.
  static FontRenderMap_t maps[FONT_MAX_CHARS];
  const u32 n = FontDrawText(pFont, text, flags, maps, FONT_MAX_CHARS, wrap);
  if (!n) return 0;
  Mat_t m;
  MatMakeUnitMatrix(&m);
  // Uses the view on top of the viewport module's stack, or the identity when there is none. That
  // stack stays selected on return.
  if (VptIsActive()) {
    MatSetStack(VptGetMatrixStack());
    if (const Mat_t* top = MatGetCurMatrixPtr()) m = *top;
  }
  if (pPos) {
    // m x T(pos): the translation column moves by the rotated position.
    for (int r = 0; r < 3; ++r)
      m.m[r * 4 + 3] += m.m[r * 4 + 0] * pPos->vx + m.m[r * 4 + 1] * pPos->vy + m.m[r * 4 + 2] * pPos->vz;
  }
  // The hardware takes only the top three rows of the matrix.
  f32 pm[3][4];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) pm[r][c] = m.m[r * 4 + c];
  GXLoadPosMtxImm(pm, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  if (!pFont->bUploaded) FontUploadTextures(pFont, 0);
  FontRenderState_t& rs = _Font_State.Render;
  const Vec3_t none = {0.0f, 0.0f, 0.0f};
  // Outlined text takes two passes over the same quads: the outside palette in the shadow colour,
  // then the inside palette in the text colour on top. Both palettes use one slot, so each must be
  // loaded just before its pass. The early return means the offset shadow is not drawn for these
  // fonts.
  if (pFont->ImageFlags & FONT_FLAG_OUTLINE) {
    rs.Flags |= FONT_RENDER_OUTLINE;
    GXLoadTlut(&_FontLL_Outside, GX_TLUT0);
    GXLoadTexObj(&pFont->TexObj, GX_TEXMAP0);
    DrawQuads(pFont, maps, n, rs.ShadowColor, none);
    GXLoadTlut(&_FontLL_Inside, GX_TLUT0);
    GXLoadTexObj(&pFont->TexObj, GX_TEXMAP0);
    DrawQuads(pFont, maps, n, rs.Color, none);
    return 0;
  }
  GXLoadTexObj(&pFont->TexObj, GX_TEXMAP0);
  // The shadow goes first so that the text covers it.
  if (rs.Flags & FONT_RENDER_SHADOW) DrawQuads(pFont, maps, n, rs.ShadowColor, rs.ShadowOffset);
  DrawQuads(pFont, maps, n, rs.Color, none);
  return 0;
}
