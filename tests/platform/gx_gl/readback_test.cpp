// What leaves the picture back ends: texture copies and depth peeks into
// console memory, and the back end a run with pictures installs.
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>

#include "platform/gx_gl/golden_fixture.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "platform/vipresent.h"
#include "texfile/texfile.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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

// Bytes the process holds allocated now (the sanitizers' count of live
// blocks, which leaves out their quarantine of freed ones).
size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// A frame copy sampled by the same frame, 2,000 frames over: the copy keeps
// its one GL texture (each frame uploads into it, so it shows the frame just
// copied), the texture table does not grow and nothing accumulates.
TEST_F(ReadbackTest, AFrameCopyDrawnEachFrameKeepsOneTexture) {
  if (!gl_) GTEST_SKIP() << "no GL context";
  u8* copy = Alloc(GXGetTexBufferSize(kW, kH, GX_TF_RGBA8, GX_FALSE, 0));
  // Frames as a run draws them: the state set up once, not anew each frame.
  SetBackend(gl_);
  Reset();
  auto frame = [&](u32 n) {
    const u32 rect[4] = {0, 0, kW, kH};
    gl_->Clear(rect, {20, 40, 60, 0}, 0xFFFFFF, true, true, true);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
    FlatQuad(0, 0, kW, kH, 0.5f, {u8(n * 7), u8(n * 3), 90, 255});
    GXSetTexCopySrc(0, 0, kW, kH);
    GXSetTexCopyDst(kW, kH, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(copy, GX_FALSE);
    GXTexObj tex;
    GXInitTexObj(&tex, copy, kW, kH, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjLOD(&tex, GX_NEAR, GX_NEAR, 0, 0, 0, GX_FALSE, GX_FALSE, GX_ANISO_1);
    GXLoadTexObj(&tex, GX_TEXMAP0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevOp(GX_TEVSTAGE0, GX_REPLACE);
    FlatQuad(0, 0, kW / 2, kH, 0.25f, {255, 255, 255, 255});
    Pixels px(size_t(kW) * kH * 4);
    gl_->ReadColor(rect, px.data());
    return px;
  };
  constexpr u32 kFrames = 2000, kSettle = 100;
  size_t textures = 0, heap = 0;
  u64 uploads = 0;
  for (u32 n = 0; n < kFrames; ++n) {
    const Pixels px = frame(n);
    // The left half shows this frame's copy, not an old one.
    ASSERT_EQ(At(px, 2, 2)[0], u8(n * 7)) << "frame " << n;
    ASSERT_EQ(At(px, 2, 2)[1], u8(n * 3)) << "frame " << n;
    if (n == kSettle) {
      textures = gl_->TextureCount();
      uploads = gl_->TextureUploads();
      heap = LiveHeapBytes();
    }
  }
  SetBackend(nullptr);
  EXPECT_EQ(gl_->TextureCount(), textures);
  EXPECT_EQ(gl_->TextureUploads() - uploads, u64(kFrames - kSettle - 1));
  // A texture kept a frame would hold 4 KB a frame: some 8 MB here.
  const size_t now = LiveHeapBytes();
  EXPECT_LT(now > heap ? now - heap : 0, size_t(1) << 20) << "grown from " << heap << " to " << now;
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
