// Screen transitions: the state, the fifteen low-level set-ups and their
// drawing, and the UI movie transition.
//
// [SECTION] state  [SECTION] low-level set-ups  [SECTION] low-level draw
// [SECTION] transitions
#include "ui/host/transition.h"

#include <cstdio>

#include "Source/Common/glib/glib.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/race/input.h"
#include "game/render/llframebuffer.h"
#include "platform/gx.h"
#include "platform/mtx.h"
#include "ui/host/vui.h"

namespace {

// ---- [SECTION] state -----------------------------------------------------------------------
constexpr s32 kIdle = 0, kRunning = 1;
// Names the same level as kUiLevel: loading and unloading go by this string, the check for a shown
// movie by the number, so the two have to change together.
constexpr const char* _Trans_sScreenLevel = "_level6";
constexpr const char* kTransitionMovie = "screens/temp/transitions";
constexpr s32 kUiLevel = 6;

s32 _Trans_eCurrentState = kIdle;
s32 _Trans_eCurrentType = 0;
// Low-level types set this at their start, the UI type once its movie reports or the wait runs
// out. TransitionEnd leaves it as it is; the next UI begin or a reset clears it.
u8 _Trans_bScreenCovered = 0;
u8 g_drawnThisFrame = 0;
u32 g_uiFrames = 0;      // frames since a UI transition began
u8 g_uiMovieSeen = 0;    // its movie showed in its level
u8 g_uiFallback = 0;     // covered without its movie
void (*g_log)(const char* line) = nullptr;
void (*g_beginObserver)(s32 type) = nullptr;

void Report(const char* line) {
  if (g_log)
    g_log(line);
  else
    std::fprintf(stderr, "%s\n", line);
}

struct Vec2T {
  f32 x, y;
};
// Points 0-3 are the first box and 4-7 the second, both in the corner order of kCorners. With
// kOneBox the second box is never indexed.
Vec2T _LLTrans_StartVertices[8];
Vec2T _LLTrans_EndVertices[8];
f32 _LLTrans_fStartAlpha = 1.0f, _LLTrans_fEndAlpha = 1.0f;
f32 _LLTrans_fTime = 0.0f;
f32 _LLTrans_fIncrement = 0.05f;
constexpr u8 kOneBox[4] = {0, 1, 3, 2};
// A strip that zigzags between the two boxes; the repeated 0, 4 closes the ring, so ten indices
// give eight triangles.
constexpr u8 kTwoBoxes[10] = {0, 4, 1, 5, 2, 6, 3, 7, 0, 4};
const u8* _LLTrans_pIndices = kOneBox;
u32 _LLTrans_iNumIndices = 4;
TMShader_T* _LLTrans_pShader = nullptr;
f32 g_savedProjection[7];

// ---- [SECTION] low-level set-ups -------------------------------------------------------------
constexpr Vec2T kCorners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Every set-up starts here and then changes only what differs. It also rewinds the time: left at 1
// from the previous transition, it would end the new one on its first draw.
void CommonInit() {
  for (int i = 0; i < 4; ++i) {
    _LLTrans_StartVertices[i] = kCorners[i];
    _LLTrans_EndVertices[i] = kCorners[i];
    _LLTrans_StartVertices[i + 4] = kCorners[i];
    _LLTrans_EndVertices[i + 4] = kCorners[i];
  }
  _LLTrans_fStartAlpha = _LLTrans_fEndAlpha = 1.0f;
  _LLTrans_pIndices = kOneBox;
  _LLTrans_iNumIndices = 4;
  _LLTrans_fIncrement = 0.05f;
  _LLTrans_fTime = 0.0f;
}
// The whole picture is drawn as one box whose four corners run to a single point.
void ShrinkTo(f32 x, f32 y) {
  CommonInit();
  for (int i = 0; i < 4; ++i) _LLTrans_EndVertices[i] = {x, y};
}
// The first box stays full size while the second grows from a point to the full square, so the
// drawn ring thins out and the new picture shows through the hole. From the centre at t = 0.5,
// point 4 has gone from (0.5, 0.5) to (0.25, 0.25).
void ExpandFrom(f32 x, f32 y) {
  CommonInit();
  _LLTrans_pIndices = kTwoBoxes;
  _LLTrans_iNumIndices = 10;
  for (int i = 4; i < 8; ++i) _LLTrans_StartVertices[i] = {x, y};
}

void LLTransFadeInit() {
  CommonInit();
  // AlphaAt gives the end value at t = 0 and the start value at t = 1, so a start alpha of 0 makes
  // the old picture fade out.
  _LLTrans_fStartAlpha = 0.0f;
}
void LLTransWipeLRInit() {
  CommonInit();
  // The left edge (points 0 and 3) travels to the right one, uncovering the new picture from the
  // left.
  _LLTrans_EndVertices[0].x = _LLTrans_EndVertices[3].x = 1.0f;
}
void LLTransWipeRLInit() {
  CommonInit();
  _LLTrans_EndVertices[1].x = _LLTrans_EndVertices[2].x = 0.0f;
}
void LLTransWipeTBInit() {
  CommonInit();
  // y runs upwards here, so points 2 and 3 are the top edge, which sinks to the bottom.
  _LLTrans_EndVertices[2].y = _LLTrans_EndVertices[3].y = 0.0f;
}
void LLTransWipeBTInit() {
  CommonInit();
  _LLTrans_EndVertices[0].y = _LLTrans_EndVertices[1].y = 1.0f;
}
void LLTransShrinkCenterInit() { ShrinkTo(0.5f, 0.5f); }
void LLTransShrinkBLInit() { ShrinkTo(0.0f, 0.0f); }
void LLTransShrinkBRInit() { ShrinkTo(1.0f, 0.0f); }
void LLTransShrinkTRInit() { ShrinkTo(1.0f, 1.0f); }
void LLTransShrinkTLInit() { ShrinkTo(0.0f, 1.0f); }
void LLTransExpandCenterInit() { ExpandFrom(0.5f, 0.5f); }
void LLTransExpandBLInit() { ExpandFrom(0.0f, 0.0f); }
void LLTransExpandBRInit() { ExpandFrom(1.0f, 0.0f); }
void LLTransExpandTRInit() { ExpandFrom(1.0f, 1.0f); }
void LLTransExpandTLInit() { ExpandFrom(0.0f, 1.0f); }

using InitFuncT = void (*)();
// Indexed by type - 1, so the order has to follow TransitionTypeE from TRANS_FADE to
// TRANS_EXPAND_TL.
constexpr InitFuncT _Trans_pInitCallbackTable[15] = {
    LLTransFadeInit,        LLTransWipeLRInit,   LLTransWipeRLInit,   LLTransWipeTBInit,   LLTransWipeBTInit,
    LLTransShrinkCenterInit, LLTransShrinkBLInit, LLTransShrinkBRInit, LLTransShrinkTRInit, LLTransShrinkTLInit,
    LLTransExpandCenterInit, LLTransExpandBLInit, LLTransExpandBRInit, LLTransExpandTRInit, LLTransExpandTLInit,
};

// ---- [SECTION] low-level draw ----------------------------------------------------------------
void SaveProjection() { GXGetProjectionv(g_savedProjection); }

void RestoreProjection() { GXSetProjectionv(g_savedProjection); }

void SetDrawState() {
  TMRenderReset();
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetZMode(GX_FALSE, GX_LEQUAL, GX_FALSE);
  GXSetClipMode(GX_CLIP_DISABLE);
  GXSetCullMode(GX_CULL_NONE);
  // Saved before the projection is replaced, so that LLTransDraw can put the caller's back after
  // the strip.
  SaveProjection();
  f32 ortho[4][4];
  // Maps 0..1 in x and y to the whole viewport, with y = 1 at the top. Depth runs from 1 to 2 in
  // front of the eye, which is why the strip is drawn at z = -1.5.
  MTXOrtho(ortho, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  const Mtx unit = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(unit, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}

Vec2T PointAt(int i, f32 t) {
  const Vec2T a = _LLTrans_StartVertices[i], b = _LLTrans_EndVertices[i];
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

u8 AlphaAt(f32 t) {
  // The weights run from the end value to the start value. For a fade at t = 0.25 this is 0.75 * 1
  // + 0.25 * 0 = 0.75, which gives 191 after truncation.
  const f32 a = (1.0f - t) * _LLTrans_fEndAlpha + t * _LLTrans_fStartAlpha;
  return u8(255.0f * a);
}

// Keeps the index into the set-up table within its fifteen entries.
bool LowLevel(s32 type) { return type >= TRANS_FADE && type <= TRANS_EXPAND_TL; }

}  // namespace

LLTransQuadT LLTransGetQuad() {
  LLTransQuadT q{};
  // Clamped in the copy only: asking for the quad neither steps nor ends the transition.
  q.t = _LLTrans_fTime >= 1.0f ? 1.0f : _LLTrans_fTime;
  q.alpha = AlphaAt(q.t);
  q.numIndices = _LLTrans_iNumIndices;
  q.indices = _LLTrans_pIndices;
  for (int i = 0; i < 8; ++i) {
    const Vec2T p = PointAt(i, q.t);
    q.pos[i][0] = p.x;
    q.pos[i][1] = p.y;
  }
  return q;
}

void LLTransDraw() {
  if (_LLTrans_fTime >= 1.0f) {
    // The added steps can pass 1, which would push the points beyond their ends.
    _LLTrans_fTime = 1.0f;
    // The state is already idle and input on again while this last quad is drawn; the time and
    // points stay valid because only a begin or a reset sets them anew.
    TransitionEnd();  // the last frame is still drawn
  }
  const f32 t = _LLTrans_fTime;
  SetDrawState();
  LLFrameBufferBind();
  TMRenderBindShader(nullptr);
  TMRenderBindShader(_LLTrans_pShader);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
  GXSetNumTexGens(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  const u8 alpha = AlphaAt(t);
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, u16(_LLTrans_iNumIndices));
  for (u32 k = 0; k < _LLTrans_iNumIndices; ++k) {
    const Vec2T p = PointAt(_LLTrans_pIndices[k], t);
    GXPosition3f32(p.x, p.y, -1.5f);
    GXColor4u8(255, 255, 255, alpha);
    // Texture coordinates follow the position, so the old picture stays in place and the shape
    // only cuts it out instead of squeezing it. The flip is needed as texture rows count from the
    // top: (0.5, 0.25) samples (0.5, 0.75).
    GXTexCoord2f32(p.x, 1.0f - p.y);
  }
  GXEnd();
  RestoreProjection();
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  GXSetClipMode(GX_CLIP_ENABLE);
  // Stepped after drawing, so the first draw is at t = 0 and shows the old picture whole.
  _LLTrans_fTime += _LLTrans_fIncrement;
}

// ---- [SECTION] transitions -----------------------------------------------------------------
void TransitionInit() {
  // Has to run before the first low-level draw, which binds this shader; neither CommonInit nor
  // TransitionReset sets it.
  _LLTrans_pShader = TMShaderLibGetShader("ComOnePassNL");
  CommonInit();
}

// Returns 1 when the transition has started, 0 when one is already running or the type is refused.
// On 0 the state, type and input are as before.
s32 TransitionBegin(s32 type) {
  if (g_beginObserver) g_beginObserver(type);
  if (_Trans_eCurrentState != kIdle) return 0;
  // A type without a set-up is refused before anything changes.
  if (!LowLevel(type) && type != TRANS_UI) {
    char line[80];
    std::snprintf(line, sizeof line, "transition: type %d refused (types are 1 to 16)", int(type));
    Report(line);
    return 0;
  }
  // Input stays off until TransitionEnd, which every normal way out goes through.
  InputMgrProcessInputs(0);
  _Trans_eCurrentType = type;
  if (type == TRANS_UI) {
    // Cleared before the movie is loaded, so that a cover left from an earlier transition is not
    // taken for this one's.
    _Trans_bScreenCovered = 0;
    _Trans_eCurrentState = kRunning;
    g_uiFrames = 0;
    g_uiMovieSeen = 0;
    g_uiFallback = 0;
    VuiLoad(kTransitionMovie, _Trans_sScreenLevel);
  } else {
    // The copy of the old frame hides everything at t = 0, so the caller may change the screen at
    // once.
    _Trans_bScreenCovered = 1;
    _Trans_eCurrentState = kRunning;
    _Trans_pInitCallbackTable[type - 1]();
  }
  return 1;
}

void TransitionScreenCovered() { _Trans_bScreenCovered = 1; }

// The type is kept for the unload below; TransitionGetType answers 0 by the state instead.
void TransitionEnd() {
  _Trans_eCurrentState = kIdle;
  if (_Trans_eCurrentType == TRANS_UI) VuiUnload(_Trans_sScreenLevel);
  InputMgrProcessInputs(1);
}

void TransitionDraw() {
  if (_Trans_eCurrentState == kIdle) return;
  if (_Trans_eCurrentType != TRANS_UI) {
    // Tells TransitionFrameEnd not to draw again, which would step the transition twice in one
    // frame.
    g_drawnThisFrame = 1;
    LLTransDraw();
  }
}

s32 TransitionGetState() { return _Trans_eCurrentState; }
u8 TransitionIsScreenCovered() { return _Trans_bScreenCovered; }
s32 TransitionGetType() { return _Trans_eCurrentState == kIdle ? 0 : _Trans_eCurrentType; }

void TransitionFrameEnd() {
  const u8 drawn = g_drawnThisFrame;
  // Cleared before the idle check: the draw that ends a transition leaves the state idle, and a
  // flag still set then would cost the next transition a step.
  g_drawnThisFrame = 0;
  if (_Trans_eCurrentState == kIdle) return;
  if (_Trans_eCurrentType != TRANS_UI) {
    if (!drawn) LLTransDraw();
    return;
  }
  ++g_uiFrames;
  // A movie the runtime holds still (no movie in the clock level, as in a
  // race while the in-game screens are missing) never reports: it counts as
  // not shown.
  if (!g_uiFallback && !g_uiMovieSeen && VuiIsStarted() && VuiMoviesPlay() && !VuiLevelMovie(kUiLevel).empty())
    g_uiMovieSeen = 1;
  if (g_uiMovieSeen) {
    // Counted from the begin, not from the frame the movie was first seen.
    if (g_uiFrames < kTransitionUiReportWait) return;
    if (_Trans_bScreenCovered) {
      Report("transition: the UI transition's movie never reported its end; ended");
      TransitionEnd();
      return;
    }
    // Ended uncovered, the screen change its caller waits for would never
    // come (a caller begins again): it goes ahead as without the movie.
    Report("transition: the UI transition's movie never covered the screen; the change goes ahead without it");
    g_uiMovieSeen = 0;
    g_uiFallback = 1;
    _Trans_bScreenCovered = 1;
    // Rewound to 10, so the next frame counts 11: the equality below is not met and no second
    // report comes, and the end follows at 20. The fallback flag keeps the movie from being marked
    // as seen again.
    g_uiFrames = kTransitionUiMovieWait;
    return;
  }
  // Without its movie the screen change still goes ahead, unhidden.
  if (g_uiFrames == kTransitionUiMovieWait) {
    Report("transition: the UI transition's movie did not show; the change goes ahead without it");
    g_uiFallback = 1;
    _Trans_bScreenCovered = 1;
  } else if (g_uiFrames >= kTransitionUiMovieEnd) {
    // Between covering at frame 10 and this end at frame 20 the caller has time to change the
    // screen.
    TransitionEnd();
  }
}

void TransitionReset() {
  // Unlike TransitionEnd this does not unload the UI movie either; the observer, log function and
  // shader are kept.
  _Trans_eCurrentState = kIdle;
  _Trans_eCurrentType = 0;
  _Trans_bScreenCovered = 0;
  g_drawnThisFrame = 0;
  g_uiFrames = 0;
  g_uiMovieSeen = 0;
  g_uiFallback = 0;
  CommonInit();
}

void TransitionSetBeginObserver(void (*observer)(s32 type)) { g_beginObserver = observer; }

void TransitionSetLogFunc(void (*log)(const char* line)) { g_log = log; }
