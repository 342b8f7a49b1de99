// The "trackshaders" library: nineteen shaders named by track material
// codes. Track textures use split palettes (one index texture through a
// red-green and a blue-alpha palette, the second on map i+4); the one-pass
// and multi-pass shaders install a material hook that binds the material's
// textures and, for multi-pass, programs the stages for its pass count.
//
// [SECTION] state  [SECTION] stage programmes  [SECTION] material hooks
// [SECTION] begin and unbind functions  [SECTION] library
#include <algorithm>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/render/shaders.h"
#include "game/render/shaders_local.h"
#include "platform/cache.h"

using namespace shd;

namespace {

constexpr u8 Z = GX_CC_ZERO, ZA = GX_CA_ZERO;

// ---- [SECTION] state -----------------------------------------------------------------------
u32 _TrackShTevScale = GX_CS_SCALE_1;
bool _bTrackShLightSpec = false;
constexpr GXColor _TrackShSpecVtxColor{240, 240, 240, 240};
bool _bFirstDecalMat = false;
u32 _TrackShPassesNormal = 0;
u32 _TrackShPassesRemap = 0;
f32 _TrackSh_TilingValue[4] = {2.0f, 2.0f, 2.0f, 2.0f};
GXTexObj _TrackSh_ColorRemapTex;
u8* _TrackSh_ColorRemapData = nullptr;  // in an engine heap: the graphics library reads texels only there

constexpr u32 kRemapBytes = 64;
// One 4x4 tile of GX RGBA8: alpha-red pairs, then green-blue pairs; the
// texel at column x and row y is (85x, 85y, 0, 0).
constexpr auto kColorRemapTexels = [] {
  struct T {
    u8 b[kRemapBytes];
  } t{};
  for (u32 i = 0; i < 16; ++i) {
    const u32 x = i & 3, y = i >> 2;
    t.b[2 * i] = 0, t.b[2 * i + 1] = u8(85 * x);
    t.b[32 + 2 * i] = u8(85 * y), t.b[32 + 2 * i + 1] = 0;
  }
  return t;
}();

// ---- [SECTION] stage programmes ------------------------------------------------------------
// The split-palette pair at stage s: red and green of the first palette
// through swap table 1 (red, alpha, alpha, alpha) times c0 = (1, 1, 0, 0),
// then blue and alpha of the second (map m+4) through c1 = (0, 0, 1, 1).
void SplitPair(StageT* st, u32 s, u8 coord, u8 map, u8 dst) {
  const u8 d = dst == GX_TEVREG2 ? u8(GX_CC_C2) : u8(GX_CC_CPREV);
  // The first stage's alpha only passes prev.a on, so it cannot disturb
  // whatever register an earlier shader aimed it at.
  st[s] = {.coord = coord, .map = map, .c = Cc(Z, GX_CC_TEXC, GX_CC_C0, Z).NoClamp().Out(dst), .a = kPassA,
           .texSwap = GX_TEV_SWAP1};
  st[s + 1] = {.coord = coord, .map = u8(map + 4), .c = Cc(Z, GX_CC_TEXC, GX_CC_C1, d).Out(dst),
               .a = Ca(ZA, ZA, ZA, GX_CA_TEXA).Out(dst), .texSwap = GX_TEV_SWAP0};
}
void SplitPairRegisters() {
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA);
  GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 0, 0});
  GXSetTevColor(GX_TEVREG1, GXColor{0, 0, 255, 255});
}
void RemapSwapTables() {
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_BLUE);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN);
}
// The remap texture on map 7 turns vertex colour 0 into red and green and
// vertex colour 1 into blue and alpha; prev = that colour.
void RemapStages(StageT* st, u32 s, u8 coord0) {
  st[s] = {.coord = coord0, .map = 7, .c = Cc(Z, Z, Z, GX_CC_TEXC), .a = Ca(ZA, ZA, ZA, ZA), .texSwap = GX_TEV_SWAP2};
  st[s + 1] = {.coord = u8(coord0 + 1), .map = 7, .c = Cc(GX_CC_TEXC, Z, Z, GX_CC_CPREV),
               .a = Ca(ZA, ZA, ZA, GX_CA_TEXA), .texSwap = GX_TEV_SWAP3};
  st[s + 2] = {.c = Cc(Z, GX_CC_C2, GX_CC_CPREV, Z), .a = Ca(ZA, GX_CA_A2, GX_CA_APREV, ZA), .texSwap = GX_TEV_SWAP0};
}
constexpr CombT kFadeA = Ca(ZA, GX_CA_APREV, GX_CA_KONST, ZA);

// Base pass into c2, each further pass laid over it by its own alpha (the
// alphas add up); returns the next free stage, 3n - 1.
u32 PassStages(StageT* st, u32 n) {
  SplitPair(st, 0, 0, 0, GX_TEVREG2);
  for (u32 i = 1; i < n; ++i) {
    SplitPair(st, 3 * i - 1, u8(i), u8(i), GX_TEVPREV);
    st[3 * i + 1] = {.c = Cc(GX_CC_C2, GX_CC_CPREV, GX_CC_APREV, Z).Out(GX_TEVREG2),
                     .a = Ca(GX_CA_APREV, ZA, ZA, GX_CA_A2).Out(GX_TEVREG2), .texSwap = GX_TEV_SWAP0};
  }
  return 3 * n - 1;
}

void ProgramNormal(u32 n) {
  n = std::clamp<u32>(n, 1, 4);
  StageT st[16];
  GenT gens[4];
  for (u32 i = 0; i < n; ++i) gens[i] = MeshMtx(u8(i));
  SetGens(gens, n);
  SplitPairRegisters();
  const u32 s = PassStages(st, n);
  u32 count;
  if (!_bTrackShLightSpec) {
    st[s] = {.chan = GX_COLOR0A0, .c = Cc(Z, GX_CC_C2, GX_CC_RASC, Z), .a = Ca(ZA, GX_CA_A2, GX_CA_RASA, ZA),
             .texSwap = GX_TEV_SWAP0};
    st[s + 1] = {.c = kPassC.Scale(u8(_TrackShTevScale)), .a = kFadeA, .ka = GX_TEV_KASEL_K1_A,
                 .texSwap = GX_TEV_SWAP0};
    count = s + 2;
  } else {
    // Specular times the specular colour, masked by the base texture's
    // first-palette colour, over the slightly darkened passes.
    GXSetTevKColor(GX_KCOLOR3, _TrackShSpecVtxColor);
    st[s] = {.chan = GX_COLOR0A0, .c = Cc(Z, GX_CC_KONST, GX_CC_RASA, Z), .kc = GX_TEV_KCSEL_K0,
             .texSwap = GX_TEV_SWAP0};
    st[s + 1] = {.c = Cc(Z, GX_CC_KONST, GX_CC_C2, Z).Out(GX_TEVREG2), .kc = GX_TEV_KCSEL_K3, .texSwap = GX_TEV_SWAP0};
    st[s + 2] = {.coord = 0, .map = 0, .c = Cc(Z, GX_CC_CPREV, GX_CC_TEXC, GX_CC_C2), .a = Ca(ZA, ZA, ZA, GX_CA_A2),
                 .texSwap = GX_TEV_SWAP0};
    count = s + 3;
  }
  GXSetNumTevStages(u8(count));
  SetStages(st, count);
}

void ProgramRemap(u32 n) {
  n = std::clamp<u32>(n, 1, 4);
  StageT st[16];
  GenT gens[6];
  for (u32 i = 0; i < n; ++i) gens[i] = MeshMtx(u8(i));
  gens[n] = FromColor(0), gens[n + 1] = FromColor(1);
  SetGens(gens, n + 2);
  SplitPairRegisters();
  RemapSwapTables();
  const u32 s = PassStages(st, n);
  RemapStages(st, s, u8(n));
  st[s + 3] = {.chan = GX_COLOR0A0, .c = kPassC.Scale(u8(_TrackShTevScale)), .a = kFadeA, .ka = GX_TEV_KASEL_K1_A,
               .texSwap = GX_TEV_SWAP0};
  GXSetNumTevStages(u8(s + 4));
  SetStages(st, s + 4);
}

// ---- [SECTION] material hooks --------------------------------------------------------------
// Passes of a material: its definition's texture count, kept to 1..4 (no
// texture would start the passes at stage -1, five would run past stage 15).
u32 PassCount(const TMMaterial_t* m) {
  const s32 n = m->pMaterialDef ? m->pMaterialDef->nTextureNames : 0;
  return u32(std::clamp<s32>(n, 1, 4));
}

void BindState(TMMaterial_t* m, u32 i) {
  const bool have = m->TexState && s32(i) < m->iNumTexStates;
  TMRenderBindTexture(i, have ? m->TexState[i].pTexture : nullptr, have ? m->TexState[i].pClut : nullptr);
}

void LoadRemapTexture() {
  if (_TrackSh_ColorRemapData) GXLoadTexObj(&_TrackSh_ColorRemapTex, GX_TEXMAP7);
}

// The viewport being drawn: the lowest bit of the renderer's viewport mask.
u32 CurrentViewport() {
  const u32 mask = TMRender_State.iVptMask & 15u;
  for (u32 v = 0; v < 4; ++v)
    if (mask & (1u << v)) return v;
  return 0;
}

// Texture 1 without its own transform: matrix 1 keeps its S scale and
// offset and stretches T about its middle by the viewport's tiling value.
void LoadStretchMatrix(const TMMaterial_t* m) {
  f32 scaleS = 1.0f, offsetS = 0.0f;
  const TMTexXFormList_t* list = TMRender_State.pTexXFormDefList;
  const s32 ref = m->TexState && m->iNumTexStates > 1 ? m->TexState[1].TexMatRef : -1;
  if (list && ref >= 0 && u32(ref) < list->nTextureXformsDefs) {
    scaleS = list->Defs[ref].Scale.vx;
    offsetS = list->Defs[ref].Offset.vx;
  }
  const f32 k = _TrackSh_TilingValue[CurrentViewport()];
  const f32 mtx[2][4] = {{scaleS, 0.0f, 0.0f, offsetS}, {0.0f, k, 0.0f, -k / 2.0f}};
  GXLoadTexMtxImm(mtx, GX_TEXMTX1, GX_MTX2x4);
}

void MultiPassHookCommon(TMMaterial_t* m, bool bRemap, bool bStretch) {
  const u32 n = PassCount(m);
  u32& remembered = bRemap ? _TrackShPassesRemap : _TrackShPassesNormal;
  if (_bFirstDecalMat || n != remembered) {
    bRemap ? ProgramRemap(n) : ProgramNormal(n);
    _bFirstDecalMat = false;
    remembered = n;
  }
  for (u32 i = 0; i < n; ++i) {
    BindState(m, i);
    if (bStretch && i == 1)
      LoadStretchMatrix(m);
    else
      TMRenderBindTexXForm(m, i);
  }
  if (bRemap) LoadRemapTexture();
}

void MultiPassHook(TMMaterial_t* m) { MultiPassHookCommon(m, false, false); }
void RemapHook(TMMaterial_t* m) { MultiPassHookCommon(m, true, false); }
void StretchHook(TMMaterial_t* m) { MultiPassHookCommon(m, false, true); }
void RemapStretchHook(TMMaterial_t* m) { MultiPassHookCommon(m, true, true); }

void OnePassHook(TMMaterial_t* m) {
  BindState(m, 0);
  TMRenderBindTexXForm(m, 0);
  LoadRemapTexture();
}

// ---- [SECTION] begin and unbind functions --------------------------------------------------
constexpr ChanT kUnlitReg[] = {Unlit(GX_COLOR0A0, GX_SRC_REG)};
constexpr ChanT kUnlitVtx[] = {Unlit(GX_COLOR0A0, GX_SRC_VTX)};
constexpr ChanT kLitColor[] = {Lit(GX_COLOR0, kL01), Unlit(GX_ALPHA0, GX_SRC_REG)};
constexpr ChanT kUnlitVtx01[] = {Unlit(GX_COLOR0A0, GX_SRC_VTX), Unlit(GX_COLOR1A1, GX_SRC_VTX)};
constexpr ChanT kSpecAlpha[] = {Unlit(GX_COLOR0, GX_SRC_REG), Spec(GX_ALPHA0, GX_LIGHT0, GX_DF_NONE)};

// Flat shaders: no hook, no blend mode, no generators.
constexpr StageT kRas = {.chan = GX_COLOR0A0, .c = Cc(Z, Z, Z, GX_CC_RASC), .a = Ca(ZA, ZA, ZA, GX_CA_RASA)};
constexpr StageT kFlat[] = {kRas};
constexpr StageT kFlatLit[] = {kRas, {.chan = GX_COLOR1A1, .c = Cc(Z, GX_CC_CPREV, GX_CC_RASC, Z).Scale(GX_CS_SCALE_2)}};
void _TMShaderFlat_Begin(TMShader_T*) {
  GXSetChanMatColor(GX_COLOR0A0, kWhite);
  Chans(1, kUnlitReg), Program(kFlat);
}
void _TMShaderFlatLit_Begin(TMShader_T*) {
  constexpr ChanT chans[] = {Unlit(GX_COLOR0A0, GX_SRC_REG), Lit(GX_COLOR1A1, kL01)};
  GXSetChanMatColor(GX_COLOR1A1, kWhite);
  Chans(2, chans), Program(kFlatLit);
}
void _TMShaderFlatVLit_Begin(TMShader_T*) { Chans(1, kUnlitVtx), Program(kFlat); }

// One-pass shaders: the pair at stage 0 into prev, then the closing stages.
constexpr StageT kOnePassClose = {.chan = GX_COLOR0A0, .c = Cc(Z, GX_CC_CPREV, GX_CC_RASC, Z), .a = kFadeA,
                                  .ka = GX_TEV_KASEL_K1_A, .texSwap = GX_TEV_SWAP0};
void OnePassBegin(const GenT& gen0, u32 nClose, const StageT* pClose) {
  TMRenderBindMaterialBindFunc(OnePassHook);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  SetGens(&gen0, 1);
  SplitPairRegisters();
  StageT st[4];
  SplitPair(st, 0, 0, 0, GX_TEVPREV);
  for (u32 i = 0; i < nClose; ++i) st[2 + i] = pClose[i];
  GXSetNumTevStages(u8(2 + nClose));
  SetStages(st, 2 + nClose);
}
void _TrackShOnePassPixelBegin(TMShader_T*) {
  GXSetChanMatColor(GX_COLOR0A0, kWhite);
  Chans(1, kUnlitReg);
  OnePassBegin(MeshMtx(0), 1, &kOnePassClose);
}
void _TrackShOnePassLitPixelBegin(TMShader_T*) {
  GXSetChanMatColor(GX_COLOR0A0, kWhite);
  Chans(1, kLitColor);
  OnePassBegin(MeshMtx(0), 1, &kOnePassClose);
}
void _TrackShOnePassVLitPixelBegin(TMShader_T*) {
  static constexpr StageT close[] = {
      {.chan = GX_COLOR0A0, .c = Cc(Z, GX_CC_CPREV, GX_CC_RASC, Z), .a = Ca(ZA, GX_CA_APREV, GX_CA_RASA, ZA),
       .texSwap = GX_TEV_SWAP0},
      {.a = kFadeA, .ka = GX_TEV_KASEL_K1_A, .texSwap = GX_TEV_SWAP0},
  };
  Chans(1, kUnlitVtx);
  OnePassBegin(MeshMtx(0), 2, close);
}
void _TrackShOnePassPixelBegin_Cloud(TMShader_T*) {
  Chans(1, kUnlitVtx);
  OnePassBegin(kMesh, 1, &kOnePassClose);
}
void _TrackShOnePassVLitBugFixPixelBegin(TMShader_T*) {
  static constexpr GenT gens[] = {MeshMtx(0), FromColor(0), FromColor(1)};
  TMRenderBindMaterialBindFunc(OnePassHook);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  Gens(gens);
  Chans(2, kUnlitVtx01);
  SplitPairRegisters();
  RemapSwapTables();
  StageT st[6];
  SplitPair(st, 0, 0, 0, GX_TEVREG2);
  RemapStages(st, 2, 1);
  st[5] = {.a = kFadeA, .ka = GX_TEV_KASEL_K1_A, .texSwap = GX_TEV_SWAP0};
  GXSetNumTevStages(6);
  SetStages(st, 6);
}

// Multi-pass shaders: the stages wait for the first material.
void MultiPassBegin(TMMaterialBindFncT hook, u32 tevScale, bool bSpec) {
  static constexpr GenT gens[] = {MeshMtx(0), MeshMtx(1), MeshMtx(2), MeshMtx(3)};
  _bFirstDecalMat = true;
  TMRenderBindMaterialBindFunc(hook);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  Gens(gens);
  _TrackShTevScale = tevScale;
  _bTrackShLightSpec = bSpec;
}
void MPPlain(TMMaterialBindFncT hook) {
  GXSetChanMatColor(GX_COLOR0A0, kWhite);
  Chans(1, kUnlitReg);
  MultiPassBegin(hook, GX_CS_SCALE_1, false);
}
void MPLit(TMMaterialBindFncT hook) {
  GXSetChanMatColor(GX_COLOR0A0, kWhite);
  Chans(1, kLitColor);
  MultiPassBegin(hook, GX_CS_SCALE_2, false);
}
void MPVLit(TMMaterialBindFncT hook) {
  Chans(1, kUnlitVtx);
  MultiPassBegin(hook, GX_CS_SCALE_1, false);
}
void MPVLitRemap(TMMaterialBindFncT hook) {
  Chans(2, kUnlitVtx01);
  MultiPassBegin(hook, GX_CS_SCALE_1, false);
}
void MPSpec(TMMaterialBindFncT hook) {
  GXSetChanMatColor(GX_COLOR0A0, kWhite);
  Chans(1, kSpecAlpha);
  MultiPassBegin(hook, GX_CS_SCALE_2, true);
}
void _TrackShMultiPassPixelBegin(TMShader_T*) { MPPlain(MultiPassHook); }
void _TrackShMultiPassLitPixelBegin(TMShader_T*) { MPLit(MultiPassHook); }
void _TrackShMultiPassVLitPixelBegin(TMShader_T*) { MPVLit(MultiPassHook); }
void _TrackShMultiPassVLitBugFixPixelBegin(TMShader_T*) { MPVLitRemap(RemapHook); }
void _TrackShMultiPassSpecPixelBegin(TMShader_T*) { MPSpec(MultiPassHook); }
void _TrackShMultiPassDStretchPixelBegin(TMShader_T*) { MPPlain(StretchHook); }
void _TrackShMultiPassDStretchLitPixelBegin(TMShader_T*) { MPLit(StretchHook); }
void _TrackShMultiPassDStretchVLitPixelBegin(TMShader_T*) { MPVLit(StretchHook); }
void _TrackShMultiPassDStretchVLitBugFixPixelBegin(TMShader_T*) { MPVLitRemap(RemapStretchHook); }
void _TrackShMultiPassDStretchSpecPixelBegin(TMShader_T*) { MPSpec(StretchHook); }
void _TrackShEnvironmentPixelBegin(TMShader_T* s) { _TrackShOnePassLitPixelBegin(s); }

void _TrackShPixelUnbind(TMShader_T*) {
  GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_ALPHA);
  GXSetTevSwapModeTable(GX_TEV_SWAP3, GX_CH_BLUE, GX_CH_BLUE, GX_CH_BLUE, GX_CH_ALPHA);
  for (u32 i = 0; i < GX_MAX_TEVSTAGE; ++i) GXSetTevSwapMode(GXTevStageID(i), GX_TEV_SWAP0, GX_TEV_SWAP0);
}
// Also reloads the texture matrices the stretch replaced.
void _TrackShDynStretchPixelUnbind(TMShader_T* s) {
  _TrackShPixelUnbind(s);
  TMRenderBindTexXformList(TMRender_State.pTexXFormDefList);
}

// ---- [SECTION] library ---------------------------------------------------------------------
constexpr TMShaderParm_T kPass1[] = {Tex("Pass1", 0)};
constexpr TMShaderParm_T kPass4[] = {Tex("Pass1", 0), Tex("Pass2", 1), Tex("Pass3", 2), Tex("Pass4", 3)};
constexpr TMShaderParm_T kEnvParms[] = {Tex("base", 0), Tex("env", 1), Tex("reflectance", 2)};

const TMShaderDef_T _TrackSh_pPixelShaderDefs[kTrackShaders] = {
    {"FL_BT", TMSHADERTYPE_PIXEL, nullptr, 0, nullptr},
    {"FL_LBT", TMSHADERTYPE_PIXEL, nullptr, 0, nullptr},
    {"FL_VBT", TMSHADERTYPE_PIXEL, nullptr, 0, nullptr},
    {"1P_BT", TMSHADERTYPE_PIXEL, nullptr, 1, kPass1},
    {"1P_LBT", TMSHADERTYPE_PIXEL, nullptr, 1, kPass1},
    {"1P_VBT", TMSHADERTYPE_PIXEL, nullptr, 1, kPass1},
    {"1P_VBT_BF", TMSHADERTYPE_PIXEL, nullptr, 1, kPass1},
    {"1P_BTC", TMSHADERTYPE_PIXEL, nullptr, 1, kPass1},
    {"MP_BT", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_LBT", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_VBT", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_VBT_BF", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_SBT", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_DBT", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_DLBT", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_DVBT", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_DVBT_BF", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_DSBT", TMSHADERTYPE_PIXEL, nullptr, 4, kPass4},
    {"MP_EBT", TMSHADERTYPE_PIXEL, nullptr, 3, kEnvParms},
};
constexpr TMShaderFuncT _TrackSh_pPixelBeginFuncs[kTrackShaders] = {
    _TMShaderFlat_Begin,
    _TMShaderFlatLit_Begin,
    _TMShaderFlatVLit_Begin,
    _TrackShOnePassPixelBegin,
    _TrackShOnePassLitPixelBegin,
    _TrackShOnePassVLitPixelBegin,
    _TrackShOnePassVLitBugFixPixelBegin,
    _TrackShOnePassPixelBegin_Cloud,
    _TrackShMultiPassPixelBegin,
    _TrackShMultiPassLitPixelBegin,
    _TrackShMultiPassVLitPixelBegin,
    _TrackShMultiPassVLitBugFixPixelBegin,
    _TrackShMultiPassSpecPixelBegin,
    _TrackShMultiPassDStretchPixelBegin,
    _TrackShMultiPassDStretchLitPixelBegin,
    _TrackShMultiPassDStretchVLitPixelBegin,
    _TrackShMultiPassDStretchVLitBugFixPixelBegin,
    _TrackShMultiPassDStretchSpecPixelBegin,
    _TrackShEnvironmentPixelBegin,
};
constexpr TMShaderFuncT _TrackSh_pPixelUnbindFuncs[kTrackShaders] = {
    nullptr,
    nullptr,
    nullptr,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShPixelUnbind,
    _TrackShDynStretchPixelUnbind,
    _TrackShDynStretchPixelUnbind,
    _TrackShDynStretchPixelUnbind,
    _TrackShDynStretchPixelUnbind,
    _TrackShDynStretchPixelUnbind,
    _TrackShPixelUnbind,
};
constexpr auto kEntries = [] {
  struct E {
    ShaderEntryT e[kTrackShaders];
  } r{};
  for (u32 i = 0; i < kTrackShaders; ++i)
    r.e[i] = {&_TrackSh_pPixelShaderDefs[i], _TrackSh_pPixelBeginFuncs[i], _TrackSh_pPixelUnbindFuncs[i]};
  return r;
}();

TMShaderLib_T g_TrackLib;
TMShader_T* _TrackSh_pPixelShader[kTrackShaders];

void InitRemapTexture() {
  _TrackSh_ColorRemapData = static_cast<u8*>(MemHAllocMem(MEM_HEAP_DEFAULT, kRemapBytes, MEM_FLAG_ALIGN32, 0));
  if (!_TrackSh_ColorRemapData) return;
  std::memcpy(_TrackSh_ColorRemapData, kColorRemapTexels.b, kRemapBytes);
  DCFlushRange(_TrackSh_ColorRemapData, kRemapBytes);
  GXInitTexObj(&_TrackSh_ColorRemapTex, _TrackSh_ColorRemapData, 4, 4, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
}

}  // namespace

void TrackShInit() {
  LibInit(&g_TrackLib, "trackshaders", kEntries.e, kTrackShaders, _TrackSh_pPixelShader);
  InitRemapTexture();
  _bFirstDecalMat = false;
  _TrackShPassesNormal = _TrackShPassesRemap = 0;
  std::fill_n(_TrackSh_TilingValue, 4, 2.0f);
}

void TrackShShutdown() {
  LibShutdown(&g_TrackLib, "trackshaders", kEntries.e, kTrackShaders, _TrackSh_pPixelShader);
  if (_TrackSh_ColorRemapData) MemFree(_TrackSh_ColorRemapData);
  _TrackSh_ColorRemapData = nullptr;
  _TrackSh_ColorRemapTex = {};
}

void TrackShSetDynStretch(u32 viewport, f32 factor) {
  // Only four tiling values exist.
  if (viewport >= 4) return;
  // A factor that is not a number rests like one below 0.
  _TrackSh_TilingValue[viewport] = !(factor >= 0.0f) ? 2.0f : 2.0f + 30.0f * std::min(factor, 1.0f);
}

void TrackShRegisterEnvironmentTexture(TMTexture_t*, ...) {}
