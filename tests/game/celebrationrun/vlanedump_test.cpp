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
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/input.h"
#include "game/render/anms.h"
#include "game/render/victorylane.h"
#include "game/render/vlanim.h"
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
bool RunScene(u32 scene, bool gl, bool skip, const std::string& dir) {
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

}  // namespace
