// The driving-line ribbon's renderer.
#include "game/render/iblrender.h"

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/vptmanager.h"
#include "platform/gx.h"

namespace {
// Keeps a borrowed ring of vertex pairs and one colour per player, and draws a window of that ring
// as one flat-coloured triangle strip. LLIBLSetRing and LLIBLSetColor fill this state and
// LLIBLRender reads it, so both come before a draw. The pairs are not copied: their owner clears
// the ring before freeing them.
constexpr s32 kPlayers = 4;
const IBLPair_t* _pRing = nullptr;
u32 _uRingSize = 0;
u8 _aColor[kPlayers][4];
}  // namespace

void LLIBLSetRing(const IBLPair_t* pairs, u32 n) {
  _pRing = n ? pairs : nullptr;
  _uRingSize = pairs ? n : 0;
}

void LLIBLSetColor(s32 player, const u8 rgba[4]) {
  if (player < 0 || player >= kPlayers || !rgba) return;
  for (u32 i = 0; i < 4; ++i) _aColor[player][i] = rgba[i];
}

// Both ends count. On a ring of 100, first 98 and last 1 give 100 - 98 + 1 + 1 = 4 pairs: 98, 99,
// 0 and 1.
u32 LLIBLNumPairs(u32 n, u32 first, u32 last) {
  if (first >= n || last >= n) return 0;
  return last >= first ? last - first + 1 : n - first + last + 1;
}

void LLIBLRender(s32 player, u32 first, u32 last) {
  if (player < 0 || player >= kPlayers || !_pRing) return;
  if (VptManagerGetPlayerIdFromVptType(VptManagerGetVptTypeIdx(VptParmGetVpt())) != player) return;
  const u32 pairs = LLIBLNumPairs(_uRingSize, first, last);
  // GXBegin takes a 16-bit vertex count and each pair sends two vertices, so at most 32767 pairs
  // fit.
  if (!pairs || 2 * pairs > 0xFFFF) return;
  Mat_t mv;
  MatStore(&mv);
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  TMRenderBindShader(nullptr);
  TMRenderBindShader(TMShaderLibGetShader("ComColorNL"));
  TMXform(GX_PNMTX0, &mv);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetCullMode(GX_CULL_NONE);
  TMRenderSetZMode(0, GX_LEQUAL, 0);
  TMRenderSetZRange(0.0f, 0.9999f);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  const u8* c = _aColor[player];
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(2 * pairs));
  for (u32 k = 0, i = first; k < pairs; ++k, i = i + 1 == _uRingSize ? 0 : i + 1) {
    const IBLPair_t& p = _pRing[i];
    GXPosition3f32(p.left.vx, p.left.vy, p.left.vz);
    GXColor4u8(c[0], c[1], c[2], c[3]);
    GXPosition3f32(p.right.vx, p.right.vy, p.right.vz);
    GXColor4u8(c[0], c[1], c[2], c[3]);
  }
  GXEnd();
  // Puts the full depth range, testing and writing back for whatever draws next.
  TMRenderSetZRange(0.0f, 1.0f);
  TMRenderSetZMode(1, GX_LEQUAL, 1);
  TMRenderBindShader(nullptr);
}
