// Shader sets internals: declarative TEV stages, lighting channels and
// coordinate generators, and the helpers that program them.
#pragma once
#include <cstddef>

#include "Source/Common/tmrender/tmrender.h"
#include "platform/gx.h"

namespace shd {

inline constexpr u8 kKeep = 0xFF;  // a selection the stage leaves as it is

// One combiner (colour or alpha): out = scale x (d op lerp(a, b, c) + bias),
// or a comparison when op is one of the compare modes.
struct CombT {
  u8 in[4];
  u8 op = GX_TEV_ADD, bias = GX_TB_ZERO, scale = GX_CS_SCALE_1, clamp = 1, out = GX_TEVPREV;
  constexpr CombT Out(u8 reg) const { CombT r = *this; r.out = reg; return r; }
  constexpr CombT Scale(u8 s) const { CombT r = *this; r.scale = s; return r; }
  constexpr CombT Op(u8 o) const { CombT r = *this; r.op = o; return r; }
  constexpr CombT Bias(u8 b) const { CombT r = *this; r.bias = b; return r; }
  constexpr CombT NoClamp() const { CombT r = *this; r.clamp = 0; return r; }
};
constexpr CombT Cc(u8 a, u8 b, u8 c, u8 d) { return CombT{{a, b, c, d}}; }
constexpr CombT Ca(u8 a, u8 b, u8 c, u8 d) { return CombT{{a, b, c, d}}; }
inline constexpr CombT kPassC = Cc(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
inline constexpr CombT kPassA = Ca(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);

// One TEV stage; unset selections keep what the stage had.
struct StageT {
  u8 coord = GX_TEXCOORD_NULL;
  u8 map = GX_TEXMAP_NULL;
  u8 chan = GX_COLOR_NULL;
  CombT c = kPassC;
  CombT a = kPassA;
  u8 kc = kKeep, ka = kKeep;
  u8 texSwap = kKeep;  // the rasterised colour's selection goes to table 0 with it
};

// One lighting channel (GX_COLOR0, GX_ALPHA0, GX_COLOR0A0 ...).
struct ChanT {
  u8 chan, enable, ambSrc, matSrc, lights, diffFn, attnFn;
};
// One texture coordinate generator.
struct GenT {
  u8 func, src, mtx;
};

// Programs stage first+i from each entry.
void SetStages(const StageT* pStages, u32 n, u32 first = 0);
// Programs the stages and sets their count.
template <size_t N>
void Program(const StageT (&stages)[N]) {
  GXSetNumTevStages(u8(N));
  SetStages(stages, N);
}
void SetChans(const ChanT* pChans, u32 n);
template <size_t N>
void Chans(u8 numChans, const ChanT (&chans)[N]) {
  GXSetNumChans(numChans);
  SetChans(chans, N);
}
// Programs generators 0..n-1 and sets their count.
void SetGens(const GenT* pGens, u32 n);
template <size_t N>
void Gens(const GenT (&gens)[N]) {
  SetGens(gens, N);
}

inline constexpr GXColor kWhite{255, 255, 255, 255};

// Frequent channel set-ups: register ambient and material, clamped diffuse,
// no attenuation when lit.
constexpr ChanT Unlit(u8 chan, u8 matSrc) {
  return {chan, GX_FALSE, GX_SRC_REG, matSrc, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE};
}
constexpr ChanT Lit(u8 chan, u8 lights, u8 matSrc = GX_SRC_REG) {
  return {chan, GX_TRUE, GX_SRC_REG, matSrc, lights, GX_DF_CLAMP, GX_AF_NONE};
}
constexpr ChanT Spec(u8 chan, u8 lights, u8 diffFn, u8 matSrc = GX_SRC_REG) {
  return {chan, GX_TRUE, GX_SRC_REG, matSrc, lights, diffFn, GX_AF_SPEC};
}
inline constexpr u8 kL01 = GX_LIGHT0 | GX_LIGHT1;

// Frequent generators.
inline constexpr GenT kMesh{GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY};
constexpr GenT PosMtx(u8 m) { return {GX_TG_MTX2x4, GX_TG_POS, u8(GX_TEXMTX0 + 3 * m)}; }
constexpr GenT PosMtx34(u8 m) { return {GX_TG_MTX3x4, GX_TG_POS, u8(GX_TEXMTX0 + 3 * m)}; }
constexpr GenT NrmMtx(u8 m) { return {GX_TG_MTX2x4, GX_TG_NRM, u8(GX_TEXMTX0 + 3 * m)}; }
constexpr GenT NrmMtx34(u8 m) { return {GX_TG_MTX3x4, GX_TG_NRM, u8(GX_TEXMTX0 + 3 * m)}; }
constexpr GenT MeshMtx(u8 m) { return {GX_TG_MTX2x4, GX_TG_TEX0, u8(GX_TEXMTX0 + 3 * m)}; }
constexpr GenT FromColor(u8 c) { return {GX_TG_SRTG, u8(GX_TG_COLOR0 + c), GX_IDENTITY}; }

// Indirect warp of one stage: indirect stage 0 reads coord from map,
// through indirect matrix 0, no wrapping.
void WarpStage(u32 stage, u32 coord, u32 map);
// Stage back to direct texturing, no indirect stages, one generator.
void UnwarpStage(u32 stage);

// A texture parameter at its own position.
template <size_t N>
constexpr TMShaderParm_T Tex(const char (&name)[N], u16 i) {
  static_assert(N <= 16, "a parameter name holds 15 characters");
  TMShaderParm_T p{};
  for (size_t k = 0; k < N; ++k) p.Name[k] = name[k];
  p.ParmType = TMSHADERPARM_TEXSTATE;
  p.Address = u8(i);
  p.iState = i;
  return p;
}

// A shader definition and the functions the library gives it.
struct ShaderEntryT {
  const TMShaderDef_T* pDef;
  TMShaderFuncT pBind;
  TMShaderFuncT pUnbind;
};
// Allocates a library of n, adds every entry with its unbind and registers it.
void LibInit(TMShaderLib_T* pLib, const char* pAlias, const ShaderEntryT* pEntries, u32 n, TMShader_T** ppKept);
// Unregisters the alias and frees the library with its shaders.
void LibShutdown(TMShaderLib_T* pLib, const char* pAlias, const ShaderEntryT* pEntries, u32 n, TMShader_T** ppKept);

}  // namespace shd
