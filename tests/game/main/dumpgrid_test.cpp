// The program's race pictures (--dump) show the cars: a quick race on the
// short oval dumped to its pre-green stage, where the chase camera sits
// behind the player's car on the grid with cars ahead and beside.
#include <gtest/gtest.h>

#include <algorithm>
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

// The share of near-white pixels in a box. The track, its lines and stands
// and the sky give almost none there (a race frame without cars: under
// 0.1 %); cars whose windows or bodies wash out to white give over 10 %.
f32 WhiteShare(const texfile::Image& img, u32 x0, u32 y0, u32 x1, u32 y1) {
  u32 white = 0, all = 0;
  for (u32 y = y0; y < y1 && y < img.Height; ++y)
    for (u32 x = x0; x < x1 && x < img.Width; ++x) {
      const u8* p = &img.Rgba[(size_t(y) * img.Width + x) * 4];
      white += std::min({p[0], p[1], p[2]}) > 230;
      ++all;
    }
  return all ? f32(white) / f32(all) : 0.0f;
}

// The share of bright, clearly coloured pixels in a box: the liveries' paint
// (the night track's greys and the pit banners give about 3.5 %).
f32 ColourShare(const texfile::Image& img, u32 x0, u32 y0, u32 x1, u32 y1) {
  u32 coloured = 0, all = 0;
  for (u32 y = y0; y < y1 && y < img.Height; ++y)
    for (u32 x = x0; x < x1 && x < img.Width; ++x) {
      const u8* p = &img.Rgba[(size_t(y) * img.Width + x) * 4];
      const u8 hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      coloured += hi >= 120 && hi - lo >= 40;
      ++all;
    }
  return all ? f32(coloured) / f32(all) : 0.0f;
}

// How many of twelve hue sectors hold at least `share` of the box's bright,
// clearly coloured pixels: one livery colour fills one or two sectors, a
// field of liveries several.
u32 HueSectors(const texfile::Image& img, u32 x0, u32 y0, u32 x1, u32 y1, f32 share) {
  u32 sector[12] = {}, coloured = 0;
  for (u32 y = y0; y < y1 && y < img.Height; ++y)
    for (u32 x = x0; x < x1 && x < img.Width; ++x) {
      const u8* p = &img.Rgba[(size_t(y) * img.Width + x) * 4];
      const s32 r = p[0], g = p[1], b = p[2];
      const s32 hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
      if (hi < 120 || d < 40) continue;
      // Hue in degrees, 0-359.
      s32 h = hi == r ? 60 * (g - b) / d : hi == g ? 120 + 60 * (b - r) / d : 240 + 60 * (r - g) / d;
      h = (h + 360) % 360;
      ++sector[h / 30];
      ++coloured;
    }
  u32 n = 0;
  for (u32 c : sector) n += coloured && f32(c) >= share * f32(coloured);
  return n;
}

// The quick race is set up on the screens by pad; its pre-green comes after
// some 1,170 frames and lasts past frame 1,300.
TEST(DumpGrid, QuickRaceFramesShowTheCarsOnTheGrid) {
  VELTRA_LONG_TEST();  // some 1,500 pictures through the menus: many minutes under the sanitizers
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  const std::string dir = TestTempFolder("dumpgrid");
  const std::string frames = dir + "/frames";
  fs::remove_all(frames);
  fs::create_directories(frames);
  const std::string script = dir + "/grid.script";
  std::ofstream(script) << QuickRaceNightRoute("test laps 1\ntest drive ai\nintro off").Text();
  int rc = -1;
  const std::string log = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + exe + " --virtual --disc " + TestDiscRoot() +
                                    " --frames 1200 --script " + script + " --dump " + frames,
                                &rc);
  ASSERT_EQ(rc, 0) << log;
  ASSERT_NE(log.find("-> 27 \"RacePreGreen\""), std::string::npos) << log;
  ASSERT_EQ(log.find("-> 28 \"Race\""), std::string::npos) << "the run ends before the green\n" << log;
  // The last pictures are the pre-green grid.
  std::vector<std::pair<u32, std::string>> pictures;
  for (const auto& e : fs::directory_iterator(frames)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("frame_", 0) == 0 && e.path().extension() == ".png")
      pictures.emplace_back(u32(std::stoul(name.substr(6))), e.path().string());
  }
  ASSERT_GE(pictures.size(), 3u);
  std::sort(pictures.begin(), pictures.end());
  for (size_t i = pictures.size() - 3; i < pictures.size(); ++i) {
    texfile::Image img;
    std::string error;
    ASSERT_TRUE(texfile::ReadPng(pictures[i].second, &img, &error)) << error;
    ASSERT_EQ(img.Width, 640u);
    // The grid ahead of the camera, across the band above the player's car:
    // the cars show their paint (about 11 %), not washed-out white (about
    // 3.5 %, the number discs), in liveries of several colours (five hue
    // sectors; a field in one livery gives two or three with the grass).
    EXPECT_GT(ColourShare(img, 0, 170, 640, 260), 0.07f) << pictures[i].second;
    EXPECT_LT(WhiteShare(img, 0, 170, 640, 260), 0.05f) << pictures[i].second;
    EXPECT_GE(HueSectors(img, 0, 170, 640, 260, 0.03f), 4u) << pictures[i].second;
  }
}

}  // namespace
