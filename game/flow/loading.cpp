// Loading screens: pictures, the fade-in, the progress bar and the fade-out.
#include "game/flow/loading.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/system/sys.h"
#include "game/audio/music.h"
#include "game/db/dbutil.h"
#include "game/flow/gsflow.h"
#include "game/time/gamerand.h"
#include "platform/os.h"

namespace {

// Open from LoadingBeginLoad until LoadingEndLoad, because unloading a picture releases its
// resource through this file. Null when the file could not be opened; the load then goes on
// without pictures or bar.
ResFileT* _Loading_LoadingImageFile = nullptr;
LoadingPoly_t _Loading_BackgroundPoly;
LoadingPoly_t _Loading_LoadingBarPoly;
LoadingPoly_t _Loading_BannerPoly;
u8 _Loading_bLoading = 0;
u8 _Loading_bRenderBanner = 0;
u8 _Loading_bFlipOk = 1;
u8 _Loading_bControllerTipShown = 0;
u8 _Loading_bResetDB = 0;
s32 _Loading_iShownImage = -1;
// Written by the retrace callback, read by the main thread's waits.
LoadingBarStateT _Loading_Bar;
// Runs from 0 to LOADING_FULL (131072). LoadingEndLoad polls it while the callback advances it.
std::atomic<s32> _Loading_iBarFraction{0};
// Alpha in ten-thousandths: 2550000 stands for an alpha of 255.
std::atomic<s32> _Loading_iFadeCounter{0};
std::atomic<u8> _Loading_bFinishUp{0};
s32 _Loading_iFadeIncrement = 0;
s32 _Loading_iFadeFastIncrement = 0;

constexpr s32 kBarLeft = 428;
constexpr s32 kBarRight = 590;

// y of the 480-line layout on the 448-line display.
s32 Y448(s32 y480) { return s32(f32(y480) * 0.9333334f); }

// Corners follow triangle-strip order, and (s1, t1) is the texture coordinate of the bottom-right
// one. The colour is reset to opaque white, so a caller that wants another tint or alpha must set
// it afterwards.
void SetQuad(LoadingPoly_t* p, s32 x0, s32 y0, s32 x1, s32 y1, f32 s1, f32 t1) {
  const s32 pos[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
  const f32 tex[8] = {0, 0, s1, 0, 0, t1, s1, t1};
  std::memcpy(p->positions, pos, sizeof pos);
  std::memcpy(p->texCoords, tex, sizeof tex);
  p->colour[0] = p->colour[1] = p->colour[2] = p->colour[3] = 255;
}

void SetBarRight(s32 right) {
  // Entries 2 and 6 are the x of the top-right and bottom-right corners; the left edge stays put,
  // so the bar grows rightwards.
  _Loading_LoadingBarPoly.positions[2] = right;
  _Loading_LoadingBarPoly.positions[6] = right;
}

// Tips and hints draw from a stream of their own: a loading screen must not
// move the race's random stream.
MathRandFastLinear_t _Loading_Rand = {{MATH_RAND_FASTLINEAR}, 0};
bool _Loading_bRandSeeded = false;
s32 LoadingRand(u32 range) {
  if (!_Loading_bRandSeeded) {
    _Loading_Rand.idum = MathGetRandomSeed();
    _Loading_bRandSeeded = true;
  }
  return s32(MathGetRandomRange(&_Loading_Rand, range));
}

s32 ChooseTip() {
  // The prologue's fixed picture neither draws a random number nor uses up the controller tip,
  // which still comes first at the next race load.
  if (flowManager.IsGroupStarted(FG_PROLOGUE)) return 18;
  if (!_Loading_bControllerTipShown) {
    _Loading_bControllerTipShown = 1;
    return 5;
  }
  return 5 + LoadingRand(13);
}

s32 ChooseHint() {
  s32 r = LoadingRand(14);
  // An offset of 1 to 13 modulo 14 can never lead back to the same hint: r = 7 with d = 9 gives 16
  // % 14 = 2. This relies on LoadingRand staying below its range.
  const s32 d = LoadingRand(13) + 1;
  // Not the hint of the mode being played.
  if ((r == 7 && flowManager.IsGroupStarted(FG_CAREER)) || (r == 6 && flowManager.IsGroupStarted(FG_SPEED_ZONE)) ||
      (r == 3 && flowManager.IsGroupStarted(FG_LIGHTNING)))
    r = (r + d) % 14;
  return 72 + r;
}

bool Load(LoadingPoly_t* p, u32 index) {
  // On failure the quad stays usable: the console layer draws a quad without texture in its plain
  // vertex colour.
  p->hasTexture = LLLoadingLoadTexture(&p->texture, _Loading_LoadingImageFile, index) ? 1 : 0;
  return p->hasTexture != 0;
}

void Unload(LoadingPoly_t* p) {
  // Clearing hasTexture makes a second call harmless, so callers need not track what was loaded.
  if (p->hasTexture) LLLoadingUnloadTexture(_Loading_LoadingImageFile, &p->texture);
  p->hasTexture = 0;
}

void DrawFrame(bool background, bool banner) {
  LLLoadingRenderBegin();
  if (background) LLLoadingRenderPoly(&_Loading_BackgroundPoly);
  if (banner) LLLoadingRenderPoly(&_Loading_BannerPoly);
  LLLoadingRenderEnd();
}

// Waits on the main thread until the callback brings the value to its end;
// gives up (and says so) when the retraces stop coming.
template <typename Done>
void WaitForCallback(const char* what, Done done) {
  // The unsigned difference from this start stays right even if the retrace counter wraps.
  const u32 start = VIGetRetraceCount();
  const s64 t0 = OSGetTime();
  while (!done()) {
    // Retraces stopped: a bounded wait in retraces' worth of time.
    if (VIGetRetraceCount() - start > LOADING_WAIT_RETRACES ||
        OSGetTime() - t0 > s64(LOADING_WAIT_RETRACES) * VI_RETRACE_TICKS * 2) {
      std::fprintf(stderr, "loading: the %s did not finish; going on without it\n", what);
      return;
    }
    SysReleaseTimeFunc();
  }
}

}  // namespace

// ---- bar and fade steps (retrace callback) ------------------------------------------------
void LoadingUpdateLoadingBar() {
  LoadingBarStateT& b = _Loading_Bar;
  // Each retrace adds one step. Once the bar passes the middle of the remaining segment, the step
  // halves and the segment shrinks, so the bar slows down near its end. With step 436 and 162
  // pixels, the first halving comes on retrace 153: fraction 66708 gives width 82, past the
  // midpoint 81, and the step becomes 218.
  s32 fraction = _Loading_iBarFraction.load() + b.iBarStep;
  if (fraction > LOADING_FULL) fraction = LOADING_FULL;
  _Loading_iBarFraction = fraction;
  b.iBarFraction = fraction;
  const s32 width = s32(s64(b.iRightX - b.iLeftX) * fraction / LOADING_FULL);
  if (_Loading_bFinishUp.load()) {
    // Takes effect from the next retrace, as this one's fraction is already computed. Even an
    // empty bar then fills in 16 steps (131072 / 8192).
    b.iBarStep = 8192;
  } else if ((b.iSegmentBegin + b.iSegmentEnd) / 2 < width) {
    b.iSegmentBegin = width;
    b.iBarStep = b.iBarStep / 2 > 0 ? b.iBarStep / 2 : 1;
    if (width >= b.iSegmentEnd) {
      b.iBarStep = 0;
      b.iSegmentEnd = width;
    }
  }
  MusicOnLoadingScreen(fraction, LOADING_FULL);
  SetBarRight(b.iLeftX + width);
}

void LoadingUpdateFade() {
  const s32 counter = _Loading_iFadeCounter.load() + (_Loading_bFinishUp.load() ? _Loading_iFadeFastIncrement
                                                                                  : _Loading_iFadeIncrement);
  _Loading_iFadeCounter = counter;
  // Past the full count the alpha is held at 255; dividing on would wrap in the u8 and make the
  // screen transparent again.
  _Loading_BackgroundPoly.colour[3] = u8(counter <= LOADING_FADE_FULL ? counter / 10000 : 255);
}

void LoadingSetUpBar(s32 step) {
  LoadingBarStateT& b = _Loading_Bar;
  b.iLeftX = kBarLeft;
  b.iRightX = kBarRight;
  b.iBarStep = step < 1 ? 1 : step;
  b.iSegmentBegin = 0;
  b.iSegmentEnd = kBarRight - kBarLeft;
  b.iBarFraction = 0;
  _Loading_iBarFraction = 0;
  _Loading_bFinishUp = 0;
  // Both x ends start at the left edge, so nothing shows until the first callback step widens the
  // bar.
  SetQuad(&_Loading_LoadingBarPoly, kBarLeft, 400, kBarLeft, 410, 0.6328125f, 0.5f);
}

void LoadingSetFinishUp(u8 on) { _Loading_bFinishUp = on; }

const LoadingBarStateT& LoadingGetBarState() {
  _Loading_Bar.bFinishUp = _Loading_bFinishUp.load();
  return _Loading_Bar;
}
s32 LoadingGetFadeCounter() { return _Loading_iFadeCounter.load(); }
s32 LoadingGetShownImage() { return _Loading_iShownImage; }
void LoadingResetTips() { _Loading_bControllerTipShown = 0; }

// ---- loads ----------------------------------------------------------------------------------
void LoadingBeginLoad(s32 state) {
  // The cold-boot load comes once per start-up: the tips start over.
  if (state == LOADING_COLDBOOT) _Loading_bControllerTipShown = 0;
  ResSetMemFlags(4);
  FileSetMemAllocFlags(4);
  _Loading_bLoading = 1;
  MusicBeginLoad();
  _Loading_bFinishUp = 0;
  _Loading_bFlipOk = 1;
  _Loading_iShownImage = -1;
  _Loading_LoadingImageFile = ResOpenDevice("loaddata.dat", FILE_DEVICE_DEFAULT);
  // Fetches the shader that the quads below are drawn with, so it has to precede DrawFrame.
  LLLoadingInit(_Loading_LoadingImageFile);

  s32 step = 436;
  _Loading_bRenderBanner = 0;
  std::memset(&_Loading_BackgroundPoly, 0, sizeof _Loading_BackgroundPoly);
  std::memset(&_Loading_BannerPoly, 0, sizeof _Loading_BannerPoly);
  std::memset(&_Loading_LoadingBarPoly, 0, sizeof _Loading_LoadingBarPoly);
  s32 image = 0;
  s32 barTop = 400, barBottom = 410;
  switch (state) {
    case LOADING_INGAME:
    case LOADING_DEMO:
      // The banner fills rows 0 to 166 and the picture rows 166 to 448: Y448(178) is 166.13, cut
      // to 166.
      SetQuad(&_Loading_BackgroundPoly, 0, Y448(178), 640, Y448(480), 1, 1);
      SetQuad(&_Loading_BannerPoly, 0, 0, 640, Y448(178), 1, 1);
      image = ChooseTip();
      _Loading_bRenderBanner = 1;
      barTop = Y448(429), barBottom = Y448(437);
      step = 218;
      break;
    case LOADING_FRONTEND:
      SetQuad(&_Loading_BackgroundPoly, 0, 0, 640, Y448(480), 1, 1);
      image = ChooseHint();
      barTop = Y448(429), barBottom = Y448(437);
      break;
    default:
      SetQuad(&_Loading_BackgroundPoly, 0, 0, 640, 448, 1, 1);
      break;
  }
  LoadingSetUpBar(step);
  // Must follow LoadingSetUpBar, which places the bar at rows 400 to 410 whatever the state.
  SetQuad(&_Loading_LoadingBarPoly, kBarLeft, barTop, kBarLeft, barBottom, 0.6328125f, 0.5f);
  // Stays 0 if the file or the bar's texture is missing, and LoadingEndLoad then has no bar to
  // wait for or to end.
  _Loading_Bar.bRenderLoadingBar = 0;
  if (_Loading_LoadingImageFile) {
    if (Load(&_Loading_BackgroundPoly, u32(image))) _Loading_iShownImage = image;
    // The track's banner (the sample tracks share the first).
    if (_Loading_bRenderBanner) _Loading_bRenderBanner = Load(&_Loading_BannerPoly, 19) ? 1 : 0;
    _Loading_Bar.bRenderLoadingBar = Load(&_Loading_LoadingBarPoly, 1) ? 1 : 0;
  }

  if (GlibIsActive()) {
    GlibSetClear(0);
    // Sixty-four frames of rising alpha, stopping at 252 because 256 would wrap to 0 in the u8.
    // The opaque frame is drawn after the loop.
    for (s32 alpha = 0; alpha <= 252; alpha += 4) {
      _Loading_BackgroundPoly.colour[3] = _Loading_BannerPoly.colour[3] = u8(alpha);
      DrawFrame(_Loading_BackgroundPoly.hasTexture, _Loading_bRenderBanner);
    }
    GlibSetClear(1);
    _Loading_BackgroundPoly.colour[3] = _Loading_BannerPoly.colour[3] = 255;
    DrawFrame(_Loading_BackgroundPoly.hasTexture, _Loading_bRenderBanner);
  }
  // The last frame stays on screen; the pictures are not needed any more.
  Unload(&_Loading_BackgroundPoly);
  Unload(&_Loading_BannerPoly);
  _Loading_bRenderBanner = 0;
  // From here the callback reads and changes the bar's quad and state on its own, so the bar's
  // texture must stay loaded until LoadingEndLoad.
  if (_Loading_Bar.bRenderLoadingBar && GlibIsActive()) LLLoadingBeginLoadingBar(&_Loading_LoadingBarPoly);
  if (_Loading_bResetDB) {
    _Loading_bResetDB = 0;
    DbUtilResetDB();
  }
  ResSetMemFlags(0);
  FileSetMemAllocFlags(0);
}

void LoadingEndLoad() {
  if (_Loading_Bar.bRenderLoadingBar) {
    _Loading_bFinishUp = 1;
    // Without a drawing callback the fraction would never move, and the wait would only run into
    // its time limit.
    if (LLLoadingCallbackDraws())
      WaitForCallback("progress bar", [] { return _Loading_iBarFraction.load() >= LOADING_FULL; });
    LLLoadingEndLoadingBar();
    MusicOnLoadingScreen(_Loading_iBarFraction.load(), LOADING_FULL);
    _Loading_Bar.bRenderLoadingBar = 0;
  }
  // Only after the callback has been removed, since it draws with this texture, and before the
  // file closes, since the resource is released through it.
  Unload(&_Loading_LoadingBarPoly);
  LLLoadingShutdown();
  if (_Loading_LoadingImageFile) ResClose(_Loading_LoadingImageFile);
  _Loading_LoadingImageFile = nullptr;
  MusicEndLoad();
  _Loading_bLoading = 0;
  _Loading_bFlipOk = 0;
}

void LoadingPrepForLoad() {
  extern u8 _LLLoading_bPrepped;
  // Makes the next LLLoadingInit show the last finished frame once more; that call also clears the
  // flag.
  _LLLoading_bPrepped = 1;
  _Loading_bFlipOk = 0;
}

void LoadingSetFlipOk(u8 ok) { _Loading_bFlipOk = ok; }
u8 LoadingFlipOk() { return _Loading_bFlipOk; }
u8 LoadingIsLoading() { return _Loading_bLoading; }
void LoadingSetLoadingForTest(u8 loading) { _Loading_bLoading = loading; }
void LoadingResetDB() { _Loading_bResetDB = 1; }

// ---- fade-out ------------------------------------------------------------------------------
void LoadingBeginFadeOut(const LoadingColorT* color, f32 seconds) {
  // Written this way round, the test catches NaN as well as zero and negative times, which would
  // spoil the division below.
  if (!(seconds > 0.0f)) seconds = 1.0f / 60.0f;
  // One second gives 42666 per retrace, which passes 2550000 on the 60th. The fast increment, four
  // times that, needs 15 retraces from the start.
  _Loading_iFadeIncrement = s32(256.0f / (seconds * 60.0f) * 10000.0f);
  _Loading_iFadeFastIncrement = 4 * _Loading_iFadeIncrement;
  _Loading_iFadeCounter = 0;
  // Also clears hasTexture, so the quad is drawn as a flat colour over the last frame.
  std::memset(&_Loading_BackgroundPoly, 0, sizeof _Loading_BackgroundPoly);
  SetQuad(&_Loading_BackgroundPoly, 0, 0, 640, 448, 1, 1);
  // Set after SetQuad, which makes the quad opaque white; the fade has to start from alpha 0.
  _Loading_BackgroundPoly.colour[0] = color->r;
  _Loading_BackgroundPoly.colour[1] = color->g;
  _Loading_BackgroundPoly.colour[2] = color->b;
  _Loading_BackgroundPoly.colour[3] = 0;
  _Loading_bFinishUp = 0;
  GlibSetClear(0);
  if (GlibIsActive()) LLLoadingBeginFade(&_Loading_BackgroundPoly);
}

void LoadingEndFadeOut() {
  // Switches the callback to the fast increment, so a fade ended early still reaches full colour,
  // only sooner.
  _Loading_bFinishUp = 1;
  if (LLLoadingCallbackDraws())
    WaitForCallback("fade", [] { return _Loading_iFadeCounter.load() >= LOADING_FADE_FULL; });
  LLLoadingEndFade();
  GlibSetClear(1);
}
