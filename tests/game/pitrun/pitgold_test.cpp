// Golden pictures of a player's drawn stop and of the track's intro: the
// night race of the quick-race tour's route, its frames drawn only in the
// few frames before each compared one (the race before them runs headless,
// as it would race the same drawn). The picture is the embedded frame
// buffer as the frame's end leaves it for the display copy: the world, the
// crew and props, the HUD. Reference rasterizer against its file in golden/
// (rewritten only with VELTRA_REGEN_PIT_GOLDEN=1; review the pictures), GL
// against the reference.
//
// - the intro a second into its flight;
// - the stop with the crew over the wall, the car on its jack, tires off;
// - the same stop at a pit row without inside pits (the track's row is
//   changed in the loaded database before the race: a test-only way to a
//   stall the sample tracks lack), which the crew plays mirrored.
//
// A long test: six runs through the menus to the green or the stop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "build_paths.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/racelogic_local.h"
#include "game/render/anms.h"
#include "game/world/track.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/gx_gl.h"
#include "platform/gx_gl/golden_fixture.h"
#include "qdbstmt/qdbstmt.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "support/pad_route.h"
#include "support/veltra_run.h"
#include "texfile/texfile.h"

namespace {

// Frames drawn before the compared one: enough for the frame copies the
// effects read (motion blur, the mirror) to hold drawn frames.
constexpr s64 kDrawnBefore = 8;
// The intro's picture, frames after it starts flying.
constexpr s64 kIntroAfter = 60;
// The stop's picture: the crew sequence's own clock (seconds) past the
// stall's stop: tires off, the car on its jack.
constexpr f32 kStopAt = 4.0f;
constexpr s64 kBound = 9000;  // a bound: each run ends at its picture

enum class ShotE { Intro, Stop, StopWithoutInsidePits };

struct ShotRunT {
  ShotE shot = ShotE::Intro;
  s64 drawFrom = -1, shotFrame = -1;
  bool raceLoading = false, noInsideSet = false, noInsideSeen = false;
  std::vector<u8> rgba;
  u32 w = 0, h = 0;
  std::string warning;
};
ShotRunT g_run;

void InstallPictures() {
  if (!plat::gx::InstallPictureBackend(&g_run.warning)) g_run.warning = "no picture back end: " + g_run.warning;
}

void Hook(s64 frame) {
  ShotRunT& r = g_run;
  // The short oval's pit rows lose their inside pits before the race reads
  // its track: every frame until the race loads (the database may be read
  // again from the disc or the card on the way).
  if (r.shot == ShotE::StopWithoutInsidePits && !r.raceLoading) {
    r.raceLoading = flowManager.GetActiveStage(FG_RACE) == FS_RACE_TRANSITIONTORACE;
    r.noInsideSet = QDbCompilePerformOp(nullptr, QDbStmt("update 'KCRT' set 'PIOR' = :i32").c_str(), 0) ==
                        QDB_ERROR_NONE &&
                    QDbCompilePerformOp(nullptr, QDbStmt("update 'KCRT' set 'PITR' = :i32").c_str(), 0) ==
                        QDB_ERROR_NONE;
  }
  if (r.shot == ShotE::Intro && r.drawFrom < 0) {
    // The intro is decided when the pre-green stage starts: draws must turn
    // into pictures by then, so the recording back end records them from the
    // race's load on (cheap), and the picture back end takes over a few
    // frames before the picture.
    if (flowManager.GetActiveStage(FG_RACE) == FS_RACE_TRANSITIONTORACE)
      plat::gx::DefaultRecorder().recordDraws = true;
    if (r.shotFrame < 0 && RacePreRaceHolds()) r.shotFrame = frame + kIntroAfter;
    if (r.shotFrame >= 0 && frame == r.shotFrame - kDrawnBefore) {
      r.drawFrom = frame;
      InstallPictures();
    }
    if (r.shotFrame < 0 && frame > kBound - 10) QuitVeltra(0);
    return;
  }
  if (r.drawFrom < 0) {
    const bool start = PAAnms.pCar && PAAnms.SeqId != 0 && PAAnms.SeqId != 2 && PAAnms.State == 2 &&
                       PAAnms.Time >= kStopAt;
    if (start) {
      r.drawFrom = frame;
      r.shotFrame = frame + kDrawnBefore;
      InstallPictures();
    }
    return;
  }
  if (r.shot == ShotE::StopWithoutInsidePits && PAAnms.pCar)
    r.noInsideSeen = TrackPitRowHasInsidePits(0) == 0 && TrackPitRowHasInsidePits(1) == 0;
  // At the start of the frame after the compared one, the embedded buffer
  // still holds that frame: the display copy comes inside this frame's work.
  if (r.shotFrame >= 0 && frame == r.shotFrame + 1) {
    r.w = GlibGetScreenWidth();
    r.h = GlibGetScreenHeight();
    r.rgba.assign(size_t(r.w) * r.h * 4, 0);
    const u32 rect[4] = {0, 0, r.w, r.h};
    plat::gx::GetBackend()->ReadColor(rect, r.rgba.data());
    QuitVeltra(0);
  }
}

struct PictureT {
  bool ok = false;
  std::string log, warning;
  texfile::Image img;
};

// One run in a child with the reference rasterizer or GL.
PictureT Shoot(ShotE shot, bool reference, const std::string& tag) {
  const std::string dir = TestTempFolder("pitgold");
  const std::string png = dir + "/" + tag + ".png", log = dir + "/" + tag + ".log", note = dir + "/" + tag + ".txt";
  for (const std::string& f : {png, log, note}) std::remove(f.c_str());
  TestInChild([&] {
    if (reference)
      setenv("VELTRA_PICTURES", "reference", 1);
    else
      unsetenv("VELTRA_PICTURES");
    AbsentResetAll();
    g_run = ShotRunT{};
    g_run.shot = shot;
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = kBound;
    o.frameHook = Hook;
    int rc = -1;
    const std::string text = TestRunVeltra(o, QuickRaceNightRoute("test laps 4\npitstop 0 2").Text(), &rc);
    std::ofstream(log) << text;
    std::ofstream(note) << rc << " " << g_run.shotFrame << " " << g_run.noInsideSet << " " << g_run.noInsideSeen << "\n"
                        << g_run.warning;
    if (g_run.rgba.empty()) return false;
    texfile::Image img;
    img.Width = g_run.w, img.Height = g_run.h, img.Rgba = g_run.rgba;
    std::vector<u8> bytes;
    if (!texfile::EncodePng(img, &bytes)) return false;
    std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return true;
  });
  PictureT p;
  std::ifstream l(log), n(note);
  p.log.assign((std::istreambuf_iterator<char>(l)), std::istreambuf_iterator<char>());
  int rc = -1, set = 0, seen = 0;
  s64 at = -1;
  n >> rc >> at >> set >> seen;
  std::getline(n, p.warning);
  std::getline(n, p.warning);
  std::string error;
  p.ok = rc == 0 && texfile::ReadPng(png, &p.img, &error);
  EXPECT_TRUE(p.ok) << tag << ": exit " << rc << ", picture at frame " << at << " " << error << "\n" << p.log;
  if (shot == ShotE::StopWithoutInsidePits) {
    EXPECT_EQ(set, 1) << "the pit rows were not changed";
    EXPECT_EQ(seen, 1) << "the stop had inside pits";
  }
  return p;
}

// The reference against its file, GL against the reference.
void Golden(ShotE shot, const std::string& name, double over2 = gxgold::kOver2Share) {
  const PictureT ref = Shoot(shot, true, name + "_ref");
  if (!ref.ok) return;
  gxgold::ExpectMatchesFile(name, ref.img.Rgba,
                            std::string(VELTRA_SOURCE_DIR) + "/tests/game/pitrun/golden/" + name + ".png",
                            "VELTRA_REGEN_PIT_GOLDEN", ref.img.Width, ref.img.Height, 40.0);
  // Without a GL context the second run would only draw the reference again.
  const std::string why = TestTempFolder("pitgold") + "/nogl.txt";
  std::remove(why.c_str());
  if (!TestInChild([&] {
        std::string w;
        if (plat::gx::CreateGlBackend(&w)) return true;
        std::ofstream(why) << w;
        return false;
      })) {
    std::ifstream f(why);
    gxgold::ReportNoGl(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
    return;
  }
  const PictureT gl = Shoot(shot, false, name + "_gl");
  if (!gl.ok) return;
  if (!gl.warning.empty()) {
    gxgold::ReportNoGl(gl.warning);
    return;
  }
  ASSERT_EQ(gl.img.Width, ref.img.Width);
  ASSERT_EQ(gl.img.Height, ref.img.Height);
  gxgold::ExpectAlike(name, ref.img.Rgba, gl.img.Rgba, ref.img.Width, ref.img.Height, over2);
}

TEST(PitGold, TheStopWithTheCarOnItsJack) {
  VELTRA_LONG_TEST();  // two runs to the stop
  Golden(ShotE::Stop, "pitgold_stop");
}

TEST(PitGold, TheMirroredStopAtAPitRowWithoutInsidePits) {
  VELTRA_LONG_TEST();  // two runs to the stop
  Golden(ShotE::StopWithoutInsidePits, "pitgold_stop_mirrored");
}

TEST(PitGold, TheIntroInFlight) {
  VELTRA_LONG_TEST();  // two runs to the green through the menus
  // The whole night scene, grandstand to sky: the back ends' rounding of
  // distant mipmapped faces leaves about half a percent of pixels off by 3.
  // The mean and the far-off share keep every other golden's limits.
  Golden(ShotE::Intro, "pitgold_intro", 0.01);
}

}  // namespace
