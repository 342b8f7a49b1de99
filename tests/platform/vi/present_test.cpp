// Presenters: the picture of the external buffer, PNG frames written only
// when a new frame is presented, and the command-line options.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/cache.h"
#include "platform/gx.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "platform/vipresent.h"

namespace {

u8* Xfb() {
  plat::MemMapInit();
  return static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x300000));
}

GXRenderModeObj AdjustedMode() {
  GXRenderModeObj m;
  GXAdjustForOverscan(&GXNtsc480IntDf, &m, 0, 16);
  return m;
}

TEST(Present, PictureHasBlackBandsAroundThe448Lines) {
  GXRenderModeObj mode = AdjustedMode();
  u8* xfb = Xfb();
  for (u32 i = 0; i < 640u * 448; i += 2) {
    u8* q = xfb + i * 2;
    q[0] = 235, q[1] = 128, q[2] = 235, q[3] = 128;  // white
  }
  std::vector<u8> rgb(kPresentWidth * kPresentHeight * 3);
  PlatVideoPicture(&mode, xfb, false, rgb.data());
  auto at = [&](u32 x, u32 y) { return &rgb[(y * kPresentWidth + x) * 3]; };
  EXPECT_EQ(at(0, 15)[0], 0);
  EXPECT_EQ(at(0, 16)[0], 255);
  EXPECT_EQ(at(639, 463)[2], 255);
  EXPECT_EQ(at(639, 464)[1], 0);
  PlatVideoPicture(&mode, xfb, true, rgb.data());
  EXPECT_EQ(at(0, 16)[0], 0);  // blanked
}

TEST(Present, TakesItsOptions) {
  PlatVideoOptions o;
  std::string error;
  EXPECT_EQ(PlatVideoTakeOption("--dump", "out", &o, &error), 2);
  EXPECT_EQ(o.dumpDir, "out");
  EXPECT_EQ(PlatVideoTakeOption("--window", "x", &o, &error), 1);
  EXPECT_TRUE(o.window);
  EXPECT_EQ(PlatVideoTakeOption("--frames", "3", &o, &error), 0);
  EXPECT_EQ(PlatVideoTakeOption("--dump", nullptr, &o, &error), -1);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(PlatVideoDumpTo("/proc/no/such/folder", &error));
}

std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.insert(e->d_name);
    closedir(d);
  }
  return out;
}

#if VELTRA_HAVE_PNG
// A fresh virtual-clock platform dumping into a new folder.
void StartDump(std::string* dir) {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  char tmpl[] = "/tmp/veltra_dump_XXXXXX";
  *dir = mkdtemp(tmpl);
  std::string error;
  ASSERT_TRUE(PlatVideoDumpTo(dir->c_str(), &error)) << error;
}

TEST(Present, DumpWritesAFrameOnlyWhenOneIsPresented) {
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(StartDump(&dir));
  static GXRenderModeObj mode = AdjustedMode();
  u8* xfb = Xfb();
  u8* fifo = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x100000));
  GXInit(fifo, 0x10000);
  GXSetDispCopySrc(0, 0, 640, 448);
  GXSetDispCopyDst(640, 448);
  VIInit();
  VIConfigure(&mode);
  VISetNextFrameBuffer(xfb);
  VISetBlack(0);
  VIFlush();
  VIWaitForRetrace();  // the buffer is shown: a first frame
  u32 shown = VIGetRetraceCount();
  VIWaitForRetrace();
  VIWaitForRetrace();  // nothing new
  GXCopyDisp(xfb, GX_TRUE);
  VIWaitForRetrace();  // the copy is presented
  u32 copied = VIGetRetraceCount();
  xfb[1000] = 0x80;  // the processor writes a picture itself and flushes it
  DCStoreRange(xfb + 992, 32);
  VIWaitForRetrace();
  u32 written = VIGetRetraceCount();
  PlatVideoStopPresenters();
  std::set<std::string> want = {"frame_" + std::to_string(shown) + ".png", "frame_" + std::to_string(copied) + ".png",
                                "frame_" + std::to_string(written) + ".png"};
  EXPECT_EQ(Files(dir), want);
  EXPECT_EQ(PlatVideoFramesNotWritten(), 0u);
  for (const std::string& f : Files(dir)) std::remove((dir + "/" + f).c_str());
  rmdir(dir.c_str());
  PlatReset();
}

// A frame that cannot be written is counted (the program's exit reports it)
// and leaves no file.
TEST(Present, AFrameThatCannotBeWrittenIsCounted) {
  std::string dir;
  ASSERT_NO_FATAL_FAILURE(StartDump(&dir));
  rmdir(dir.c_str());  // the folder goes away under the dump
  testing::internal::CaptureStderr();
  static GXRenderModeObj mode = AdjustedMode();
  u8* xfb = Xfb();
  const u32 before = PlatVideoFramesNotWritten();
  VIInit();
  VIConfigure(&mode);
  VISetNextFrameBuffer(xfb);
  VISetBlack(0);
  VIFlush();
  VIWaitForRetrace();  // the buffer is shown: a frame to write
  VIWaitForRetrace();
  PlatVideoStopPresenters();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
  EXPECT_EQ(PlatVideoFramesNotWritten(), before + 1);
  struct stat st;
  EXPECT_NE(stat(dir.c_str(), &st), 0);
  PlatReset();
}
#endif

}  // namespace
