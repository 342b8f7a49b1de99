// The program drawing pictures (--dump) through a loading screen into a
// race. The loading screen draws at each retrace, and a retrace may be taken
// on any game thread that waits (the sound thread among them), not only on
// the thread that drew the front end. A demo race shows the track from its
// race cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/pad_route.h"
#include "texfile/texfile.h"
#include "veltra_exe.h"

namespace {

namespace fs = std::filesystem;

// The quick race is set up on the screens by pad; its pre-green comes after
// some 1,170 frames.
TEST(DumpRace, QuickRaceDrawsThroughItsLoadingScreenIntoTheRace) {
  VELTRA_LONG_TEST();  // some 1,500 pictures through the menus: many minutes under the sanitizers
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  const std::string dir = TestTempFolder("dumprace_quick");
  const std::string frames = dir + "/frames";
  fs::remove_all(frames);
  fs::create_directories(frames);
  const std::string script = dir + "/quick.script";
  std::ofstream(script) << QuickRaceNightRoute("test laps 1\ntest drive ai").Text();
  int rc = -1;
  const std::string log = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + exe + " --virtual --disc " + TestDiscRoot() +
                                    " --frames 1200 --script " + script + " --dump " + frames,
                                &rc);
  ASSERT_EQ(rc, 0) << log;
  EXPECT_NE(log.find("-> 19 \"TransitionToRace\""), std::string::npos) << log;
  EXPECT_NE(log.find("-> 27 \"RacePreGreen\""), std::string::npos) << log;
  EXPECT_NE(log.find("orderly shutdown after 1200 frames"), std::string::npos) << log;
  // Every retrace presents a picture, the loading screen's among them: more
  // pictures than main-loop frames.
  size_t pictures = 0;
  for (const auto& e : fs::directory_iterator(frames)) pictures += e.path().extension() == ".png";
  EXPECT_GT(pictures, 1200u);
  if (!HasFailure()) fs::remove_all(frames);
}

// The presented pictures of a dump folder, by retrace.
std::vector<std::pair<int, fs::path>> Pictures(const std::string& dir) {
  std::vector<std::pair<int, fs::path>> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("frame_", 0) == 0 && e.path().extension() == ".png")
      out.emplace_back(std::atoi(name.c_str() + 6), e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(DumpRace, DemoRaceShowsTheTrackFromTheRaceCameras) {
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  const std::string dir = TestTempFolder("dumprace_demo");
  const std::string frames = dir + "/frames";
  fs::remove_all(frames);
  fs::create_directories(frames);
  const std::string script = dir + "/demo.script";
  std::ofstream(script) << "1 plug 0 pad\n20 popup 0\n40 popup 0\n60 test demo 3\n";
  int rc = -1;
  const std::string log = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + exe + " --virtual --disc " + TestDiscRoot() +
                                    " --frames 70 --script " + script + " --dump " + frames,
                                &rc);
  ASSERT_EQ(rc, 0) << log;
  // The run ends in the race, its cameras cutting between the television
  // cameras of the short oval (which races at night).
  ASSERT_NE(log.find("-> 27 \"RacePreGreen\""), std::string::npos) << log;
  EXPECT_NE(log.find("camera: cut at"), std::string::npos) << log;
  const auto pics = Pictures(frames);
  ASSERT_GE(pics.size(), 5u);
  // The last pictures are the race's: the night sky above the horizon, and
  // below it the track (asphalt, lines, walls, grass) covers a good part of
  // the picture. Without the track all of it would be the clear colour.
  for (size_t k = pics.size() - 3; k < pics.size(); ++k) {
    SCOPED_TRACE(pics[k].second.string());
    texfile::Image img;
    std::string error;
    ASSERT_TRUE(texfile::ReadPng(pics[k].second.string(), &img, &error)) << error;
    ASSERT_EQ(img.Width, 640u);
    ASSERT_EQ(img.Height, 480u);
    auto px = [&](u32 x, u32 y) { return &img.Rgba[(size_t(y) * img.Width + x) * 4]; };
    // The short oval's race starts at 19:45, in the last minutes of dusk:
    // a dark sky, or a dusk one (red over blue), never a day's blue.
    const u8* sky = px(320, 60);
    EXPECT_TRUE(sky[0] + sky[1] + sky[2] < 150 || sky[0] >= sky[2])
        << "not a dusk or night race picture: " << int(sky[0]) << " " << int(sky[1]) << " " << int(sky[2]);
    u32 drawn = 0, probes = 0;
    for (u32 y = 240; y < 460; y += 4)
      for (u32 x = 0; x < 640; x += 4) {
        const u8* p = px(x, y);
        ++probes;
        if (std::abs(p[0] - sky[0]) > 24 || std::abs(p[1] - sky[1]) > 24 || std::abs(p[2] - sky[2]) > 24) ++drawn;
      }
    EXPECT_GT(drawn * 20, probes) << drawn << " of " << probes << " probes differ from the clear colour";
  }
  if (!HasFailure()) fs::remove_all(frames);
}

}  // namespace

namespace {

// A one-player quick race set up by pad with the mirror button pressed: the
// rear view shows in its frame, a dark grey border three pixels wide left and
// right of it (the mirror is 184 x 56 at (228, 35) of the 640 x 448 picture).
// The mirror switch works only once the race shows its HUD, with the player
// at the wheel (not the computer), so the press comes at retrace 1700, after
// the green, and the run ends some frames later.
TEST(DumpRace, TheMirrorButtonShowsTheRearViewInItsFrame) {
  VELTRA_LONG_TEST();  // about a minute of CPU in the release build, many under the sanitizers
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  const std::string dir = TestTempFolder("dumprace_mirror");
  const std::string frames = dir + "/frames";
  fs::remove_all(frames);
  fs::create_directories(frames);
  const std::string script = dir + "/mirror.script";
  std::ofstream(script) << QuickRaceNightRoute("test laps 1\nintro off").At(1700).Press("left").Text();
  int rc = -1;
  const std::string log = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + exe + " --virtual --disc " + TestDiscRoot() +
                                    " --frames 1500 --script " + script + " --dump " + frames,
                                &rc);
  ASSERT_EQ(rc, 0) << log;
  ASSERT_NE(log.find("gauges: mirror up"), std::string::npos) << log;
  const auto pics = Pictures(frames);
  ASSERT_FALSE(pics.empty());
  texfile::Image img;
  std::string error;
  ASSERT_TRUE(texfile::ReadPng(pics.back().second.string(), &img, &error)) << error;
  ASSERT_EQ(img.Width, 640u);
  auto px = [&](u32 x, u32 y) { return &img.Rgba[(size_t(y) * img.Width + x) * 4]; };
  // The border columns (x 225-227 and 412-414 beside the mirror's 228-411)
  // are dark and near grey on every line inside the mirror (the 448 lines
  // sit 16 down the 480-line picture: lines 51-106). The display's colour
  // copy bleeds some colour from the scene beside, so two of the three
  // columns of each side are probed, with a tolerance.
  for (u32 x : {225u, 226u, 412u, 413u})
    for (u32 y = 52; y < 106; y += 3) {
      const u8* p = px(x, y);
      EXPECT_LE(std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}), 40) << x << ", " << y;
      EXPECT_LE(std::max({p[0], p[1], p[2]}), 64) << x << ", " << y;
    }
  // Inside, the scene behind the car: not one flat colour.
  u32 differ = 0;
  const u8* first = px(240, 60);
  for (u32 y = 56; y < 104; y += 4)
    for (u32 x = 232; x < 408; x += 8) differ += std::abs(px(x, y)[0] - first[0]) + std::abs(px(x, y)[2] - first[2]) > 24;
  EXPECT_GT(differ, 20u);
  if (!HasFailure()) fs::remove_all(frames);
}

}  // namespace
