// Camera core and game cameras: shake and blur, pitch rules, field of view,
// type changes, the camera button and the stored choice.
#include "camera_fixture.h"
#include "game/race/gauges.h"
#include "game/modes/szscenario.h"
#include "game/audio/nsound.h"
#include "game/camera/camneeds.h"
#include "game/render/motblur.h"
#include "game/render/shimmer.h"

namespace {

class CamGame : public CameraTest {};

// Race audio's calls with their arguments, from its trace.
std::vector<std::string> g_sound;
void OnSound(const char* call, const char* args) { g_sound.push_back(std::string(call) + " " + args); }

TEST_F(CamGame, ShakeAmplitudeBlurAndDecay) {
  struct Case {
    s8 players;
    f32 impact, amp;
    u32 blur;  // 0: untouched
  } cases[] = {{1, 20.0f, 0.0f, 0}, {1, 300.0f, 2.0f, 100}, {1, 1000.0f, 2.0f, 100},
               {1, 160.0f, 1.0f, 80}, {2, 160.0f, 3.0f, 0}, {4, 300.0f, 6.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.players) << " " << c.impact);
    _gmData.numPlayersLocal = c.players;
    const u32 zero[8] = {};
    CamMainBlurParamSave(zero);
    for (u32 i = 0; i < 8; ++i) const_cast<u32*>(CamMainGetBlurParams())[i] = 0;
    LLMotBlurPause(-7);  // switching blur on pauses it a frame
    CamMainJitterInstigate(0, c.impact);
    EXPECT_FLOAT_EQ(CamMainGetJitter(0), c.amp);
    EXPECT_EQ(CamMainGetBlurParams()[3], c.blur);
    EXPECT_EQ(LLMotBlurGetPauseFrames() != -7, c.blur != 0);
    EXPECT_EQ(LLMotBlurIsEnabled(), c.blur ? 1 : 0);
    LLMotBlurSetEnable(0);
  }
  // A player outside 0..3 or with the shake option off is ignored.
  _gmData.numPlayersLocal = 1;
  CamMainJitterInstigate(4, 300.0f);
  CamMainJitterInstigate(-1, 300.0f);
  _gmData.cameraShake[1] = 0;
  CamMainJitterInstigate(1, 300.0f);
  EXPECT_EQ(CamMainGetJitter(1), 0.0f);
  // The amplitude alternates and dies away frame by frame.
  TestCar car;
  CamMain_t* cam = Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  CamMainJitterInstigate(0, 300.0f);
  const f32 a = CamMainGetJitter(0);
  CamGameProcess();
  EXPECT_FLOAT_EQ(CamMainGetJitter(0), -0.8f * a);
  CamGameProcess();
  EXPECT_FLOAT_EQ(CamMainGetJitter(0), 0.64f * a);
  // The blur words step down by one toward the type's block three frames of four.
  const u32 before = CamMainGetBlurParams()[0];
  for (int i = 0; i < 4; ++i) CamGameProcess();
  EXPECT_EQ(CamMainGetBlurParams()[0], before - 3);
  (void)cam;
}

TEST_F(CamGame, PitchSnapsAndClampsAndDistanceScale) {
  EXPECT_EQ(CamMainSnapPitch(0x300000), 0x1000000);
  EXPECT_EQ(CamMainSnapPitch(0x500000), 0x800000);
  EXPECT_EQ(CamMainSnapPitch(0x900000), 0x900000);
  TestCar car;
  CamMain_t* cam = Start(0, CAMTYPE_FREE, &car.car);
  const Orient3_t abs{0xF00000, 0, 0};
  CamMainSetAngle(cam, &abs, CAMMAIN_ANGLES_ABSOLUTE);
  for (s32 d : {0x200000, 0x200000, -0x900000, -0x100000}) {
    CamMainPitch(cam, d);
    EXPECT_GE(cam->angles.vx, 0x800000);
    EXPECT_LE(cam->angles.vx, 0x1000000);
  }
  struct Case {
    f32 fov, scale;
  } scales[] = {{45.0f, 1.0f}, {80.0f, 2.0257f}};  // tan(40 deg) x 2.4142134
  for (const Case& c : scales) {
    CamMainHdr(cam)->Fovy = c.fov;
    f32 out = 0.0f;
    EXPECT_NEAR(CamMainGetPercievedDistanceScale(cam, &out), c.scale, 0.005f);
    EXPECT_EQ(out, CamMainGetPercievedDistanceScale(cam, nullptr));
  }
}

TEST_F(CamGame, AimingAtAPoint) {
  const Vec3_t from{0.0f, 0.0f, 0.0f};
  Orient3_t a;
  const Vec3_t ahead{0.0f, 10.0f, 0.0f};
  EXPECT_NEAR(CamToolTargetTrack(&from, &ahead, &a), 10.0f, 1e-3f);
  EXPECT_NEAR(a.vz, 0, 16);
  EXPECT_EQ(a.vy, 0);
  const Vec3_t up{3.0f, 0.0f, 4.0f};
  EXPECT_NEAR(CamToolTargetTrack(&from, &up, &a), 5.0f, 1e-3f);
}

TEST_F(CamGame, TypeChangesKeepOrRecreateTheRecord) {
  TestCar car;
  CamMain_t* cam = Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->prevType, CAMTYPE_HELICOPTER);
  // 0 -> 1 switches in place.
  CamGameChangeType(0, CAMTYPE_FAR_CHASE);
  EXPECT_EQ(CamGameGetCamera(0), cam);
  EXPECT_EQ(cam->type, 1);
  EXPECT_EQ(cam->prevType, 0);
  // 1 -> 13 makes a new record whose previous type is 1, on the stack's top.
  ShimmerAllowForTest(1);
  LLShimmerSetEnable(1);
  AbsentClearJournal();
  g_sound.clear();
  NSndSetTrace(OnSound);
  CamGameChangeType(0, CAMTYPE_HELICOPTER);
  NSndSetTrace(nullptr);
  CamMain_t* heli = CamGameGetCamera(0);
  EXPECT_EQ(heli->prevType, 1);
  EXPECT_EQ(VptManagerGetCurrentCamera(m_open[0]), CamMainHdr(heli));
  EXPECT_EQ(VptGetCamera(m_open[0]), heli);
  EXPECT_EQ(LLShimmerIsEnabled(), 0);
  EXPECT_EQ(g_sound, std::vector<std::string>{"NSndGameCameraChanged 0"});
  // 12 switches shimmer on; 19 touches neither blur nor shimmer.
  AbsentClearJournal();
  CamGameChangeType(0, CAMTYPE_DRIVE);
  EXPECT_EQ(LLShimmerIsEnabled(), 1);
  const u32 marked[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  LLMotBlurSetParm(marked);
  LLMotBlurPause(-7);
  CamGameChangeType(0, CAMTYPE_MIRROR);
  EXPECT_EQ(LLShimmerIsEnabled(), 1);
  EXPECT_EQ(LLMotBlurGetPauseFrames(), -7);
  EXPECT_EQ(LLMotBlurGetAlphas()[7], 16);
  LLShimmerSetEnable(0);
  ShimmerAllowForTest(0);
  LLMotBlurPause(0);
  // The non-user new camera does not follow the car.
  EXPECT_EQ(CamGameGetCamera(0)->focusType, CAMFOCUS_NONE);
  // 24 -> 0 back to a user camera.
  CamGameChangeType(0, CAMTYPE_FAR_FRONTAL);
  CamGameChangeType(0, CAMTYPE_NEAR_CHASE);
  EXPECT_EQ(CamGameGetType(0), 0);
}

TEST_F(CamGame, InactiveSlotsAndBadTypesAreRefused) {
  EXPECT_EQ(CamGameGetCamera(3), nullptr);
  EXPECT_EQ(CamGameGetType(3), -1);
  CamGameChangeType(0, 12);  // the intro's change in split screen
  EXPECT_EQ(CamGameGetCamera(0), nullptr);
  EXPECT_EQ(CamGameGetType(99), -1);
  CamGameShutdown(-1);
  EXPECT_EQ(CamGameStart(nullptr, 0), 0u);
  EXPECT_EQ(CamGameGetCamera(0), nullptr);
  TestCar car;
  Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  CamGameChangeType(0, 25);
  CamGameChangeType(0, -1);
  EXPECT_EQ(CamGameGetType(0), 0);
  CamMain_t stranger{};
  EXPECT_EQ(CamGameGetVptType(&stranger), 8);
  EXPECT_EQ(CamGameGetVptType(CamGameGetCamera(0)), 0);
}

TEST_F(CamGame, AFailedCreateKeepsTheOldCamera) {
  TestCar car;
  CamMain_t* cam = Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  std::vector<CamHdr_t*> hog;
  while (CamHdr_t* h = CamCreate(0, nullptr)) hog.push_back(h);
  CamGameChangeType(0, CAMTYPE_HELICOPTER);
  EXPECT_EQ(CamGameGetCamera(0), cam);
  EXPECT_EQ(cam->type, 0);
  EXPECT_EQ(VptGetCamera(m_open[0]), cam);
  for (CamHdr_t* h : hog) CamDestroy(h);
}

TEST_F(CamGame, ZScaleAspectAndTheMirror) {
  TestCar car;
  VptManagerSetAspectRatio(4.0f / 3.0f);
  _gmData.numPlayersLocal = 2;
  CamMain_t* top = Start(2, CAMTYPE_NEAR_CHASE, &car.car);
  EXPECT_FLOAT_EQ(CamMainHdr(top)->Aspect, 8.0f / 3.0f);
  CamMain_t* mirror = Start(1, CAMTYPE_MIRROR, &car.car);
  EXPECT_LT(CamMainHdr(mirror)->Aspect, 0.0f);
  CamGameProcess();
  EXPECT_FLOAT_EQ(m_open[0]->ZScale, 3.55314f);
  CamGameChangeType(2, CAMTYPE_ORBIT);
  CamGameProcess();
  EXPECT_FLOAT_EQ(m_open[0]->ZScale, 3.55314f);
  CamGameChangeType(2, CAMTYPE_HELICOPTER);
  CamGameProcess();
  EXPECT_NE(m_open[0]->ZScale, 3.55314f);
  VptViewportHdr_t* ref = VptManagerInitViewport(0);
  VptSetPerspective(ref, 50.0f, 8.0f / 3.0f, 0.5f, 8000.0f);
  VptSetZScale(ref, 4.0f);
  EXPECT_FLOAT_EQ(m_open[0]->ZScale, ref->ZScale);
  VptClose(ref);
}

TEST_F(CamGame, CameraButtonCyclesAndStoresTheChoice) {
  Load("table SIDC 4\ncol DILP int 8\ncol MACS int 8\ncol VOFS uint 8\nrow 0 0 100\nrow 1 0 100\nrow 2 0 100\nrow 3 0 100\n");
  TestCar car;
  Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  // The cockpit camera (2) puts the HUD in its cockpit layout; leaving it
  // takes the HUD out again.
  struct Case {
    s32 from, to;
    s32 cockpit;  // the HUD's cockpit flag after the change; -1 left as it was
  } cases[] = {{0, 1, -1}, {1, 2, 1}, {2, 3, 0}, {3, 0, -1}, {24, 0, -1}, {7, 0, -1}};
  GaugesMgr_Reset();
  for (const Case& c : cases) {
    const u8 before = GaugesMgr_GetPlayerState(0)->cockpit;
    CamGameSetNextUserCamera(c.from, 0);
    EXPECT_EQ(CamGameGetType(0), c.to) << c.from;
    EXPECT_EQ(CamGameReadStoredType(0), c.to);
    EXPECT_EQ(GaugesMgr_GetPlayerState(0)->cockpit, c.cockpit < 0 ? before : u8(c.cockpit)) << c.from;
  }
  GaugesMgr_Reset();
  // A stored type outside 0..24 loads 0; a scenario's type wins.
  // update 'SIDC' set 'MACS' = :i32 where 'DILP' = :i32
  const char* set = "\x9C"" 'SIDC' \x9E"" 'MACS' = \x82"" \x94"" 'DILP' = \x82""";
  ASSERT_EQ(QDbCompilePerformOp(nullptr, set, s32(40), s32(0)), QDB_ERROR_NONE);
  ASSERT_EQ(QDbCompilePerformOp(nullptr, set, s32(2), s32(1)), QDB_ERROR_NONE);
  EXPECT_EQ(CamGameReadStoredType(0), 0);
  EXPECT_EQ(CamGameReadStoredType(1), 2);
  CamGameChangeType(0, CAMTYPE_FAR_CHASE);
  CamGameLoadDBDefaults(0);
  EXPECT_EQ(CamGameGetType(0), 0);
  {
    // The speed-zone scenario's camera.
    SZScenarioC scenario;
    SZScn_pObj = &scenario;
    scenario.m_iDefaultCamera = 3;
    CamGameLoadDBDefaults(0);
    EXPECT_EQ(CamGameGetType(0), 3);
    scenario.m_iDefaultCamera = 99;
    CamGameLoadDBDefaults(0);
    EXPECT_EQ(CamGameGetType(0), 0);
    SZScn_pObj = nullptr;
  }
  AbsentClearAnswers();
}

TEST_F(CamGame, FreeFloatWarpPlacesAtFocusPlusOffset) {
  TestCar car;
  car.Place(Vec3_t{100.0f, 50.0f, 2.0f}, 0, 0, 0, 0.0f);
  CamMain_t* cam = Start(0, CAMTYPE_FREE, &car.car);
  const Vec3_t off{0.0f, -10.0f, 3.0f};
  CamMainSetOffset(cam, &off);
  CamMainWarpToDest(cam);
  Vec3_t p;
  CamMainGetPosition(cam, &p);
  EXPECT_FLOAT_EQ(p.vx, 100.0f);
  EXPECT_FLOAT_EQ(p.vy, 40.0f);
  EXPECT_FLOAT_EQ(p.vz, 5.0f);
  // Self-driven: the warp puts it at its offset before its type runs.
  CamMain_t* chase = nullptr;
  CamGameChangeType(0, CAMTYPE_HELICOPTER);
  chase = CamGameGetCamera(0);
  CamMainSetOffset(chase, &off);
  CamMainWarpToDest(chase);
  CamMainGetPosition(chase, &p);
  EXPECT_FLOAT_EQ(p.vy, -10.0f);
}

}  // namespace
