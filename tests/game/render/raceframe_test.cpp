// The race frame renderer: the fixed order of one frame per viewport count,
// the mirror's place and its optics, featured cars, the every-fourth-frame
// wait, presentation under a loading screen, the pit-crew step and the
// victory-lane frame, seen through the journal of the steps not built yet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/render/pitaction_local.h"
#include "../camera/camera_fixture.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/glib/glib_local.h"
#include "game/race/gauges.h"
#include "game/render/llframebuffer.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/flow/gamemanager.h"
#include "game/render/light.h"
#include "game/render/poll.h"
#include "game/render/carobj_local.h"
#include "game/render/raceframe_local.h"
#include "game/render/carsdw.h"
#include "game/render/raceloop.h"
#include "game/render/trackobj.h"
#include "game/render/victorylane.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/vi.h"

namespace {

plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }

class RaceFrame : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    fifo_ = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0));
    GXInit(fifo_, 0x10000);
    Rec().journalCalls = true;
    // A back end that keeps draws wants pictures: the frame draws its world.
    Rec().recordDraws = true;
    LoadingSetFlipOk(1);
    Series(0);
    // The copies and the mirror's backdrop work on the game's screen.
    savedGlib_ = _Glib_LLInfo;
    _Glib_LLInfo.ScreenWidth = 640;
    _Glib_LLInfo.ScreenHeight = 448;
    ASSERT_TRUE(LLFrameBufferInit());
  }
  void TearDown() override {
    LLFrameBufferShutdown();
    _Glib_LLInfo = savedGlib_;
    Rec().journalCalls = false;
    Rec().recordDraws = false;
    Rec().ClearJournal();
    LoadingSetFlipOk(1);
    VptManagerSetAllowRearView(0);
    CameraTest::TearDown();
  }
  static void Series(s32 s) {
    GameSetActiveSeries(s);
    _gmData.series = s;
    ASSERT_EQ(GameGetActiveSeries(), s);
  }
  // The journal of one call of f: "call arg" lines in order.
  template <typename F>
  static std::vector<std::string> Frame(F f) {
    AbsentClearJournal();
    Rec().ClearJournal();
    const u32 hud = GaugesMgr_GetProcessCount();
    f();
    static AbsentJournalEntryT j[8192];
    const u32 n = AbsentGetJournal(j, 8192);
    std::vector<std::string> out;
    for (u32 i = 0; i < n; ++i) out.push_back(std::string(j[i].pCall) + (j[i].aArg[0] ? std::string(" ") + j[i].aArg : ""));
    // The HUD pass is built; it is among the frame's last steps (only the
    // built transition or motion blur follows it), so it is listed last.
    for (u32 k = hud; k < GaugesMgr_GetProcessCount(); ++k) out.push_back("GaugesMgr_Process");
    return out;
  }
  static std::vector<std::string> Only(const std::vector<std::string>& j, const std::string& call) {
    std::vector<std::string> out;
    for (const std::string& s : j)
      if (s == call || s.rfind(call + " ", 0) == 0) out.push_back(s);
    return out;
  }
  static size_t GxCount(const char* call) {
    size_t n = 0;
    for (const std::string& c : Rec().calls) n += c.rfind(call, 0) == 0;
    return n;
  }
  u8* fifo_ = nullptr;
  GlibLLInitBlock_t savedGlib_{};
  TestCar cars_[5];
};

// One viewport's steps of the race frame, for viewport index idx and list
// position i, a mirror viewport or not, in the night series or not.
std::vector<std::string> ViewportSteps(u32 idx, u32 i, s32 type, u32 kind, bool night, bool mirrorShown) {
  const std::string v = std::to_string(idx);
  // The track's own steps (fade scale, clip, passes) are built and not journaled.
  (void)kind;
  // The driving line is built and not journaled.
  std::vector<std::string> s = {"LLFogEnable 0", "LLSkyObjDrawVpt " + v, "LLFogEnable 1"};
  // The characters' shadows are built and not journaled.
  if (type != VPT_MIRROR) s.insert(s.end(), {"LLFogEnable 0", "LLFogEnable 1"});
  // The pace car's and the production cars' lights, the lamp glows and the
  // wall scuffs are built and not journaled.
  // The block arrows are built and not journaled.
  s.insert(s.end(), {"LLSimpleObjClipUpdate", "LLSimpleObjRenderAll", "LLScoringTowerRender"});
  // The optics draws are built and not journaled.
  (void)i, (void)night, (void)mirrorShown;
  s.insert(s.end(), {"LLFogEnable 0"});
  s.insert(s.end(), {"LLFogEnable 1"});
  return s;
}

// The sky, the fog, the scoring towers, the simple objects and the particles are built:
// they leave no journal line.
std::vector<std::string> WithoutSky(std::vector<std::string> s) {
  s.erase(std::remove_if(s.begin(), s.end(),
                         [](const std::string& l) {
                           return l.rfind("LLFogEnable", 0) == 0 || l.rfind("LLSkyObjDrawVpt", 0) == 0 ||
                                  l == "LLScoringTowerRender" || l == "LLSimpleObjClipUpdate" ||
                                  l == "LLSimpleObjRenderAll";
                         }),
          s.end());
  return s;
}

// The whole race frame for viewports (index, type) in drawing order, with
// the featured-car calls of the preparation pass.
std::vector<std::string> RaceSteps(const std::vector<std::pair<u32, s32>>& vpts, u32 kind, bool night, bool mirror,
                                   const std::vector<std::string>& featured, bool poll) {
  // The car and track steps are built: they leave no journal line.
  (void)featured;
  std::vector<std::string> s;
  (void)poll;                   // the depth read-back is built: not journaled
  s.push_back("LLFogEnable 1");  // the frame copy is built
  for (u32 i = 0; i < vpts.size(); ++i) {
    const auto [idx, type] = vpts[i];
    const auto v = ViewportSteps(idx, i, type, type == VPT_MIRROR ? 4 : kind, night, mirror);
    s.insert(s.end(), v.begin(), v.end());
  }
  // Shimmer and motion blur are built and not journaled.
  s.insert(s.end(), {"LLFogEnable 0", "GaugesMgr_Process"});
  return WithoutSky(s);
}

// The frame that polls: the counter runs on across tests, so it is found (an
// active poll's depth is read back on that frame).
void ToPollFrame() {
  PollInit();
  PollRequest* req = PollAddRequest(POLL_TYPE_DEPTH);
  PollSetActiveState(req, 1);
  for (int k = 0; k < 4; ++k) {
    AbsentClearJournal();
    req->uDepth = 0;
    RaceLoopRender();
    if (req->uDepth) break;
  }
  PollShutdown();
}

TEST_F(RaceFrame, OneToFourPlayersDrawEveryViewportWithItsFadeKind) {
  // Viewports are listed newest first; with n viewports and no mirror every
  // one takes fade kind n - 1.
  struct Case {
    std::vector<s32> layouts;  // in the order they are opened
    u32 kind;
  };
  const Case cases[] = {
      {{VPT_FULL}, 0},
      {{VPT_TOP_HALF, VPT_BOTTOM_HALF}, 1},
      {{VPT_QUARTER_TL, VPT_QUARTER_TR, VPT_QUARTER_BL}, 2},
      {{VPT_QUARTER_TL, VPT_QUARTER_TR, VPT_QUARTER_BL, VPT_QUARTER_BR}, 3},
  };
  for (const Case& c : cases) {
    _gmData.numPlayersLocal = s8(c.layouts.size());
    std::vector<std::pair<u32, s32>> order;
    std::vector<std::string> featured;
    for (size_t p = 0; p < c.layouts.size(); ++p) {
      cars_[p].car.iCarIndex = s32(10 + p);
      Start(c.layouts[p], CAMTYPE_NEAR_CHASE, &cars_[p].car);
    }
    for (size_t k = 0; k < c.layouts.size(); ++k) {
      const size_t p = c.layouts.size() - 1 - k;  // newest first
      order.push_back({u32(k), c.layouts[p]});
      const std::string car = std::to_string(10 + p);
      featured.insert(featured.end(), {"LLCarObjAddATexHiPri " + car, "LLCarObjAddATexHiPri " + car});
    }
    ToPollFrame();
    const auto j = Frame(RaceLoopRender);
    EXPECT_EQ(j, RaceSteps(order, c.kind, false, false, featured, false)) << c.layouts.size() << " viewports";
    // Every viewport's fade scale is that of kind n - 1.
    const f32* fade = RaceFrameGetFadeDistScales();
    for (size_t k = 0; k < c.layouts.size(); ++k)
      EXPECT_EQ(fade[k], LLTrackObjGetFadeDistScale(c.kind)) << c.layouts.size() << " viewports, index " << k;
    for (s32 l = 0; l < VPT_NUM_TYPES; ++l) CamGameShutdown(l);
    for (VptViewportHdr_t* v : m_open) {
      VptManagerRemoveViewport(v);
      VptClose(v);
    }
    m_open.clear();
  }
}

TEST_F(RaceFrame, MirrorIsDrawnSecondWithItsOwnFadeScaleAndOptics) {
  for (bool night : {false, true}) {
    Series(night ? 4 : 0);
    cars_[0].car.iCarIndex = 3;
    CamMain_t* cam = Start(VPT_FULL, CAMTYPE_NEAR_CHASE, &cars_[0].car);
    Open(VPT_MIRROR);  // newest: list position 0
    VptManagerSetAllowRearView(1);
    ASSERT_EQ(VptManagerGetRearMirrorIdx(), 0);
    ToPollFrame();
    const auto j = Frame(RaceLoopRender);
    EXPECT_EQ(j, RaceSteps({{1, VPT_FULL}, {0, VPT_MIRROR}}, 0, night, true,
                           {"LLCarObjAddATexHiPri 3", "LLCarObjAddATexHiPri 3"}, false))
        << (night ? "night" : "day");
    // The mirror's backdrop, drawn first, is the frame's one depth test that always passes.
    EXPECT_EQ(GxCount("GXSetZMode 1 7 1"), 1u);
    // The mirror, drawn last, sees things five times nearer than its camera
    // (none here: a scale of 1); the main view keeps its camera's scale.
    ASSERT_NE(TMRender_State.pCamInfos[0], nullptr);
    EXPECT_EQ(TMRender_State.pCamInfos[0]->fPercievedDistScale, 5.0f);
    f32 mainScale = 0.0f;
    CamMainGetPercievedDistanceScale(cam, &mainScale);
    EXPECT_NE(mainScale, 0.0f);
    EXPECT_EQ(TMRender_State.iVptMask, 1u);  // the mirror's bit, last set
    // The main view keeps kind 0 although two viewports are drawn; the
    // mirror takes kind 4.
    ASSERT_NE(LLTrackObjGetFadeDistScale(0), LLTrackObjGetFadeDistScale(1));
    ASSERT_NE(LLTrackObjGetFadeDistScale(0), LLTrackObjGetFadeDistScale(4));
    const f32* fade = RaceFrameGetFadeDistScales();
    EXPECT_EQ(fade[1], LLTrackObjGetFadeDistScale(0));
    EXPECT_EQ(fade[0], LLTrackObjGetFadeDistScale(4));
    for (s32 l = 0; l < VPT_NUM_TYPES; ++l) CamGameShutdown(l);
    for (VptViewportHdr_t* v : m_open) {
      VptManagerRemoveViewport(v);
      VptClose(v);
    }
    m_open.clear();
    VptManagerSetAllowRearView(0);
  }
}

TEST_F(RaceFrame, FeaturedCarsGoToTheDecalListInViewportOrderDuplicatesKept) {
  // Five distinct featured cars over four viewports, one car twice.
  _gmData.numPlayersLocal = 4;
  const s32 layouts[4] = {VPT_QUARTER_TL, VPT_QUARTER_TR, VPT_QUARTER_BL, VPT_QUARTER_BR};
  CamMain_t* cams[4];
  for (u32 p = 0; p < 5; ++p) cars_[p].car.iCarIndex = s32(20 + p);
  for (u32 p = 0; p < 4; ++p) cams[p] = Start(layouts[p], CAMTYPE_NEAR_CHASE, &cars_[p].car);
  cams[3]->pFollowTarget = &cars_[4].car;  // aimed at another car
  cams[1]->pFollowTarget = &cars_[0].car;  // aimed at the first viewport's car
  cams[2]->pFollowTarget = nullptr;        // aimed at none
  Frame(RaceLoopRender);
  // The frame hands over 23, 24, 22, none, 21, 20, 20, 20: the decal list
  // keeps the first four cars, without the absent one.
  const LLCarObjRenderInfo_t& r = _LLCarObj_RenderInfo;
  ASSERT_EQ(r.iNumHiPri, 4);
  const s32 want[4] = {23, 24, 22, 21};
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(r.apHiPri[i]->iCarIndex, want[i]) << i;
}

TEST_F(RaceFrame, TheProcessorIsWaitedForOnEveryFourthFrameOnly) {
  Start(VPT_FULL, CAMTYPE_NEAR_CHASE, &cars_[0].car);
  ToPollFrame();
  // The frame after the polling one is frame 1 of a run of four.
  // An active visibility poll: its depth is read back on polling frames only.
  PollInit();
  PollRequest* req = PollAddRequest(POLL_TYPE_DEPTH);
  ASSERT_NE(req, nullptr);
  PollSetActiveState(req, 1);
  std::vector<int> polled, waited;
  for (int f = 1; f <= 9; ++f) {
    req->uDepth = 0;
    const auto j = Frame(RaceLoopRender);
    if (req->uDepth != 0) polled.push_back(f);
    if (GxCount("GXDrawDone") > 0) waited.push_back(f);
    EXPECT_EQ(GxCount("GXCopyTex"), 1u) << f;  // every frame is copied
  }
  PollShutdown();
  EXPECT_EQ(polled, (std::vector<int>{4, 8}));
  EXPECT_EQ(waited, (std::vector<int>{4, 8}));
}

TEST_F(RaceFrame, PitCrewIsDrawnOnlyWhileAPitActionRuns) {
  Start(VPT_FULL, CAMTYPE_NEAR_CHASE, &cars_[0].car);
  Open(VPT_MIRROR);
  VptManagerSetAllowRearView(1);
  auto j = Frame(RaceLoopRender);
  // No track model is loaded, so only the pit crew binds the lights.
  EXPECT_EQ(GxCount("GXLoadLightObjImm"), 0u);
  _PitAction_bIsActive = 1;
  ToPollFrame();  // the next three frames do not wait at their end
  j = Frame(RaceLoopRender);
  EXPECT_EQ(GxCount("GXLoadLightObjImm"), 4u);  // two binds of both lights, one a viewport
  // Only the mirror's crew waits for the processor first.
  EXPECT_EQ(GxCount("GXDrawDone"), 1u);
  _PitAction_bIsActive = 0;
}

// Without pictures (the back end only counts draws) no viewport's world is
// drawn, yet the frame still runs the HUD and the interface.
TEST_F(RaceFrame, WithoutPicturesNoWorldIsDrawnButTheFrameStillRuns) {
  Start(VPT_FULL, CAMTYPE_NEAR_CHASE, &cars_[0].car);
  for (bool pictures : {true, false}) {
    SCOPED_TRACE(pictures ? "pictures" : "no pictures");
    Rec().recordDraws = pictures;
    _PitAction_bIsActive = 1;
    const auto j = Frame(RaceLoopRender);
    _PitAction_bIsActive = 0;
    EXPECT_EQ(GxCount("GXLoadLightObjImm"), pictures ? 2u : 0u);  // the crew's lights: drawn with the world
    EXPECT_EQ(Only(j, "GaugesMgr_Process").size(), 1u);
  }
}

TEST_F(RaceFrame, LightDirectionsAreTurnedIntoViewSpace) {
  Start(VPT_FULL, CAMTYPE_NEAR_CHASE, &cars_[0].car);
  Light_CurParms[0].Dir = {1.0f, 0.0f, 0.0f};
  Light_CurParms[1].Dir = {0.0f, 0.0f, 1.0f};
  RaceLoopRender();
  // The camera's rotation keeps the length; set 1's direction differs from set 0's.
  for (const LightParms_t& l : Light_CurParms) {
    const f32 len = l.ViewDir.vx * l.ViewDir.vx + l.ViewDir.vy * l.ViewDir.vy + l.ViewDir.vz * l.ViewDir.vz;
    EXPECT_NEAR(len, 1.0f, 1e-4f);
  }
  EXPECT_FALSE(Light_CurParms[0].ViewDir.vx == Light_CurParms[1].ViewDir.vx &&
               Light_CurParms[0].ViewDir.vz == Light_CurParms[1].ViewDir.vz);
  Light_CurParms[0].Dir = Light_CurParms[1].Dir = {0.0f, 0.0f, -1.0f};
}

TEST_F(RaceFrame, VictoryLaneFrameDrawsItsSceneAndTheCarOnlyWhenVisible) {
  cars_[0].car.iCarIndex = 5;
  Start(VPT_FULL, CAMTYPE_NEAR_CHASE, &cars_[0].car);
  ToPollFrame();
  const u32 shadowPasses = CarSdwPassCount();
  // Scene 0 shows the stage only: the scene is drawn (built, not journaled),
  // the car and its shadows are not.
  VictoryLaneForceScene(0);
  auto j = Frame(RaceLoopVicLaneRender);
  EXPECT_EQ(CarSdwPassCount(), shadowPasses);
  const std::vector<std::string> hud = {"GaugesMgr_Process"};
  EXPECT_EQ(j, hud);
  // Scene 2 shows the car: its shadows are drawn before the HUD.
  VictoryLaneForceScene(2);
  j = Frame(RaceLoopVicLaneRender);
  EXPECT_EQ(CarSdwPassCount(), shadowPasses + 1);
  ASSERT_FALSE(j.empty());
  EXPECT_EQ(j.back(), "GaugesMgr_Process");
  VictoryLaneForceScene(0);
  VictoryLaneResetCanPlay();
  AbsentClearAnswers();
}

TEST_F(RaceFrame, ALoadingScreenHoldsBackTheRaceFrameButNotTheVictoryLaneFrame) {
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  VIInit();
  GlibInitBlock_t block{};
  block.LLGlibInfo = {640, 448, 0, 0, 0, GLIB_RENDERMODE_480_INT_DF, 1, 0, {0, 0, 0, 0}, 0x100000};
  ASSERT_EQ(GlibInit(&block), 0u);
  Start(VPT_FULL, CAMTYPE_NEAR_CHASE, &cars_[0].car);
  struct Case {
    bool vicLane;
    u8 flipOk;
    bool shown;
  };
  const Case cases[] = {{false, 1, true}, {false, 0, false}, {true, 0, true}, {true, 1, true}};
  for (const Case& c : cases) {
    LoadingSetFlipOk(c.flipOk);
    const auto j = Frame(c.vicLane ? RaceLoopVicLaneRender : RaceLoopRender);
    // Finished and copied for the effects either way; shown only when allowed.
    EXPECT_EQ(GxCount("GXCopyTex"), 1u);
    EXPECT_EQ(GxCount("GXSetDrawDone"), 1u);
    EXPECT_EQ(GxCount("GXCopyDisp") > 0, c.shown) << (c.vicLane ? "victory lane" : "race") << " flip " << int(c.flipOk);
  }
  GlibShutdown();
}

TEST_F(RaceFrame, ThirtyFramesASecondIsNeverHeld) {
  NGRaceSetForce30FPSState(1);
  EXPECT_EQ(NGRaceIsForce30FPSEnabled(), 0);
  NGRaceSetForce30FPSState(0);
  EXPECT_EQ(NGRaceIsForce30FPSEnabled(), 0);
  const auto j = Frame([] {
    RaceLoopRenderEnd();
    RaceLoopVicLaneRenderEnd();
  });
  EXPECT_TRUE(j.empty());
}

}  // namespace
