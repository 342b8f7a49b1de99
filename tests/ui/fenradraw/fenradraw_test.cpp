#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fenradraw_fixture.h"
#include "build_paths.h"
#include "Source/Common/Memory/mem.h"
#include "ui/runtime/ivox.h"
#include "vuiproj/vuiproj.h"

#include <algorithm>

namespace fenradraw {
namespace {

// A menu frame: a solid shape, a mask over one depth, nested scale with
// alpha multiplied down the tree, a text field, a static text from glyph
// shapes and a button.
const char kMenu[] = R"(movie "tests/draw"
ms 33
shape box rect 0 0 100 50 fill #3060C0
shape cover rect 0 0 64 64
shape tile rect 0 0 16 16 fill #80FF8000
shape g0 rect 0 0 10 10
shape g1 polygon 0 0 10 0 5 10
font body "Velo Sans" glyphs g0 g1
text caption box 0 0 300 30 font body height 20 center var "caption" init "Pick one"
statictext title box 0 0 200 40 { run body height 24 at 10 30 color #FFFFFFFF glyphs 0:240 1:200 }
button item { record up box; record over+down tile scale 2; record hit box }
sprite inner { frame { place tile depth 1 at 2 2 color 1 1 1 0.5 } }
sprite outer { frame { place inner depth 1 scale 2 } }
frame {
  background #202030
  place box depth 1 at 10 20
  place cover depth 2 clipdepth 4
  place tile depth 3 at 4 4
  place outer depth 5 name "outer" at 200 100 color 1 1 1 0.5
  place caption depth 6 at 100 300
  place title depth 7 at 300 20
  place item depth 8 name "item" at 400 200
}
)";

std::string Golden(const std::string& name) { return std::string(VELTRA_SOURCE_DIR) + "/tests/ui/fenradraw/data/" + name; }

void ExpectGolden(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  if (std::getenv("VELTRA_UPDATE_GOLDEN")) {
    std::ofstream(Golden(name)) << text;
    return;
  }
  std::ifstream f(Golden(name));
  ASSERT_TRUE(f) << "no golden " << name << " (VELTRA_UPDATE_GOLDEN=1 writes it)";
  std::stringstream ss;
  ss << f.rdbuf();
  EXPECT_EQ(ss.str(), text) << name;
}

TEST_F(FenraDraw, MenuFrameMatchesItsJournal) {
  Project({kMenu});
  fenra->LoadAnimation("tests/draw", "_level0");
  Frame();
  std::vector<std::string> lines = Lines({"GXSetBlendMode", "GXSetZMode", "GXBegin", "GXSetTevOp", "GXCopyDisp"});
  for (const std::string& d : Draws()) lines.push_back(d);
  ExpectGolden("menu_frame.txt", lines);
  // The mask writes depth only; the masked tile tests against it; the z
  // buffer is cleared before the next normal drawing.
  const auto draws = Draws();
  ASSERT_GE(draws.size(), 4u);
  EXPECT_EQ(draws[0], "n6 rgba 48 96 192 255 box 10.0 20.0 110.0 70.0");
  EXPECT_EQ(draws[2], "n6 rgba 255 128 0 128 box 4.0 4.0 20.0 20.0");
  EXPECT_EQ(draws[3], "n6 rgba 255 128 0 32 box 204.0 104.0 236.0 136.0");  // 0x80 x 0.5 x 0.5
}

TEST_F(FenraDraw, BackgroundColourSetsTheCopyClear) {
  Project({kMenu});
  Rec().ClearJournal();
  fenra->LoadAnimation("tests/draw", "_level0");
  fenra->Process(33);
  const auto clear = Lines({"GXSetCopyClear"});
  ASSERT_FALSE(clear.empty());
  EXPECT_NE(clear[0].find("202030ff ffffff"), std::string::npos) << clear[0];
}

TEST_F(FenraDraw, AMovieMissingFromTheProjectLeavesItsTargetEmpty) {
  Project({kMenu});
  fenra->LoadAnimation("tests/absent", "_level0");
  Frame();
  EXPECT_NE(std::string(FenraLastMessage()).find("tests/absent"), std::string::npos);
  EXPECT_TRUE(Draws().empty());
  fenra->LoadAnimation("tests/draw", "_level0");  // the level still takes a good movie
  Frame();
  EXPECT_FALSE(Draws().empty());
}

TEST_F(FenraDraw, UnloadEmptiesTheLevel) {
  Project({kMenu});
  fenra->LoadAnimation("tests/draw", "_level0");
  Frame();
  FenraProjMovieT* m = Fenra::GetInstanceProject()->FindMovie(FenraProject::HashMovieName("tests/draw"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->uRefCount, 1);
  fenra->UnloadAnimation("_level0");
  Frame();
  Frame();
  EXPECT_TRUE(Draws().empty());
}

// A second project opened while movies of the first still play: those keep
// drawing from their own data, unloading one touches only the first
// project's counts (the second holds a preloaded movie of the same name),
// and exit with one still loaded reads nothing freed and gives all memory
// back.
TEST_F(FenraDraw, MoviesOfAReplacedProjectLiveOnUntilUnloaded) {
  const char kOther[] = R"(movie "tests/other"
ms 33
shape box rect 0 0 40 40 fill #C03030
frame { place box depth 1 at 300 300 }
)";
  const char kSameName[] = R"(movie "tests/draw"
ms 33
shape box rect 0 0 8 8 fill #30C030
frame { place box depth 1 at 0 0 }
)";
  const std::string kFirstBox = "n6 rgba 48 96 192 255 box 10.0 20.0 110.0 70.0";
  const std::string kSecondBox = "n6 rgba 192 48 48 255 box 300.0 300.0 340.0 340.0";
  fenra->Exit();
  const u32 freeBefore = MemGetLargestFree(MEM_HEAP_MAIN);
  fenra->Init(&itf);

  Project({kMenu});
  fenra->LoadAnimation("tests/draw", "_level0");
  fenra->LoadAnimation("tests/draw", "_level2");
  Frame();
  Project({kOther, kSameName}, "UIDRAW2.DAT");  // an open file is shared by name
  fenra->PreloadGroup(0);
  FenraProjMovieT* same = Fenra::GetInstanceProject()->FindMovie(FenraProject::HashMovieName("tests/draw"));
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->uRefCount, 1);
  fenra->LoadAnimation("tests/other", "_level1");
  Frame();
  auto draws = Draws();
  EXPECT_EQ(std::count(draws.begin(), draws.end(), kFirstBox), 2);
  EXPECT_EQ(std::count(draws.begin(), draws.end(), kSecondBox), 1);

  fenra->UnloadAnimation("_level2");
  Frame();
  Frame();
  EXPECT_EQ(same->uRefCount, 1);
  draws = Draws();
  EXPECT_EQ(std::count(draws.begin(), draws.end(), kFirstBox), 1);
  EXPECT_EQ(std::count(draws.begin(), draws.end(), kSecondBox), 1);

  fenra->Exit();
  EXPECT_EQ(MemGetLargestFree(MEM_HEAP_MAIN), freeBefore);
}

TEST_F(FenraDraw, LayerMemoryComesFromPoolsOrTheHeap) {
  void* small = Fenra::AllocateMem(5);
  void* big = Fenra::AllocateMem(129);
  void* zero = Fenra::AllocateMem(0);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(big, nullptr);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 8, 0u);
  EXPECT_LT(reinterpret_cast<uintptr_t>(big), 0x80000000u);
  Fenra::FreeMem(small);
  EXPECT_EQ(Fenra::AllocateMem(8), small);  // the pool hands the block back out
  Fenra::FreeMem(small);
  Fenra::FreeMem(big);
  Fenra::FreeMem(zero);
  Fenra::FreeMem(nullptr);
}

// The game answers in single-byte text; the runtime reads UTF-8, and a name
// nobody knows reads as empty.
TEST_F(FenraDraw, ExternVariablesReachTheRuntimeAsUtf8) {
  const struct {
    const char* answer;
    std::string want;
  } kCases[] = {{"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"}, {"plain", "plain"}, {"\xFF", "\xC3\xBF"}, {nullptr, ""}};
  for (const auto& c : kCases) {
    itf.externAnswer = c.answer;
    char* got = gIvoxFuncs.pfnGetExternVariable("Name");
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::string(got), c.want);
    gIvoxFuncs.pfnMemFree(got);
  }
  itf.externAnswer = nullptr;
}

}  // namespace
}  // namespace fenradraw

namespace fenradraw {
namespace {

size_t TextDraws(const std::vector<std::string>& draws) {
  size_t n = 0;
  for (const std::string& d : draws) n += d.rfind("n4 ", 0) == 0;  // glyph quads
  return n;
}

TEST_F(FenraDraw, SampleMenuMovesFocusAndShowsTheChoice) {
  Project(vuiproj::SampleGroups()[1].second);
  fenra->LoadAnimation("tests/menu", "_level0");
  Frame();
  const size_t before = TextDraws(Draws());
  EXPECT_GT(before, 0u);
  auto press = [&](IvoxInputType t) {
    fenra->AddUserInput(0, t, 1.0f);
    Frame();
    fenra->AddUserInput(0, t, 0.0f);
    Frame();
  };
  press(IvoxInputType_Down);
  press(IvoxInputType_Right);
  press(IvoxInputType_PadA);
  const auto draws = Draws();
  // The focused button (row 1, column 1) shows its over state.
  EXPECT_NE(std::find(draws.begin(), draws.end(), "n6 rgba 96 160 240 255 box 250.0 160.0 370.0 200.0"), draws.end());
  // "Chosen row 1 column 1" has more glyphs than "Pick one".
  EXPECT_GT(TextDraws(draws), before + 8);
}

TEST_F(FenraDraw, SampleAnimationMovieTurnsItsWheel) {
  Project(vuiproj::SampleGroups()[1].second);
  fenra->LoadAnimation("tests/anim", "_level0");
  Frame();
  const auto first = Draws();
  EXPECT_GE(first.size(), 6u);
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_NE(Draws(), first);
}

// The heights of the logic movie's three bars, from their boxes (bottoms at
// y 400, x 100, 140 and 180); empty when a bar is not drawn once.
std::vector<int> BarHeights(const std::vector<std::string>& draws) {
  std::vector<int> heights;
  for (const char* x : {"100.0", "140.0", "180.0"}) {
    int found = 0, height = 0;
    for (const std::string& d : draws) {
      float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (d.rfind("n6 rgba 224 192 64 255 box ", 0) != 0 ||
          std::sscanf(d.c_str() + 27, "%f %f %f %f", &x0, &y0, &x1, &y1) != 4 || x0 != std::strtof(x, nullptr))
        continue;
      ++found;
      EXPECT_EQ(x1 - x0, 10.0f) << d;
      EXPECT_EQ(y1, 400.0f) << d;
      height = int(std::lround(y1 - y0));
    }
    if (found != 1) return {};
    heights.push_back(height);
  }
  return heights;
}

TEST_F(FenraDraw, SampleLogicMovieMovesItsBars) {
  Project(vuiproj::SampleGroups()[1].second);
  fenra->LoadAnimation("tests/logic", "_level0");
  // Every 100 ms the script rotates the heights (20, 60, 100) one place,
  // and after every third rotation reverses them once.
  const std::vector<std::vector<int>> expected = {{100, 100, 100}, {60, 100, 20}, {100, 20, 60}, {20, 60, 100},
                                                  {100, 60, 20},   {60, 20, 100}, {20, 100, 60}, {60, 100, 20},
                                                  {100, 20, 60}};
  std::vector<std::vector<int>> seen;
  for (int i = 0; i < 40 && seen.size() < expected.size(); ++i) {
    Frame();
    const std::vector<int> h = BarHeights(Draws());
    ASSERT_EQ(h.size(), 3u) << "frame " << i;
    if (seen.empty() || seen.back() != h) seen.push_back(h);
  }
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace fenradraw
