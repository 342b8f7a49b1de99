// Fragment shaders generated from the packed fragment state. The texture
// environment runs in integers with the reference's formulas (TevCombine), so
// equality and greater-than comparisons agree bit for bit.
#include "shadergen.h"

#include <cstdio>

#include "platform/gx_gl.h"
#include "platform/gx_ref.h"

namespace plat::gx::gl {

// Passes positions through untransformed, so they must arrive in clip space. Texture coordinates
// keep their third component because the fragment program divides by it per pixel. The v* names
// and types must match the inputs GenerateFragmentShader declares, or the program won't link.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec4 aCol0;
layout(location = 2) in vec4 aCol1;
layout(location = 3) in vec3 aTex0;
layout(location = 4) in vec3 aTex1;
layout(location = 5) in vec3 aTex2;
layout(location = 6) in vec3 aTex3;
layout(location = 7) in vec3 aTex4;
layout(location = 8) in vec3 aTex5;
layout(location = 9) in vec3 aTex6;
layout(location = 10) in vec3 aTex7;
out vec4 vCol0;
out vec4 vCol1;
out vec3 vTex0;
out vec3 vTex1;
out vec3 vTex2;
out vec3 vTex3;
out vec3 vTex4;
out vec3 vTex5;
out vec3 vTex6;
out vec3 vTex7;
void main() {
  gl_Position = aPos;
  vCol0 = aCol0; vCol1 = aCol1;
  vTex0 = aTex0; vTex1 = aTex1; vTex2 = aTex2; vTex3 = aTex3;
  vTex4 = aTex4; vTex5 = aTex5; vTex6 = aTex6; vTex7 = aTex7;
}
)";

// The order of the tests matters: the range check guards the array index and the null check guards
// the dereference. ProgramKey and GenerateFragmentShader both call this, which keeps the key in
// step with the text.
bool StageSamples(const FragmentState& s, u32 i) {
  const TevStage& st = s.stages[i];
  return st.texMap < 8 && s.maps[st.texMap].texture && !s.maps[st.texMap].texture->rgba.empty();
}

// A stage whose own map can't be sampled is never warped. An indirect map without a texture
// doesn't rule warping out; the generator then offsets by a constant lookup.
bool StageWarped(const FragmentState& s, u32 i) {
  const TevStage& st = s.stages[i];
  if (!StageSamples(s, i) || st.indMtx < GX_ITM_0 || st.indMtx > GX_ITM_2 || st.indStage >= s.numIndStages)
    return false;
  return true;
}

namespace {
// Clamps to 1..16, so 0 runs one stage and 20 runs sixteen. GenerateFragmentShader repeats this
// clamp, and the two must stay equal or a key would cover the wrong stages.
u32 Stages(const FragmentState& s) { return s.numTevStages < 1 ? 1 : (s.numTevStages > 16 ? 16 : s.numTevStages); }
bool IndSamples(const FragmentState& s, u32 ind) {
  u8 m = s.indOrderMap[ind];
  return m < 8 && s.maps[m].texture && !s.maps[m].texture->rgba.empty();
}
}  // namespace

bool ShaderBlends(const FragmentState& s) { return s.blendType == GX_BM_BLEND; }

// Packs every state field that shapes the program text into bytes; a new branch on the state in
// GenerateFragmentShader needs its field added here. Values read from uniforms, such as registers,
// konst colours, alpha references and fog range, stay out, so changing them reuses the program.
// fetchDst isn't included, so one key stands for both forms of a blending program.
std::string ProgramKey(const FragmentState& s) {
  std::string k;
  auto put = [&k](u32 v) { k.push_back(char(v & 0xFF)); };
  const u32 n = Stages(s);
  put(n);
  for (u32 i = 0; i < n; ++i) {
    const TevStage& st = s.stages[i];
    const bool samples = StageSamples(s, i);
    // Three cases yield different code: 0xFF for no map (texel zero), 0xFE for a map without
    // pixels (white), otherwise the map index to sample.
    put(st.texMap == GX_TEXMAP_NULL ? 0xFF : (samples ? st.texMap : 0xFE));
    put(st.texMap == GX_TEXMAP_NULL ? 0 : st.texCoord);
    put(st.channel);
    for (u8 v : st.colorIn) put(v);
    for (u8 v : st.alphaIn) put(v);
    put(st.colorOp), put(st.colorBias), put(st.colorScale), put(st.colorClamp), put(st.colorOut);
    put(st.alphaOp), put(st.alphaBias), put(st.alphaScale), put(st.alphaClamp), put(st.alphaOut);
    put(st.kColorSel), put(st.kAlphaSel);
    // Stores the table's contents, not just its index, because the generator bakes them in as
    // swizzles; editing a table must change the key.
    for (int c = 0; c < 4; ++c) put(s.swapTable[st.rasSwap & 3][c]);
    for (int c = 0; c < 4; ++c) put(s.swapTable[st.texSwap & 3][c]);
    // The leading 1 or 0 says whether eight more bytes follow, so stages of different length can't
    // be mistaken for one another.
    if (StageWarped(s, i)) {
      const u8 ind = st.indStage;
      put(1), put(ind), put(st.indFormat), put(st.indBias), put(st.indMtx);
      put(s.indOrderCoord[ind]), put(IndSamples(s, ind) ? s.indOrderMap[ind] : (s.indOrderMap[ind] < 8 ? 0xFE : 0xFF));
      put(s.indScaleS[ind]), put(s.indScaleT[ind]);
    } else {
      put(0);
    }
  }
  put(s.alphaComp0), put(s.alphaComp1), put(s.alphaOp);
  put(s.fogType), put(s.dstAlphaEnable);
  // Blending runs in the program (the factors and whether the buffer has alpha).
  if (ShaderBlends(s)) put(1), put(s.blendSrc), put(s.blendDst), put(s.pixelFmt == GX_PF_RGBA6_Z24);
  else put(0);
  return k;
}

}  // namespace plat::gx::gl

namespace plat::gx {

using gl::ShaderBlends;
using gl::StageSamples;
using gl::StageWarped;

namespace {
// A stage with a map but no coordinate reads coordinate 0, as the reference.
u32 CoordOf(const TevStage& st) { return st.texCoord < 8 ? st.texCoord : 0; }
}  // namespace

// Builds the text in execution order: helpers, coordinates, combiner stages, fog, alpha test,
// blend, output. Stages communicate through reg0..reg3, and the result is taken from reg0. State
// selects which lines are written, while changing values come through uniforms.
std::string GenerateFragmentShader(const FragmentState& s, bool fetchDst) {
  std::string o;
  char b[512];
  // One call can yield at most 511 characters; snprintf cuts off anything longer. Long fixed text
  // is therefore appended to the string directly.
  auto emit = [&](const char* fmt, auto... args) {
    std::snprintf(b, sizeof b, fmt, args...);
    o += b;
  };
  const u32 n = s.numTevStages < 1 ? 1 : (s.numTevStages > 16 ? 16 : s.numTevStages);
  // Only a blending program reads the destination, so others don't require the extension even when
  // fetchDst is set.
  const bool inPlace = fetchDst && ShaderBlends(s);
  o += "#version 330 core\n";
  if (inPlace) o += "#extension GL_EXT_shader_framebuffer_fetch : require\n";
  o += inPlace ? "layout(location = 0) inout vec4 oColor;\n" : "layout(location = 0) out vec4 oColor;\n";
  // Colours are integers in 0..255, and vCol0 and vCol1 must arrive on that scale, since toByte
  // rounds without multiplying. lerp8 widens c to 0..256 so that 255 selects b exactly: a=0,
  // b=255, c=255 gives (255*256+128)>>8 = 255. comb adds the bias before scaling, and an unclamped
  // result keeps the signed range -1024..1023 for later stages.
  o += R"(in vec4 vCol0;
in vec4 vCol1;
in vec3 vTex0;
in vec3 vTex1;
in vec3 vTex2;
in vec3 vTex3;
in vec3 vTex4;
in vec3 vTex5;
in vec3 vTex6;
in vec3 vTex7;
uniform ivec4 uReg[4];
uniform ivec4 uKonst[4];
uniform sampler2D uMap[8];
uniform vec2 uMapSize[8];
uniform float uIndMtx[18];
uniform float uIndScale[3];
uniform ivec3 uAlphaRef;
uniform vec4 uFog;
uniform ivec3 uFogColor;
uniform sampler2D uDst;

int lerp8(int a, int b, int c) {
  int c2 = c + (c >> 7);
  return (a * (256 - c2) + b * c2 + 128) >> 8;
}
int comb(int a, int b, int c, int d, int sub, int bias, int scale, bool clampOn) {
  int l = lerp8(a, b, c);
  int v = d + (sub != 0 ? -l : l) + bias;
  if (scale == 1) v *= 2; else if (scale == 2) v *= 4; else if (scale == 3) v >>= 1;
  return clampOn ? clamp(v, 0, 255) : clamp(v, -1024, 1023);
}
ivec3 comb3(ivec3 a, ivec3 b, ivec3 c, ivec3 d, int sub, int bias, int scale, bool clampOn) {
  return ivec3(comb(a.r, b.r, c.r, d.r, sub, bias, scale, clampOn), comb(a.g, b.g, c.g, d.g, sub, bias, scale, clampOn),
               comb(a.b, b.b, c.b, d.b, sub, bias, scale, clampOn));
}
int packv(ivec3 v, int kind) {
  if (kind == 0) return v.r;
  if (kind == 1) return (v.g << 8) | v.r;
  return (v.b << 16) | (v.g << 8) | v.r;
}
int cmpOut(bool t, int c, int d, bool clampOn) {
  int v = d + (t ? c : 0);
  return clampOn ? clamp(v, 0, 255) : clamp(v, -1024, 1023);
}
ivec4 fetch(sampler2D m, vec2 uv, vec2 dx, vec2 dy) {
  return ivec4(round(clamp(textureGrad(m, uv, dx, dy), 0.0, 1.0) * 255.0));
}
ivec4 toByte(vec4 c) { return ivec4(round(clamp(c, 0.0, 255.0))); }
bool acmp(int f, int a, int r) {
  if (f == 0) return false;
  if (f == 1) return a < r;
  if (f == 2) return a == r;
  if (f == 3) return a <= r;
  if (f == 4) return a > r;
  if (f == 5) return a != r;
  if (f == 6) return a >= r;
  return true;
}
void main() {
  ivec4 reg0 = uReg[0], reg1 = uReg[1], reg2 = uReg[2], reg3 = uReg[3];
  ivec4 tex = ivec4(0), ras = ivec4(0);
  ivec3 kc; int ka;
  ivec3 ca, cb, cc, cd; int aa, ab, ac, ad;
)";
  // Coordinates and their derivatives, taken once in uniform control flow.
  bool coordUsed[8] = {};
  // Collects the coordinates that sampling stages and their indirect lookups use. One missed here
  // would leave its uv, dx and dy undeclared, and the shader wouldn't compile.
  for (u32 i = 0; i < n; ++i) {
    if (StageSamples(s, i)) coordUsed[CoordOf(s.stages[i])] = true;
    if (StageWarped(s, i)) coordUsed[s.indOrderCoord[s.stages[i].indStage] & 7] = true;
  }
  for (int c = 0; c < 8; ++c) {
    if (!coordUsed[c]) continue;
    // A zero third component leaves the coordinate undivided instead of dividing by zero.
    emit("  vec2 uv%d = vTex%d.xy / (vTex%d.z != 0.0 ? vTex%d.z : 1.0);\n", c, c, c, c);
    emit("  vec2 dx%d = dFdx(uv%d), dy%d = dFdy(uv%d);\n", c, c, c, c);
  }
  // Turns swap table entries into swizzle letters: {0,0,0,3} becomes .rrra. Entries must be 0..3
  // to stay within the string.
  static const char* kSw = "rgba";
  for (u32 i = 0; i < n; ++i) {
    const TevStage& st = s.stages[i];
    emit("  // stage %u\n", i);
    if (st.texMap == GX_TEXMAP_NULL) {
      o += "  tex = ivec4(0);\n";
    } else if (!StageSamples(s, i)) {
      o += "  tex = ivec4(255);\n";
    } else {
      const u32 c = CoordOf(st);
      const u8* sw = s.swapTable[st.texSwap & 3];
      if (StageWarped(s, i)) {
        const u8 ind = st.indStage;
        const u32 ic = s.indOrderCoord[ind] & 7;
        // The scale is a power-of-two shift: indScaleS 2 multiplies s by 0.25. The lookup's
        // derivatives are scaled too, to match the smaller coordinate.
        emit("  {\n    vec2 is = vec2(exp2(-%d.0), exp2(-%d.0));\n", s.indScaleS[ind], s.indScaleT[ind]);
        const u8 im = s.indOrderMap[ind];
        const bool indOk = im < 8 && s.maps[im].texture && !s.maps[im].texture->rgba.empty();
        // As a stage's own map: no map reads zero, a map with no texture white.
        if (indOk) emit("    ivec4 it = fetch(uMap[%u], uv%u * is, dx%u * is, dy%u * is);\n", im, ic, ic, ic);
        else if (im < 8) o += "    ivec4 it = ivec4(255);\n";
        else o += "    ivec4 it = ivec4(0);\n";
        static const int kMask[4] = {255, 31, 15, 7};
        // The mask keeps the low bits of each component, and the bias depends on the format. With
        // the 8-bit format, 200 becomes 72 when its bias bit is set; with mask 31, it becomes 8,
        // then 9.
        const int bias = (st.indFormat & 3) == GX_ITF_8 ? -128 : 1;
        emit("    ivec3 stu = ivec3(it.a, it.b, it.g) & %d;\n", kMask[st.indFormat & 3]);
        emit("    stu += ivec3(%d, %d, %d);\n", (st.indBias & 1) ? bias : 0, (st.indBias & 2) ? bias : 0,
             (st.indBias & 4) ? bias : 0);
        const u32 mi = st.indMtx - GX_ITM_0;
        // uIndMtx holds three matrices of two rows by three floats, so matrix 1 starts at element
        // 6. StageWarped has already limited the index to 0..2.
        emit("    vec3 f = vec3(stu);\n    int m = %u;\n", mi * 6);
        emit("    float os = (uIndMtx[m] * f.x + uIndMtx[m + 1] * f.y + uIndMtx[m + 2] * f.z) * uIndScale[%u];\n", mi);
        emit("    float ot = (uIndMtx[m + 3] * f.x + uIndMtx[m + 4] * f.y + uIndMtx[m + 5] * f.z) * uIndScale[%u];\n", mi);
        // The offset is in texels, hence the division by map size. The derivatives stay those of
        // the unwarped coordinate, so the offset doesn't affect mip selection.
        emit("    tex = fetch(uMap[%u], uv%u + vec2(os, ot) / uMapSize[%u], dx%u, dy%u).%c%c%c%c;\n  }\n", st.texMap, c, st.texMap,
             c, c, kSw[sw[0]], kSw[sw[1]], kSw[sw[2]], kSw[sw[3]]);
      } else {
        emit("  tex = fetch(uMap[%u], uv%u, dx%u, dy%u).%c%c%c%c;\n", st.texMap, c, c, c, kSw[sw[0]], kSw[sw[1]], kSw[sw[2]],
             kSw[sw[3]]);
      }
    }
    // Bit 0 picks the colour channel for the plain and combined selectors alike; GX_COLOR1A1 is 5
    // and reads vCol1. Larger values read zero.
    if (st.channel <= GX_COLOR1A1) {
      const u8* sw = s.swapTable[st.rasSwap & 3];
      emit("  ras = toByte(vCol%d).%c%c%c%c;\n", st.channel & 1, kSw[sw[0]], kSw[sw[1]], kSw[sw[2]], kSw[sw[3]]);
    } else {
      o += "  ras = ivec4(0);\n";
    }
    const u8 ks = st.kColorSel;
    // From 0x10 up, the low two bits pick the register and the next two the component: 0x16 gives
    // uKonst[2].g. Selectors in the gaps read zero.
    if (ks < 8) emit("  kc = ivec3(%u);\n", TevKonstFraction(ks));
    else if (ks >= GX_TEV_KCSEL_K0 && ks <= GX_TEV_KCSEL_K3) emit("  kc = uKonst[%u].rgb;\n", ks - GX_TEV_KCSEL_K0);
    else if (ks >= GX_TEV_KCSEL_K0_R && ks <= GX_TEV_KCSEL_K3_A)
      emit("  kc = ivec3(uKonst[%u].%c);\n", (ks - 0x10) & 3, kSw[(ks - 0x10) >> 2]);
    else o += "  kc = ivec3(0);\n";
    const u8 as = st.kAlphaSel;
    if (as < 8) emit("  ka = %u;\n", TevKonstFraction(as));
    else if (as >= GX_TEV_KASEL_K0_R && as <= GX_TEV_KASEL_K3_A)
      emit("  ka = uKonst[%u].%c;\n", (as - 0x10) & 3, kSw[(as - 0x10) >> 2]);
    else o += "  ka = 0;\n";
    auto colorIn = [](u8 arg) -> std::string {
      static const char* kReg[4] = {"reg0", "reg1", "reg2", "reg3"};
      switch (arg) {
        // Colour and alpha selectors alternate per register, so arg >> 1 is the register: 3 reads
        // reg1.a.
        case GX_CC_CPREV: case GX_CC_C0: case GX_CC_C1: case GX_CC_C2: return std::string(kReg[arg >> 1]) + ".rgb";
        case GX_CC_APREV: case GX_CC_A0: case GX_CC_A1: case GX_CC_A2: return std::string("ivec3(") + kReg[arg >> 1] + ".a)";
        case GX_CC_TEXC: return "tex.rgb";
        case GX_CC_TEXA: return "ivec3(tex.a)";
        case GX_CC_RASC: return "ras.rgb";
        case GX_CC_RASA: return "ivec3(ras.a)";
        case GX_CC_ONE: return "ivec3(255)";
        case GX_CC_HALF: return "ivec3(128)";
        case GX_CC_KONST: return "kc";
        default: return "ivec3(0)";
      }
    };
    auto alphaIn = [](u8 arg) -> std::string {
      static const char* kReg[4] = {"reg0.a", "reg1.a", "reg2.a", "reg3.a"};
      switch (arg) {
        case GX_CA_APREV: case GX_CA_A0: case GX_CA_A1: case GX_CA_A2: return kReg[arg];
        case GX_CA_TEXA: return "tex.a";
        case GX_CA_RASA: return "ras.a";
        case GX_CA_KONST: return "ka";
        default: return "0";
      }
    };
    // The first three inputs keep only their low 8 bits, while d keeps its signed range. A
    // register holding 300 reads as 44 in a, b or c, but as 300 in d.
    emit("  ca = %s & 255; cb = %s & 255; cc = %s & 255; cd = %s;\n", colorIn(st.colorIn[0]).c_str(),
         colorIn(st.colorIn[1]).c_str(), colorIn(st.colorIn[2]).c_str(), colorIn(st.colorIn[3]).c_str());
    emit("  aa = %s & 255; ab = %s & 255; ac = %s & 255; ad = %s;\n", alphaIn(st.alphaIn[0]).c_str(),
         alphaIn(st.alphaIn[1]).c_str(), alphaIn(st.alphaIn[2]).c_str(), alphaIn(st.alphaIn[3]).c_str());
    const char* cl = st.colorClamp ? "true" : "false";
    std::string cout;
    if (st.colorOp >= GX_TEV_COMP_R8_GT) {
      const char* rel = (st.colorOp & 1) == 0 ? ">" : "==";
      if (st.colorOp >= GX_TEV_COMP_RGB8_GT) {
        emit("  ivec3 co%u = ivec3(cmpOut(ca.r %s cb.r, cc.r, cd.r, %s), cmpOut(ca.g %s cb.g, cc.g, cd.g, %s), "
             "cmpOut(ca.b %s cb.b, cc.b, cd.b, %s));\n",
             i, rel, cl, rel, cl, rel, cl);
      } else {
        // Operations 8, 10 and 12 give kinds 0, 1 and 2: red alone, green-red, or blue-green-red
        // packed into one number. The single result then governs all three channels.
        const int kind = (st.colorOp - 8) >> 1;
        emit("  bool ct%u = packv(ca, %d) %s packv(cb, %d);\n", i, kind, rel, kind);
        emit("  ivec3 co%u = ivec3(cmpOut(ct%u, cc.r, cd.r, %s), cmpOut(ct%u, cc.g, cd.g, %s), cmpOut(ct%u, cc.b, cd.b, %s));\n",
             i, i, cl, i, cl, i, cl);
      }
    } else {
      // Bias comes before scale: d=100 plus a lerp of 50 plus 128, doubled, is 556, which becomes
      // 255 if clamping is on.
      const int bias = st.colorBias == GX_TB_ADDHALF ? 128 : (st.colorBias == GX_TB_SUBHALF ? -128 : 0);
      emit("  ivec3 co%u = comb3(ca, cb, cc, cd, %d, %d, %d, %s);\n", i, st.colorOp == GX_TEV_SUB ? 1 : 0, bias,
           st.colorScale & 3, cl);
    }
    const char* al = st.alphaClamp ? "true" : "false";
    if (st.alphaOp >= GX_TEV_COMP_R8_GT) {
      const char* rel = (st.alphaOp & 1) == 0 ? ">" : "==";
      if (st.alphaOp >= GX_TEV_COMP_A8_GT) {
        emit("  int ao%u = cmpOut(aa %s ab, ac, ad, %s);\n", i, rel, al);
      } else {
        const int kind = (st.alphaOp - 8) >> 1;
        // These comparisons test the colour inputs even though the result is alpha; only the A8
        // pair compares aa with ab.
        emit("  int ao%u = cmpOut(packv(ca, %d) %s packv(cb, %d), ac, ad, %s);\n", i, kind, rel, kind, al);
      }
    } else {
      const int bias = st.alphaBias == GX_TB_ADDHALF ? 128 : (st.alphaBias == GX_TB_SUBHALF ? -128 : 0);
      emit("  int ao%u = comb(aa, ab, ac, ad, %d, %d, %d, %s);\n", i, st.alphaOp == GX_TEV_SUB ? 1 : 0, bias,
           st.alphaScale & 3, al);
    }
    // Written after both combiners finish. Colour and alpha may go to different registers, and the
    // stage number in the names keeps declarations in main distinct.
    emit("  reg%u.rgb = co%u;\n  reg%u.a = ao%u;\n", st.colorOut & 3, i, st.alphaOut & 3, i);
  }
  o += "  ivec4 c = clamp(reg0, 0, 255);\n";
  const u8 fogKind = s.fogType & 7;
  // Kinds 0 and 1 emit no fog. Bit 3 selects linear depth; otherwise depth is unprojected, giving
  // n at z=0 and fa at z=1.
  if (fogKind >= 2) {
    o += "  {\n    float z = gl_FragCoord.z, n = uFog.z, fa = uFog.w;\n";
    if (s.fogType & 8) o += "    float ze = n + (fa - n) * z;\n";
    else o += "    float ze = n * fa / (fa - (fa - n) * z);\n";
    // With equal start and end, fog becomes a step at that depth instead of a division by zero.
    o += "    float den = uFog.y - uFog.x;\n"
         "    float fr = den != 0.0 ? (ze - uFog.x) / den : (ze > uFog.x ? 1.0 : 0.0);\n"
         "    fr = fr > 0.0 ? min(fr, 1.0) : 0.0;\n";
    switch (fogKind) {
      case 4: o += "    float F = 1.0 - exp2(-8.0 * fr);\n"; break;
      case 5: o += "    float F = 1.0 - exp2(-8.0 * fr * fr);\n"; break;
      case 6: o += "    float F = exp2(-8.0 * (1.0 - fr));\n"; break;
      case 7: o += "    float F = exp2(-8.0 * (1.0 - fr) * (1.0 - fr));\n"; break;
      default: o += "    float F = fr;\n"; break;
    }
    // Widening makes F=1 give 256, replacing the colour fully. Kind 4 peaks at 1 - 1/256, which
    // gives 254, then 255. Alpha is untouched.
    o += "    int fi = clamp(int(F * 255.0 + 0.5), 0, 255);\n    fi += fi >> 7;\n"
         "    c.rgb = (c.rgb * (256 - fi) + uFogColor * fi + 128) >> 8;\n  }\n";
  }
  static const char* kAop[4] = {"&&", "||", "!=", "=="};
  // Tests the combiner's alpha, before blending or the constant destination alpha can replace it.
  emit("  if (!(acmp(%u, c.a, uAlphaRef.x) %s acmp(%u, c.a, uAlphaRef.y))) discard;\n", s.alphaComp0, kAop[s.alphaOp & 3],
       s.alphaComp1);
  if (ShaderBlends(s)) {
    // Integer blend as the hardware's: factors 0..255 widened to 0..256 as
    // the texture environment's lerp does, the sum rounded once. The
    // destination is the buffer itself where the driver lets a program read
    // it, else a copy of the buffer made before the draw.
    auto factor = [&](u8 f, bool src) -> std::string {
      // Selectors for source and destination colour share values, so the meaning depends on the
      // side: a source factor reads d, a destination factor reads c.
      switch (f) {
        case GX_BL_ZERO: return "ivec4(0)";
        case GX_BL_ONE: return "ivec4(255)";
        case GX_BL_SRCCLR: return src ? "d" : "c";
        case GX_BL_INVSRCCLR: return src ? "(255 - d)" : "(255 - c)";
        case GX_BL_SRCALPHA: return "ivec4(c.a)";
        case GX_BL_INVSRCALPHA: return "ivec4(255 - c.a)";
        case GX_BL_DSTALPHA: return "ivec4(dA)";
        default: return "ivec4(255 - dA)";
      }
    };
    o += inPlace ? "  {\n    ivec4 d = ivec4(round(oColor * 255.0));\n"
                 : "  {\n    ivec4 d = ivec4(round(texelFetch(uDst, ivec2(gl_FragCoord.xy), 0) * 255.0));\n";
    // A buffer without alpha counts as opaque, so the destination-alpha factor acts as one and its
    // inverse as zero.
    o += s.pixelFmt == GX_PF_RGBA6_Z24 ? "    int dA = d.a;\n" : "    int dA = 255;\n";
    o += "    ivec4 sf = " + factor(s.blendSrc, true) + ", df = " + factor(s.blendDst, false) + ";\n";
    // With c=200, d=100 and source alpha 128, the factors become 129 and 127, giving
    // (25800+12700+128)>>8 = 150. The min is needed because two full factors can sum past 255.
    o += "    sf += sf >> 7;\n    df += df >> 7;\n    c = min((c * sf + d * df + 128) >> 8, ivec4(255));\n  }\n";
  }
  // Comes after blending, so the factors still saw the fragment's own alpha; only the stored alpha
  // is replaced.
  if (s.dstAlphaEnable) o += "  c.a = uAlphaRef.z;\n";
  o += "  oColor = vec4(c) / 255.0;\n}\n";
  return o;
}

}  // namespace plat::gx
