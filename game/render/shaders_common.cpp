// The "common" shader library: ten general shaders for effects, characters,
// marks and full-screen quads. None sets a coordinate generator (coordinate
// 0 is the mesh coordinate the reset and the renderer leave) and none has an
// unbind function.
#include "game/render/shaders.h"
#include "game/render/shaders_local.h"

using namespace shd;

namespace {

// ---- definitions ------------------------------------------------------------------------
constexpr TMShaderParm_T kBaseParms[] = {Tex("base", 0)};
// The second parameter is a constant colour, not a texture; kSpecAdd takes the specular colour
// from K0.
constexpr TMShaderParm_T kSpecParms[] = {Tex("base", 0), {"specclr", TMSHADERPARM_KONST, 0, 0}};

// No parameters, hence the null list: the stage outputs the rasterised colour and samples nothing.
const TMShaderDef_T kComColorNL{"ComColorNL", TMSHADERTYPE_PIXEL, nullptr, 0, nullptr};
const TMShaderDef_T kComOnePassNL{"ComOnePassNL", TMSHADERTYPE_PIXEL, nullptr, 1, kBaseParms};
const TMShaderDef_T kComOnePassL{"ComOnePassL", TMSHADERTYPE_PIXEL, nullptr, 1, kBaseParms};
// The parameter count is written by hand in these definitions and must equal the length of the
// list: 2 for kSpecParms, 1 for kBaseParms.
const TMShaderDef_T kComOnePassSL{"ComOnePassSL", TMSHADERTYPE_PIXEL, nullptr, 2, kSpecParms};
const TMShaderDef_T kComOnePassVSL{"ComOnePassVSL", TMSHADERTYPE_PIXEL, nullptr, 2, kSpecParms};
const TMShaderDef_T kComTVC{"ComTVC", TMSHADERTYPE_PIXEL, nullptr, 1, kBaseParms};
const TMShaderDef_T kComT3L{"ComT3L", TMSHADERTYPE_PIXEL, nullptr, 1, kBaseParms};
const TMShaderDef_T kComT2L{"ComT2L", TMSHADERTYPE_PIXEL, nullptr, 1, kBaseParms};
const TMShaderDef_T kComOnePass{"ComOnePass", TMSHADERTYPE_PIXEL, nullptr, 1, kBaseParms};
const TMShaderDef_T kComOnePassSLA{"ComOnePassSLA", TMSHADERTYPE_PIXEL, nullptr, 2, kSpecParms};

// ---- stages -----------------------------------------------------------------------------
constexpr StageT kColorNL[] = {
    {.chan = GX_COLOR0A0, .c = Cc(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC),
     .a = Ca(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA)},
};
// colour t x ras, alpha t.a x ras.a
constexpr StageT kModulate[] = {
    {.coord = 0, .map = 0, .chan = GX_COLOR0A0, .c = Cc(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO),
     .a = Ca(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO)},
};
// colour 2 x t x ras, alpha t.a x ras.a
constexpr StageT kModulate2[] = {
    {.coord = 0, .map = 0, .chan = GX_COLOR0A0,
     .c = Cc(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO).Scale(GX_CS_SCALE_2),
     .a = Ca(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO)},
};
// colour 2 x t x ras, alpha t.a
constexpr StageT kLitS0 = {.coord = 0, .map = 0, .chan = GX_COLOR0A0,
                           .c = Cc(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO).Scale(GX_CS_SCALE_2),
                           .a = Ca(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA)};
// Shared by three shaders that differ in their lights alone. The rasterised alpha is not read, so
// transparency comes from the texture.
constexpr StageT kLit[] = {kLitS0};
// The second stage adds the K1 colour to the textured vertex colour, clamped at 1; a black K1
// changes nothing. Vertex alpha is ignored, as alpha is the texture's own.
constexpr StageT kTVC[] = {
    {.coord = 0, .map = 0, .chan = GX_COLOR0A0, .c = Cc(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO),
     .a = Ca(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA)},
    {.c = Cc(GX_CC_KONST, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV), .kc = GX_TEV_KCSEL_K1},
};
// prev + k0 x ras.a in colour and alpha: the specular term.
constexpr StageT kSpecAdd = {.chan = GX_COLOR0A0, .c = Cc(GX_CC_ZERO, GX_CC_KONST, GX_CC_RASA, GX_CC_CPREV),
                             .a = Ca(GX_CA_ZERO, GX_CA_KONST, GX_CA_RASA, GX_CA_APREV), .kc = GX_TEV_KCSEL_K0,
                             .ka = GX_TEV_KASEL_K0_A};
// The highlight raises alpha as well as colour, so it shows on transparent texels: texture alpha
// 0.2, K0 alpha 1 and a specular term of 0.5 give 0.7.
constexpr StageT kSpec[] = {kLitS0, kSpecAdd};
// The K1 fade has to come after the specular stage so that it covers the alpha the highlight
// added: 0.7 x 0.5 = 0.35. The colour passes through unchanged.
constexpr StageT kSpecA[] = {kLitS0, kSpecAdd,
                             {.a = Ca(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO), .ka = GX_TEV_KASEL_K1_A}};

// ---- channels ---------------------------------------------------------------------------
constexpr ChanT kUnlitVtx[] = {Unlit(GX_COLOR0A0, GX_SRC_VTX)};
constexpr ChanT kLit01[] = {Lit(GX_COLOR0A0, kL01)};
constexpr ChanT kLit012[] = {Lit(GX_COLOR0A0, kL01 | GX_LIGHT2)};
// Leaves light 1 out, while kLit012 above uses lights 0, 1 and 2.
constexpr ChanT kLit02[] = {Lit(GX_COLOR0A0, GX_LIGHT0 | GX_LIGHT2)};
// Colour and alpha get separate controls so that alpha can carry the specular term of light 0
// instead of a transparency. It is still one channel, which is why the binds pass a count of 1.
constexpr ChanT kLitSpec[] = {Lit(GX_COLOR0, kL01), Spec(GX_ALPHA0, GX_LIGHT0, GX_DF_CLAMP)};
// Material comes from the vertices in both halves, so vertex colour tints the diffuse light and
// vertex alpha scales the highlight.
constexpr ChanT kLitSpecVtx[] = {Lit(GX_COLOR0, kL01, GX_SRC_VTX), Spec(GX_ALPHA0, GX_LIGHT0, GX_DF_CLAMP, GX_SRC_VTX)};

// ---- bind functions ---------------------------------------------------------------------
void BindColorNL(TMShader_T*) { Chans(1, kUnlitVtx), Program(kColorNL); }
// Like the other binds here it leaves swap modes and indirect state alone, and relies on shaders
// that change them, such as the full car windows, to restore them in their unbinds.
void BindOnePassNL(TMShader_T*) { Chans(1, kUnlitVtx), Program(kModulate); }
// Sets no channel, so the colour and alpha it multiplies by come from whatever channel set-up is
// current. Binding it after a lit shader gives a different result than after an unlit one.
void BindOnePass(TMShader_T*) { Program(kModulate2); }
void BindOnePassL(TMShader_T*) { Chans(1, kLit01), Program(kLit); }
// Differs from BindOnePassL by adding light 2; the stage is the same, so a change to kLitS0
// reaches the specular shaders as well.
void BindT3L(TMShader_T*) { Chans(1, kLit012), Program(kLit); }
void BindT2L(TMShader_T*) { Chans(1, kLit02), Program(kLit); }
void BindTVC(TMShader_T*) { Chans(1, kUnlitVtx), Program(kTVC); }
void BindOnePassSL(TMShader_T*) { Chans(1, kLitSpec), Program(kSpec); }
void BindOnePassVSL(TMShader_T*) { Chans(1, kLitSpecVtx), Program(kSpec); }
// The one common shader whose alpha follows K1, so K1 alpha must be set before drawing: at 0 the
// output alpha is 0, highlight included.
void BindOnePassSLA(TMShader_T*) { Chans(1, kLitSpec), Program(kSpecA); }

// In the order they are added to the library.
constexpr ShaderEntryT kEntries[kCommonShaders] = {
    {&kComColorNL, BindColorNL, nullptr},     {&kComOnePassNL, BindOnePassNL, nullptr},
    {&kComOnePassL, BindOnePassL, nullptr},   {&kComOnePassSL, BindOnePassSL, nullptr},
    {&kComOnePassVSL, BindOnePassVSL, nullptr}, {&kComTVC, BindTVC, nullptr},
    {&kComT3L, BindT3L, nullptr},             {&kComT2L, BindT2L, nullptr},
    {&kComOnePass, BindOnePass, nullptr},     {&kComOnePassSLA, BindOnePassSLA, nullptr},
};

// Holds the library between CommonShInit and CommonShShutdown, which leaves it zeroed for another
// start.
TMShaderLib_T g_CommonLib;

}  // namespace

void CommonShInit() { LibInit(&g_CommonLib, "common", kEntries, kCommonShaders, nullptr); }
// Takes the same alias and table as the init, because the library is unregistered by alias and its
// shaders are removed by the names in the table.
void CommonShShutdown() { LibShutdown(&g_CommonLib, "common", kEntries, kCommonShaders, nullptr); }
