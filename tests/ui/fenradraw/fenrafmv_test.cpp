// Interface videos: the video control's variables and commands, items of the
// global items library streamed and decoded one frame per game frame,
// looping, chaining, the alpha map, clipping and the tiled frame layout.
#include <cstring>
#include <utility>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/MovieRcmp/movierc.h"
#include "Source/Common/stream/stream.h"
#include "fenradraw_fixture.h"
#include "kmvenc/kmvenc.h"
#include "platform/os.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "ui/host/fenracontrols.h"
#include "ui/host/vui.h"

namespace fenradraw {
namespace {

s64 g_sixtieths = 0;
s64 FakeTicks() { return g_sixtieths * s64(OS_TIMER_CLOCK / 60); }

// UIFMV.DAT for the tests: 0 a 320x240 video of 3 frames, 1 an alpha-map
// video of 3 pairs at 64x48, 2 a 336x256 video of 2 frames (larger than the
// frame buffer), 3 a 64x48 video of 4 frames.
const std::vector<u8>& VideoFile() {
  static const std::vector<u8> file = [] {
    kmvenc::Options o;
    o.searchRange = 0;
    o.keyInterval = 8;
    auto movie = [&](u32 w, u32 h, u32 n) {
      std::vector<kmvenc::Picture> p;
      for (u32 t = 0; t < n; ++t) p.push_back(kmvenc::TestPicture(w, h, t, s32(t)));
      return kmvenc::EncodeMovie(p, o, 0);
    };
    std::vector<resfile::Entry> e = {{"a", movie(320, 240, 3), 0},
                                     {"b", kmvenc::EncodeAlphaMovie(64, 48, 3), 0},
                                     {"c", movie(336, 256, 2), 0},
                                     {"d", movie(64, 48, 4), 0}};
    resfile::Options ro;
    ro.Compress = false;
    std::vector<u8> image;
    std::string error;
    EXPECT_TRUE(resfile::Build(e, ro, image, &error)) << error;
    return image;
  }();
  return file;
}

class FenraVideo : public FenraDraw {
 protected:
  void SetUp() override {
    FenraDraw::SetUp();
    StreamInit();
    g_sixtieths = 600;
    MovieRcmpSetTimeSource(FakeTicks);
    ASSERT_TRUE(resfile::WriteFile(TestTempFolder("fenradraw") + "/UIFMV.DAT", VideoFile()));
    UIGFmvResetState();
    const UIGLibrariesInitParms_t p = {1, 0, 1};
    t = UIGLibraryInit(&p);
    UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, t);
    VuiSetFMVLibrary(0, "UIFMV.DAT", 0, 0);
    const u8 white[4] = {255, 255, 255, 255};
    unit = MakeRect(0, 0, 320, 240, white);
  }
  void TearDown() override {
    FenraDelete(unit);
    FenraFmv::GetInstance()->Reset();
    VuiClearFMVLibrary();
    MovieRcmpSetTimeSource(nullptr);
    StreamShutdown();
    FenraDraw::TearDown();
  }
  static std::string Extern(const char* name) {
    char* v = gIvoxFuncs.pfnGetExternVariable(name);
    std::string out = v ? v : "(null)";
    gIvoxFuncs.pfnMemFree(v);
    return out;
  }
  static void Set(const char* name, const char* value) { gIvoxFuncs.pfnSetExternVariable(name, value); }
  static void Command(const char* c) { gIvoxFuncs.pfnCommand("fenraFmv", c); }
  // One game frame: the library's frame step, a thirtieth of a second, and
  // the control drawn.
  void Step() {
    UIGLibraryProcess(t);
    g_sixtieths += 2;
    Rec().draws.clear();
    DrawCustom("fenraFmv", unit, "");
  }
  UIGFmvInstance_t* Instance(s32 item) { return static_cast<UIGFmvInstance_t*>(UIGLibraryGetItemData(t, 0, item)); }
  s32 Refs(s32 item) { return t->pEntries[0].pItems[item].iRefs; }
  UIGLibraryInfo_t* t = nullptr;
  FenraRenderUnit* unit = nullptr;
};

TEST_F(FenraVideo, TheLibraryIsSetAsAPreopenedVideoLibrary) {
  EXPECT_EQ(t->pEntries[0].eType, u32(UIGLIBRARY_FMV | UIGLIBRARY_PREOPEN));
  EXPECT_EQ(t->pEntries[0].HeapID, 1u);
  EXPECT_EQ(t->pEntries[0].nItems, 4);
  EXPECT_NE(t->pEntries[0].ResFile, nullptr);
  EXPECT_EQ(UIGFmvHaveAlphaMap(), 0);
  EXPECT_EQ(UIGFmvHaveSound(), 0);
}

TEST_F(FenraVideo, WritingItemLoadsItOnceAndANewOneSwaps) {
  Set("fenraFmvItem", "3");
  EXPECT_EQ(Refs(3), 1);
  ASSERT_NE(Instance(3), nullptr);
  Set("fenraFmvItem", "3");  // the same item: no reload
  EXPECT_EQ(Refs(3), 1);
  Set("fenraFmvItem", "0");
  EXPECT_EQ(Refs(3), 0);
  EXPECT_EQ(Instance(3), nullptr);
  EXPECT_EQ(Refs(0), 1);
  // Reads: "1" unless library and item are both 0.
  EXPECT_EQ(Extern("fenraFmvItem"), "0");
  Set("fenraFmvItem", "5");
  EXPECT_EQ(Extern("fenraFmvItem"), "1");
  EXPECT_EQ(FenraFmv::GetInstance()->m_bInited, 0);  // item 5 is past the four: refused
  Set("fenraFmvItem", "65536");                       // library 1, item 0: the table has one library
  EXPECT_EQ(FenraFmv::GetInstance()->m_bInited, 0);
  EXPECT_EQ(Extern("fenraFmvItem"), "1");
  Command("play");
  Step();
  EXPECT_TRUE(Rec().draws.empty());
  EXPECT_EQ(Extern("fenraFmvHasNext"), "0");
  EXPECT_EQ(Extern("fenraFmvNextItem"), "1");  // the next pair starts as none (65535)
  EXPECT_EQ(Extern("fenraFmvBogus"), "");
}

TEST_F(FenraVideo, CornersAreSetButOfferedOn) {
  Set("fenraFmvVtxId", "2");
  Set("fenraFmvU", "0.5");
  Set("fenraFmvV", "0.25");
  Set("fenraFmvVtxId", "7");  // refused: corner 2 stays
  EXPECT_EQ(Extern("fenraFmvU"), "0.500000");
  EXPECT_EQ(Extern("fenraFmvV"), "0.250000");
  // Loop, VtxId, U and V act and still reach the game.
  EXPECT_EQ(itf.game, (std::vector<std::string>{"set fenraFmvVtxId", "set fenraFmvU", "set fenraFmvV",
                                                "set fenraFmvVtxId"}));
}

TEST_F(FenraVideo, AVideoPlaysToItsEndAndThenChainsToTheNextItem) {
  Set("fenraFmvItem", "0");
  Set("fenraFmvNextItem", "3");
  EXPECT_EQ(Extern("fenraFmvHasNext"), "1");
  Set("fenraFmvVtxId", "3");
  Set("fenraFmvU", "1");
  Set("fenraFmvV", "1");
  Command("play");
  EXPECT_EQ(Extern("fenraFmvIsDone"), "0");
  Step();
  ASSERT_EQ(Rec().draws.size(), 1u);
  EXPECT_EQ(Rec().draws[0].vertices.size(), 4u);
  // The first frame reaches the texture when it is due, tiled: pixel
  // (0, 0)'s alpha opaque.
  int steps = 1;
  while (Instance(0)->LLData.pBuffer[0] != 255 && steps < 4) Step(), ++steps;
  EXPECT_EQ(Instance(0)->LLData.pBuffer[0], 255);
  while (FenraFmv::GetInstance()->m_uFmvItem == 0 && steps < 60) Step(), ++steps;
  EXPECT_GE(steps, 2);
  EXPECT_LT(steps, 60);
  EXPECT_EQ(FenraFmv::GetInstance()->m_uFmvItem, 3u);
  EXPECT_EQ(Extern("fenraFmvHasNext"), "0");
  EXPECT_EQ(Refs(0), 0);
  EXPECT_EQ(Refs(3), 1);
  EXPECT_EQ(UIGFmvIsPlaying(), 1);
  // Item 3 has no follow-up: it ends and is no longer drawn.
  for (int i = 0; i < 60 && Extern("fenraFmvIsDone") == "0"; ++i) Step();
  EXPECT_EQ(Extern("fenraFmvIsDone"), "1");
  Step();
  EXPECT_TRUE(Rec().draws.empty());
}

TEST_F(FenraVideo, ALoopingVideoNeverFinishesAndPlayRestartsIt) {
  Set("fenraFmvItem", "3");
  Set("fenraFmvLoop", "1");
  EXPECT_EQ(Instance(3)->uFlags & UIGFMV_FLAG_LOOP, UIGFMV_FLAG_LOOP);
  Command("play");
  bool looped = false;
  for (int i = 0; i < 40; ++i) {
    Step();
    EXPECT_EQ(Extern("fenraFmvIsDone"), "0") << i;
    looped = looped || (Instance(3)->uFlags & UIGFMV_FLAG_END) || Instance(3)->LLData.iTicks < i / 2;
  }
  EXPECT_TRUE(looped);
  // "play" on the playing video starts it again from frame 0.
  Step();
  Command("play");
  UIGFmvInstance_t* inst = Instance(3);
  EXPECT_EQ(MovieRcmpGetCurFrame(inst->LLData.MovieInfo.video), 1u);
  EXPECT_EQ(inst->LLData.iTicks, 0);
  Command("stop");
  EXPECT_EQ(UIGFmvIsPlaying(), 0);
  Step();  // stopped: nothing decoded, nothing drawn
  EXPECT_TRUE(Rec().draws.empty());
}

// With the alpha map, an alpha frame is pending when the decoder has taken
// an odd number of frames; an even count skips one frame to realign.
TEST_F(FenraVideo, AlphaMapPairsStayAligned) {
  UIGFmvUseAlphaMap(1);
  Set("fenraFmvItem", "1");
  Command("play");
  UIGFmvInstance_t* inst = Instance(1);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->LLData.bAlpha, 1);
  EXPECT_EQ(MovieRcmpGetCurFrame(inst->LLData.MovieInfo.video), 1u);
  for (int i = 0; i < 4 && MovieRcmpGetCurFrame(inst->LLData.MovieInfo.video) == 1; ++i) Step();
  // One pair drawn: the alpha came from the disc frame; the frame taken next
  // is again an alpha frame.
  EXPECT_EQ(MovieRcmpGetCurFrame(inst->LLData.MovieInfo.video) & 1, 1u);
  // Tiled pixel (0, 0) lies outside the disc: clear. Pixel (32, 24) in its
  // middle (tile 8 of row 6, first pair): opaque.
  const u8* b = inst->LLData.pBuffer;
  EXPECT_LT(b[0], 16);
  const u32 tiles = 320 / 4, tile = 6 * tiles + 8;
  EXPECT_GT(b[tile * 64], 240);
  // Put out of step: the next update only realigns, writing nothing.
  std::memset(inst->LLData.pBuffer, 0x5A, 64);
  const u32 before = MovieRcmpGetCurFrame(inst->LLData.MovieInfo.video);
  inst->LLData.MovieInfo.video->curFrame = before + 1;
  Step();
  EXPECT_EQ(inst->LLData.pBuffer[0], 0x5A);
}

// A frame larger than the frame buffer is clipped to 320x240.
TEST_F(FenraVideo, LargeFramesAreClipped) {
  Set("fenraFmvItem", "2");
  Command("play");
  UIGFmvInstance_t* inst = Instance(2);
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->LLData.iMovieWidth, 336u);
  EXPECT_EQ(inst->LLData.iMovieHeight, 256u);
  Step();
  Step();
  EXPECT_EQ(inst->LLData.pBuffer[(80 * 60 - 1) * 64 + 30], 255);  // the last tile's last alpha
}

// Without the front end's table (boot and in-game modes) the control does
// nothing.
TEST_F(FenraVideo, WithoutAVideoTableNothingHappens) {
  UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, nullptr);
  Set("fenraFmvItem", "0");
  Command("play");
  Step();
  EXPECT_TRUE(Rec().draws.empty());
  EXPECT_EQ(FenraFmv::GetInstance()->m_bInited, 0);
  UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, t);
}

// 320x240 tiles into 80x60 tiles of 64 bytes: alpha-red pairs of the 16
// pixels, then green-blue pairs.
TEST(FenraVideoTiles, FramesTileIntoFourByFourBlocks) {
  EXPECT_EQ(LLUIGFMVTiledSize(320, 240), 80u * 60u * 64u);
  EXPECT_EQ(LLUIGFMVTiledSize(320, 240), 307200u);
  EXPECT_EQ(LLUIGFMVTiledSize(6, 5), 4u * 64u);
  std::vector<u8> in(320 * 240 * 4), out(307200);
  for (u32 y = 0; y < 240; ++y)
    for (u32 x = 0; x < 320; ++x) {
      u8* p = &in[(y * 320 + x) * 4];
      p[0] = u8(x), p[1] = u8(y), p[2] = u8(x + y), p[3] = u8(x ^ y);  // blue, green, red, alpha
    }
  LLUIGFMVTile32(320, 240, in.data(), out.data());
  const struct { u32 x, y; } px[] = {{0, 0}, {3, 0}, {0, 3}, {5, 6}, {319, 239}, {200, 117}};
  for (auto& c : px) {
    const u32 tile = (c.y / 4) * 80 + c.x / 4, k = ((c.y % 4) * 4 + c.x % 4) * 2;
    const u8* t = &out[tile * 64];
    EXPECT_EQ(t[k], u8(c.x ^ c.y)) << c.x << "," << c.y;
    EXPECT_EQ(t[k + 1], u8(c.x + c.y)) << c.x << "," << c.y;
    EXPECT_EQ(t[32 + k], u8(c.y)) << c.x << "," << c.y;
    EXPECT_EQ(t[32 + k + 1], u8(c.x)) << c.x << "," << c.y;
  }
  // Partial edge tiles leave their missing pixels unwritten.
  std::vector<u8> small(6 * 5 * 4, 1), tiled(4 * 64, 0xEE);
  LLUIGFMVTile32(6, 5, small.data(), tiled.data());
  EXPECT_EQ(tiled[64 + 2 * 2], 0xEE);      // tile 1, pixel (2, 0): x = 6 is past the width
  EXPECT_EQ(tiled[64 + 2 * 1], 1);         // tile 1, pixel (1, 0): x = 5
  EXPECT_EQ(tiled[3 * 64 + 2 * 4], 0xEE);  // tile 3, row 1: y = 5 is past the height
  EXPECT_EQ(tiled[2 * 64], 1);             // tile 2, pixel (0, 0): y = 4
}

// Every pixel lands where the layout puts it, in whole and partial tiles
// alike, and bytes outside the picture stay as they were.
TEST(FenraVideoTiles, EveryPixelLandsInItsTileSlot) {
  for (const auto& size : std::vector<std::pair<u32, u32>>{{320, 240}, {13, 9}, {4, 4}, {3, 7}, {1, 1}}) {
    const u32 w = size.first, h = size.second, tilesX = (w + 3) / 4;
    std::vector<u8> in(size_t(w) * h * 4), out(LLUIGFMVTiledSize(w, h), 0xEE), expected(out.size(), 0xEE);
    for (size_t i = 0; i < in.size(); ++i) in[i] = u8(i * 131 + i / 7);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        const u8* p = &in[(size_t(y) * w + x) * 4];
        u8* t = &expected[((y / 4) * tilesX + x / 4) * 64 + ((y % 4) * 4 + x % 4) * 2];
        t[0] = p[3], t[1] = p[2], t[32] = p[1], t[33] = p[0];
      }
    LLUIGFMVTile32(w, h, in.data(), out.data());
    EXPECT_EQ(out, expected) << w << "x" << h;
  }
}

}  // namespace
}  // namespace fenradraw
