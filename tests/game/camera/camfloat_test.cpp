// Free capture camera: commands, the waypoint script and its path, and the
// orbits from a chase camera and from the free camera itself.
#include <cmath>
#include <cstring>

#include "camera_fixture.h"
#include "game/camera/camfloat.h"
#include "game/race/racemanager.h"
#include "game/replay/hlr.h"
#include "game/replay/marketing.h"
#include "game/camera/camdemo.h"
#include "game/camera/camdirector.h"
#include "trackgen/trackgen.h"
#include "ui/screens/msginrace.h"

namespace {

class CamFloat : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    MarketingReset();
    HlrSetDemoCamProcessing(0);
    RaceManagerSetProcessedTicksDuringReplay(1);
    car.Place(Vec3_t{100.0f, 200.0f, 10.0f}, 0, 0, 0, 0.0f);
  }
  void TearDown() override {
    MarketingReset();
    CameraTest::TearDown();
  }
  // A free camera at a place, looking along +y.
  CamMain_t* Free(const Vec3_t& at) {
    CamMain_t* cam = Start(0, CAMTYPE_FREE, nullptr);
    CamMainSetOffset(cam, &at);
    const Orient3_t level{0xC00000, 0, 0};
    CamMainSetAngle(cam, &level, CAMMAIN_ANGLES_ABSOLUTE);
    CamMainWarpToDest(cam);
    return cam;
  }
  static void Send(CamMain_t* cam, s32 msg, f32 value = 1.0f) { CamMainMsg(cam, msg, &value); }
  static CamMain_t* Cam() { return CamGameGetCamera(0); }
  static Vec3_t Pos() { return CamMainHdr(Cam())->ObjHdr.Pos; }
  static void Frames(s32 n) {
    for (s32 i = 0; i < n; ++i) CamGameProcess();
  }
  // Moves the camera by one frame of a command.
  static void Move(s32 msg, f32 value, s32 frames) {
    for (s32 i = 0; i < frames; ++i) {
      Send(Cam(), msg, value);
      CamGameProcess();
    }
  }
  static bool Finite(const Vec3_t& v) { return std::isfinite(v.vx) && std::isfinite(v.vy) && std::isfinite(v.vz); }
  TestCar car;
};

TEST_F(CamFloat, CommandsMoveRelativeToTheViewAndLockIgnoresPitchAndTurn) {
  CamMain_t* cam = Free(Vec3_t{0.0f, 0.0f, 20.0f});
  EXPECT_EQ(cam->baseKind, CAMBASE_FREE_FLOAT);
  EXPECT_EQ(cam->focusType, CAMFOCUS_NONE);
  Move(CAMFLOAT_MSG_FORWARD, 1.0f, 1);
  EXPECT_NEAR(Pos().vy, 7.2f, 1e-4f);  // 9 x 0.8
  Move(CAMFLOAT_MSG_UP, -2.0f, 1);     // the magnitude counts
  EXPECT_NEAR(Pos().vz, 21.8f, 1e-4f);
  // Turned a quarter right, forward is +x.
  Orient3_t a = Cam()->angles;
  a.vz = 0x400000;
  CamMainSetAngle(Cam(), &a, CAMMAIN_ANGLES_ABSOLUTE);
  Frames(1);
  Move(CAMFLOAT_MSG_FORWARD, 1.0f, 1);
  EXPECT_NEAR(Pos().vx, 7.2f, 1e-3f);
  EXPECT_NEAR(Pos().vy, 7.2f, 1e-3f);
  // Four degrees of turn a frame.
  const s32 yaw = Cam()->angles.vz;
  Move(CAMFLOAT_MSG_TURN_RIGHT, 1.0f, 1);
  EXPECT_EQ(Cam()->angles.vz - yaw, s32(4.0f * 46603.38f));
  // The fine-tune multiplier scales moves and turns.
  Marketing_CamFineTune(1);
  const Vec3_t before = Pos();
  Move(CAMFLOAT_MSG_RIGHT, 1.0f, 1);
  EXPECT_NEAR(Pos().vy - before.vy, -0.0072f, 1e-4f);
  Marketing_CamFineTune(0);

  // Locked to a car: the camera looks at it; pitch and turn do nothing,
  // move and roll still work.
  CamMainFloat(Cam())->pLookAt = &car.car;
  Frames(1);
  const Orient3_t locked = Cam()->angles;
  Orient3_t aim;
  const Vec3_t target = car.Pos();
  CamToolTargetTrack(&Cam()->offset, &target, &aim);
  EXPECT_EQ(locked.vz, aim.vz & 0xFFFFFF);
  for (s32 msg : {CAMFLOAT_MSG_PITCH_UP, CAMFLOAT_MSG_PITCH_DOWN, CAMFLOAT_MSG_TURN_LEFT, CAMFLOAT_MSG_TURN_RIGHT}) {
    Move(msg, 3.0f, 2);
    EXPECT_EQ(Cam()->angles.vx, locked.vx) << msg;
    EXPECT_EQ(Cam()->angles.vz, locked.vz) << msg;
  }
  const Vec3_t here = Pos();
  Move(CAMFLOAT_MSG_UP, 1.0f, 1);
  EXPECT_NEAR(Pos().vz - here.vz, 0.9f, 1e-4f);
  Move(CAMFLOAT_MSG_ROLL_LEFT, 1.0f, 1);
  EXPECT_EQ(Cam()->angles.vy, (-s32(4.0f * 46603.38f)) & 0xFFFFFF);
}

// The controller's value is unbounded and a turn can be held for ever: the
// angles stay within a turn (no s32 overflow), a turn or roll by its value
// modulo a turn, a pitch clamped.
TEST_F(CamFloat, HugeValuesAndLongTurnsKeepTheAnglesWithinATurn) {
  Free(Vec3_t{0.0f, 0.0f, 20.0f});
  const auto wrapped = [](f32 degrees) {
    return s64(std::fmod(f64(2.0f * CAMFREEFLOAT_ANGINCR * degrees * 46603.38f), 16777216.0));
  };
  struct {
    s32 msg;
    f32 value;
    u32 ticks;  // a frame's (3 at most)
    s32 frames;
    s32 sign;  // turn: +1 right, -1 left; 0 for pitch
    bool roll;
  } const cases[] = {
      {CAMFLOAT_MSG_TURN_RIGHT, 1e6f, 1, 1, 1, false},   {CAMFLOAT_MSG_TURN_LEFT, 7.5e5f, 1, 1, -1, false},
      {CAMFLOAT_MSG_ROLL_RIGHT, 1e6f, 1, 1, 1, true},    {CAMFLOAT_MSG_ROLL_LEFT, 3e5f, 1, 1, -1, true},
      {CAMFLOAT_MSG_TURN_RIGHT, 20.0f, 3, 200, 1, false}, {CAMFLOAT_MSG_ROLL_LEFT, 20.0f, 3, 200, -1, true},
      {CAMFLOAT_MSG_PITCH_UP, 1e6f, 1, 1, 0, false},     {CAMFLOAT_MSG_PITCH_DOWN, 1e6f, 1, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.msg << " " << c.value << " x" << c.frames);
    RaceManagerSetProcessedTicksDuringReplay(c.ticks);
    const Orient3_t before = Cam()->angles;
    Move(c.msg, c.value, c.frames);
    const Orient3_t& a = Cam()->angles;
    for (s32 v : {a.vx, a.vy, a.vz}) {
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 0x1000000);
    }
    if (c.sign == 0) {
      EXPECT_EQ(a.vx, c.msg == CAMFLOAT_MSG_PITCH_UP ? 0x1000000 : 0x800000);  // clamped
      continue;
    }
    const s64 step = c.sign * wrapped(c.value) * s64(RaceManagerGetProcessedTicks(0)) * c.frames;
    const s64 from = c.roll ? before.vy : before.vz;
    EXPECT_EQ(c.roll ? a.vy : a.vz, s32((from + step) & 0xFFFFFF));
  }
  RaceManagerSetProcessedTicksDuringReplay(1);
}

TEST_F(CamFloat, WaypointsPromptAFourthClearsAndThePathEndsOnTheThird) {
  Free(Vec3_t{0.0f, 0.0f, 20.0f});
  const char* prompts[] = {"No Waypoints Set", "First Waypoint Set", "Second Waypoint Set", "Third Waypoint Set"};
  char text[64];
  const Vec3_t points[3] = {{0.0f, 0.0f, 20.0f}, {0.0f, 43.2f, 20.0f}, {21.6f, 43.2f, 25.4f}};
  for (u32 i = 0; i < 3; ++i) {
    if (i == 1) Move(CAMFLOAT_MSG_FORWARD, 1.0f, 6);
    if (i == 2) {
      Move(CAMFLOAT_MSG_RIGHT, 1.0f, 3);
      Move(CAMFLOAT_MSG_UP, 1.0f, 6);
      Move(CAMFLOAT_MSG_TURN_LEFT, 1.0f, 5);
    }
    Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
    EXPECT_EQ(CamScriptNumWaypoints, i + 1);
    CamFloatFormatFreeLookText(text, sizeof text);
    EXPECT_EQ(std::string(text), std::string("Camera: Custom - Free Look  -  ") + prompts[i + 1]);
    EXPECT_EQ(std::string(HlrChunks[0].camera), text);
    EXPECT_NEAR(CamScriptWaypoint[i].vy, points[i].vy, 1e-3f);
  }
  const Orient3_t third = CamScriptOrientation[2];
  // Play from elsewhere: through all three, ending exactly on the third.
  Move(CAMFLOAT_MSG_LEFT, 1.0f, 10);
  Send(Cam(), CAMFLOAT_MSG_PLAY);
  EXPECT_EQ(CamMainFloat(Cam())->pathMode, CAMFLOAT_PATH);
  s32 frames = 0;
  while (CamMainFloat(Cam())->pathMode == CAMFLOAT_PATH && frames < 1000) {
    Frames(1);
    ++frames;
    ASSERT_TRUE(Finite(Pos()));
  }
  EXPECT_LT(frames, 1000);
  EXPECT_EQ(CamMainFloat(Cam())->pathMode, CAMFLOAT_FREE);
  EXPECT_EQ(Cam()->offset.vx, CamScriptWaypoint[2].vx);
  EXPECT_EQ(Cam()->offset.vy, CamScriptWaypoint[2].vy);
  EXPECT_EQ(Cam()->offset.vz, CamScriptWaypoint[2].vz);
  EXPECT_NEAR(Cam()->offset.vz, points[2].vz, 1e-4f);
  EXPECT_NEAR(CamScriptCheckWrapAngle(Cam()->angles.vz - third.vz), 0, 0x30000);
  // A fourth set-waypoint clears all three.
  Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
  EXPECT_EQ(CamScriptNumWaypoints, 0u);
  CamFloatFormatFreeLookText(text, sizeof text);
  EXPECT_EQ(std::string(text), "Camera: Custom - Free Look  -  No Waypoints Set");
}

TEST_F(CamFloat, PathSpeedStaysInItsRangeAndAPausedPathResumes) {
  Free(Vec3_t{0.0f, 0.0f, 20.0f});
  Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
  Move(CAMFLOAT_MSG_FORWARD, 1.0f, 100);
  Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
  Send(Cam(), CAMFLOAT_MSG_PLAY);
  struct {
    s32 msg;
    f32 value;
    f32 speed;
  } const cases[] = {{CAMFLOAT_MSG_FORWARD, 50.0f, 10.0f},  {CAMFLOAT_MSG_FORWARD, 500.0f, 20.0f},
                     {CAMFLOAT_MSG_BACK, -30.0f, 17.0f},    {CAMFLOAT_MSG_BACK, -1000.0f, 0.2f},
                     {CAMFLOAT_MSG_FORWARD, 1.0f, 0.3f}};
  for (const auto& c : cases) {
    Send(Cam(), c.msg, c.value);
    EXPECT_NEAR(CamScriptSpeed, c.speed, 1e-5f) << c.value;
    // Other commands do nothing while the path runs.
    const Orient3_t a = Cam()->angles;
    Send(Cam(), CAMFLOAT_MSG_TURN_LEFT, 5.0f);
    Frames(1);
    EXPECT_EQ(Cam()->angles.vz, a.vz);
  }
  CamFloatPauseWaypointPath(Cam());
  const Vec3_t stopped = Pos();
  Frames(5);
  EXPECT_EQ(Pos().vy, stopped.vy);
  Send(Cam(), CAMFLOAT_MSG_PLAY);  // resumes
  EXPECT_EQ(CamMainFloat(Cam())->paused, 0u);
  Frames(1);
  EXPECT_NE(Pos().vy, stopped.vy);
  // Set-waypoint during a path stops it.
  Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
  EXPECT_EQ(CamMainFloat(Cam())->pathMode, CAMFLOAT_FREE);
}

// Playing right after setting one waypoint, or two equal ones: the camera
// stands on the waypoint; it arrives at once with finite steps.
TEST_F(CamFloat, APathFromTheWaypointItselfStaysFiniteAndEnds) {
  Free(Vec3_t{0.0f, 0.0f, 0.0f});
  for (u32 equal : {1u, 2u}) {
    SCOPED_TRACE(equal);
    CamFloatReset();
    const Vec3_t at{5.0f, 6.0f, 7.0f};
    CamMainSetOffset(Cam(), &at);
    Frames(1);
    for (u32 i = 0; i < equal; ++i) Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
    Send(Cam(), CAMFLOAT_MSG_PLAY);
    const CamFloat_t* f = CamMainFloat(Cam());
    EXPECT_TRUE(std::isfinite(f->posStep.vx) && std::isfinite(f->posStep.vy) && std::isfinite(f->posStep.vz));
    EXPECT_EQ(f->angStep.vz, 0);
    Frames(4);
    EXPECT_EQ(CamMainFloat(Cam())->pathMode, CAMFLOAT_FREE);
    EXPECT_EQ(Pos().vx, 5.0f);
    EXPECT_EQ(Pos().vz, 7.0f);
  }
  // Less than one step of travel completes in one frame.
  CamFloatReset();
  Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
  CamScriptWaypoint[0].vx += 2.0f;  // speed 5: under a step
  Send(Cam(), CAMFLOAT_MSG_PLAY);
  Frames(1);
  EXPECT_EQ(Pos().vx, 7.0f);
}

// Far out on a track a long leg's step on an axis that barely differs is
// lost in the position's rounding: that axis lands and the path still ends.
TEST_F(CamFloat, APathWithATinySideStepFarOutStillEnds) {
  struct {
    Vec3_t from;
    Vec3_t leg;
  } const cases[] = {
      {{718.0f, 0.0f, 20.0f}, {0.002f, 500.0f, 0.0f}},
      {{-3000.0f, 4000.0f, 30.0f}, {300.0f, -0.003f, 0.0f}},
      {{10.0f, 8000.0f, 5.0f}, {0.0f, -0.004f, 200.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.vx << " " << c.from.vy);
    CamFloatReset();
    Free(c.from);
    Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
    Send(Cam(), CAMFLOAT_MSG_WAYPOINT);
    const Vec3_t goal{c.from.vx + c.leg.vx, c.from.vy + c.leg.vy, c.from.vz + c.leg.vz};
    CamScriptWaypoint[1] = goal;
    Send(Cam(), CAMFLOAT_MSG_PLAY);
    s32 frames = 0;
    while (CamMainFloat(Cam())->pathMode == CAMFLOAT_PATH && frames < 1000) {
      Frames(1);
      ++frames;
    }
    EXPECT_LT(frames, 200);
    EXPECT_EQ(Pos().vx, goal.vx);
    EXPECT_EQ(Pos().vy, goal.vy);
    EXPECT_EQ(Pos().vz, goal.vz);
  }
}

// The orbit from the near chase camera starts behind the car, turns once
// in about 240 frames and hands back to the chase camera.
TEST_F(CamFloat, OrbitFromTheNearChaseTurnsOnceAndHandsBack) {
  CamMain_t* chase = Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  Frames(3);
  (void)chase;
  Marketing_MatrixCam();
  ASSERT_EQ(Cam()->type, CAMTYPE_FREE);
  const CamFloat_t* f = CamMainFloat(Cam());
  EXPECT_EQ(f->returnType, CAMTYPE_NEAR_CHASE);
  EXPECT_EQ(f->pLookAt, &car.car);
  EXPECT_EQ(f->pathMode, CAMFLOAT_ORBIT);
  Frames(1);
  // Behind the car (it faces +y).
  EXPECT_LT(Pos().vy, car.Pos().vy);
  EXPECT_NEAR(Pos().vx, car.Pos().vx, 1.0f);
  s32 frames = 1;
  while (Cam()->type == CAMTYPE_FREE && frames < 400) {
    Frames(1);
    ++frames;
  }
  EXPECT_GE(frames, 235);
  EXPECT_LE(frames, 245);
  EXPECT_EQ(Cam()->type, CAMTYPE_NEAR_CHASE);
  EXPECT_EQ(Cam()->pFocus, &car.car);
  EXPECT_EQ(std::string(HlrChunks[0].camera), "Camera: Chase Cam");
}

TEST_F(CamFloat, ASecondOrbitRequestRunsPastTheEnd) {
  Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  Frames(2);
  Marketing_MatrixCam();
  Frames(20);
  Send(Cam(), CAMFLOAT_MSG_ORBIT);
  EXPECT_EQ(CamMainFloat(Cam())->orbitState, 3u);
  Frames(400);
  EXPECT_EQ(Cam()->type, CAMTYPE_FREE);
  EXPECT_EQ(CamMainFloat(Cam())->pathMode, CAMFLOAT_ORBIT);
}

// An orbit started from a camera with start angle 0 (a television car shot)
// still ends after one turn: the end is met modulo a turn.
TEST_F(CamFloat, OrbitFromStartAngleZeroEndsAfterOneTurn) {
  Start(0, CAMTYPE_TV_CAR, &car.car);
  CamMainFollow(Cam(), CAMFOCUS_CAR, &car.car, 0);
  InputHandlerChaseToMatrix(Cam());
  ASSERT_EQ(Cam()->type, CAMTYPE_FREE);
  EXPECT_EQ(CamMainFloat(Cam())->angle, 0);
  Send(Cam(), CAMFLOAT_MSG_ORBIT);
  s32 frames = 0;
  while (Cam()->type == CAMTYPE_FREE && frames < 400) {
    Frames(1);
    ++frames;
  }
  EXPECT_LE(frames, 245);
  EXPECT_EQ(Cam()->type, CAMTYPE_TV_CAR);
}

// From the free camera locked on a car: half a turn (slowing after a
// quarter), then a free camera again at the same place, still locked.
TEST_F(CamFloat, OrbitFromTheFreeCameraHalfTurnsAndStaysFree) {
  Free(Vec3_t{130.0f, 200.0f, 15.0f});  // right of the car
  CamMainFloat(Cam())->pLookAt = &car.car;
  Frames(1);
  Marketing_MatrixCam();
  const CamFloat_t* f = CamMainFloat(Cam());
  ASSERT_EQ(f->pathMode, CAMFLOAT_ORBIT);
  EXPECT_EQ(f->returnType, CAMTYPE_FREE);
  EXPECT_NEAR(f->angle, -0x400000, 2);  // d.x > 0: negative
  EXPECT_NEAR(f->endAngle, 0x400000, 2);
  EXPECT_NEAR(f->radius, 30.0f, 1e-3f);
  EXPECT_NEAR(f->height, 5.0f, 1e-4f);
  s32 frames = 0;
  CamMain_t* orbiting = Cam();
  while (Cam() == orbiting && frames < 400) {
    Frames(1);
    ++frames;
  }
  EXPECT_GT(frames, 115);
  EXPECT_LT(frames, 135);
  EXPECT_EQ(Cam()->type, CAMTYPE_FREE);
  EXPECT_EQ(CamMainFloat(Cam())->pLookAt, &car.car);
  EXPECT_EQ(CamMainFloat(Cam())->pathMode, CAMFLOAT_FREE);
  // Left of the car now, at the orbit's height.
  EXPECT_NEAR(Pos().vx, 70.0f, 1.0f);
  EXPECT_NEAR(Pos().vz, 15.0f, 1e-3f);
}

TEST_F(CamFloat, WrapHelpers) {
  EXPECT_EQ(CamScriptCheckWrapAngle(0x900000), 0x900000 - 0x1000000);
  EXPECT_EQ(CamScriptCheckWrapAngle(0x800000), 0x800000);
  EXPECT_EQ(CamScriptCheckWrapAngle(-1), -1);
  EXPECT_EQ(CamScriptCheckWrapAngle(0x1000010), 0x10);
}


// The capture mode's camera operations on a small field.
class Capture : public CamFloat {
 protected:
  void SetUp() override {
    CamFloat::SetUp();
    for (s32 i = 0; i < CAR_MAX; ++i) field[i].iCarIndex = i;
    field[0].pPhysObj = &car.obj;
    field[1].pPhysObj = &other.obj;
    other.Place(Vec3_t{300.0f, 100.0f, 10.0f}, 0, 0, 0, 0.0f);
    cars = field;
    _HlrNumCars = 3;
    _Hlr_pReplayCar = &field[0];
  }
  void TearDown() override {
    cars = nullptr;
    _HlrNumCars = 0;
    _Hlr_pReplayCar = nullptr;
    CameraManC::Destroy();
    CamFloat::TearDown();
  }
  static TrackCameraT TrackCam(s32 id) {
    TrackCameraT c{};
    c.id = id, c.set = 0, c.type = CAMTYPE_TV_FIXED_A;
    c.focal = 50.0f, c.focalMin = 35.0f, c.focalMax = 300.0f;
    c.pos = Vec3_t{0.0f, -100.0f, 30.0f};
    c.up = Vec3_t{0.0f, 0.0f, 1.0f};
    c.start = 1.0f, c.end = 2.0f;
    return c;
  }
  Car_t field[CAR_MAX]{};
  TestCar other;
};

TEST_F(Capture, LockingThenSwitchingCarMovesTheLockAndKeepsTheType) {
  Start(0, CAMTYPE_NEAR_CHASE, &field[0]);
  Marketing_SetFloatingCameraMode(MARKETING_FLOATING_CAM);
  ASSERT_EQ(Cam()->type, CAMTYPE_FREE);
  EXPECT_STREQ(HlrChunks[0].camera, "Camera: Track #1 [FreeFloatCam]");
  Marketing_LockToCars();
  EXPECT_EQ(CamMainFloat(Cam())->pLookAt, &field[0]);
  EXPECT_STREQ(HlrChunks[0].camera, "Camera: Track #1 [FreeFloat - LockedToCars]");
  CamMain_t* before = Cam();
  Marketing_SwitchCar(1);
  EXPECT_EQ(Cam(), before);
  EXPECT_EQ(Cam()->type, CAMTYPE_FREE);
  EXPECT_EQ(CamMainFloat(Cam())->pLookAt, &field[1]);
  Frames(1);
  Orient3_t aim;
  const Vec3_t target = other.Pos();
  CamToolTargetTrack(&Cam()->offset, &target, &aim);
  EXPECT_EQ(Cam()->angles.vz, aim.vz & 0xFFFFFF);
  Marketing_LockToCars();
  EXPECT_EQ(CamMainFloat(Cam())->pLookAt, nullptr);
  EXPECT_STREQ(HlrChunks[0].camera, "Camera: Track #1 [FreeFloat - Not_LockedToCars]");
  // Back to the fixed camera: the near chase on the selected car.
  Marketing_SetFloatingCameraMode(MARKETING_FIXED_CAM);
  EXPECT_EQ(Cam()->type, CAMTYPE_NEAR_CHASE);
  EXPECT_EQ(Cam()->pFocus, &field[1]);
}

TEST_F(Capture, ThePositionReadOutFormatsNumbers) {
  Free(Vec3_t{5.0f, 6.5f, -7.25f});
  const Orient3_t a{0xC00000, 3, 0x400000};
  CamMainSetAngle(Cam(), &a, CAMMAIN_ANGLES_ABSOLUTE);
  Marketing_GetCamPos(0);
  EXPECT_EQ(std::string(Marketing_LastInterfaceCall()), "");
  Marketing_GetCamPos(1);
  EXPECT_EQ(_Marketing_CamPosEnabled, 1);
  EXPECT_EQ(std::string(Marketing_LastInterfaceCall()),
            "/_global/MarketingGetCamPos|5.00|6.50|-7.25|12582912.00|3.00|4194304.00");
}

TEST_F(Capture, TrackCameraSteppingWithNoneCurrentCutsToTheFirst) {
  Start(0, CAMTYPE_HELICOPTER, &field[0]);
  CameraManC* man = CameraManC::Create();
  // No track cameras: nothing happens.
  CamMain_t* before = Cam();
  Marketing_SwitchToPrevTrackCam();
  Marketing_SwitchToNextTrackCam();
  EXPECT_EQ(Cam(), before);
  const std::vector<u8> e = trackgen::CameraEntry({TrackCam(4), TrackCam(7), TrackCam(9)});
  man->GetTrackCameraList().LoadFromMemory(3, e.data(), u32(e.size()), 80);
  ASSERT_EQ(man->GetTrackCameraList().GetCount(), 3u);
  ASSERT_EQ(CamMainDemo(Cam())->pTrackCam, nullptr);
  Marketing_SwitchToPrevTrackCam();
  EXPECT_EQ(CamDemoDirectorRecord()->camId, 4);
  EXPECT_EQ(CamDemoDirectorRecord()->bCamLock, 1);
  EXPECT_EQ(CamDemoDirectorRecord()->pNextPrimary, &field[0]);
  EXPECT_STREQ(MsgReplayLastTitle(), "CamID: 4|CamID: 4|CamID: 4|0|0");
  // Previous is the list's next neighbour; next is its previous one.
  Marketing_SwitchToPrevTrackCam();
  EXPECT_EQ(CamDemoDirectorRecord()->camId, 7);
  Marketing_SwitchToNextTrackCam();
  Marketing_SwitchToNextTrackCam();
  EXPECT_EQ(CamDemoDirectorRecord()->camId, 9);
  // Not while the camera floats.
  Marketing_SetFloatingCameraMode(MARKETING_FLOATING_CAM);
  Marketing_SwitchToNextTrackCam();
  EXPECT_EQ(Cam()->type, CAMTYPE_FREE);
}

}  // namespace
