// Loading screens: the progress bar's slowing steps, the finish-up and the
// fade-out's length.
#include <gtest/gtest.h>

#include <vector>

#include "game/flow/loading.h"

namespace {

struct Halving {
  u32 retrace;
  s32 width;
};

// Steps the bar until its width is full (or a limit); the halvings seen.
u32 RunBar(s32 step, std::vector<Halving>* halvings, u32 limit = 5000) {
  LoadingSetUpBar(step);
  s32 lastStep = step;
  for (u32 r = 1; r <= limit; ++r) {
    LoadingUpdateLoadingBar();
    const LoadingBarStateT& b = LoadingGetBarState();
    const s32 width = s32(s64(b.iRightX - b.iLeftX) * b.iBarFraction / LOADING_FULL);
    if (b.iBarStep != lastStep && halvings) halvings->push_back({r, width});
    lastStep = b.iBarStep;
    if (width == b.iRightX - b.iLeftX) return r;
  }
  return 0;
}

TEST(Loading, TheBarHalvesItsStepAtEachMiddleAndFillsAt1071) {
  std::vector<Halving> h;
  EXPECT_EQ(RunBar(436, &h), 1071u);
  ASSERT_GE(h.size(), 6u);
  EXPECT_EQ(h[0].retrace, 153u);
  EXPECT_EQ(h[0].width, 82);
  const s32 widths[] = {82, 123, 143, 153, 158, 161};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(h[i].width, widths[i]) << i;
  EXPECT_EQ(RunBar(218, nullptr), 2190u);
  // A step below 1 becomes 1.
  LoadingSetUpBar(0);
  EXPECT_EQ(LoadingGetBarState().iBarStep, 1);
}

TEST(Loading, AnEndedLoadFillsTheBarWithin16Retraces) {
  for (u32 after : {1u, 100u, 600u}) {
    LoadingSetUpBar(436);
    for (u32 r = 0; r < after; ++r) LoadingUpdateLoadingBar();
    LoadingSetFinishUp(1);
    u32 n = 0;
    while (LoadingGetBarState().iBarFraction < LOADING_FULL && n < 100) {
      LoadingUpdateLoadingBar();
      ++n;
    }
    EXPECT_LE(n, 17u) << after;
    EXPECT_EQ(LoadingGetBarState().iBarFraction, LOADING_FULL);
    LoadingSetFinishUp(0);
  }
}

TEST(Loading, AFadeOfASecondAndAHalfTakes90Retraces) {
  u32 n = 0;
  LoadingBeginFadeOut(&Loading_FadeToBlack, 1.5f);
  while (LoadingGetFadeCounter() < LOADING_FADE_FULL && n < 1000) {
    LoadingUpdateFade();
    ++n;
  }
  EXPECT_EQ(n, 90u);
  // Ended at once: the fast increment, about a quarter.
  LoadingBeginFadeOut(&Loading_FadeToWhite, 1.5f);
  LoadingSetFinishUp(1);
  n = 0;
  while (LoadingGetFadeCounter() < LOADING_FADE_FULL && n < 1000) {
    LoadingUpdateFade();
    ++n;
  }
  EXPECT_EQ(n, 23u);
  LoadingSetFinishUp(0);
}

}  // namespace

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Source/Common/fileio/fileasync.h"
#include "support/engine_state.h"
#include "support/quickrace_route.h"
#include "support/veltra_run.h"

namespace {

// The route to the short oval's race 18 up to Start Race on the car set-up,
// where the in-game load starts (the weekend hub after it is not waited for:
// a held disc makes the load longer); *pressed is that press's retrace.
std::string RouteToTheLoad(s64* pressed) {
  const std::string text = QuickRaceScriptOrDie(QuickRaceStored(18));
  const size_t hub = text.find(" vui expect 8 ");
  const std::string head = text.substr(0, text.rfind('\n', hub) + 1);
  const size_t press = head.rfind(" pad 0 a down\n");
  *pressed = std::atoll(head.c_str() + head.rfind('\n', press) + 1);
  return head;
}

// The boot flow of the sample disc: the start-up loading screen draws its bar
// from the retrace; a cover opened during the start-up loads shows the
// cover-open message until it is closed.
TEST(LoadingRun, TheStartUpLoadShowsItsBarAndAnOpenCoverItsMessage) {
  FileErrorScreenClearJournal();
  const u32 before = LLLoadingCallbackFrames();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  s64 pressed = 0;
  const std::string route = RouteToTheLoad(&pressed);
  o.frames = pressed + 340;
  int rc = -1;
  const std::string log = TestRunVeltra(o, route + "100 disc cover-open\n160 disc ready\n", &rc);
  ASSERT_EQ(rc, 0) << log;
  EXPECT_GT(LLLoadingCallbackFrames(), before) << "the retrace drew the loading bar";
  const std::vector<FileErrorJournalEntry> j = FileErrorScreenJournal();
  const auto has = [&](const char* text) {
    return std::any_of(j.begin(), j.end(), [&](const FileErrorJournalEntry& e) { return e.op == "FontDraw" && e.text == text; });
  };
  EXPECT_TRUE(has("The Disc Cover is open."));
  EXPECT_TRUE(has("please close the Disc Cover."));
  EXPECT_TRUE(has("Loading..."));
}

}  // namespace

#include "Source/Common/glib/glib.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/vi.h"

namespace {

struct HoldRecord {
  bool held = false;
  s32 fractionAtHold = 0, fractionAtRelease = 0;
  u32 framesAtHold = 0, framesAtRelease = 0;
  bool drawingAfterLoad = true;
  bool sawLoadEnd = false;
};
HoldRecord g_hold;

void ReleaseDisc(void*) {
  g_hold.fractionAtRelease = LoadingGetBarState().iBarFraction;
  g_hold.framesAtRelease = LLLoadingCallbackFrames();
  PlatDvdHold(false);
  PlatNotifyWaiters();
}

// At the first retrace that finds the in-game bar drawn by the retrace, the
// disc is held for two seconds: the load blocks meanwhile.
void HoldAtRetrace() {
  if (!g_hold.held && LLLoadingCallbackDraws() && LoadingGetShownImage() >= 5) {
    g_hold.held = true;
    g_hold.fractionAtHold = LoadingGetBarState().iBarFraction;
    g_hold.framesAtHold = LLLoadingCallbackFrames();
    PlatDvdHold(true);
    PlatScheduleInterruptIn(120 * VI_RETRACE_TICKS, ReleaseDisc, nullptr);
  }
}

// Notes whether drawing ended with the load.
void HoldHook(s64) {
  if (g_hold.held && !g_hold.sawLoadEnd && !LoadingIsLoading()) {
    g_hold.sawLoadEnd = true;
    g_hold.drawingAfterLoad = LLLoadingCallbackDraws() != 0;
  }
}

TEST(LoadingRun, TheBarMovesWhileTheDiscIsHeldAndStopsWithTheLoad) {
  g_hold = {};
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  s64 pressed = 0;
  const std::string route = RouteToTheLoad(&pressed);
  o.frames = pressed + 340;
  o.frameHook = HoldHook;
  int rc = -1;
  GlibSetVsyncCallbackAfter(HoldAtRetrace);
  const std::string log = TestRunVeltra(o, route, &rc);
  GlibSetVsyncCallbackAfter(nullptr);
  ASSERT_EQ(rc, 0) << log;
  ASSERT_TRUE(g_hold.held) << "no loading screen drew its bar";
  EXPECT_GT(g_hold.framesAtRelease - g_hold.framesAtHold, 10u) << "the retrace kept drawing while the disc was held";
  EXPECT_GT(g_hold.fractionAtRelease, g_hold.fractionAtHold);
  EXPECT_TRUE(g_hold.sawLoadEnd);
  EXPECT_FALSE(g_hold.drawingAfterLoad);
}

}  // namespace

#include <cstring>

#include "Source/Common/absent/absent.h"
#include "Source/Common/glib/glib_fixture.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/shaders.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "platform/gx.h"
#include "platform/mtx.h"

namespace {

// The music player hears a load's start and end around the bar (what it
// makes of the bar's progress is the player's own test).
std::vector<std::string> g_soundCalls;
void OnSoundTrace(const char* call, const char*) { g_soundCalls.push_back(call); }

TEST(Loading, TheMusicPlayerHearsTheLoadAndItsEnd) {
  g_soundCalls.clear();
  NSndSetTrace(OnSoundTrace);
  MusicBeginLoad();
  LoadingSetUpBar(436);
  for (int r = 0; r < 1100; ++r) LoadingUpdateLoadingBar();
  MusicEndLoad();
  NSndSetTrace(nullptr);
  EXPECT_EQ(g_soundCalls, (std::vector<std::string>{"MusicBeginLoad", "MusicEndLoad"}));
}

using glibtest::Rec;
class LoadingFrame : public glibtest::GlibTest {};

// A loading frame is shown without clearing and leaves the clearing, the
// projection and the blending as it found them for the frames after it.
TEST_F(LoadingFrame, AFrameShowsWithoutClearingAndRestoresTheState) {
  f32 persp[4][4];
  MTXFrustum(persp, 0.4f, -0.4f, -0.55f, 0.55f, 1.0f, 1000.0f);
  GXSetProjection(persp, GX_PERSPECTIVE);
  f32 before[7];
  GXGetProjectionv(before);
  LoadingPoly_t quad{};
  const s32 pos[8] = {0, 0, 640, 0, 0, 448, 640, 448};
  std::memcpy(quad.positions, pos, sizeof pos);
  quad.colour[3] = 255;
  char copy[32];
  std::snprintf(copy, sizeof copy, "GXCopyDisp %08x 0", u32(reinterpret_cast<uintptr_t>(GlibGetFrameBufferAddr(0))));
  for (u8 clear : {1, 0}) {
    GlibSetClear(clear);
    Rec().ClearJournal();
    LLLoadingRenderBegin();
    LLLoadingRenderPoly(&quad);
    LLLoadingRenderEnd();
    EXPECT_TRUE(Has(copy)) << "shown without clearing";
    EXPECT_EQ(GlibGetClear(), clear);
    f32 after[7];
    GXGetProjectionv(after);
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(after[i], before[i]) << i;
    const auto blends = Calls("GXSetBlendMode");
    ASSERT_FALSE(blends.empty());
    EXPECT_EQ(blends.back(), "GXSetBlendMode 1 4 5 5") << "alpha blending, no logic operation";
    EXPECT_EQ(Calls("GXSetZMode").back(), "GXSetZMode 1 3 1");
  }
  GlibSetClear(1);
}

// The quad is drawn with the registered "ComOnePassNL" (one stage, the
// channel unlit from the vertex colour); the quad sets its stage's operation.
TEST_F(LoadingFrame, TheQuadBindsTheRegisteredShader) {
  TMRenderInit();
  ShadersInit();
  LLLoadingInit(nullptr);
  Rec().recordStates = true;
  Rec().ClearJournal();
  LoadingPoly_t quad{};
  const s32 pos[8] = {0, 0, 64, 0, 0, 48, 64, 48};
  std::memcpy(quad.positions, pos, sizeof pos);
  quad.colour[0] = quad.colour[3] = 255;
  // The shader is current already, and whatever drew since changed the
  // stages behind the renderer's back.
  TMRenderBindShader(TMShaderLibGetShader("ComOnePassNL"));
  GXSetNumTevStages(3);
  GXSetChanCtrl(GX_COLOR0A0, GX_TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
  LLLoadingRenderBegin();
  LLLoadingRenderPoly(&quad);
  LLLoadingRenderEnd();
  EXPECT_EQ(TMRender_State.pPixelShader, TMShaderLibGetShader("common/ComOnePassNL"));
  ASSERT_FALSE(Rec().draws.empty());
  const plat::gx::DrawState* st = Rec().StateOf(Rec().draws.size() - 1);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->frag.numTevStages, 1);
  EXPECT_EQ(st->chan[0].matSrc, GX_SRC_VTX);
  EXPECT_EQ(st->chan[0].enable, 0);
  Rec().recordStates = false;
  LLLoadingShutdown();
  TMRenderReset();
  ShadersShutdown();
  TMRenderShutdown();
}

}  // namespace
