// Track cameras, television shots, the director and the drive camera.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "game/render/animcam_local.h"
#include "game/render/pitcamera.h"
#include "camera_fixture.h"
#include "game/camera/camdemo.h"
#include "game/camera/camdirector.h"
#include "game/camera/camdrive.h"
#include "game/camera/camneeds.h"
#include "game/race/racecamera.h"
#include "game/world/ptrack.h"
#include "Source/Common/maths/maths.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime_local.h"
#include "game/ai/ai.h"
#include "game/race/racelogic.h"
#include "game/replay/hlr.h"
#include "game/race/racelogic_local.h"
#include "game/flow/gamemanager.h"
#include "platform/byteorder.h"
#include "platform/os.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_local.h"
#include "support/interface_stage.h"

namespace {
s64 g_ms = 100000;
s64 Clock() { return g_ms * (OS_BUS_CLOCK / 4000); }

int g_flowStage = FS_RACE_RACE;
int FlowStage() { return g_flowStage; }

std::vector<u8> SampleEntry(u32* segments) {
  const trackgen::Params p = trackgen::SampleTracks()[0];
  trackgen::Track t;
  std::string error;
  EXPECT_TRUE(trackgen::Generate(p, &t, &error)) << error;
  *segments = t.slices;
  return t.cameras;
}

// An entry of hand-made cameras.
std::vector<u8> Entry(const std::vector<TrackCameraT>& cams) { return trackgen::CameraEntry(cams); }
TrackCameraT Cam(s32 id, s32 set, s32 type, f32 start, f32 end) {
  TrackCameraT c{};
  c.id = id, c.set = set, c.type = type;
  c.focal = 50.0f, c.focalMin = 35.0f, c.focalMax = 300.0f;
  c.pos = Vec3_t{0.0f, -100.0f, 30.0f};
  c.lookAt = Vec3_t{0.0f, 0.0f, 0.0f};
  c.up = Vec3_t{0.0f, 0.0f, 1.0f};
  c.start = start, c.end = end;
  return c;
}
}  // namespace

// ---- catalogue ----------------------------------------------------------------------------------

TEST(TrackCameras, EntriesReadIntoRecordsWithTheRunTimeBytesCleared) {
  u32 segments = 0;
  std::vector<u8> e = SampleEntry(&segments);
  ASSERT_GT(segments, 0u);
  const u32 n = plat::le32(e.data());
  ASSERT_EQ(e.size(), 4 + 84 * n);
  for (u32 i = 0; i < n; ++i) e[4 + 84 * i + 80] = e[4 + 84 * i + 81] = 0xFF;
  TrackCameraT* cams = nullptr;
  u32 count = 0;
  std::string why;
  ASSERT_TRUE(TrackCameraParseEntry(e.data(), u32(e.size()), segments, &cams, &count, &why)) << why;
  ASSERT_EQ(count, n);
  std::set<s32> ids;
  u32 perSet[5] = {};
  for (u32 i = 0; i < count; ++i) {
    const TrackCameraT& c = cams[i];
    EXPECT_EQ(c.inRange, 0);
    EXPECT_EQ(c.allowed, 0);
    EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    EXPECT_GT(c.start, 0.0f);
    EXPECT_LT(c.end, f32(segments));
    if (c.type == 4 || c.type == 5) ++perSet[c.set];
  }
  delete[] cams;
  EXPECT_EQ(perSet[0], 6u);
  EXPECT_EQ(perSet[1], 6u);
  EXPECT_TRUE(ids.count(99));
  // The writer gives back the bytes it read (run-time bytes aside).
  std::vector<u8> again = trackgen::CameraEntry(trackgen::PlaceCameras(trackgen::SampleTracks()[0]));
  std::vector<u8> orig = SampleEntry(&segments);
  EXPECT_EQ(again, orig);
}

// Every sample track's cameras: each alternating set has six fixed
// cameras and a zoom, the pace-car set a camera, every set 0..2 a
// helicopter, and the finish camera 99 is in every set. A car anywhere on a
// camera's stretch is in its picture: a fixed camera's stretch lies inside
// its view, at most 16 cars tall, and a zoom's is near enough for its
// longest lens to frame a 20-ft car (the shot never needs a narrower view
// than the lens has).
TEST(TrackCameras, SampleTracksPlaceTheirCamerasByTheRules) {
  for (const trackgen::Params& p : trackgen::SampleTracks()) {
    SCOPED_TRACE(p.trackId);
    trackgen::Track t;
    std::string error;
    ASSERT_TRUE(trackgen::Generate(p, &t, &error)) << error;
    TrackCameraT* cams = nullptr;
    u32 count = 0;
    ASSERT_TRUE(TrackCameraParseEntry(t.cameras.data(), u32(t.cameras.size()), t.slices, &cams, &count, &error))
        << error;
    std::vector<TrackCameraT> v(cams, cams + count);
    delete[] cams;
    const trackgen::Geometry g(p);
    auto onLine = [&](f32 seg) { return g.Point(g.Wrap(f64(seg) * g.ds), 0.0); };
    for (s32 set = 0; set < 2; ++set) {
      u32 fixed = 0, zooms = 0;
      for (const TrackCameraT& c : v)
        if (c.set == set) {
          fixed += c.type == 4 || c.type == 5;
          zooms += c.type == 6;
        }
      EXPECT_EQ(fixed, 6u) << "set " << set;
      EXPECT_GT(zooms, 0u) << "set " << set;
    }
    for (const TrackCameraT& c : v) {
      if (c.type != 4 && c.type != 5 && c.type != 6) continue;
      SCOPED_TRACE(c.id);
      const f64 len = c.start <= c.end ? f64(c.end - c.start) : f64(c.end) + f64(t.slices) - f64(c.start);
      EXPECT_GT(len, 0.5) << "an empty stretch";
      const trackgen::V3 eye{c.pos.vx, c.pos.vy, c.pos.vz};
      const trackgen::V3 look = trackgen::Unit(trackgen::V3{c.lookAt.vx, c.lookAt.vy, c.lookAt.vz} - eye);
      for (u32 k = 0; k <= 50; ++k) {
        f32 at = c.start + f32(len * k / 50.0);
        if (at >= f32(t.slices)) at -= f32(t.slices);
        const trackgen::V3 to = onLine(at) - eye;
        if (c.type == 6) {
          const f64 narrowest = f64(CamDemoFocalToFov(c.focalMax)) * 3.14159265358979 / 180.0;
          EXPECT_LE(trackgen::Len(to), 10.0 / std::tan(narrowest / 2.0)) << at;
        } else {
          const f64 half = f64(CamDemoFocalToFov(c.focal)) * 3.14159265358979 / 360.0;
          EXPECT_LE(std::acos(trackgen::Dot(trackgen::Unit(to), look)), half) << at;
          EXPECT_LE(trackgen::Len(to), std::max(16.0 * 10.0 / std::tan(half), 1.3 * 400.0)) << at;
        }
      }
    }
    u32 pace = 0, heli[3] = {}, finish = 0;
    for (const TrackCameraT& c : v) {
      pace += c.set == CAMSET_PACE;
      if (c.type == CAMTYPE_HELICOPTER && c.set >= 0 && c.set < 3) ++heli[c.set];
      finish += c.id == CAM_FINISH_ID && c.set == CAMSET_ALL;
    }
    EXPECT_GT(pace, 0u);
    for (u32 h : heli) EXPECT_EQ(h, 1u);
    EXPECT_EQ(finish, 1u);
  }
}

TEST(TrackCameras, AnEntryThatDoesNotHoldCamerasLoadsAsNone) {
  const f32 nan = std::nanf("");
  struct Case {
    const char* what;
    TrackCameraT cam;
    const char* says;
  } cases[] = {
      {"unknown type", Cam(1, 0, 7, 1, 2), "unknown type"},
      {"unknown set", Cam(1, 3, 4, 1, 2), "unknown set"},
      {"zero focal", [] { auto c = Cam(1, 0, 4, 1, 2); c.focal = 0; return c; }(), "focal"},
      {"nan focal", [&] { auto c = Cam(1, 0, 5, 1, 2); c.focal = nan; return c; }(), "focal"},
      {"zoom reversed", [] { auto c = Cam(1, 0, 6, 1, 2); c.focalMin = 400; return c; }(), "zoom"},
      {"nan position", [&] { auto c = Cam(1, 0, 6, 1, 2); c.pos.vy = nan; return c; }(), "not finite"},
      {"up along the aim", [] { auto c = Cam(1, 0, 4, 1, 2); c.up = Vec3_t{0, -100, 30}; return c; }(), "degenerate"},
      {"stretch past the line", Cam(1, 0, 4, 1, 81), "stretch"},
      {"negative stretch", Cam(1, 0, 4, -1, 2), "stretch"},
      {"nan stretch", Cam(1, 0, 13, nan, 2), "stretch"},
  };
  CameraManC* man = CameraManC::Create();
  _TrackCameraListC& list = man->GetTrackCameraList();
  for (const Case& c : cases) {
    const std::vector<u8> e = Entry({Cam(0, 0, 4, 1, 2), c.cam});
    list.LoadFromMemory(3, e.data(), u32(e.size()), 80);
    EXPECT_EQ(list.GetCount(), 0u) << c.what;
    EXPECT_NE(list.GetLoadError().find(c.says), std::string::npos) << c.what << ": " << list.GetLoadError();
    EXPECT_EQ(list.GetAtIndex(0), nullptr);
    EXPECT_FALSE(man->GetTrackCamIterator().IsValid());
  }
  // Sizes that are not 4 + 84 x count, and no entry at all.
  std::vector<u8> e = Entry({Cam(0, 0, 4, 1, 2)});
  e.push_back(0);
  list.LoadFromMemory(3, e.data(), u32(e.size()), 80);
  EXPECT_EQ(list.GetCount(), 0u);
  e.resize(e.size() - 2);
  list.LoadFromMemory(3, e.data(), u32(e.size()), 80);
  EXPECT_EQ(list.GetCount(), 0u);
  const u8 huge[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  list.LoadFromMemory(3, huge, 4, 80);
  EXPECT_EQ(list.GetCount(), 0u);
  list.LoadFromMemory(3, nullptr, 0, 80);
  EXPECT_EQ(list.GetCount(), 0u);
  // A good one loads; past its count there is nothing.
  e = Entry({Cam(0, 0, 4, 1, 2), Cam(5, 1, 6, 2, 3)});
  list.LoadFromMemory(3, e.data(), u32(e.size()), 80);
  EXPECT_EQ(list.GetCount(), 2u);
  EXPECT_EQ(list.GetAtIndex(2), nullptr);
  EXPECT_EQ(man->GetTrackCamera(5), list.GetAtIndex(1));
  EXPECT_EQ(man->GetTrackCamera(6), nullptr);
  CameraManC::Destroy();
}

TEST(TrackCameras, NeighboursWrapOnlyWhenAsked) {
  CameraManC* man = CameraManC::Create();
  const std::vector<u8> e = Entry({Cam(0, 0, 4, 1, 2), Cam(10, 0, 5, 2, 3), Cam(20, 1, 6, 3, 4)});
  man->GetTrackCameraList().LoadFromMemory(0, e.data(), u32(e.size()), 0);
  TrackCamIteratorC it = man->GetTrackCamIterator();
  TrackCameraT* first = it.GetFirst();
  TrackCameraT* last = man->GetTrackCamera(20);
  EXPECT_EQ(it.FindNextNeighbor(last, false), nullptr);
  EXPECT_EQ(it.FindNextNeighbor(last, true), first);
  EXPECT_EQ(it.FindPrevNeighbor(first, false), nullptr);
  EXPECT_EQ(it.FindPrevNeighbor(first, true), last);
  EXPECT_EQ(it.FindNextNeighbor(first, false)->id, 10);
  TrackCameraT stranger{};
  EXPECT_EQ(it.FindNextNeighbor(&stranger, true), nullptr);
  u32 n = 0;
  for (; it.IsValid(); it.AdvanceForward()) ++n;
  EXPECT_EQ(n, 3u);
  // The next-camera walk: after max(id, 0), wrapping; the first for an unlisted id.
  EXPECT_EQ(CamDemoListGetNextCam(0), 10);
  EXPECT_EQ(CamDemoListGetNextCam(20), 0);
  EXPECT_EQ(CamDemoListGetNextCam(-5), 10);
  EXPECT_EQ(CamDemoListGetNextCam(77), 0);
  CameraManC::Destroy();
  EXPECT_EQ(CamDemoListGetNextCam(0), CAMDEMO_NO_CAMERA);
}

TEST(TrackCameras, StretchesWrapAcrossTheLine) {
  struct Case {
    f32 s, e, p;
    u8 in;
  } cases[] = {
      {12.5f, 3.25f, 12.6f, 1}, {12.5f, 3.25f, 30.0f, 1}, {12.5f, 3.25f, 0.5f, 1}, {12.5f, 3.25f, 3.2f, 1},
      {12.5f, 3.25f, 3.3f, 0},  {12.5f, 3.25f, 12.4f, 0}, {40.5f, 2.25f, 41.0f, 1}, {40.5f, 2.25f, 1.0f, 1},
      {40.5f, 2.25f, 20.0f, 0}, {2.0f, 5.0f, 3.0f, 1},    {2.0f, 5.0f, 2.0f, 0},    {2.0f, 5.0f, 5.0f, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CamDemoListInStretch(c.s, c.e, c.p), c.in) << c.s << " " << c.e << " " << c.p;
}

TEST(TrackCameras, CarModelsOutsideTheTableUseModelZero) {
  TestCar car;
  car.setup.uCarModel = 17;
  EXPECT_EQ(CameraManC::CarModel(&car.car), 0u);
  EXPECT_EQ(CameraManC::GetCarCamera(&car.car, 3), &CameraManC::m_aCarCameras[0][7]);
  EXPECT_EQ(CameraManC::GetCarCamIterator(&car.car).GetCurrent(), &CameraManC::m_aCarCameras[0][0]);
}

// ---- shots ----------------------------------------------------------------------------------------

// The television shows only a car the renderer draws: render flag 0x20.
TEST(TvShots, OnlyACarTheRendererDrawsMayBeShown) {
  struct Case {
    u32 flags;
    u8 showable;
  } cases[] = {{0, 0}, {CAROBJ_VISIBLE, 1}, {CAROBJ_FORCE_HILOD, 0}, {CAROBJ_VISIBLE | CAROBJ_FORCE_HILOD, 1}, {0x1F, 0}};
  TestCar car;
  for (const Case& c : cases) {
    car.car.render.uFlags = c.flags;
    EXPECT_EQ(CarObjTVShowable(&car.car), c.showable) << std::hex << c.flags;
  }
  CarObjSetVisibility(&car.car, 0);
  EXPECT_EQ(CarObjTVShowable(&car.car), 0);
  CarObjSetVisibility(&car.car, 1);
  EXPECT_EQ(CarObjTVShowable(&car.car), 1);
  EXPECT_EQ(CarObjTVShowable(nullptr), 0);
}

TEST(TvShots, FieldOfViewAndNearPlane) {
  EXPECT_NEAR(CamDemoFocalToFov(35.0f), 53.13f, 0.01f);
  EXPECT_NEAR(_CamDemoCalcFovy(10.0f, 20.0f), 90.0f, 0.001f);
  EXPECT_FLOAT_EQ(CamDemoNearPlane(1.0f), 2.0f);
  EXPECT_FLOAT_EQ(CamDemoNearPlane(60.0f), 0.5f);
  EXPECT_NEAR(CamDemoNearPlane(10.0f), 0.1f / std::tan(10.0f * 3.14159265f / 180.0f), 0.01f);
}

class TvTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    LLTIME_SetTimeBaseSource(Clock);
    g_ms = 100000;
    RSInit();
    g_flowStage = FS_RACE_RACE;
    RSSetFlowStageQuery(FlowStage);
    RMOInitBuffers();
    CamDemoDirectorReset();
  }
  void TearDown() override {
    CamDemoSetCallTrace(nullptr);
    for (s32 l = 0; l < VPT_NUM_TYPES; ++l) CamGameShutdown(l);
    CameraManC::Destroy();
    RSSetFlowStageQuery(nullptr);
    LLTIME_SetTimeBaseSource(nullptr);
    CarLeader = nullptr;
    CarPace = nullptr;
    CameraTest::TearDown();
  }
  // A catalogue holding these cameras.
  static void Cameras(const std::vector<TrackCameraT>& cams, u32 segments = 80) {
    const std::vector<u8> e = Entry(cams);
    CameraManC::Create()->GetTrackCameraList().LoadFromMemory(0, e.data(), u32(e.size()), segments);
  }
};

TEST_F(TvTest, HelicopterValuesComeFromTheTrackRowOrTheDefaults) {
  trackgen::Params p = Oval(40);
  p.heliSide = 220;
  p.heliHeight = 140;
  LoadWithTrack("", p);
  CamDemoInitDemoCam();
  f32 side = 0, height = 0;
  CamDemoGetHelicopterOffset(&side, &height);
  EXPECT_FLOAT_EQ(side, 220.0f);
  EXPECT_FLOAT_EQ(height, 140.0f);
  CamDemoShutdownDemoCam();
  // A track the table does not list.
  SetTrackColumn("DIRT", 9);
  CamDemoInitDemoCam();
  CamDemoGetHelicopterOffset(&side, &height);
  EXPECT_FLOAT_EQ(side, 150.0f);
  EXPECT_FLOAT_EQ(height, 100.0f);
  CamDemoShutdownDemoCam();
}

TEST_F(TvTest, AFixedCameraFramesItsLookAtAndAZoomWithoutCarsLooksAtItsStretch) {
  LoadWithTrack("", Oval(41));
  TrackCameraT fixed = Cam(3, 4, 4, 1, 2);
  fixed.focal = 35.0f;
  TrackCameraT zoom = Cam(4, 4, 6, 2.5f, 5.0f);
  Cameras({fixed, zoom});
  CamMain_t* cam = Start(0, CAMTYPE_HELICOPTER, nullptr);
  CamDemoDirectorLockCamera(cam, 0);
  CamDemoDirectorForceCamera(cam, 3);
  cam = CamGameGetCamera(0);
  ASSERT_EQ(cam->type, 4);
  CamMainMsg(cam, CAMMSG_PROCESS, nullptr);
  EXPECT_NEAR(CamMainHdr(cam)->Fovy, 53.13f, 0.01f);
  const Vec3_t& at = CamMainHdr(cam)->ObjHdr.Pos;
  EXPECT_FLOAT_EQ(at.vy, -100.0f);
  CamDemoDirectorForceCamera(cam, 4);
  cam = CamGameGetCamera(0);
  ASSERT_EQ(cam->type, 6);
  CamDemoDirectorRecord()->shot = CAMSHOT_NEAR0;  // unclamped
  CamMainMsg(cam, CAMMSG_PROCESS, nullptr);
  // No car is on the track: 3.5 degrees at the line's point 2.5.
  EXPECT_FLOAT_EQ(CamMainHdr(cam)->Fovy, 3.5f);
  const Vec3_t* cv = PtkGetSegCVs(0, 0, 2);
  const Vec3_t P{0.25f * cv[0].vx + 0.5f * cv[1].vx + 0.25f * cv[2].vx,
                 0.25f * cv[0].vy + 0.5f * cv[1].vy + 0.25f * cv[2].vy, 0};
  Orient3_t want;
  const Vec3_t pos = zoom.pos;
  Vec3_t aim{P.vx, P.vy, 0.25f * cv[0].vz + 0.5f * cv[1].vz + 0.25f * cv[2].vz};
  CamToolTargetTrack(&pos, &aim, &want);
  EXPECT_EQ(CamMainHdr(cam)->Angle.vz, want.vz & 0xFFFFFF);
}

// ---- director -------------------------------------------------------------------------------------

TEST_F(TvTest, ForcingNoCameraGivesTheFinishCameraAtGreenAndABumperShotWithAnImmediateRecutLater) {
  Cameras({Cam(0, 0, 4, 1, 2), Cam(99, 4, 4, 70, 5)});
  CamMain_t* cam = Start(0, CAMTYPE_HELICOPTER, nullptr);
  g_flowStage = FS_RACE_RACE;  // race stage 3, green
  CamDemoDirectorForceCamera(cam, CAMDEMO_NO_CAMERA);
  EXPECT_EQ(CamDemoDirectorRecord()->camId, 99);
  EXPECT_EQ(CamGameGetCamera(0)->type, 4);
  EXPECT_EQ(CamDemoDirectorRecord()->lastCut, TIMEGetTime());
  g_flowStage = FS_RACE_POSTRACE;
  CamDemoDirectorForceCamera(CamGameGetCamera(0), CAMDEMO_NO_CAMERA);
  EXPECT_EQ(CamDemoDirectorRecord()->camId, -5);
  EXPECT_EQ(CamGameGetCamera(0)->type, CAMTYPE_TV_BUMPER);
  EXPECT_EQ(CamDemoDirectorRecord()->lastCut, 0u);
  // An id with no track camera reads as none: at green without a camera 99, a car shot.
  CameraManC::Destroy();
  Cameras({Cam(0, 0, 4, 1, 2)});
  g_flowStage = FS_RACE_RACE;
  for (s32 id : {99, 7}) {
    CamDemoDirectorForceCamera(CamGameGetCamera(0), id);
    EXPECT_EQ(CamDemoDirectorRecord()->camId, -5) << id;
  }
  CameraManC::Destroy();
  Cameras({});
  CamDemoDirectorForceCamera(CamGameGetCamera(0), 0);
  EXPECT_EQ(CamDemoDirectorRecord()->camId, -5);
}

TEST_F(TvTest, LocksHoldTheCameraAndTheTargets) {
  TestCar a, b;
  a.car.iCarIndex = 0, b.car.iCarIndex = 1;
  Cameras({Cam(0, 0, 4, 1, 2)});
  CamMain_t* cam = Start(0, CAMTYPE_HELICOPTER, nullptr);
  CamDemoDirectorForceTargets(cam, &a.car, nullptr);
  CamDemoDirectorForceCamera(cam, -4);
  cam = CamGameGetCamera(0);
  EXPECT_EQ(cam->type, CAMTYPE_TV_MOUNTED);
  EXPECT_EQ(CamDemoDirectorRecord()->pPrimary, &a.car);
  CamDemoDirectorLockCamera(cam, 1);
  CamDemoDirectorForceCamera(cam, -1);
  EXPECT_EQ(CamGameGetCamera(0), cam);
  EXPECT_EQ(CamDemoDirectorRecord()->camId, -4);
  // Target lock: long after the last cut, with the car no longer racing,
  // the followed car stays.
  CamDemoDirectorLockCamera(cam, 0);
  CamDemoDirectorLockTargets(cam, 1);
  g_ms += 60000;
  for (int f = 0; f < 5; ++f) CamGameProcess();
  EXPECT_EQ(CamDemoDirectorRecord()->pPrimary, &a.car);
  EXPECT_EQ(CamDemoDirectorRecord()->bTargetLock, 1);
}

// Race audio asks which car the bumper shot rides: only while layout 0
// shows the bumper shot.
TEST_F(TvTest, OnlyTheBumperShotNamesItsCar) {
  TestCar car;
  Cameras({Cam(0, 0, 4, 1, 2)});
  EXPECT_EQ(CamDemoGetBumperCamCar(), nullptr);
  CamMain_t* cam = Start(0, CAMTYPE_HELICOPTER, nullptr);
  CamDemoDirectorForceTargets(cam, &car.car, nullptr);
  CamDemoDirectorForceCamera(cam, -5);
  EXPECT_TRUE(CamDemoIsActive());
  EXPECT_EQ(CamDemoGetBumperCamCar(), &car.car);
  CamDemoDirectorForceCamera(CamGameGetCamera(0), -4);
  EXPECT_EQ(CamDemoGetBumperCamCar(), nullptr);
  CamDemoDirectorForceCamera(CamGameGetCamera(0), 0);
  EXPECT_EQ(CamDemoGetBumperCamCar(), nullptr);
  CamGameShutdown(0);
  EXPECT_FALSE(CamDemoIsActive());
  EXPECT_EQ(CamDemoGetBumperCamCar(), nullptr);
}

TEST_F(TvTest, DirectorCallsWithoutATelevisionCameraTouchNoCameraRecord) {
  TestCar car;
  Cameras({Cam(0, 0, 4, 1, 2)});
  // No camera at all (split screen): nothing happens.
  CamDemoDirectorForceCamera(nullptr, 0);
  CamDemoDirectorForceTargets(nullptr, &car.car, nullptr);
  CamDemoDirectorProcess(nullptr);
  EXPECT_EQ(CamDemoDirectorRecord()->pNextPrimary, nullptr);
  EXPECT_EQ(CamDemoDirectorRecord()->camId, CAMDEMO_NO_CAMERA);
  // The intro's chase camera: targets go to the slot's record, the chase
  // record is never read as a television one, and a forced cut switches.
  CamMain_t* cam = Start(0, CAMTYPE_NEAR_CHASE, &car.car);
  ASSERT_NE(CamMainChase(cam), nullptr);
  CamChase_t before;
  std::memcpy(&before, CamMainChase(cam), sizeof before);
  CamDemoDirectorForceTargets(cam, &car.car, nullptr);
  CamDemoDirectorInvalidatePreviousCamera(cam);
  g_ms += 60000;
  CamDemoDirectorProcess(cam);
  EXPECT_EQ(std::memcmp(&before, CamMainChase(cam), sizeof before), 0);
  EXPECT_EQ(CamGameGetCamera(0), cam);
  CamDemoDirectorForceCamera(cam, -1);
  cam = CamGameGetCamera(0);
  EXPECT_EQ(cam->type, CAMTYPE_TV_FRONTAL);
  EXPECT_EQ(CamDemoDirectorRecord()->pPrimary, &car.car);
  EXPECT_EQ(CamDemoDirectorRecord()->cuts, 1u);
}

TEST_F(TvTest, WhichTrackCamerasMayAir) {
  TestCar leader;
  CarLeader = &leader.car;
  Cameras({Cam(1, 1, 13, 1, 2)});
  struct Case {
    s32 current, id, set;
    u8 inRange, lap, allowed;
  } cases[] = {
      {5, 3, 0, 1, 0, 1},   // the live set on an even lap
      {5, 3, 1, 1, 0, 0},   // the other set
      {5, 3, 1, 1, 3, 1},   // set 1 is live on odd laps
      {5, 3, 4, 1, 3, 1},   // set 4 always
      {5, 99, 1, 1, 0, 1},  // the finish camera always
      {3, 3, 1, 1, 0, 1},   // the current camera outside replays
      {5, 3, 0, 0, 0, 0},   // out of its stretch
  };
  for (const Case& c : cases) {
    RMOSetLapNum(0, c.lap);
    EXPECT_EQ(CamDemoDirectorTrackCamIsAllowed(c.current, c.id, c.set, c.inRange), c.allowed)
        << c.current << " " << c.id << " " << c.set << " lap " << int(c.lap);
  }
  // The pace-car set during the pace-car stage, none of the others.
  EXPECT_EQ(CamDemoDirectorCarCamIsAllowed(-4, -4, 0), 0);
  EXPECT_EQ(CamDemoDirectorCarCamIsAllowed(-4, -4, 1), 1);
  EXPECT_EQ(CamDemoDirectorCarCamIsAllowed(-4, -5, 0), 1);
}

TEST_F(TvTest, RandomCamerasDrawCarShotsOnNoTrackChance) {
  Cameras({Cam(1, 0, 4, 1, 2), Cam(2, 0, 5, 2, 3)});
  for (TrackCamIteratorC it = CameraManC::Get()->GetTrackCamIterator(); it.IsValid(); it.AdvanceForward())
    it.GetCurrent()->allowed = 1;
  for (int k = 0; k < 40; ++k) {
    const s32 id = CamDemoListGetRandomCamID(0);
    EXPECT_TRUE(id == -4 || id == -5) << id;
    const s32 t = CamDemoListGetRandomCamID(100);
    EXPECT_TRUE(t == 1 || t == 2) << t;
  }
  for (TrackCamIteratorC it = CameraManC::Get()->GetTrackCamIterator(); it.IsValid(); it.AdvanceForward())
    it.GetCurrent()->allowed = 0;
  const s32 id = CamDemoListGetRandomCamID(100);
  EXPECT_TRUE(id == -4 || id == -5) << id;
}

TEST_F(TvTest, ACarShotStaysFiveSecondsWithoutCarsOnTheTrackTen) {
  TestCar car;
  Cameras({Cam(0, 0, 4, 1, 2)});
  CamMain_t* cam = Start(0, CAMTYPE_HELICOPTER, nullptr);
  CamDemoDirectorForceTargets(cam, &car.car, nullptr);
  CamDemoDirectorForceCamera(cam, -5);
  static std::vector<u32> cuts;
  cuts.clear();
  CamDemoDirectorSetCutLog([](u32 t, s32, s32, s32, s32) { cuts.push_back(t); });
  // No car counts as on the track here: every camera stays 10 seconds.
  for (int f = 0; f < 700; ++f) {
    g_ms += 33;
    CamGameProcess();
  }
  CamDemoDirectorSetCutLog(nullptr);
  ASSERT_GE(cuts.size(), 2u);
  for (size_t i = 1; i < cuts.size(); ++i) EXPECT_NEAR(double(cuts[i] - cuts[i - 1]), 10000.0, 40.0);
}

// The race start forces its opening shot from two places in one frame (the
// race logic's start, then the demo camera's start, which first invalidates
// the camera): that is one cut in the log. Another shot, another car, or a
// frame step between the two make the second a cut of its own.
TEST_F(TvTest, TheOpeningShotForcedTwiceInOneFrameIsOneCut) {
  TestCar a, b;
  Cameras({Cam(0, 0, 4, 1, 2)});
  Start(0, CAMTYPE_HELICOPTER, nullptr);
  struct Case {
    const char* what;
    s32 second;
    bool otherCar, step;
    size_t want;
  } cases[] = {
      {"the same shot again", -99999, false, false, 1},
      {"another shot", -4, false, false, 2},
      {"the same shot on another car", -99999, true, false, 2},
      {"the same shot after a frame step", -5, false, true, 2},
  };
  static std::vector<s32> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CamDemoDirectorReset();
    CamMain_t* cam = CamGameGetCamera(0);
    ids.clear();
    CamDemoDirectorSetCutLog([](u32, s32 id, s32, s32, s32) { ids.push_back(id); });
    CamDemoDirectorForceTargets(cam, &a.car, nullptr);
    CamDemoDirectorForceCamera(cam, -99999);
    ASSERT_EQ(CamDemoDirectorRecord()->camId, -5) << "no finish camera: the bumper shot";
    if (c.step) {
      CamDemoDirectorRecord()->lastCut = TIMEGetTime();  // no cut of the director's own in the step
      CamGameProcess();
    }
    cam = CamGameGetCamera(0);
    CamDemoDirectorForceTargets(cam, c.otherCar ? &b.car : &a.car, nullptr);
    CamDemoDirectorInvalidatePreviousCamera(cam);
    CamDemoDirectorForceCamera(cam, c.second);
    CamDemoDirectorSetCutLog(nullptr);
    EXPECT_EQ(ids.size(), c.want);
    EXPECT_EQ(ids.front(), -5);
    EXPECT_EQ(CamDemoDirectorRecord()->pPrimary, c.otherCar ? &b.car : &a.car);
  }
}

// How long a shot stays on air: with cars on the track (a replay counts
// every car as on it) a car shot 5 seconds and a valid track camera 15;
// with no car on the track either stays 10.
TEST_F(TvTest, ShotsStayOnAirForTheirTimes) {
  struct Case {
    int flowStage;
    s32 id;
    double ms;
  } cases[] = {
      {FS_RACE_REPLAY, -5, 5000.0},
      {FS_RACE_REPLAY, -4, 5000.0},
      {FS_RACE_REPLAY, 0, 15000.0},
      {FS_RACE_RACE, -5, 10000.0},
      {FS_RACE_RACE, 0, 10000.0},
  };
  static std::vector<u32> cuts;
  HlrSetDemoCamProcessing(1);  // the replay lets the director run
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SCOPED_TRACE(c.flowStage);
    CamDemoDirectorReset();
    CameraManC::Destroy();
    Cameras({Cam(0, 0, 4, 1, 2), Cam(1, 0, 5, 2, 3)});
    g_flowStage = c.flowStage;
    ASSERT_EQ(RMOAnyCarOnTrack(), c.flowStage == FS_RACE_REPLAY ? 1 : 0);
    CamMain_t* cam = CamGameGetCamera(0) ? CamGameGetCamera(0) : Start(0, CAMTYPE_HELICOPTER, nullptr);
    CamDemoDirectorForceCamera(cam, c.id);
    ASSERT_EQ(CamDemoDirectorRecord()->camId, c.id);
    const u32 from = CamDemoDirectorRecord()->lastCut;
    // The track cameras may air; nothing follows a car, so nothing clears this.
    for (TrackCamIteratorC it = CameraManC::Get()->GetTrackCamIterator(); it.IsValid(); it.AdvanceForward())
      it.GetCurrent()->allowed = 1;
    cuts.clear();
    CamDemoDirectorSetCutLog([](u32 t, s32, s32, s32, s32) { cuts.push_back(t); });
    for (int f = 0; f < 700 && cuts.empty(); ++f) {
      g_ms += 33;
      CamGameProcess();
    }
    CamDemoDirectorSetCutLog(nullptr);
    ASSERT_FALSE(cuts.empty());
    EXPECT_NEAR(double(cuts[0] - from), c.ms, 40.0);
  }
  HlrSetDemoCamProcessing(0);
}

// In a demo race the finish camera takes over once the leader has done 0.9
// of the last lap, and stays: the camera is locked.
TEST_F(TvTest, TheFinishCameraTakesTheLastTenthOfADemoRaceAndStays) {
  TestCar leader;
  CarLeader = &leader.car;
  const s32 type = _rsRaceState.raceType;
  const s16 laps = _gmData.numLaps;
  _rsRaceState.raceType = RS_RACETYPE_DEMO;
  _gmData.numLaps = 10;
  g_flowStage = FS_RACE_REPLAY;  // every car counts as on the track
  HlrSetDemoCamProcessing(1);
  Cameras({Cam(0, 0, 4, 1, 2), Cam(99, 4, 4, 70, 5)});
  CamMain_t* cam = Start(0, CAMTYPE_HELICOPTER, nullptr);
  CamDemoDirectorForceCamera(cam, -5);
  static std::vector<s32> ids;
  ids.clear();
  CamDemoDirectorSetCutLog([](u32, s32 id, s32, s32, s32) { ids.push_back(id); });
  auto frames = [](int n) {
    for (int f = 0; f < n; ++f) {
      g_ms += 33;
      CamGameProcess();
    }
  };
  RMOSetLapNum(0, 9);
  RMOSetLapPctComplete(0, 0.95f);
  frames(10);
  EXPECT_TRUE(ids.empty());
  RMOSetLapNum(0, 10);
  RMOSetLapPctComplete(0, 0.89f);
  frames(10);
  EXPECT_TRUE(ids.empty());
  RMOSetLapPctComplete(0, 0.9f);
  frames(1);
  ASSERT_EQ(ids, std::vector<s32>{99});
  EXPECT_EQ(CamDemoDirectorRecord()->bCamLock, 1);
  frames(900);
  EXPECT_EQ(ids, std::vector<s32>{99});
  EXPECT_EQ(CamDemoDirectorRecord()->camId, 99);
  CamDemoDirectorSetCutLog(nullptr);
  _rsRaceState.raceType = type;
  _gmData.numLaps = laps;
  HlrSetDemoCamProcessing(0);
}

// At a race weekend with no car on the track the director steps through the
// track cameras in list order, past zooms and helicopters; back at the
// current camera it takes that one again when it may, and with nothing
// usable (every camera a zoom or a helicopter, the current id not listed)
// the walk still ends, on a car shot.
TEST_F(TvTest, TheNextCameraWalkSkipsZoomsAndHelicoptersAndEnds) {
  TestSetInterfaceStage(FS_INTERFACE_RACEWEEKEND);
  struct Case {
    std::vector<TrackCameraT> cams;
    s32 from, want;
  } cases[] = {
      {{Cam(0, 0, 6, 1, 2), Cam(1, 0, 4, 2, 3), Cam(2, 0, 13, 3, 4)}, 2, 1},
      {{Cam(0, 0, 5, 1, 2), Cam(1, 0, 13, 2, 3), Cam(2, 0, 6, 3, 4)}, 0, 0},
      {{Cam(0, 0, 6, 1, 2), Cam(1, 0, 13, 2, 3)}, -5, -5},
      {{Cam(0, 0, 6, 1, 2), Cam(1, 0, 13, 2, 3)}, 1, -5},
      {{}, -4, -5},
  };
  static std::vector<s32> ids;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    CamDemoDirectorReset();
    CameraManC::Destroy();
    Cameras(c.cams);
    CamMain_t* cam = CamGameGetCamera(0) ? CamGameGetCamera(0) : Start(0, CAMTYPE_HELICOPTER, nullptr);
    CamDemoDirectorForceCamera(cam, c.from);
    ASSERT_EQ(CamDemoDirectorRecord()->camId, c.from);
    ids.clear();
    CamDemoDirectorSetCutLog([](u32, s32 id, s32, s32, s32) { ids.push_back(id); });
    for (int f = 0; f < 400 && ids.empty(); ++f) {
      g_ms += 33;
      CamGameProcess();
    }
    CamDemoDirectorSetCutLog(nullptr);
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], c.want);
  }
  AbsentClearAnswers();
  TestSetInterfaceStage(-1);
}

// The race intro, stage by stage as the tutorial steps it: with one player
// it points the television camera at the pace car, flies by on the drive
// camera, shows the pole pair and lets go; in split screen there is no
// full-screen camera, so every camera call does nothing and the split
// cameras stay as they are, while the intro still reaches the pre-green.
TEST_F(TvTest, TheIntroRunsWithOneAndTwoPlayers) {
  LoadWithTrack("", Oval(41));
  static std::vector<int> stages;
  RLSetStageRequest([](int stage) -> u8 {
    stages.push_back(stage);
    return 1;
  });
  TestCar pace, a, b;
  b.car.iCarIndex = 1;
  GameSetGameMode(5);
  _gmData.numRacers = 0;
  for (s8 players : {1, 2}) {
    SCOPED_TRACE(int(players));
    for (s32 l = 0; l < VPT_NUM_TYPES; ++l) CamGameShutdown(l);
    CamDemoDirectorReset();
    stages.clear();
    _gmData.numPlayersLocal = players;
    CarPace = &pace.car;
    if (players == 1) {
      Start(VPT_FULL, CAMTYPE_HELICOPTER, nullptr);
    } else {
      Start(VPT_TOP_HALF, CAMTYPE_NEAR_CHASE, &a.car);
      Start(VPT_BOTTOM_HALF, CAMTYPE_NEAR_CHASE, &b.car);
    }
    auto split = [&] {
      EXPECT_EQ(CamGameGetCamera(VPT_FULL), nullptr);
      ASSERT_NE(CamGameGetCamera(VPT_TOP_HALF), nullptr);
      ASSERT_NE(CamGameGetCamera(VPT_BOTTOM_HALF), nullptr);
      EXPECT_EQ(CamGameGetCamera(VPT_TOP_HALF)->type, CAMTYPE_NEAR_CHASE);
      EXPECT_EQ(CamGameGetCamera(VPT_BOTTOM_HALF)->type, CAMTYPE_NEAR_CHASE);
      EXPECT_EQ(CamDemoDirectorRecord()->camId, CAMDEMO_NO_CAMERA);
      EXPECT_EQ(CamDemoDirectorRecord()->pNextPrimary, nullptr);
      EXPECT_EQ(CamDemoDirectorRecord()->bCamLock, 0);
    };
    RaceIntroInit();
    if (players == 1) {
      ASSERT_NE(CamGameGetCamera(VPT_FULL), nullptr);
      EXPECT_EQ(CamGameGetCamera(VPT_FULL)->type, CAMTYPE_TV_FRONTAL);
      EXPECT_EQ(CamDemoDirectorRecord()->pPrimary, &pace.car);
      EXPECT_EQ(CamDemoDirectorRecord()->bCamLock, 1);
    } else {
      split();
    }
    RaceIntroProcess();
    ASSERT_EQ(RaceIntroGetStage(), 1);
    RaceIntroProcess();
    ASSERT_EQ(RaceIntroGetStage(), 2);
    if (players == 1) {
      EXPECT_EQ(CamGameGetCamera(VPT_FULL)->type, CAMTYPE_DRIVE);
      EXPECT_EQ(CamDemoDirectorRecord()->bCamLock, 0);
    } else {
      split();
    }
    for (int f = 0; f < 3; ++f) CamGameProcess();
    RaceIntroProcess();
    ASSERT_EQ(RaceIntroGetStage(), 3);
    if (players == 1) {
      EXPECT_EQ(CamGameGetCamera(VPT_FULL)->type, CAMTYPE_TV_FRONTAL);
      EXPECT_EQ(CamDemoDirectorRecord()->bCamLock, 1);
    } else {
      split();
    }
    RaceIntroProcess();
    ASSERT_EQ(RaceIntroGetStage(), 4);
    if (players == 1)
      EXPECT_EQ(CamDemoDirectorRecord()->bCamLock, 0);
    else
      split();
    for (int f = 0; f < 3; ++f) CamGameProcess();
    EXPECT_EQ(stages, std::vector<int>{27});
    RaceIntroShutdown();
  }
  GameSetGameMode(GAMEMODE_NONE);
  RLSetStageRequest(nullptr);
}

// ---- drive camera -----------------------------------------------------------------------------

class DriveTest : public TvTest {
 protected:
  CamMain_t* Drive(f32 speed, s32 lineType = 0) {
    CamMain_t* cam = Start(0, CAMTYPE_DRIVE, nullptr);
    const Vec3_t* cv = PtkGetSegCVs(0, 0, 0);
    const Vec3_t zero{0, 0, 0};
    CamDriveInitParams(cam, &cv[1], &zero, &zero, speed, lineType, 0);
    return cam;
  }
  // Steps the camera by a frame of the game clock.
  void Step(CamMain_t* cam, s64 ms) {
    g_ms += ms;
    CamMainMsg(cam, CAMMSG_PROCESS, nullptr);
  }
};

TEST_F(DriveTest, SixtyFeetASecondIsTwoFeetEveryThirtiethAndLongFramesCountThreeTicks) {
  LoadWithTrack("", Oval(42));
  g_ms = 100000;
  CamMain_t* cam = Drive(60.0f);
  CamDrive_t* d = CamMainDrive(cam);
  ASSERT_NE(d, nullptr);
  CamDriveSetTickBase(u32(u64(g_ms) * 6 / 100));
  const f32 seg = PtkGetSegLength(0, 0, d->segment);
  const f32 before = d->dist;
  Step(cam, 34);  // two ticks
  EXPECT_NEAR(d->dist - before, 2.0f, seg * 0.002f + 0.01f);
  const f32 mid = d->dist;
  Step(cam, 84);  // five ticks, counted as three
  EXPECT_NEAR(d->dist - mid, 3.0f, seg * 0.002f + 0.01f);
}

TEST_F(DriveTest, TheLineWrapsBothWaysAndALineWithoutSegmentsHoldsStill) {
  LoadWithTrack("", Oval(43));
  CamMain_t* cam = Drive(600.0f);
  CamDrive_t* d = CamMainDrive(cam);
  const u32 n = PtkGetNumLineSegs(0, 0);
  d->segment = n - 1;
  d->dist = -1.0f;
  d->t = 0.999f;
  CamDriveSetTickBase(u32(u64(g_ms) * 6 / 100));
  Step(cam, 17);
  EXPECT_LT(d->segment, 5u);
  // Backwards across the start of segment 0.
  CamDriveSetFeetPerSec(cam, -600.0f);
  d->segment = 0;
  d->dist = -1.0f;
  d->t = 0.001f;
  Step(cam, 17);
  EXPECT_GT(d->segment, n - 5);
  // A line type the track does not have: the camera stays put.
  const Vec3_t at = CamMainHdr(cam)->ObjHdr.Pos;
  d->lineType = 14;
  Step(cam, 50);
  EXPECT_EQ(CamMainHdr(cam)->ObjHdr.Pos.vx, at.vx);
  EXPECT_EQ(CamMainHdr(cam)->ObjHdr.Pos.vy, at.vy);
  // Nor does a line index past what the record holds move along line 0.
  const Vec3_t start{0.0f, 0.0f, 0.0f};
  CamDriveInitParams(cam, &start, nullptr, nullptr, 600.0f, 0, 256);
  const Vec3_t still = CamMainHdr(cam)->ObjHdr.Pos;
  Step(cam, 50);
  EXPECT_EQ(CamMainHdr(cam)->ObjHdr.Pos.vx, still.vx);
  EXPECT_EQ(CamMainHdr(cam)->ObjHdr.Pos.vy, still.vy);
}

TEST_F(DriveTest, LevelWithThePaceCarTheCameraRisesFiveFeet) {
  LoadWithTrack("", Oval(44));
  CamMain_t* cam = Drive(0.0f);
  CamDrive_t* d = CamMainDrive(cam);
  const Vec3_t low = cam->offset;
  TestCar pace;
  AILine_t line{};
  line.loc.segment = u8(d->segment);
  line.loc.t = d->t;
  pace.car.ai.pRefLine = &line;
  CarPace = &pace.car;
  Step(cam, 17);
  EXPECT_NEAR(cam->offset.vz - low.vz, 5.0f, 1e-3f);
  // Far away: back at its offset.
  line.loc.segment = u8((d->segment + PtkGetNumLineSegs(0, 0) / 2) % PtkGetNumLineSegs(0, 0));
  Step(cam, 17);
  EXPECT_NEAR(cam->offset.vz, low.vz, 1e-3f);
}

// The intro's last placement: the offsets run along the placement's own
// axes (x across, y ahead, z up), the camera looks along its heading, level,
// and a drive camera placed so no longer runs along its line.
TEST_F(DriveTest, APlacedCameraStandsOffTheStartAlongItsAxesAndStaysThere) {
  LoadWithTrack("", Oval(45));
  CamMain_t* cam = Drive(-100.0f);
  CamDriveSetTickBase(u32(u64(g_ms) * 6 / 100));
  PtkStartPos_t start{};
  start.pos = {100.0f, 200.0f, 10.0f};
  // Heading along -x: ahead is (-1, 0, 0), across is (0, 1, 0), up is z.
  start.axisX = {0.0f, 1.0f, 0.0f};
  start.axisY = {-1.0f, 0.0f, 0.0f};
  start.axisZ = {0.0f, 0.0f, 1.0f};
  CamGamePlaceAt(cam, &start, 2.0f, -50.0f, 3.0f);
  const Vec3_t at = CamMainHdr(cam)->ObjHdr.Pos;
  EXPECT_NEAR(at.vx, 150.0f, 1e-3f);
  EXPECT_NEAR(at.vy, 202.0f, 1e-3f);
  EXPECT_NEAR(at.vz, 13.0f, 1e-3f);
  EXPECT_EQ(cam->angles.vx, 0xC00000);
  // Heading -x: a quarter turn from +y, in 24-bit turns.
  EXPECT_EQ(cam->angles.vz & 0xFFFFFF, -(MathArcTan2(0.0f, -1.0f) - MATH_ANGLE_QUARTERTURN) & 0xFFFFFF);
  Step(cam, 50);
  EXPECT_EQ(CamMainHdr(cam)->ObjHdr.Pos.vx, at.vx);
  EXPECT_EQ(CamMainHdr(cam)->ObjHdr.Pos.vy, at.vy);
  EXPECT_EQ(CamMainHdr(cam)->ObjHdr.Pos.vz, at.vz);
  // Nothing to place or nothing to place it at: nothing happens.
  CamGamePlaceAt(nullptr, &start, 0.0f, 0.0f, 0.0f);
  CamGamePlaceAt(cam, nullptr, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(CamMainHdr(cam)->ObjHdr.Pos.vx, at.vx);
}

TEST_F(TvTest, SequenceTypesReachTheirHandlersAndStillShakesStayStill) {
  Cameras({});
  Start(0, CAMTYPE_HELICOPTER, nullptr);
  // The pit and intro cameras show by their field of view (45.45 degrees)
  // once they run; the victory lane's plays no scene here (its own tests
  // do), so only its type is checked.
  _PitCamPlayerSettings[0].bInProgress = 1;
  _AnimCam_bEnabled = 1;
  const struct {
    s32 type;
    f32 fov;
  } seq[] = {{10, 45.45f}, {22, 45.45f}, {23, 0.0f}};  // 0: not checked
  for (const auto& s : seq) {
    CamGameChangeType(0, s.type);
    CamSetFieldOfView(CamMainHdr(CamGameGetCamera(0)), 30.0f, 1.0f);
    CamGameProcess();
    if (s.fov) {
      EXPECT_NEAR(CamMainHdr(CamGameGetCamera(0))->Fovy, s.fov, 1e-3f) << s.type;
    }
    // The director does not run for these types.
    EXPECT_EQ(CamGameGetCamera(0)->type, s.type);
  }
  _PitCamPlayerSettings[0].bInProgress = 0;
  _AnimCam_bEnabled = 0;
  for (s32 type : {4, 5, 10, 11, 12, 15, 18, 20, 21, 22, 23}) {
    CamShakyT sh;
    CamShakyInit(&sh, type);
    const Vec3_t vel{1.0f, 2.0f, 0.5f};
    for (int k = 0; k < 200; ++k) {
      Vec3_t p{10.0f, 20.0f, 30.0f};
      CamShakyCam(&sh, &p, &vel, 150.0f);
      ASSERT_EQ(p.vx, 10.0f) << type;
      ASSERT_EQ(p.vy, 20.0f) << type;
      ASSERT_EQ(p.vz, 30.0f) << type;
    }
  }
}

// ---- the pit camera's switches --------------------------------------------------------------

TEST_F(TvTest, ThePitCameraSwitchesToTypeTenAndBackToWhatThePlayerChose) {
  Cameras({});
  TestCar car;
  car.Place(Vec3_t{4000.0f, -2500.0f, 10.0f}, 0x4000, 0, 0, 0.0f);
  Car_t* const was = gPlayerCars[0];
  gPlayerCars[0] = &car.car;
  PitCameraBindCameraGroupDefs(&_PitCameraGroups[0]);
  // pre: the type before the stop; changed: the type the player picked
  // during it (-1 none); then the type shown after and the pre-pit type kept.
  const struct {
    s32 pre, changed;
    u8 mode;
    s32 after, preAfter;
  } cases[] = {
      {CAMTYPE_ROOF, -1, 0, CAMTYPE_ROOF, CAMTYPE_ROOF},
      {CAMTYPE_ROOF, -1, 1, CAMTYPE_POST_PIT, CAMTYPE_ROOF},
      {CAMTYPE_ROOF, -1, 2, CAMTYPE_ROOF, CAMTYPE_ROOF},
      {CAMTYPE_ROOF, CAMTYPE_FAR_CHASE, 0, CAMTYPE_FAR_CHASE, CAMTYPE_ROOF},
      {CAMTYPE_ROOF, CAMTYPE_FAR_CHASE, 2, CAMTYPE_FAR_CHASE, CAMTYPE_ROOF},
      {CAMTYPE_ROOF, CAMTYPE_FAR_CHASE, 1, CAMTYPE_POST_PIT, CAMTYPE_FAR_CHASE},
      {CAMTYPE_NEAR_CHASE, CAMTYPE_NEAR_CHASE, 1, CAMTYPE_POST_PIT, CAMTYPE_NEAR_CHASE},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pre << " " << c.changed << " mode " << int(c.mode));
    PitCameraInit();
    if (first) Start(0, c.pre, &car.car);
    first = false;
    CamGameChangeType(0, c.pre);
    PitCameraStartPlayerCamSeq(0);
    EXPECT_EQ(CamGameGetType(0), CAMTYPE_PIT_SEQ);
    EXPECT_EQ(PitCameraPitInProgress(0), 1);
    EXPECT_EQ(PitCameraGetPrePitCameraType(0), c.pre);
    if (c.changed >= 0) PitCamerSetPosPitPlayerCameraType(0, c.changed);
    // The pit camera sits wherever its curves put it, far from the car.
    CamMain_t* cam = CamGameGetCamera(0);
    CamFreeSetPos(&cam->cam, 0.0f, 0.0f, 0.0f);
    PitCameraEndPlayerCamSeq(0, 0, c.mode);
    EXPECT_EQ(CamGameGetType(0), c.after);
    EXPECT_EQ(PitCameraGetPrePitCameraType(0), c.preAfter);
    EXPECT_EQ(PitCameraPitInProgress(0), c.after == CAMTYPE_POST_PIT ? 1 : 0);
    // Following the player's car and already there.
    cam = CamGameGetCamera(0);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->focusType, u32(CAMFOCUS_CAR));
    EXPECT_EQ(cam->pFollowTarget, &car.car);
    const Vec3_t at = CamMainHdr(cam)->ObjHdr.Pos;
    const f32 dx = at.vx - 4000.0f, dy = at.vy + 2500.0f;
    EXPECT_LT(dx * dx + dy * dy, 200.0f * 200.0f) << at.vx << " " << at.vy;
  }
  // Keeping the camera: the pit camera stays on, the flag goes.
  PitCameraInit();
  CamGameChangeType(0, CAMTYPE_ROOF);
  PitCameraStartPlayerCamSeq(0);
  PitCameraEndPlayerCamSeq(0, 1, 0);
  EXPECT_EQ(CamGameGetType(0), CAMTYPE_PIT_SEQ);
  EXPECT_EQ(PitCameraPitInProgress(0), 0);
  gPlayerCars[0] = was;
}
