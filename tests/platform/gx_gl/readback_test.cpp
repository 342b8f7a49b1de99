// What leaves the picture back ends: texture copies and depth peeks into
// console memory, and the back end a run with pictures installs.
#include <cstdlib>
#include <filesystem>

#include "platform/gx_gl/golden_fixture.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "platform/vipresent.h"
#include "texfile/texfile.h"

namespace gxgold {
namespace {

using namespace plat::gx;

class ReadbackTest : public SceneTest {};

TEST_F(ReadbackTest, TextureCopyAndDepthPeekReachConsoleMemory) {
  std::vector<Backend*> backends{ref_.get()};
  if (gl_) backends.push_back(gl_);
  for (Backend* b : backends) {
    u8* dest = Alloc(GXGetTexBufferSize(8, 8, GX_TF_RGBA8, GX_FALSE, 0));
    u32 z = 0;
    Draw(b, [&] {
      GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
      GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
      FlatQuad(0, 0, 32, 32, 0.75f, {200, 100, 50, 160});
      GXSetTexCopySrc(4, 4, 8, 8);
      GXSetTexCopyDst(8, 8, GX_TF_RGBA8, GX_FALSE);
      GXCopyTex(dest, GX_FALSE);
      GXPeekZ(6, 6, &z);
    });
    // The first 4x4 tile: alpha-red pairs, then green-blue pairs.
    EXPECT_EQ(dest[0], 160);
    EXPECT_EQ(dest[1], 200);
    EXPECT_EQ(dest[32], 100);
    EXPECT_EQ(dest[33], 50);
    EXPECT_NEAR(double(z), 0.75 * 0xFFFFFF, 1.0);
  }
}

TEST_F(ReadbackTest, RunsWithPicturesDrawThroughAPictureBackEnd) {
  const char* ci = std::getenv("CI");
  PlatVideoOptions o;
  o.dumpDir = (std::filesystem::path(::testing::TempDir()) / "veltra_gl_dump").string();
  std::filesystem::create_directories(o.dumpDir);
  std::string error;
  bool ok = PlatVideoApplyOptions(o, &error);
  if (!gl_ && ci && *ci) {
    // Under CI a missing context is an error, not a slow run.
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("CI"), std::string::npos) << error;
    return;
  }
  ASSERT_TRUE(ok) << error;
  EXPECT_NE(GetBackend(), static_cast<Backend*>(&DefaultRecorder()));
  if (gl_) {
    EXPECT_NE(dynamic_cast<GlBackend*>(GetBackend()), nullptr);
  }
  PlatVideoStopPresenters();
  EXPECT_EQ(GetBackend(), static_cast<Backend*>(&DefaultRecorder()));
  // Without pictures the recording back end stays.
  ASSERT_TRUE(PlatVideoApplyOptions(PlatVideoOptions{}, &error));
  EXPECT_EQ(GetBackend(), static_cast<Backend*>(&DefaultRecorder()));
}

#if VELTRA_HAVE_PNG
TEST_F(ReadbackTest, DumpedFramesHoldWhatWasDrawn) {
  if (!gl_) GTEST_SKIP() << "no GL context";
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "veltra_gl_frames";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  PlatVideoOptions o;
  o.dumpDir = dir.string();
  std::string error;
  ASSERT_TRUE(PlatVideoApplyOptions(o, &error)) << error;
  static GXRenderModeObj mode;
  GXAdjustForOverscan(&GXNtsc480IntDf, &mode, 0, 16);
  u8* xfb = Alloc(640 * 448 * 2);
  Reset();
  const u32 all[4] = {0, 0, 640, 448};
  GetBackend()->Clear(all, {0, 0, 0, 255}, 0xFFFFFF, true, true, true);
  FlatQuad(0, 0, 32, 32, 0.5f, {220, 30, 30, 255});
  GXSetDispCopySrc(0, 0, 640, 448);
  GXSetDispCopyDst(640, 448);
  GXCopyDisp(xfb, GX_FALSE);
  VIInit();
  VIConfigure(&mode);
  VISetNextFrameBuffer(xfb);
  VISetBlack(0);
  VIFlush();
  VIWaitForRetrace();
  VIWaitForRetrace();
  PlatVideoStopPresenters();
  PlatReset();
  ASSERT_FALSE(std::filesystem::is_empty(dir));
  texfile::Image img;
  std::string path = std::filesystem::directory_iterator(dir)->path().string();
  ASSERT_TRUE(texfile::ReadPng(path, &img, &error)) << error;
  const u8* red = &img.Rgba[(size_t(16 + 10) * img.Width + 10) * 4];
  const u8* black = &img.Rgba[(size_t(16 + 100) * img.Width + 100) * 4];
  EXPECT_GT(red[0], 170);
  EXPECT_LT(red[1], 80);
  EXPECT_LT(black[0], 20);
}
#endif

}  // namespace
}  // namespace gxgold
