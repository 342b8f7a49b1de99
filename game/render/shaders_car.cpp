// The "car" shader library: sixteen shaders for bodies, windows, rear-view
// panels and tires, by detail level and by day or night. K1 alpha is the
// car's opacity, K2 the environment-map weights; texture matrices 0 to 6
// come from the car transforms.
//
// [SECTION] definitions  [SECTION] shared stages  [SECTION] bodies
// [SECTION] windows  [SECTION] rear-view panels  [SECTION] library
#include "game/render/shaders.h"
#include "game/render/shaders_local.h"

using namespace shd;

namespace {

// ---- [SECTION] definitions -----------------------------------------------------------------
constexpr TMShaderParm_T kBaseParms[] = {Tex("base", 0)};
// A parameter's index is the texture map its stages sample, so these lists and the .map values
// below must change together: "specular" is map 2 here and in kLowWinL, but map 4 in kWinParms and
// kWinL.
constexpr TMShaderParm_T kLowWinParms[] = {Tex("base", 0), Tex("quadshadow", 1), Tex("specular", 2), Tex("envmap", 3)};
constexpr TMShaderParm_T kWinParms[] = {Tex("base", 0),          Tex("quadshadow", 1), Tex("curveshadow", 2),
                                        Tex("htshearindtex", 3), Tex("specular", 4),   Tex("envmapwin", 5),
                                        Tex("envmap", 6)};
constexpr TMShaderParm_T kLowRVParms[] = {Tex("base", 0), Tex("quadshadow", 1)};
constexpr TMShaderParm_T kRVParms[] = {Tex("base", 0), Tex("quadshadow", 1), Tex("curveshadow", 2),
                                       Tex("htshearindtex", 3)};
constexpr TMShaderParm_T kLowDecalParms[] = {Tex("base", 0), Tex("quadshadow", 1), Tex("envmap", 2)};
// Eight textures fill the eight GX texture maps, so another one cannot be added without dropping
// one.
constexpr TMShaderParm_T kDecalParms[] = {Tex("base", 0),      Tex("quadshadow", 1), Tex("curveshadow", 2),
                                          Tex("htshearindtex", 3), Tex("damage", 4),  Tex("tiremark", 5),
                                          Tex("envmapwin", 6),   Tex("envmap", 7)};
// Shared by the low night window and the low night decal, which both read envmapwin from map 2.
constexpr TMShaderParm_T kNtLowParms[] = {Tex("base", 0), Tex("quadshadow", 1), Tex("envmapwin", 2)};
// Without a specular texture the environment maps move down by one: envmapwin is map 4 and envmap
// map 5, against 5 and 6 by day.
constexpr TMShaderParm_T kNtWinParms[] = {Tex("base", 0),          Tex("quadshadow", 1), Tex("curveshadow", 2),
                                          Tex("htshearindtex", 3), Tex("envmapwin", 4),  Tex("envmap", 5)};

template <size_t N>
constexpr TMShaderDef_T Def(const char* pName, const TMShaderParm_T (&parms)[N]) {
  TMShaderDef_T d{};
  // Copies at most 15 characters and leaves the zeroed rest as the terminator. A longer name is
  // cut without an error, unlike in Tex, and LibShutdown removes shaders by this name; the longest
  // here, "CarNtLowDecalL", has 14.
  for (u32 k = 0; k < 15 && pName[k]; ++k) d.Name[k] = pName[k];
  d.Type = TMSHADERTYPE_PIXEL;
  d.nParms = s32(N);
  d.Parms = parms;
  return d;
}

const TMShaderDef_T kCarUnivL = Def("CarUnivL", kBaseParms);
const TMShaderDef_T kCarTireL = Def("CarTireL", kBaseParms);
const TMShaderDef_T kCarShadowNL = Def("CarShadowNL", kBaseParms);
const TMShaderDef_T kCarFEDecal3L = Def("CarFEDecal3L", kBaseParms);
const TMShaderDef_T kCarLowWinL = Def("CarLowWinL", kLowWinParms);
const TMShaderDef_T kCarWinL = Def("CarWinL", kWinParms);
const TMShaderDef_T kCarLowRVL = Def("CarLowRVL", kLowRVParms);
const TMShaderDef_T kCarRVL = Def("CarRVL", kRVParms);
const TMShaderDef_T kCarLowDecalL = Def("CarLowDecalL", kLowDecalParms);
const TMShaderDef_T kCarDecalL = Def("CarDecalL", kDecalParms);
const TMShaderDef_T kCarNtLowWinL = Def("CarNtLowWinL", kNtLowParms);
const TMShaderDef_T kCarNtWinL = Def("CarNtWinL", kNtWinParms);
const TMShaderDef_T kCarNtLowRVL = Def("CarNtLowRVL", kLowRVParms);
const TMShaderDef_T kCarNtRVL = Def("CarNtRVL", kRVParms);
const TMShaderDef_T kCarNtLowDecalL = Def("CarNtLowDecalL", kNtLowParms);
const TMShaderDef_T kCarNtDecalL = Def("CarNtDecalL", kDecalParms);

// ---- [SECTION] shared stages ---------------------------------------------------------------
constexpr u8 Z = GX_CC_ZERO, ZA = GX_CA_ZERO;

constexpr CombT kTexC = Cc(Z, Z, Z, GX_CC_TEXC);
constexpr CombT kTexA = Ca(ZA, ZA, ZA, GX_CA_TEXA);
// lerp(prev, t, t.a)
constexpr CombT kOverPrev = Cc(GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, Z);
// 2 x t x ras
constexpr CombT kLit2 = Cc(Z, GX_CC_TEXC, GX_CC_RASC, Z).Scale(GX_CS_SCALE_2);
// k1.a + (k1.a = 0 ? t.a : 0): the texture's own alpha when K1 alpha is 0
constexpr CombT kOpacityOrTex = Ca(GX_CA_KONST, ZA, GX_CA_TEXA, GX_CA_KONST).Op(GX_TEV_COMP_A8_EQ);
// prev.a x k1.a
constexpr CombT kFadeA = Ca(ZA, GX_CA_APREV, GX_CA_KONST, ZA);
// c0 = (c2.a = 0 ? t : 0): the curve shadow only where the quad shadow is empty
constexpr CombT kCurveC = Cc(GX_CC_A2, Z, GX_CC_TEXC, Z).Op(GX_TEV_COMP_R8_EQ).Out(GX_TEVREG0);
// The same test for alpha. Both halves read the quad shadow's alpha from c2.a, so the stage that
// writes register 2 has to run earlier.
constexpr CombT kCurveA = Ca(GX_CA_A2, ZA, GX_CA_TEXA, ZA).Op(GX_TEV_COMP_A8_EQ).Out(GX_TEVREG0);
// prev + (x = 0 ? ras.a : 0): specular only where no shadow covers
constexpr CombT SpecWhereClear(u8 x) { return Cc(x, Z, GX_CC_RASA, GX_CC_CPREV).Op(GX_TEV_COMP_R8_EQ); }

// Colour is texture x lit colour x scale, alpha is texture alpha x K1 alpha. The scale applies to
// colour alone: at GX_CS_SCALE_2 a light level of 0.5 gives back the texture's own colour.
constexpr StageT OneStage(u8 scale, u8 chan = GX_COLOR0A0) {
  return {.coord = 0, .map = 0, .chan = chan, .c = Cc(Z, GX_CC_TEXC, GX_CC_RASC, Z).Scale(scale),
          .a = Ca(ZA, GX_CA_KONST, GX_CA_TEXA, ZA), .ka = GX_TEV_KASEL_K1_A};
}
constexpr StageT kUnivL[] = {OneStage(GX_CS_SCALE_1)};
constexpr StageT kTireL[] = {OneStage(GX_CS_SCALE_2)};
// The channel supplies the vertex colour here, but vertex alpha has no effect because OneStage
// takes alpha from the texture and K1.
constexpr StageT kShadowNL[] = {OneStage(GX_CS_SCALE_1)};
// The second stage adds K0 x the specular term held in the rasterised alpha, then fades the
// texture alpha by K1 alpha.
constexpr StageT kFEDecal3L[] = {
    {.coord = 0, .map = 0, .chan = GX_COLOR0A0, .c = kLit2, .a = kTexA},
    {.chan = GX_COLOR0A0, .c = Cc(Z, GX_CC_KONST, GX_CC_RASA, GX_CC_CPREV), .a = kFadeA, .kc = GX_TEV_KCSEL_K0,
     .ka = GX_TEV_KASEL_K1_A},
};

// ---- [SECTION] bodies ----------------------------------------------------------------------
constexpr GenT kDecalGens[] = {kMesh,      kMesh,      NrmMtx(1), PosMtx(2),
                               PosMtx(3),  PosMtx34(4), PosMtx(5), NrmMtx(6)};
// The closing stage: by day it adds the specular where stage 8 left c1.a at 0, by night it passes
// the colour on. Both fade the base alpha by K1 alpha.
constexpr StageT DecalStage9(bool bSpecular) {
  return {.chan = GX_COLOR0A0, .c = bSpecular ? SpecWhereClear(GX_CC_A1) : kPassC, .a = kFadeA,
          .ka = GX_TEV_KASEL_K1_A};
}
constexpr StageT DecalStages(u32 i, bool bSpecular) {
  const StageT s[10] = {
      {.coord = 0, .map = 0, .c = kTexC, .a = kTexA},
      {.coord = 7, .map = 7, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV), .kc = GX_TEV_KCSEL_K2_R},
      {.coord = 1, .map = 4, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV).Op(GX_TEV_SUB), .kc = GX_TEV_KCSEL_K1_R},
      {.coord = 1, .map = 5, .c = kOverPrev},
      {.coord = 2, .map = 7, .chan = GX_COLOR0A0, .c = Cc(Z, GX_CC_CPREV, GX_CC_RASC, Z).Scale(GX_CS_SCALE_2),
       .a = Ca(GX_CA_KONST, ZA, GX_CA_TEXA, ZA).Out(GX_TEVREG0), .ka = GX_TEV_KASEL_K2_A},
      {.coord = 6, .map = 6, .c = Cc(Z, GX_CC_TEXC, GX_CC_A0, GX_CC_CPREV)},
      {.coord = 3, .map = 1, .c = kOverPrev, .a = kTexA.Out(GX_TEVREG2)},
      {.coord = 4, .map = 2, .c = kCurveC, .a = kCurveA},
      {.c = Cc(GX_CC_CPREV, GX_CC_C0, GX_CC_A0, Z),
       .a = Ca(GX_CA_A0, ZA, ZA, GX_CA_A2).Bias(GX_TB_SUBHALF).Out(GX_TEVREG1)},
      DecalStage9(bSpecular),
  };
  return s[i];
}
// A function cannot return a plain array, so the constructor fills one by index at compile time.
// The count 10 recurs in DecalStages and in the ProgramN calls and must change with them.
template <bool bSpecular>
struct DecalT {
  StageT s[10];
  constexpr DecalT() : s{} {
    for (u32 i = 0; i < 10; ++i) s[i] = DecalStages(i, bSpecular);
  }
};
constexpr DecalT<true> kDecalL;
constexpr DecalT<false> kNtDecalL;

constexpr GenT kLowDecalGens[] = {kMesh, PosMtx(2), NrmMtx(6)};
// The third generator differs from the day list because map 2 does: envmapwin is projected from
// the position, envmap from the normal.
constexpr GenT kNtLowDecalGens[] = {kMesh, PosMtx(2), PosMtx(5)};
// Lighting comes first here, so the reflection added by the next stage is not scaled by it; in the
// full decal envmap is added before the lighting.
constexpr StageT kLowDecalS0 = {.coord = 0, .map = 0, .chan = GX_COLOR0A0, .c = kLit2, .a = kTexA};
constexpr StageT kLowDecalS2 = {.coord = 1, .map = 1, .c = kOverPrev, .a = kTexA.Out(GX_TEVREG0)};
// The specular test has no half threshold: a quad shadow alpha of even 1/255 in c0.a removes the
// highlight, where the full decal tolerates up to about half.
constexpr StageT kLowDecalL[] = {
    kLowDecalS0,
    {.coord = 2, .map = 2, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV), .kc = GX_TEV_KCSEL_K2_B},
    kLowDecalS2,
    {.chan = GX_COLOR0A0, .c = SpecWhereClear(GX_CC_A0), .a = kFadeA, .ka = GX_TEV_KASEL_K1_A},
};
constexpr StageT kNtLowDecalL[] = {
    kLowDecalS0,
    {.coord = 2, .map = 2, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, GX_CC_CPREV), .kc = GX_TEV_KCSEL_K2_A},
    kLowDecalS2,
    {.a = kFadeA, .ka = GX_TEV_KASEL_K1_A},
};

// ---- [SECTION] windows ---------------------------------------------------------------------
constexpr GenT kWinGens[] = {kMesh, NrmMtx34(0), PosMtx(2), PosMtx(3), PosMtx34(4), PosMtx(5), NrmMtx(6)};
// Coordinates 2 to 5 match kWinGens, which lets day and night share kWinS1, kWinS3, kWinS4 and the
// same WarpStage arguments. Reordering one list means reordering the other.
constexpr GenT kNtWinGens[] = {kMesh, NrmMtx(6), PosMtx(2), PosMtx(3), PosMtx34(4), PosMtx(5)};
// Windows build their colour in c1 and their opacity in c1.a, which leaves prev free until
// kWinMix. The base covers the reflection already in c1 by its own alpha.
constexpr StageT kWinS1 = {.coord = 0, .map = 0, .c = Cc(GX_CC_C1, GX_CC_TEXC, GX_CC_TEXA, Z).Out(GX_TEVREG1),
                           .a = kOpacityOrTex.Out(GX_TEVREG1), .ka = GX_TEV_KASEL_K1_A};
// The shadow's alpha goes to c2.a for kWinS4 and must not be sent to register 1, where it would
// replace the opacity.
constexpr StageT kWinS3 = {.coord = 2, .map = 1, .c = Cc(GX_CC_C1, GX_CC_TEXC, GX_CC_TEXA, Z).Out(GX_TEVREG1),
                           .a = kTexA.Out(GX_TEVREG2)};
constexpr StageT kWinS4 = {.coord = 3, .map = 2, .c = kCurveC, .a = kCurveA};
// Lays the curve shadow over the colour in c1 and moves the result to prev, the register the last
// stage has to end in.
constexpr CombT kWinMix = Cc(GX_CC_C1, GX_CC_C0, GX_CC_A0, Z);
// Stage 5 leaves the shadow coverage less 0.5 in prev.a for one use: stage 6 adds the specular
// colour where it is 0, while its alpha replaces it with c1.a plus half the specular alpha.
// Opacity 0.3 and specular alpha 0.8 give 0.7, in shadow or not.
constexpr StageT kWinL[] = {
    {.coord = 6, .map = 6, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, Z).Out(GX_TEVREG1), .a = Ca(ZA, ZA, ZA, ZA).Out(GX_TEVREG1),
     .kc = GX_TEV_KCSEL_K2_G},
    kWinS1,
    {.coord = 5, .map = 5, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, GX_CC_C1).Out(GX_TEVREG1), .kc = GX_TEV_KCSEL_K2_A},
    kWinS3,
    kWinS4,
    {.c = kWinMix, .a = Ca(GX_CA_A0, ZA, ZA, GX_CA_A2).Bias(GX_TB_SUBHALF)},
    {.coord = 1, .map = 4, .c = Cc(GX_CC_APREV, Z, GX_CC_TEXC, GX_CC_CPREV).Op(GX_TEV_COMP_R8_EQ),
     .a = Ca(ZA, GX_CA_TEXA, GX_CA_KONST, GX_CA_A1), .ka = GX_TEV_KASEL_1_2},
};
// Stage 2 samples envmapwin through swap table 1, so red stands for colour and alpha alike, and a
// bright reflection makes the glass more opaque: opacity 0.3, K2 alpha 0.5 and red 0.4 give 0.3 +
// 0.2 = 0.5.
constexpr StageT kNtWinL[] = {
    {.coord = 1, .map = 5, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, Z).Out(GX_TEVREG1), .a = Ca(ZA, ZA, ZA, ZA).Out(GX_TEVREG1),
     .kc = GX_TEV_KCSEL_K2_G},
    kWinS1,
    {.coord = 5, .map = 4, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, GX_CC_C1).Out(GX_TEVREG1),
     .a = Ca(ZA, GX_CA_TEXA, GX_CA_KONST, GX_CA_A1).Out(GX_TEVREG1), .kc = GX_TEV_KCSEL_K2_A, .ka = GX_TEV_KASEL_K2_A,
     .texSwap = GX_TEV_SWAP1},
    kWinS3,
    kWinS4,
    {.c = kWinMix, .a = Ca(ZA, ZA, ZA, GX_CA_A1)},
};
constexpr GenT kLowWinGens[] = {kMesh, PosMtx(2), NrmMtx34(0), NrmMtx(6)};
constexpr GenT kNtLowWinGens[] = {kMesh, PosMtx(2), NrmMtx34(0), PosMtx(5)};
// One quad shadow test in the last stage governs both halves: where c0.a is 0 the specular adds
// its colour and its full alpha, elsewhere neither.
constexpr StageT kLowWinL[] = {
    {.coord = 3, .map = 3, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, Z), .a = Ca(ZA, ZA, ZA, ZA), .kc = GX_TEV_KCSEL_K2_G},
    {.coord = 0, .map = 0, .chan = GX_COLOR0A0, .c = kOverPrev, .a = kOpacityOrTex, .ka = GX_TEV_KASEL_K1_A},
    {.coord = 1, .map = 1, .c = kOverPrev, .a = kTexA.Out(GX_TEVREG0)},
    {.coord = 2, .map = 2, .c = Cc(GX_CC_A0, Z, GX_CC_TEXC, GX_CC_CPREV).Op(GX_TEV_COMP_R8_EQ),
     .a = Ca(GX_CA_A0, ZA, GX_CA_TEXA, GX_CA_APREV).Op(GX_TEV_COMP_R8_EQ)},
};
// Alpha starts as reflection red x K2 alpha and the base adds texture alpha x K1 alpha. With K1
// alpha 0 just the reflection's part remains; there is no fallback to the texture alpha as in
// kOpacityOrTex.
constexpr StageT kNtLowWinL[] = {
    {.coord = 3, .map = 2, .c = Cc(Z, GX_CC_TEXC, GX_CC_KONST, Z), .a = Ca(ZA, GX_CA_TEXA, GX_CA_KONST, ZA),
     .kc = GX_TEV_KCSEL_K2_A, .ka = GX_TEV_KASEL_K2_A, .texSwap = GX_TEV_SWAP1},
    {.coord = 0, .map = 0, .c = kOverPrev, .a = Ca(ZA, GX_CA_KONST, GX_CA_TEXA, GX_CA_APREV), .ka = GX_TEV_KASEL_K1_A},
    {.coord = 1, .map = 1, .c = kOverPrev},
};

// ---- [SECTION] rear-view panels ------------------------------------------------------------
constexpr GenT kRVGens[] = {kMesh, PosMtx(2), PosMtx(3), PosMtx34(4)};
constexpr GenT kLowRVGens[] = {kMesh, PosMtx(2)};
constexpr StageT kRVS0 = {.coord = 0, .map = 0, .chan = GX_COLOR0A0, .c = kLit2, .a = kOpacityOrTex,
                          .ka = GX_TEV_KASEL_K1_A};
constexpr StageT RVStages(u32 i, bool bSpecular) {
  const StageT s[5] = {
      kRVS0,
      {.coord = 2, .map = 2, .chan = GX_COLOR0A0,
       .c = bSpecular ? Cc(GX_CC_RASA, Z, Z, GX_CC_CPREV) : kPassC, .a = kTexA.Out(GX_TEVREG0)},
      {.coord = 1, .map = 1, .c = kOverPrev, .a = kTexA.Out(GX_TEVREG1)},
      {.coord = 2, .map = 2, .c = Cc(GX_CC_TEXA, GX_CC_A1, GX_CC_TEXC, Z).Op(GX_TEV_COMP_R8_GT).Out(GX_TEVREG0),
       .a = Ca(GX_CA_TEXA, GX_CA_A1, GX_CA_TEXA, ZA).Op(GX_TEV_COMP_A8_GT).Out(GX_TEVREG0)},
      {.c = Cc(GX_CC_CPREV, GX_CC_C0, GX_CC_A0, Z)},
  };
  return s[i];
}
template <bool bSpecular>
struct RVT {
  StageT s[5];
  constexpr RVT() : s{} {
    for (u32 i = 0; i < 5; ++i) s[i] = RVStages(i, bSpecular);
  }
};
constexpr RVT<true> kRVL;
constexpr RVT<false> kNtRVL;
constexpr StageT kLowRVL[] = {
    kRVS0,
    {.coord = 1, .map = 1, .c = kOverPrev, .a = kTexA.Out(GX_TEVREG0)},
    {.chan = GX_COLOR0A0, .c = SpecWhereClear(GX_CC_A0)},
};
// The day stages without the specular one, so an edit to the first two entries of kLowRVL changes
// night panels too.
constexpr StageT kNtLowRVL[] = {kLowRVL[0], kLowRVL[1]};

// ---- channels ------------------------------------------------------------------------------
constexpr ChanT kLit01[] = {Lit(GX_COLOR0A0, kL01)};
// Leaves the control of GX_ALPHA0 as the last shader set it. That works while the night stages
// bound with it do not read the rasterised alpha; one that does needs an alpha entry here.
constexpr ChanT kColorLit01[] = {Lit(GX_COLOR0, kL01)};
constexpr ChanT kUnlitVtx[] = {Unlit(GX_COLOR0A0, GX_SRC_VTX)};
// Colour carries the diffuse light and alpha the specular of light 0, so the stages can add the
// highlight separately from the lit texture.
constexpr ChanT kLitSpec0[] = {Lit(GX_COLOR0, kL01), Spec(GX_ALPHA0, GX_LIGHT0, GX_DF_CLAMP)};
constexpr ChanT kLitSpec01[] = {Lit(GX_COLOR0, kL01), Spec(GX_ALPHA0, kL01, GX_DF_NONE)};

template <size_t N>
void Stages(const StageT (&s)[N]) {
  Program(s);
}
void ProgramN(const StageT* s, u32 n) {
  GXSetNumTevStages(u8(n));
  SetStages(s, n);
}
// Swap table 1 is global state, not part of a stage: whatever selects GX_TEV_SWAP1 sees the change
// until RedRedRedAlpha puts back the layout GXInit gives it.
void RedX4() { GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_RED); }
void RedRedRedAlpha() { GXSetTevSwapModeTable(GX_TEV_SWAP1, GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA); }

// ---- binds and unbinds ---------------------------------------------------------------------
void BindUnivL(TMShader_T*) { Chans(1, kLit01), Stages(kUnivL); }
// These one-texture binds set no generators and sample with coordinate 0. The lists passed to Gens
// in this library therefore all start with kMesh, and a new one must too.
void BindTireL(TMShader_T*) { Chans(1, kLit01), Stages(kTireL); }
void BindShadowNL(TMShader_T*) { Chans(1, kUnlitVtx), Stages(kShadowNL); }
void BindFEDecal3L(TMShader_T*) { Chans(1, kLitSpec01), Stages(kFEDecal3L); }

void BindDecalL(TMShader_T*) {
  Chans(1, kLitSpec0), Gens(kDecalGens);
  // Stage 7 is the curve shadow, coordinate 5 the 3x4 position generator and map 3 htshearindtex.
  // SetStages writes no indirect state, so the warp survives the ProgramN call that follows.
  WarpStage(7, 5, 3);
  ProgramN(kDecalL.s, 10);
}
void BindNtDecalL(TMShader_T*) {
  Chans(1, kColorLit01), Gens(kDecalGens);
  WarpStage(7, 5, 3);
  ProgramN(kNtDecalL.s, 10);
}
// The stage number has to match the bind's, or a later shader with eight or more stages would draw
// its stage 7 warped.
void UnbindDecal(TMShader_T*) { UnwarpStage(7); }
void BindLowDecalL(TMShader_T*) { Chans(1, kLitSpec0), Gens(kLowDecalGens), Stages(kLowDecalL); }
void BindNtLowDecalL(TMShader_T*) { Chans(1, kColorLit01), Gens(kNtLowDecalGens), Stages(kNtLowDecalL); }

void BindWinL(TMShader_T*) {
  Chans(1, kLit01), Gens(kWinGens);
  // Stage 4 is kWinS4 in both window arrays; inserting a stage before it means changing this
  // number in the two binds and their two unbinds.
  WarpStage(4, 4, 3);
  Stages(kWinL);
}
void BindNtWinL(TMShader_T*) {
  Chans(1, kLit01), Gens(kNtWinGens);
  RedX4();
  WarpStage(4, 4, 3);
  Stages(kNtWinL);
}
void UnbindWin(TMShader_T*) { UnwarpStage(4); }
// SetStages does not touch an unset swap selection, so without this reset stage 2 of a later
// shader would go on sampling through table 1.
void UnbindNtWin(TMShader_T*) {
  UnwarpStage(4);
  RedRedRedAlpha();
  GXSetTevSwapMode(GX_TEVSTAGE2, GX_TEV_SWAP0, GX_TEV_SWAP0);
}
void BindLowWinL(TMShader_T*) { Chans(1, kLit01), Gens(kLowWinGens), Stages(kLowWinL); }
void BindNtLowWinL(TMShader_T*) {
  Chans(1, kLit01), Gens(kNtLowWinGens);
  RedX4();
  Stages(kNtLowWinL);
}
// Stage 0 is the one to reset here, since kNtLowWinL uses the swap there. The bind warps no stage;
// UnwarpStage serves to bring the generator count from four back to one.
void UnbindNtLowWin(TMShader_T*) {
  RedRedRedAlpha();
  GXSetTevSwapMode(GX_TEVSTAGE0, GX_TEV_SWAP0, GX_TEV_SWAP0);
  UnwarpStage(4);
}

void BindRVL(TMShader_T*) {
  Chans(1, kLitSpec0), Gens(kRVGens);
  WarpStage(3, 3, 3);
  ProgramN(kRVL.s, 5);
}
void BindNtRVL(TMShader_T*) {
  Chans(1, kColorLit01), Gens(kRVGens);
  WarpStage(3, 3, 3);
  ProgramN(kNtRVL.s, 5);
}
// Serves the day and night panels, which both warp stage 3.
void UnbindRV(TMShader_T*) { UnwarpStage(3); }
void BindLowRVL(TMShader_T*) { Chans(1, kLitSpec0), Gens(kLowRVGens), Stages(kLowRVL); }
void BindNtLowRVL(TMShader_T*) { Chans(1, kColorLit01), Gens(kLowRVGens), Stages(kNtLowRVL); }

// ---- [SECTION] library ---------------------------------------------------------------------
// In the order they are added to the library.
constexpr ShaderEntryT kEntries[kCarShaders] = {
    {&kCarUnivL, BindUnivL, nullptr},
    {&kCarTireL, BindTireL, nullptr},
    {&kCarShadowNL, BindShadowNL, nullptr},
    {&kCarFEDecal3L, BindFEDecal3L, nullptr},
    {&kCarLowWinL, BindLowWinL, nullptr},
    {&kCarWinL, BindWinL, UnbindWin},
    {&kCarLowRVL, BindLowRVL, nullptr},
    {&kCarRVL, BindRVL, UnbindRV},
    {&kCarLowDecalL, BindLowDecalL, nullptr},
    {&kCarDecalL, BindDecalL, UnbindDecal},
    {&kCarNtLowWinL, BindNtLowWinL, UnbindNtLowWin},
    {&kCarNtWinL, BindNtWinL, UnbindNtWin},
    {&kCarNtLowRVL, BindNtLowRVL, nullptr},
    {&kCarNtRVL, BindNtRVL, UnbindRV},
    {&kCarNtLowDecalL, BindNtLowDecalL, nullptr},
    {&kCarNtDecalL, BindNtDecalL, UnbindDecal},
};

// LibInit fills it and LibShutdown clears it, so the two must alternate. kEntries needs exactly
// kCarShaders rows: a missing one would be a null definition, which LibShutdown dereferences for
// its name.
TMShaderLib_T g_CarLib;

}  // namespace

void CarShInit() { LibInit(&g_CarLib, "car", kEntries, kCarShaders, nullptr); }
void CarShShutdown() { LibShutdown(&g_CarLib, "car", kEntries, kCarShaders, nullptr); }
