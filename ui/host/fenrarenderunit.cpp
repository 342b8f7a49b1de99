// Render units: the triangles of one movie shape by fill style, drawn with
// direct vertices through the graphics library; shapes as depth masks.
#include <cstring>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/byteorder.h"
#include "platform/gx.h"
#include "ui/host/fenra.h"
#include "ui/runtime/IvoxRender.h"

// Mask state shared by all units. This flag is 1 between Add and Subtract, and text drawing reads
// it as well. s_bMaskDrawn stays 1 until the depth buffer has been cleared, so both at 0 means no
// mask is left.
u8 FenraRenderUnit::s_bMaskOn = 0;
u8 FenraRenderUnit::s_bMaskDrawn = 0;

namespace {
// A triangle is three points of two 4-byte floats, which gives 24 bytes.
constexpr u32 kStyleBytes = 44, kTriBytes = 24;
}

// The data is a 16-bit chunk count, then per chunk a 16-bit style count and its styles, each a
// 44-byte record followed by its triangles; all big-endian. The first pass checks, the second
// builds. Everything is copied, so the caller may release the data afterwards.
FenraRenderUnit* FenraRenderUnit::Create(s32 iID, const void* data, u32 size) {
  const u8* d = static_cast<const u8*>(data);
  // First pass: every count against the data before anything is allocated.
  const char* why = nullptr;
  // Offset of the next unread byte, past the chunk count. Every step forward is checked first, so
  // it never exceeds size and size - at cannot wrap.
  u32 at = 2;
  if (!d || size < 2) {
    why = "shorter than its chunk count";
  } else {
    const u32 chunks = plat::be16(d);
    for (u32 c = 0; c < chunks && !why; ++c) {
      if (size - at < 2) {
        why = "chunk past the data";
        break;
      }
      const u32 styles = plat::be16(d + at);
      at += 2;
      for (u32 s = 0; s < styles; ++s) {
        if (size - at < kStyleBytes) {
          why = "style past the data";
          break;
        }
        const u32 tris = plat::be16(d + at), type = plat::be32(d + at + 4);
        at += kStyleBytes;
        if (type > STYLE_TYPE_LINE) {
          why = "unknown style type";
          break;
        }
        // Compared by division, so that the count is checked before the offset moves.
        if ((size - at) / kTriBytes < tris) {
          why = "triangle count runs past the data";
          break;
        }
        at += tris * kTriBytes;
      }
    }
  }
  if (why) {
    FenraReport("render unit %d refused: %s", iID, why);
    return nullptr;
  }
  void* block = Fenra::AllocateMem(sizeof(FenraRenderUnit));
  if (!block) return nullptr;
  auto* u = new (block) FenraRenderUnit(iID);
  u->m_uNumChunks = plat::be16(d);
  // The second pass walks the same offsets again and needs no bounds checks, because the first
  // pass covered each of them.
  at = 2;
  bool first = true;
  if (u->m_uNumChunks) {
    u->m_pChunks = static_cast<Chunk*>(Fenra::AllocateMem(int(sizeof(Chunk) * u->m_uNumChunks)));
    // Zeroing leaves null pointers in chunks without styles; the style arrays below get the same,
    // which also leaves their textures unset until BindTexture.
    std::memset(u->m_pChunks, 0, sizeof(Chunk) * u->m_uNumChunks);
  }
  for (u32 c = 0; c < u->m_uNumChunks; ++c) {
    Chunk& ch = u->m_pChunks[c];
    ch.m_uNumStyles = plat::be16(d + at);
    at += 2;
    if (ch.m_uNumStyles) {
      ch.m_pStyles = static_cast<Style*>(Fenra::AllocateMem(int(sizeof(Style) * ch.m_uNumStyles)));
      std::memset(ch.m_pStyles, 0, sizeof(Style) * ch.m_uNumStyles);
    }
    for (u32 s = 0; s < ch.m_uNumStyles; ++s) {
      Style& st = ch.m_pStyles[s];
      const u8* p = d + at;
      st.m_uNumTris = plat::be16(p);
      st.m_eType = StyleType(plat::be32(p + 4));
      st.m_fLineWidth = plat::bef32(p + 8);
      // The data holds red, green, blue, alpha; memory keeps alpha first. GetStyleColor and
      // FenraStyleColour both depend on this order.
      st.Color[1] = p[12], st.Color[2] = p[13], st.Color[3] = p[14], st.Color[0] = p[15];
      st.m_iTexID = s32(plat::be32(p + 16));
      st.m_fTexA = plat::bef32(p + 20), st.m_fTexB = plat::bef32(p + 24), st.m_fTexC = plat::bef32(p + 28);
      st.m_fTexD = plat::bef32(p + 32), st.m_fTexX = plat::bef32(p + 36), st.m_fTexY = plat::bef32(p + 40);
      at += kStyleBytes;
      if (st.m_uNumTris)
        st.m_pTris = static_cast<Triangle*>(Fenra::AllocateMem(int(sizeof(Triangle) * st.m_uNumTris)));
      for (u32 t = 0; t < st.m_uNumTris; ++t) {
        for (int k = 0; k < 3; ++k) {
          TriPoint& tp = st.m_pTris[t].p[k];
          tp.m_Pos[0] = plat::bef32(d + at + 8 * u32(k));
          tp.m_Pos[1] = plat::bef32(d + at + 8 * u32(k) + 4);
          // Texture coordinates are not in the data; BindTexture computes them once the texture's
          // size is known.
          tp.m_Uv[0] = tp.m_Uv[1] = 0.0f;
          FenraRenderUnitBounds& b = u->m_LocalBounds;
          // The bounds start from the first point rather than from zero, so a shape away from the
          // origin is not stretched to include it. Top is the smallest y.
          if (first) {
            b = {tp.m_Pos[0], tp.m_Pos[1], tp.m_Pos[0], tp.m_Pos[1]};
            first = false;
          }
          if (tp.m_Pos[0] < b.m_fLeft) b.m_fLeft = tp.m_Pos[0];
          if (tp.m_Pos[0] > b.m_fRight) b.m_fRight = tp.m_Pos[0];
          if (tp.m_Pos[1] < b.m_fTop) b.m_fTop = tp.m_Pos[1];
          if (tp.m_Pos[1] > b.m_fBottom) b.m_fBottom = tp.m_Pos[1];
        }
        at += kTriBytes;
      }
    }
  }
  return u;
}

// Frees from the inside out, since each level is reached through the one above. Textures are only
// referred to and are left alone.
FenraRenderUnit::~FenraRenderUnit() {
  for (u32 c = 0; c < m_uNumChunks; ++c) {
    for (u32 s = 0; s < m_pChunks[c].m_uNumStyles; ++s) Fenra::FreeMem(m_pChunks[c].m_pStyles[s].m_pTris);
    Fenra::FreeMem(m_pChunks[c].m_pStyles);
  }
  Fenra::FreeMem(m_pChunks);
}

void FenraRenderUnit::GetStyleColor(u16 chunk, u16 style, FenraRenderUnitColor* out) const {
  // An index out of range gives all zeros, which is also fully transparent.
  if (chunk >= m_uNumChunks || style >= m_pChunks[chunk].m_uNumStyles) {
    *out = {0, 0, 0, 0};
    return;
  }
  const u8* c = m_pChunks[chunk].m_pStyles[style].Color;
  *out = {c[1], c[2], c[3], c[0]};
}

// Turns a point into texel units with the style's matrix, then divides by the texture size. With A
// = 2, B = 0, X = 44 and a width of 128, x = 10 gives (20 + 44) / 128 = 0.5.
void FenraRenderUnit::SynthesizeTexCoord(Style* st) {
  auto* tex = static_cast<FenraTextureNGC*>(st->m_pTexture);
  const f32 w = tex ? f32(tex->Width()) : 0.0f, h = tex ? f32(tex->Height()) : 0.0f;
  for (u32 t = 0; t < st->m_uNumTris; ++t)
    for (TriPoint& p : st->m_pTris[t].p) {
      const f32 x = p.m_Pos[0], y = p.m_Pos[1];
      // A texture without size maps everything to 0 rather than dividing by it.
      p.m_Uv[0] = w > 0 ? (x * st->m_fTexA - y * st->m_fTexB + st->m_fTexX) / w : 0.0f;
      p.m_Uv[1] = h > 0 ? (y * st->m_fTexD - x * st->m_fTexC + st->m_fTexY) / h : 0.0f;
    }
}

// Every style with this id takes the texture. The coordinates are computed anew from the
// positions, so binding again with another size does not build on the earlier result.
void FenraRenderUnit::BindTexture(FenraTexture* tex, s32 texId) {
  for (u32 c = 0; c < m_uNumChunks; ++c)
    for (u32 s = 0; s < m_pChunks[c].m_uNumStyles; ++s) {
      Style& st = m_pChunks[c].m_pStyles[s];
      if (st.m_iTexID != texId) continue;
      st.m_pTexture = tex;
      SynthesizeTexCoord(&st);
    }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------
static u8 ClampByte(f32 v) {
  // Written as a negated test so that NaN also ends as 0; the cast below then only sees values
  // from 0 to 255. Fractions are cut off, not rounded.
  if (!(v > 0.0f)) return 0;
  if (v > 255.0f) return 255;
  return u8(v);
}

// The transform's arrays are indexed alpha first, like the style colour, while the output is red,
// green, blue, alpha as GXColor4u8 takes it.
void FenraStyleColour(const u8 argb[4], const IvoxClipTransform* clip, u8 out[4]) {
  const f32* M = clip->colorMul;
  const f32* T = clip->colorAdd;
  out[0] = ClampByte(f32(argb[1]) * M[1] + 255.0f * T[1]);
  out[1] = ClampByte(f32(argb[2]) * M[2] + 255.0f * T[2]);
  out[2] = ClampByte(f32(argb[3]) * M[3] + 255.0f * T[3]);
  f32 a = f32(argb[0]) * M[0];
  // The alpha addend is measured from 1, and 0 means none, so both 0 and 1 leave alpha unchanged.
  // An addend of 0.5 takes off 127.5: alpha 255 with factor 1 becomes 127. FenraString::Draw
  // follows the same rule.
  if (T[0] != 0.0f) a += 255.0f * (T[0] - 1.0f);
  out[3] = ClampByte(a);
}

// The clip matrix is stored by columns and Mat_t by rows, hence the crossed indices: x becomes
// m[0] * x + m[4] * y + m[12]. The result is combined with matrix slot 3 and left as the current
// matrix, where OnDraw picks it up.
void Fenra::SetDrawMatrix(const IvoxClipTransform* clip) {
  Mat_t m2d;
  MatMakeUnitMatrix(&m2d);
  m2d.m[0] = clip->m[0];
  m2d.m[4] = clip->m[1];
  m2d.m[1] = clip->m[4];
  m2d.m[5] = clip->m[5];
  m2d.m[3] = clip->m[12];
  m2d.m[7] = clip->m[13];
  MatLoadSlot(3);
  MatCat(&m2d);
}

// The mask protocol is Add, then any number of None draws limited by the mask, then Subtract.
// Without a clip nothing happens, and the mask state does not change.
void FenraRenderUnit::Draw(IvoxMaskRenderOperation eMask, IvoxClipTransform* pClip) {
  if (!pClip) return;
  switch (eMask) {
    case IvoxMaskRenderOperation_None:
      FlushMask();  // a finished mask is cleared before the next normal drawing
      Fenra::SetDrawMatrix(pClip);
      OnDraw(pClip, 0);
      break;
    case IvoxMaskRenderOperation_Add:
      FlushMask();
      // An Add while a mask is active draws nothing, so the first shape remains the mask.
      if (s_bMaskOn) break;  // one mask at a time
      s_bMaskOn = 1;
      Fenra::SetDrawMatrix(pClip);
      OnDraw(pClip, 1);
      s_bMaskDrawn = 1;
      break;
    case IvoxMaskRenderOperation_Subtract:
      // Only ends the mask. Its depth stays in the buffer until the next None or Add flushes it.
      s_bMaskOn = 0;
      break;
  }
}

// Does nothing while a mask is active or when none was drawn, so the depth buffer is cleared once
// per mask rather than once per draw.
void FenraRenderUnit::FlushMask() {
  if (s_bMaskOn || !s_bMaskDrawn) return;
  GlibClearZBuffer();
  s_bMaskDrawn = 0;
}

void FenraRenderUnit::OnDraw(IvoxClipTransform* pClip, u8 bMask) {
  FenraRenderState::Set(FenraRenderState::CONFIG_RENDERUNIT);
  Mat_t* cur = MatGetCurMatrixPtr();
  f32 mtx[3][4];
  // GX takes the first three rows; the fourth is left behind.
  std::memcpy(mtx, cur->m, sizeof mtx);
  GXLoadPosMtxImm(mtx, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  // The texture coordinate format is set here once, though DrawGeometry enables the attribute only
  // for textured styles.
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  // Depth is handled before texturing, so a mask takes the shape of its triangles whatever the
  // texture's alpha.
  GXSetZCompLoc(GX_TRUE);
  if (bMask) {
    // A mask writes depth only: the no-op logic leaves the colours on screen as they are, and the
    // depth test always passes.
    GXSetBlendMode(GX_BM_LOGIC, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
    GXSetZMode(GX_TRUE, GX_ALWAYS, GX_TRUE);
  } else {
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
    if (s_bMaskOn)
      GXSetZMode(GX_TRUE, GX_GEQUAL, GX_FALSE);
    else
      GXSetZMode(GX_TRUE, GX_ALWAYS, GX_FALSE);
  }
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  DrawGeometry(pClip, bMask);
}

void FenraRenderUnit::DrawGeometry(IvoxClipTransform* pClip, u8 bMask) {
  // Mask points lie slightly apart from the drawn shapes, which keeps the comparison under a mask
  // from resting on equal depths.
  const f32 z = bMask ? -0.001f : 0.0f;
  for (u32 c = 0; c < m_uNumChunks; ++c)
    for (u32 s = 0; s < m_pChunks[c].m_uNumStyles; ++s) {
      Style& st = m_pChunks[c].m_pStyles[s];
      // Line styles are parsed and count towards the bounds, but are not drawn.
      if (st.m_eType == STYLE_TYPE_LINE || st.m_uNumTris == 0) continue;
      auto* tex = static_cast<FenraTextureNGC*>(st.m_pTexture);
      // A style whose texture is missing or has no data is drawn in its plain colour.
      const bool textured = tex && tex->m_pTexture;
      const bool wrapped = textured && st.m_eType == STYLE_TYPE_TEXTURE_WRAPPED;
      // Set up anew per style, since the previous one may have enabled texture coordinates that
      // this one does not send.
      GXClearVtxDesc();
      GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
      GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
      GXSetNumTevStages(1);
      if (textured) {
        // The texture object may be shared with other styles, so repeating is set before binding
        // and turned back to clamping after the style's triangles.
        if (wrapped) GXInitTexObjWrapMode(&tex->m_pTexture->TexObj, GX_REPEAT, GX_REPEAT);
        GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
        GXSetNumTexGens(1);
        GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
        TMRenderBindTexture(0, tex->m_pTexture, tex->m_pClut);
      } else {
        GXSetNumTexGens(0);
        GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
      }
      u8 col[4];
      FenraStyleColour(st.Color, pClip, col);
      // One list per style; the vertex count of a list is 16-bit.
      constexpr u32 kBatch = 0xFFFFu / 3u;
      // A batch holds at most 65535 / 3 = 21845 triangles. A style with 30000 goes out as 21845
      // and 8155.
      for (u32 t0 = 0; t0 < st.m_uNumTris; t0 += kBatch) {
        const u32 n = st.m_uNumTris - t0 < kBatch ? st.m_uNumTris - t0 : kBatch;
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, u16(3u * n));
        for (u32 t = t0; t < t0 + n; ++t)
          for (const TriPoint& p : st.m_pTris[t].p) {
            // Position, colour and texture coordinate must be sent exactly as enabled above; a
            // missing or extra value would shift every vertex after it.
            GXPosition3f32(p.m_Pos[0], p.m_Pos[1], z);
            GXColor4u8(col[0], col[1], col[2], col[3]);
            if (textured) GXTexCoord2f32(p.m_Uv[0], p.m_Uv[1]);
          }
        GXEnd();
      }
      if (wrapped) GXInitTexObjWrapMode(&tex->m_pTexture->TexObj, GX_CLAMP, GX_CLAMP);
    }
}
