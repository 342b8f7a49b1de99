// The victory lane drawn: a one-lap quick race on the night oval, reached
// through the menus by pad, whose end plays scene 0, 3, 15 or 18 by script.
// Frames 45 and 150 of the scene's segment are drawn by the reference
// rasterizer and by GL; the reference pictures match their golden files and
// GL matches the reference. Drawing a whole race costs a tenth of a second a
// frame, so only the few frames before each compared one are drawn, the rest
// of the run headless (what is drawn never moves the race or the scene: the
// cameras draw from their own seeded stream). In scene 18 the skip button,
// pressed after the last compared frame, ends the segment and the race group
// resumes.
//
// Each run is a child process; its pictures come back as PNG files.
// VELTRA_REGEN_VLANE_GOLDEN=1 rewrites the golden files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "animfile/vldisc.h"
#include "build_paths.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/input.h"
#include "game/render/anms.h"
#include "game/render/victorylane.h"
#include "game/render/vlanim.h"
#include "game/world/car.h"
#include "platform/gx_backend.h"
#include "platform/gx_gl.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/vi.h"
#include "platform/vipresent.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"
#include "texfile/texfile.h"

namespace {

namespace fs = std::filesystem;

// The compared frames of the segment (counted from its first playing frame),
// and how many frames before each are drawn too: the display shows a frame
// some frames after it was drawn, and frame-buffer copies feed the next.
constexpr u32 kCompared[2] = {45, 150};
constexpr u32 kLeadIn = 4;
constexpr u32 kW = kPresentWidth, kH = kPresentHeight;

std::string GoldenPath(const std::string& name) {
  return std::string(VELTRA_SOURCE_DIR) + "/tests/game/celebrationrun/golden/" + name + ".png";
}

// What one child run does and saw; plain values (the hook runs on the game's heaps).
struct DumpRunT {
  plat::gx::Backend* picture = nullptr;
  std::string dir;
  u32 scene = 0;
  bool skip = false;
  u32 playing = 0;  // frames of the segment since its first playing one
  u32 saved = 0;
  bool skipped = false, quit = false;
  u32 framesGone = 0;
  // In-view runs: at the looked-at frame, the camera and the car in the
  // scene's frame (feet, Y up).
  bool inView = false, looked = false, haveCar = false;
  f32 camPos[3] = {}, camTarget[3] = {}, car[3] = {};
};
DumpRunT* g_run = nullptr;

bool SavePicture(const std::string& path) {
  std::vector<u8> rgb(size_t(kW) * kH * 3);
  PlatVideoPicture(VIGetRenderMode(), VIGetCurrentFrameBuffer(), VIGetBlack() != 0, rgb.data());
  texfile::Image img;
  img.Width = kW, img.Height = kH;
  img.Rgba.resize(size_t(kW) * kH * 4);
  for (size_t i = 0; i < size_t(kW) * kH; ++i) {
    for (int k = 0; k < 3; ++k) img.Rgba[i * 4 + k] = rgb[i * 3 + k];
    img.Rgba[i * 4 + 3] = 255;
  }
  std::vector<u8> bytes;
  if (!texfile::EncodePng(img, &bytes)) return false;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return true;
}

bool Drawn(u32 frame) {
  for (u32 c : kCompared)
    if (frame + kLeadIn >= c && frame <= c) return true;
  return false;
}

void DumpWatch(s64) {
  DumpRunT& r = *g_run;
  if (r.quit) return;
  const bool lane = flowManager.IsGroupStarted(FG_VICTORY_LANE);
  if (r.skipped && !lane && ++r.framesGone == 30) {
    r.quit = true;
    QuitVeltra(0);
    return;
  }
  if (!lane || flowManager.GetActiveStage(FG_VICTORY_LANE) != FS_VICTORYLANE_ANIM_SEG_1) {
    plat::gx::SetBackend(&plat::gx::DefaultRecorder());
    return;
  }
  const VLAnimState_t* a = VLAnimGetState();
  if (!r.playing && (!a->pPlaying || a->pPlaying->State != ANMS_PLAYING)) return;
  ++r.playing;
  if (r.inView && r.playing == kCompared[1]) {
    // World (Z up) into the scene's frame: the scene matrix's rotation
    // turned back about its translation.
    Mat_t m;
    VLSceneMatrix(&m);
    auto toScene = [&](const Vec3_t& w, f32 out[3]) {
      const f32 d[3] = {w.vx - m.m[3], w.vy - m.m[7], w.vz - m.m[11]};
      for (u32 k = 0; k < 3; ++k) out[k] = m.m[k] * d[0] + m.m[4 + k] * d[1] + m.m[8 + k] * d[2];
    };
    toScene(a->Pos, r.camPos);
    toScene(a->Target, r.camTarget);
    if (const Car_t* car = VictoryLaneGetWinningCar(); car && car->pPhysObj) {
      const Vec4_t& p = car->pPhysObj->vPosition;
      toScene(Vec3_t{p.vx, p.vy, p.vz}, r.car);
      r.haveCar = true;
    }
    r.looked = true;
  }
  // The picture of the frame before this one is on the display now.
  for (u32 c : kCompared)
    if (r.playing == c + 1 && SavePicture(r.dir + "/frame_" + std::to_string(c) + ".png")) ++r.saved;
  plat::gx::SetBackend(Drawn(r.playing) ? r.picture : &plat::gx::DefaultRecorder());
  if (r.playing == kCompared[1] + 1) {
    if (r.skip) {
      // The confirm button on the shown player's channel.
      s32 player = -1, driver = -1;
      VictoryLaneGetDriverData(&player, &driver);
      VictoryLaneInputHandler(u32(InputMgrGetChannelFromPlayer(player < 0 ? 0 : player)), 66, 1.0f);
      r.skipped = true;
    } else {
      r.quit = true;
      QuitVeltra(0);
    }
  }
}

// One run of a scene with one picture back end; the log goes to dir/log.txt.
bool RunScene(u32 scene, bool gl, bool skip, const std::string& dir, bool inView = false) {
  return TestInChild([&] {
    std::unique_ptr<plat::gx::Backend> ref;
    std::unique_ptr<plat::gx::GlBackend> glb;
    std::string why;
    if (gl) {
      glb = plat::gx::CreateGlBackend(&why);
      if (!glb) {
        std::ofstream(dir + "/nogl.txt") << why;
        return true;
      }
    } else {
      ref = std::make_unique<plat::gx::RefBackend>();
    }
    DumpRunT run;
    run.picture = gl ? static_cast<plat::gx::Backend*>(glb.get()) : ref.get();
    run.dir = dir;
    run.scene = scene;
    run.skip = skip;
    run.inView = inView;
    g_run = &run;
    AbsentResetAll();
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = 15500;  // the route reaches the green some 1,400 frames after boot
    o.frameHook = DumpWatch;
    int rc = -1;
    const std::string log = TestRunVeltra(
        o, QuickRaceNightRoute("test laps 1\ntest drive ai\nvlane " + std::to_string(scene)).Text(), &rc);
    plat::gx::SetBackend(nullptr);
    std::ofstream(dir + "/log.txt") << log << "\nrc " << rc << "\nsaved " << run.saved << "\nquit " << run.quit << "\n";
    if (inView) {
      std::ofstream v(dir + "/view.txt");
      v << run.looked << " " << run.haveCar;
      for (const f32* q : {run.camPos, run.camTarget, run.car}) v << " " << q[0] << " " << q[1] << " " << q[2];
      v << "\n";
    }
    return rc == 0 && run.saved == 2 && run.quit;
  });
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

gxgold::Pixels ReadPicture(const std::string& path) {
  texfile::Image img;
  std::string error;
  EXPECT_TRUE(texfile::ReadPng(path, &img, &error)) << path << ": " << error;
  if (img.Width != kW || img.Height != kH) return gxgold::Pixels(size_t(kW) * kH * 4, 0);
  return img.Rgba;
}

class VictoryLaneDump : public ::testing::TestWithParam<u32> {};

TEST_P(VictoryLaneDump, GoldenFramesReferenceAgainstGl) {
  VELTRA_LONG_TEST();  // two whole races a scene: minutes under the sanitizers
  const u32 scene = GetParam();
  const bool skip = scene == 18;
  const std::string base = TestTempFolder(("vlanedump_" + std::to_string(scene)).c_str());
  const std::string refDir = base + "/ref", glDir = base + "/gl";
  for (const std::string& d : {refDir, glDir}) {
    fs::remove_all(d);
    fs::create_directories(d);
  }
  ASSERT_TRUE(RunScene(scene, false, skip, refDir)) << ReadText(refDir + "/log.txt");
  const std::string log = ReadText(refDir + "/log.txt");
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {("victory lane: scene " + std::to_string(scene) + " by script").c_str(),
                              "-> 182 \"Victory Lane anim seg #1\""},
                             &missing))
      << missing << "\n" << log;
  if (skip) {
    // The skip ended the segment (longer than the compared frames), and the
    // race group took over again.
    EXPECT_TRUE(TestLogInOrder(log,
                               {"182 \"Victory Lane anim seg #1\" -> 185", "-> 44 \"VictoryLane_PostRaceMenu\"",
                                "-> 45 \"VictoryLane_Quit\""},
                               &missing))
        << missing << "\n" << log;
  }
  ASSERT_TRUE(RunScene(scene, true, skip, glDir)) << ReadText(glDir + "/log.txt");
  const std::string why = ReadText(glDir + "/nogl.txt");
  const bool haveGl = !fs::exists(glDir + "/nogl.txt");
  for (u32 c : kCompared) {
    const std::string name = "vlane_dump_" + std::to_string(scene) + "_" + std::to_string(c);
    SCOPED_TRACE(name);
    const gxgold::Pixels ref = ReadPicture(refDir + "/frame_" + std::to_string(c) + ".png");
    // Not the clear colour alone: the scene's figures, stage or car are there.
    u32 lit = 0;
    for (size_t i = 0; i < ref.size(); i += 16) lit += ref[i] + ref[i + 1] + ref[i + 2] > 60;
    EXPECT_GT(lit, ref.size() / 16 / 10);
    gxgold::ExpectMatchesFile(name, ref, GoldenPath(name), "VELTRA_REGEN_VLANE_GOLDEN", kW, kH, 600.0);
    if (!haveGl) {
      gxgold::ReportNoGl(why);
      continue;
    }
    gxgold::ExpectAlike(name, ref, ReadPicture(glDir + "/frame_" + std::to_string(c) + ".png"), kW, kH);
  }
  if (!HasFailure()) fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Scenes, VictoryLaneDump, ::testing::Values(0u, 3u, 15u, 18u),
                         [](const ::testing::TestParamInfo<u32>& i) { return "Scene" + std::to_string(i.param); });

// Every scene drawn in a race's end: at frame 150 of its segment the
// camera the scene drew shows the shown driver and every other figure where
// the scene puts them, and the car where the game placed it (feet, head,
// the car's reach); the picture is not the clear colour alone.
class VictoryLaneInView : public ::testing::TestWithParam<u32> {};

TEST_P(VictoryLaneInView, TheCarAndTheFiguresAreInThePicture) {
  VELTRA_LONG_TEST();  // a whole race a scene
  const u32 scene = GetParam();
  const std::string dir = TestTempFolder(("vlaneview_" + std::to_string(scene)).c_str());
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_TRUE(RunScene(scene, false, false, dir, true)) << ReadText(dir + "/log.txt");
  std::istringstream in(ReadText(dir + "/view.txt"));
  int looked = 0, haveCar = 0;
  f32 cam[3], target[3], car[3];
  in >> looked >> haveCar >> cam[0] >> cam[1] >> cam[2] >> target[0] >> target[1] >> target[2] >> car[0] >> car[1] >> car[2];
  ASSERT_TRUE(looked && in) << ReadText(dir + "/view.txt");
  animfile::VLSceneLayout l = animfile::VLSceneLayoutOf(scene);
  if (l.Car) {
    // The car stands where the scene puts it (its placeholder or the
    // game's fixed place); the points checked are then the game's own.
    ASSERT_TRUE(haveCar);
    EXPECT_NEAR(car[0], l.CarPos[0], 1.0f);
    EXPECT_NEAR(car[2], l.CarPos[2], 1.0f);
    l.CarPos[0] = car[0], l.CarPos[2] = car[2];
  }
  for (const auto& p : animfile::VLScenePoints(l))
    EXPECT_TRUE(animfile::VLCameraSees(cam, target, p.data()))
        << "camera (" << cam[0] << ", " << cam[1] << ", " << cam[2] << ") misses (" << p[0] << ", " << p[1] << ", "
        << p[2] << ")";
  const gxgold::Pixels ref = ReadPicture(dir + "/frame_150.png");
  u32 lit = 0;
  for (size_t i = 0; i < ref.size(); i += 16) lit += ref[i] + ref[i + 1] + ref[i + 2] > 60;
  EXPECT_GT(lit, ref.size() / 16 / 10);
  if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(AllScenes, VictoryLaneInView, ::testing::Range(0u, 24u),
                         [](const ::testing::TestParamInfo<u32>& i) { return "Scene" + std::to_string(i.param); });

}  // namespace
