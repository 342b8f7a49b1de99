// The pictures the program dumps (--dump) of the create-a-car, create-a-driver
// and front-end tours at named moments, against the goldens in golden/
// (rewritten with VELTRA_REGEN_UI_GOLDEN=1; review them): the create-a-car
// page with its custom car repainted after each change, driver select on
// that car, the biography, the keyboard screen and the looks page beside
// the created driver's figure, and the main menu's scene.
// The run is the tour's own; only the frames around a named one are
// drawn and written, by the reference rasterizer, as `veltra --virtual
// --script tours/... --dump DIR` writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "platform/gx_gl.h"
#include "platform/hostalloc.h"
#include "platform/vi.h"
#include "platform/vipresent.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/veltra_run.h"
#include "texfile/texfile.h"

namespace {

namespace fs = std::filesystem;

struct NamedFrame {
  u32 retrace;
  const char* name;
};

// Pictures are drawn only around the named retraces (the reference
// rasterizer takes seconds a frame under the sanitizers).
const std::vector<NamedFrame>* g_named = nullptr;
std::string* g_dir = nullptr;
bool g_dumping = false;

void DumpAroundNamed(s64) {
  const u32 now = VIGetRetraceCount();
  bool want = false;
  for (const NamedFrame& n : *g_named) want = want || (now + 4 >= n.retrace && now <= n.retrace + 1);
  if (want == g_dumping) return;
  plat::HostAllocScope host;
  if (want) {
    std::string warning, error;
    plat::gx::InstallPictureBackend(&warning);
    PlatVideoDumpTo(g_dir->c_str(), &error);
  } else {
    PlatVideoStopPresenters();
    plat::gx::RemovePictureBackend();
  }
  g_dumping = want;
}

// Share of pixels with a channel off by more than 16, and the mean
// difference over every channel.
void Compare(const texfile::Image& a, const texfile::Image& b, double* offShare, double* mean) {
  size_t off = 0, sum = 0;
  const size_t n = std::min(a.Rgba.size(), b.Rgba.size()) / 4;
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(a.Rgba[i * 4 + c]) - int(b.Rgba[i * 4 + c]));
      worst = std::max(worst, d);
      sum += size_t(d);
    }
    off += worst > 16;
  }
  *offShare = n ? double(off) / double(n) : 1.0;
  *mean = n ? double(sum) / double(n * 3) : 255.0;
}

// Runs the tour drawing the named frames with the reference rasterizer (or
// with GL when `gl`), into DIR/frames (or frames_gl); the run's log.
std::string RunTour(const char* tour, s64 frames, const std::vector<NamedFrame>& named, bool gl,
                    std::string* frameDir, int* rc) {
  const std::string dir = TestTempFolder((std::string("fe3ddump_") + tour).c_str());
  *frameDir = dir + (gl ? "/frames_gl" : "/frames");
  fs::remove_all(*frameDir);
  fs::create_directories(*frameDir);
  const std::string card = dir + "/card_a.img";
  std::remove(card.c_str());
  // Goldens every build and machine agree on.
  if (gl)
    unsetenv("VELTRA_PICTURES");
  else
    setenv("VELTRA_PICTURES", "reference", 1);
  AbsentResetAll();
  g_named = &named;
  g_dir = frameDir;
  g_dumping = false;
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  o.cardA = card;
  o.frameHook = DumpAroundNamed;
  const std::string log = TestRunScriptFile(o, frames, std::string("tours/") + tour, rc);
  if (g_dumping) {
    PlatVideoStopPresenters();
    plat::gx::RemovePictureBackend();
    g_dumping = false;
  }
  g_named = nullptr;
  g_dir = nullptr;
  setenv("VELTRA_PICTURES", "reference", 1);
  return log;
}

// The named frames against their goldens; with `gl` the same frames drawn
// by GL (where there is a GL context) against the same goldens.
void RunAndCompare(const char* tour, s64 frames, const std::vector<NamedFrame>& named, bool gl = false) {
  const char* regen = std::getenv("VELTRA_REGEN_UI_GOLDEN");
  const bool rewrite = regen && std::string(regen) == "1";
  for (int pass = 0; pass < (gl && !rewrite ? 2 : 1); ++pass) {
    if (pass == 1) {
      std::string why;
      plat::HostAllocScope host;
      if (!plat::gx::CreateGlBackend(&why)) {
        std::printf("fe3ddump: no GL pictures (%s)\n", why.c_str());
        return;
      }
    }
    std::string frameDir;
    int rc = -1;
    const std::string log = RunTour(tour, frames, named, pass == 1, &frameDir, &rc);
    ASSERT_EQ(rc, 0) << log;
    const char* kind = pass == 1 ? "GL" : "reference";
    for (const NamedFrame& n : named) {
      const std::string got = frameDir + "/frame_" + std::to_string(n.retrace) + ".png";
      const std::string golden = std::string(VELTRA_SOURCE_DIR) + "/tests/ui/fe3ddump/golden/" + n.name + ".png";
      ASSERT_TRUE(fs::exists(got)) << got << " was not written\n" << log;
      if (rewrite) {
        fs::copy_file(got, golden, fs::copy_options::overwrite_existing);
        continue;
      }
      texfile::Image a, b;
      std::string error;
      ASSERT_TRUE(texfile::ReadPng(got, &a, &error)) << error;
      ASSERT_TRUE(texfile::ReadPng(golden, &b, &error)) << golden << ": " << error;
      ASSERT_EQ(a.Width, b.Width);
      ASSERT_EQ(a.Height, b.Height);
      double off = 0, mean = 0;
      Compare(a, b, &off, &mean);
      EXPECT_LT(off, 0.002) << kind << " " << n.name << ": " << got << " against " << golden << ", mean " << mean;
      EXPECT_LT(mean, 0.5) << kind << " " << n.name << ": " << got << " against " << golden;
    }
  }
}

TEST(FE3DDump, TheCreateACarPageShowsItsCarRepainted) {
  VELTRA_LONG_TEST();
  RunAndCompare("createacar", 860,
                {{598, "fe_cac_page"}, {628, "fe_cac_scheme"}, {728, "fe_cac_colour"}, {858, "fe_cac_number"}});
}

// Driver select on the design just made (the tour's custom car #89): while
// it bakes no other car stands in for it (the first row's stock car did),
// then the baked design shows.
TEST(FE3DDump, DriverSelectShowsTheCustomCarJustMade) {
  VELTRA_LONG_TEST();
  RunAndCompare("createacar", 1091, {{1080, "fe_dsel_baking"}, {1089, "fe_dsel_custom"}});
}

// The second player's custom car (#88) is that player's own design, baked
// in the second car slot (the first player's design stood in for it).
TEST(FE3DDump, TheSecondPlayersCustomCarIsTheirOwn) {
  VELTRA_LONG_TEST();
  RunAndCompare("setup", 1114, {{1112, "fe_dsel_player2_custom"}}, true);
}

// The main menu with its scene: a stock car turning at the right (drawn by
// the reference rasterizer and by GL).
TEST(FE3DDump, TheMainMenuShowsItsCarScene) {
  VELTRA_LONG_TEST();
  RunAndCompare("frontend", 575, {{570, "fe_main_scene"}}, true);
}

TEST(FE3DDump, TheCreateADriverPagesShowTheBiographyKeyboardAndFigure) {
  VELTRA_LONG_TEST();
  RunAndCompare("createadriver", 1480,
                {{1136, "fe_cad_keyboard_page"}, {1250, "fe_cad_biography_page"}, {1470, "fe_cad_looks_page"}});
}

}  // namespace
