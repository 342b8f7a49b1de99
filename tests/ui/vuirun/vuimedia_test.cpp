// The test movies of run-time pictures and videos in the front end, drawn
// into a dump: the pictures load in the background and fade in over frames,
// change every half second, and the video with sound chains to the loop,
// which keeps playing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"
#include "ui/host/fenracontrols.h"
#include "ui/host/vui.h"

namespace {

constexpr u32 kRootSlots = 3;

struct FrameSeen {
  bool images = false, video = false;
  u16 faded[4] = {};  // frames each image slot has drawn since its item changed
  u16 items[4] = {};
  u16 videoItem = 0xFFFF;
};
std::vector<FrameSeen> g_frames;

void RecordFrame(s64) {
  FrameSeen f;
  if (VuiIsStarted()) {
    f.images = VuiLevelMovie(0) == "tests/images";
    f.video = VuiLevelMovie(0) == "tests/video";
    // The front-end root, loaded first, holds the first three slots for
    // its pictures; the test movie's four come after them.
    if (FenraSwappableC* s = FenraSwappableC::GetInstance())
      for (u32 i = 0; i < 4; ++i)
        if (FenraSwappableImageC* slot = s->Slot(kRootSlots + i))
          f.faded[i] = slot->m_uFramesLoaded, f.items[i] = slot->m_uItem;
    if (FenraFmv* v = FenraFmv::GetInstance()) f.videoItem = v->m_uFmvItem;
  }
  plat::HostAllocScope host;
  g_frames.push_back(f);
}

std::string Bytes(const std::string& path) {
  std::ifstream s(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

TEST(VuiMedia, PicturesArriveOverFramesAndTheVideoLoops) {
  AbsentResetAll();
  g_frames.clear();
  const std::string dump = TestTempFolder("vuimedia");
  VeltraOptionsT o;
  o.video.dumpDir = dump;
  o.frameHook = RecordFrame;
  int rc = -1;
  const std::string log = TestRunScriptFile(o, 340, "tests/data/tours/media.script", &rc);
  EXPECT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: load tests/images _level0", "vui: expect _level0 tests/images", "vui: fmv 0 1",
                              "vui: load tests/video _level0", "vui: trace video looping",
                              "vui: expect _level0 tests/video"},
                             &missing))
      << missing << "\n" << log;
  EXPECT_EQ(log.find("no free image slot"), std::string::npos) << log;

  // Pictures: the track picture and the sponsor logo (slots 0 and 1) come
  // from libraries read in the background, so nothing is drawn the frame
  // the movie comes up; the numbers and merchandise are opened up front
  // and draw at once. Each slot reaches its 8 fade frames and starts again
  // when the script shows the next item.
  size_t first = 0;
  while (first < g_frames.size() && !g_frames[first].images) ++first;
  ASSERT_LT(first, g_frames.size());
  for (u32 slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(g_frames[first].faded[slot], slot < 2 ? 0 : 1) << slot;
    u16 most = 0;
    int restarts = 0;
    for (size_t f = first + 1; f < g_frames.size() && g_frames[f].images; ++f) {
      most = std::max(most, g_frames[f].faded[slot]);
      restarts += g_frames[f].items[slot] != g_frames[f - 1].items[slot];
    }
    EXPECT_EQ(most, 8) << "slot " << slot;
    EXPECT_GE(restarts, 2) << "slot " << slot;
  }

  // The video: the one with sound (item 2) first, then the loop (item 0)
  // until the end of the run.
  std::vector<u16> items;
  for (const FrameSeen& f : g_frames)
    if (f.video && (items.empty() || items.back() != f.videoItem)) items.push_back(f.videoItem);
  EXPECT_EQ(items, (std::vector<u16>{2, 0}));
  // The loop keeps moving: late frames of the dump differ.
  const std::string a = Bytes(dump + "/frame_330.png"), b = Bytes(dump + "/frame_333.png");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  const std::string pictures = Bytes(dump + "/frame_200.png");
  EXPECT_FALSE(pictures.empty());
}

}  // namespace
